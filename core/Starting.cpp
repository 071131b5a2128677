#include "core/Starting.h"

#include "core/Player.h"
#include "engine/SceneObject.h"

namespace brimlet {

void Starting::Init() {
    m_state = State::Stop;
    GetTransform().SetPosition(engine::Vector3{0.0f, 0.0f, 0.0f});
    Object().SetActive(true);
}

void Starting::IsFall(const Player& player) {
    // 3 * TILE_SIZE in floats is 3.6000001f, the same as three row lengths added up.
    const float behind = 3.0f * GameDef::TILE_SIZE;
    if (GetTransform().Position().z < player.GetTransform().Position().z - behind) Object().SetActive(false);
}

}  // namespace brimlet
