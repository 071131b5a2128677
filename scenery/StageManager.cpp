/*
 * Builds the ring of blocks once, hidden, and afterwards moves those same blocks. Init fixes the
 * reference z and places them; each physics step measures the character's advance from it and may
 * recycle the block at m_index. Index and reference step together, so the index stays on the
 * rearmost block.
 */
#include "scenery/StageManager.h"

#include "core/GameDef.h"
#include "core/Player.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/SceneObject.h"
#include "scenery/Block.h"

namespace brimlet {

namespace {
constexpr float kSunPeriod = 5.0f;  // seconds between changes of the light
}

void StageManager::OnCreate() {
    m_animator = Object().GetComponent<engine::Animator>();
    m_blockList = CreateBlockList();
}

std::vector<Block*> StageManager::CreateBlockList() {
    std::vector<Block*> list;
    for (int i = 0; i < GameDef::BLOCK_MAX; ++i) list.push_back(CreateBlock(i));
    return list;
}

Block* StageManager::CreateBlock(int i) {
    // Without templates each slot is null, yet the list still has BLOCK_MAX entries, hence the
    // null checks where it is used.
    if (m_blocks.empty()) return nullptr;
    const engine::SceneObject* tmpl = m_blocks[static_cast<std::size_t>(i) % m_blocks.size()];
    engine::SceneObject* copy = GetEngine().GetScene().Instantiate(*tmpl, &Object(), false);
    copy->SetActive(false);
    return copy->GetComponent<Block>();
}

void StageManager::Init() {
    m_index = 0;
    m_z = m_player->GetTransform().Position().z;
    for (int i = 0; i < static_cast<int>(m_blockList.size()); ++i) {
        if (m_blockList[static_cast<std::size_t>(i)]) m_blockList[static_cast<std::size_t>(i)]->Init(i);
    }
}

ENGINE_FRAME_CODE void StageManager::OnFixedUpdate() {
    if (m_blockList.empty()) return;
    const float z = m_player->GetTransform().Position().z;
    const float d = z - m_z;
    if (d < GameDef::BLOCK_SIZE) return;
    Block* block = m_blockList[static_cast<std::size_t>(m_index)];
    ++m_index;
    // The old reference plus one block, so overshoot is kept: from 0 with the character at 10.4 it
    // becomes 10, and 0.4 counts towards the next move.
    m_z = z - (d - GameDef::BLOCK_SIZE);
    if (block) block->Scrolling();
    if (m_index > GameDef::BLOCK_MAX - 1) m_index = 0;
}

void StageManager::Shift(engine::Vector3 offset) {
    // Moves with the blocks, so shifting the character equally leaves the measured advance
    // unchanged.
    m_z += offset.z;
    for (Block* b : m_blockList) {
        if (b) b->Shift(offset);
    }
}

engine::Routine StageManager::Sun() {
    bool turn = false;
    time.Start(GetTime());
    while (true) {
        co_await engine::WaitBeyond{time, kSunPeriod};
        time.Start(GetTime());
        turn = !turn;
        if (m_animator) m_animator->SetBool("isSun", turn);
    }
}

}  // namespace brimlet
