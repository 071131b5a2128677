/*
 * Builds a fixed pool of hidden copies at creation and hands them out in turn. The template must
 * be set before that, since CreateStep dereferences it.
 */
#include "scenery/EffectManager.h"

#include "core/GameDef.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "scenery/Step.h"

namespace brimlet {

void EffectManager::OnCreate() {
    m_stepList = CreateStepList();
    m_index = 0;
}

std::vector<Step*> EffectManager::CreateStepList() {
    std::vector<Step*> list;
    for (int i = 0; i < GameDef::STEP_MAX; ++i) list.push_back(CreateStep());
    return list;
}

Step* EffectManager::CreateStep() {
    engine::SceneObject* copy = GetEngine().GetScene().Instantiate(*m_step, &Object(), false);
    copy->SetActive(false);
    return copy->GetComponent<Step>();
}

void EffectManager::Show(const Player& player) {
    const engine::Vector3 p = player.GetTransform().Position();
    m_stepList[static_cast<std::size_t>(m_index)]->Show(p);
    // After the last one the index wraps, so the longest-running effect is restarted even if still
    // visible.
    if (++m_index >= static_cast<int>(m_stepList.size())) m_index = 0;
}

}  // namespace brimlet
