// Floating score labels above the character after every good landing, from a
// pool of three used in turn.
#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class SceneObject;
}

namespace brimlet {

class Player;
class Score;

class Floating : public engine::ComponentOf<Floating> {
public:
    static constexpr float kHeight = 2.8f;  // world units above the course

    void SetTemplate(const engine::SceneObject* score) { m_score = score; }
    void Show(const Player& player);
    const std::vector<Score*>& ScoreList() const { return m_scoreList; }
    int Index() const { return m_index; }

protected:
    void OnCreate() override;

private:
    std::vector<Score*> CreateScoreList();
    Score* CreateScore();

    std::vector<Score*> m_scoreList;
    const engine::SceneObject* m_score = nullptr;
    int m_index = 0;
};

}  // namespace brimlet
