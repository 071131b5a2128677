// A little ring of dust where the character lands: it spreads and fades in a
// moment, and stays on the spot while the character hops on. It sits on a
// child of the character, looks at the character's state after each frame
// the state was set in (resting between, unless a puff is playing) and
// plays on each landing (a hop that ends standing, or the drop back onto
// the course after a continue); a wrong landing, which ends in a fall, raises
// no dust.
#pragma once

#include "core/GameDef.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class MeshRenderer;
class SceneObject;
}  // namespace engine

namespace brimlet {

class Player;

class LandingDust : public engine::ComponentOf<LandingDust> {
public:
    float m_life = 0.4f;        // seconds from landing until it is gone
    float m_startScale = 0.55f;  // of the puff ring's size at landing
    float m_endScale = 1.35f;    // when it is gone
    float m_lift = 0.01f;        // world units above the course

    bool Playing() const { return m_time >= 0.0f; }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    void Pose(float t);

    Player* m_player = nullptr;
    engine::SceneObject* m_puff = nullptr;  // the child drawing the ring
    engine::MeshRenderer* m_renderer = nullptr;
    State m_last = State::None;
    engine::Vector3 m_spot{};  // where the landing was, world
    float m_time = -1.0f;      // seconds since the landing; negative when still
};

}  // namespace brimlet
