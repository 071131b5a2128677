#include "screens/Leaderboard.h"

#include "engine/Engine.h"
#include "engine/GameServices.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"

namespace brimlet {

void Leaderboard::OnCreate() {
    m_services = dynamic_cast<engine::LocalGameServices*>(GetEngine().GetGameServices());
    if (m_services) m_services->SetOnShowLeaderboard([this](const std::string& board) { Open(board); });
}

void Leaderboard::OnDestroy() {
    if (m_services) m_services->SetOnShowLeaderboard({});
    m_services = nullptr;
}

void Leaderboard::Open(const std::string& board) {
    m_board = board;
    static const std::vector<engine::LeaderboardEntry> kNone;
    const auto& entries = m_services ? m_services->Board(board) : kNone;
    for (std::size_t i = 0; i < m_wiring.rows.size(); ++i) {
        const Row& row = m_wiring.rows[i];
        const bool filled = i < entries.size();
        row.object->SetActive(filled);
        if (!filled) continue;
        row.rank->SetNumber(static_cast<long long>(i + 1));
        row.score->SetNumber(entries[i].score);
        row.date->SetText(entries[i].date);
    }
    m_wiring.empty->SetActive(entries.empty());
    m_wiring.screen->SetActive(true);
}

void Leaderboard::OnClickClose() {
    SoundManager::Play(SOUND::SD_SFX_CLICK, false);
    m_wiring.screen->SetActive(false);
}

bool Leaderboard::IsOpen() const { return m_wiring.screen && m_wiring.screen->ActiveSelf(); }

}  // namespace brimlet
