/*
 * Builds a ring of hidden labels at creation, from a template that must already be set, and shows
 * the next one on each call.
 */
#include "scenery/Floating.h"

#include "core/GameDef.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "scenery/Score.h"

namespace brimlet {

void Floating::OnCreate() {
    m_scoreList = CreateScoreList();
    m_index = 0;
}

std::vector<Score*> Floating::CreateScoreList() {
    std::vector<Score*> list;
    for (int i = 0; i < GameDef::SCORE_MAX; ++i) list.push_back(CreateScore());
    return list;
}

Score* Floating::CreateScore() {
    engine::SceneObject* copy = GetEngine().GetScene().Instantiate(*m_score, &Object(), false);
    copy->SetActive(false);
    return copy->GetComponent<Score>();
}

void Floating::Show(const Player& player) {
    const engine::Vector3 p = player.GetTransform().Position();
    // Only x and z follow the character; the fixed height keeps a hop from moving the label's
    // starting point.
    m_scoreList[static_cast<std::size_t>(m_index)]->Show(player.Float(), engine::Vector3{p.x, kHeight, p.z});
    if (++m_index >= static_cast<int>(m_scoreList.size())) m_index = 0;
}

}  // namespace brimlet
