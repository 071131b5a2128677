// The camera follows the character from behind and above, easing towards a
// point at a fixed offset; it keeps its own x whatever lane the character is in.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace brimlet {

class Player;

class CameraController : public engine::ComponentOf<CameraController> {
public:
    engine::Vector3 Dist{3.3f, 4.57f, -3.63f};  // offset from the follow point

    void SetPlayer(Player* player) { m_player = player; }
    void Init();
    void Shift(engine::Vector3 offset);

protected:
    void OnLateUpdate() override;

private:
    Player* m_player = nullptr;
};

}  // namespace brimlet
