// Step effects at the character, from a pool of four used in turn; the lobby
// shows one for every upgrade bought.
#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class SceneObject;
}

namespace brimlet {

class Player;
class Step;

class EffectManager : public engine::ComponentOf<EffectManager> {
public:
    void SetTemplate(const engine::SceneObject* step) { m_step = step; }
    void Show(const Player& player);
    const std::vector<Step*>& StepList() const { return m_stepList; }
    int Index() const { return m_index; }

protected:
    void OnCreate() override;

private:
    std::vector<Step*> CreateStepList();
    Step* CreateStep();

    std::vector<Step*> m_stepList;
    const engine::SceneObject* m_step = nullptr;
    int m_index = 0;
};

}  // namespace brimlet
