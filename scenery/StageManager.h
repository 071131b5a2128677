// The scenery: a ring of eight blocks, each ten units long, laid in front of
// the character. As the character advances, the block left behind jumps to
// the far end, one block per physics step at most, so the scenery never runs
// out and nothing is created during a run. Also carries the light routine,
// which flips the animation parameter "isSun" every five seconds.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Stamp.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

namespace brimlet {

class Block;
class Player;

class StageManager : public engine::ComponentOf<StageManager> {
public:
    // Scene wiring: the block templates and the character.
    void SetBlocks(std::vector<const engine::SceneObject*> templates) { m_blocks = std::move(templates); }
    void SetPlayer(Player* player) { m_player = player; }

    void Init();
    void Shift(engine::Vector3 offset);
    engine::Routine Sun();

    const std::vector<Block*>& BlockList() const { return m_blockList; }
    int Index() const { return m_index; }
    float ScrollReference() const { return m_z; }

protected:
    void OnCreate() override;
    // The light routine runs for as long as the scenery is shown.
    void OnShow() override { StartRoutine(Sun()); }
    void OnFixedUpdate() override;

private:
    std::vector<Block*> CreateBlockList();
    Block* CreateBlock(int i);

    std::vector<Block*> m_blockList;
    std::vector<const engine::SceneObject*> m_blocks;
    Player* m_player = nullptr;
    engine::Animator* m_animator = nullptr;
    int m_index = 0;
    float m_z = 0.0f;     // the character's z at the last Init, plus a block per move
    engine::Stamp time;   // the last change of the light parameter
};

}  // namespace brimlet
