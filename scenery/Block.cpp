/*
 * Puts a block at slot i along its parent's z, then moves it by the ring's length or a given
 * offset.
 */
#include "scenery/Block.h"

#include "core/GameDef.h"
#include "engine/SceneObject.h"

namespace brimlet {

void Block::OnCreate() {
    m_offset = engine::Vector3{0.0f, 0.0f, static_cast<float>(GameDef::BLOCK_MAX) * GameDef::BLOCK_SIZE};
}

void Block::Init(int i) {
    GetTransform().SetLocalPosition(engine::Vector3{0.0f, 0.0f, static_cast<float>(i) * GameDef::BLOCK_SIZE});
    Object().SetActive(true);
}

// Adds to the current position, so earlier shifts are kept.
void Block::Scrolling() { GetTransform().SetPosition(GetTransform().Position() + m_offset); }

void Block::Shift(engine::Vector3 offset) { GetTransform().SetPosition(GetTransform().Position() + offset); }

}  // namespace brimlet
