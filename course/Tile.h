// One stepping stone of the course.
//
// The tile manager keeps a ring of tiles and lays them again and again. Each
// time a tile is laid it takes a random lane and a pattern, whose kind and
// effect decide how it looks and behaves: a count that goes down with every
// hop and then slides the tile to the other lane, a long hop, hidden until
// approached, a fading decoy twin in the other lane, glass that gives way, or
// a switch that sends every tile ahead across.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/GameDef.h"
#include "course/Pattern.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class Animator;
struct Material;
class SpriteRenderer;
struct Sprite;
struct Texture;
}  // namespace engine

namespace brimlet {

class Player;
class TileManager;

class Tile : public engine::ComponentOf<Tile> {
public:
    static constexpr std::size_t kSignCount = 11;     // sign pictures
    static constexpr std::size_t kSurfaceCount = 6;   // surface textures

    // Once, after the ring is made: the shared sign and surface tables.
    static void InitStaticParameters(const TileManager& tm);

    void Init();  // retire: hide the tile
    void Init(int32_t id, int32_t n, const Pattern& pattern);  // lay as a real tile
    void Init(const Tile& tile, float v);                      // lay as the dummy twin of `tile`
    int32_t GetJump() const;
    void BeforeMovement(int32_t jump, float z);
    bool AfterMovemen(Player& player);
    void IsFall(float z);
    void Switch(float z);
    void SwitchPosition();
    void Transparent(float a);
    void Directing();
    void Continue(int32_t id);
    void Disappear();
    void Shift(engine::Vector3 offset);

    int32_t ID() const { return m_ID; }
    void SetID(int32_t id) { m_ID = id; }
    const Pattern& GetPattern() const { return *m_pattern; }
    void SetPattern(const Pattern& p) {
        m_pattern = &p;
        LookChanged();
    }
    RnL GetRnL() const { return m_rnl; }
    int32_t Wait() const { return m_wait; }
    int32_t Turn() const { return m_turn; }
    State GetState() const { return m_state; }
    // The lane the tile is in once the next hop has started: a count about to
    // run out slides it across as the hop starts (one already sliding is
    // counted in the lane it is sliding to).
    RnL LaneAtNextHop() const;
    // The same for a hop that starts only once any slide under way has ended
    // (a slide is quicker than a hop, so every hop after the one in flight):
    // a sliding count stops with its count started again, and a count of 1
    // runs out once more as that hop starts.
    RnL LaneAtLaterHop() const;
    bool IsDummy() const { return m_bDummy; }
    float DummyLevel() const { return m_dummy; }
    bool GlassArmed() const { return m_bCheck; }
    float Opacity() const;
    int SignIndex() const { return m_signIndex; }        // -1: no sign
    int SurfaceIndex() const { return m_surfaceIndex; }
    engine::Vector3 SignRotation() const;
    engine::Animator* GetAnimator() const { return m_animator; }
    // The component that keeps the tile's look in step with it (its slab,
    // and its numeral following the sign). It rests from its late update
    // while nothing it follows changes; the tile wakes it whenever it lays
    // itself, changes its sign or opacity, or plays or switches its animation.
    void SetLook(engine::Component* look) { m_look = look; }

    bool OnMessage(std::string_view name) override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void InitPattern(const Tile* tile);
    void SetSign(int index);
    void SetSurface(int index);
    void SetSignRotation(engine::Vector3 euler);
    void SetCountRotation();
    engine::Routine TransparentDummy(int32_t jump);
    void InitContinue000(int32_t id);
    void InitContinue001(int32_t id);
    void InitContinue002(int32_t id);
    void InitContinue003(int32_t id);
    void Reactivate(float opacity);
    void LookChanged() {
        if (m_look) m_look->SetLateUpdating(true);
    }

    State m_state = State::None;
    engine::Vector3 m_target{};
    RnL m_rnl = RnL::None;
    int32_t m_wait = 0;
    int32_t m_turn = 0;
    int32_t m_offset = 0;
    float m_z = 0.0f;
    float m_dummy = 0.0f;
    bool m_bDummy = false;
    bool m_bCheck = false;
    engine::Material* m_material = nullptr;
    engine::Animator* m_animator = nullptr;
    engine::SpriteRenderer* m_renderer = nullptr;
    engine::Component* m_look = nullptr;
    std::function<void(float)> ComparePosition;
    std::array<void (Tile::*)(int32_t), static_cast<std::size_t>(EFFECT::TOTAL)> InitContinue{};
    int32_t m_ID = 0;
    const Pattern* m_pattern = nullptr;
    int m_signIndex = -1;
    int m_surfaceIndex = 0;

    static std::vector<std::shared_ptr<const engine::Sprite>> m_sprites;
    static std::vector<std::shared_ptr<const engine::Texture>> m_textures;
    static int32_t m_fade, m_fadeIn, m_fadeOut, m_directIn, m_directOut;
};

}  // namespace brimlet
