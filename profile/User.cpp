#include "profile/User.h"

#include <algorithm>

#include "core/Balance.h"
#include "core/Player.h"
#include "engine/KeyValueStore.h"

namespace brimlet {

namespace {
int32_t Level(int32_t stored) { return std::clamp(stored, 0, User::kMaxLevel); }
int32_t NotNegative(int32_t stored) { return std::max(stored, 0); }
}  // namespace

User::User(engine::KeyValueStore& store) : m_store(store) {
    m_Gold = NotNegative(store.Get(kGoldKey, 0));
    m_GoldLevel = Level(store.Get(kGoldLevelKey, 0));
    m_TotalLevel = Level(store.Get(kTotalLevelKey, 0));
    m_RecoveryLevel = Level(store.Get(kRecoveryLevelKey, 0));
    m_Score = NotNegative(store.Get(kBestScoreKey, 0));
    m_Group = NotNegative(store.Get(kBestGroupKey, 0));
}

int32_t User::GetFactor(const Player& player) const {
    (void)player;
    return 2;
}

int32_t User::Calculate(const Player& player) {
    m_gold = GetFactor(player) * (player.Gold() + (m_GoldLevel + 10) * (player.Count() + 1));
    return m_gold;
}

void User::Update(const Player& player) {
    if (player.Score() > m_Score) {
        m_Score = player.Score();
        m_Group = player.Group() + 1;
        m_store.Set(kBestScoreKey, m_Score);
        m_store.Set(kBestGroupKey, m_Group);
    }
    m_PreGold = m_Gold;
    m_Gold += m_gold;
    m_store.Set(kGoldKey, m_Gold);
}

bool User::CheckTotal(const Balance& balance) const { return balance.CheckTotal(m_Gold, m_TotalLevel); }
bool User::CheckRecovery(const Balance& balance) const { return balance.CheckRecovery(m_Gold, m_RecoveryLevel); }
bool User::CheckGold(const Balance& balance) const { return balance.CheckGold(m_Gold, m_GoldLevel); }

void User::UpgradeTotal(const Balance& balance) {
    m_PreGold = m_Gold;
    ++m_TotalLevel;
    m_Gold -= balance.GetTotal(m_TotalLevel);
    m_store.Set(kGoldKey, m_Gold);
    m_store.Set(kTotalLevelKey, m_TotalLevel);
}

void User::UpgradeRecovery(const Balance& balance) {
    m_PreGold = m_Gold;
    ++m_RecoveryLevel;
    m_Gold -= balance.GetRecovery(m_RecoveryLevel);
    m_store.Set(kGoldKey, m_Gold);
    m_store.Set(kRecoveryLevelKey, m_RecoveryLevel);
}

void User::UpgradeGold(const Balance& balance) {
    m_PreGold = m_Gold;
    ++m_GoldLevel;
    m_Gold -= balance.GetGold(m_GoldLevel);
    m_store.Set(kGoldKey, m_Gold);
    m_store.Set(kGoldLevelKey, m_GoldLevel);
}

void User::ResetSetting() {
    for (const char* key : kKeys) m_store.Set(key, 0);
}

}  // namespace brimlet
