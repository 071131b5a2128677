/*
 * Keeps the profile in memory and writes it through to the key-value store as it changes. A
 * finished run goes through Calculate, which sets its pay, then Update, which banks that pay and
 * any record. A purchase is tested with a Check method, then made by the matching Upgrade method,
 * which does no test of its own. Each saving action tells the journal first, then writes its keys.
 */
#include "profile/User.h"

#include <algorithm>
#include <cstdint>

#include "core/Balance.h"
#include "core/Player.h"
#include "engine/KeyValueStore.h"

namespace brimlet {

namespace {
int32_t Level(int32_t stored) { return std::clamp(stored, 0, User::kMaxLevel); }
int32_t NotNegative(int32_t stored) { return std::max(stored, 0); }
// Gold and records live in 0 .. INT32_MAX: what would pass either end stops there.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }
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

// Gold in hand is untouched until Update. For example, 30 gold picked up, gold level 5 and a count
// of 19 pay 2 * (30 + 15 * 20) = 660.
int32_t User::Calculate(const Player& player) {
    // Widened, then held in range: a profile at its limits never wraps.
    const int64_t pay = int64_t{GetFactor(player)} *
                        (int64_t{player.Gold()} + (int64_t{m_GoldLevel} + 10) * (int64_t{player.Count()} + 1));
    m_gold = Saturate(pay);
    return m_gold;
}

// Needs Calculate first, since it adds whatever m_gold holds; a second call would add the same pay
// again. An equal score is no record and keeps the earlier group.
void User::Update(const Player& player) {
    const bool record = player.Score() > m_Score;
    if (record) {
        m_Score = player.Score();
        m_Group = Saturate(int64_t{player.Group()} + 1);
    }
    m_PreGold = m_Gold;
    m_Gold = Saturate(int64_t{m_Gold} + m_gold);
    if (s_journal) s_journal("bank", Values());
    if (record) {
        m_store.SetAll({{kBestScoreKey, m_Score}, {kBestGroupKey, m_Group}, {kGoldKey, m_Gold}});
    } else {
        m_store.Set(kGoldKey, m_Gold);
    }
}

bool User::CheckTotal(const Balance& balance) const { return balance.CheckTotal(m_Gold, m_TotalLevel); }
bool User::CheckRecovery(const Balance& balance) const { return balance.CheckRecovery(m_Gold, m_RecoveryLevel); }
bool User::CheckGold(const Balance& balance) const { return balance.CheckGold(m_Gold, m_GoldLevel); }

// The caller must already have changed gold and level in memory, because the journal is given
// Values() as they now stand.
void User::SaveGoldAnd(std::string_view action, const char* levelKey, int32_t level) {
    if (s_journal) s_journal(action, Values());
    m_store.SetAll({{kGoldKey, m_Gold}, {levelKey, level}});
}

void User::UpgradeTotal(const Balance& balance) {
    m_PreGold = m_Gold;
    // Raised before the price is read, so the price is that of the level being bought: going from
    // 3 to 4 costs GetTotal(4). The other two upgrades work the same way.
    ++m_TotalLevel;
    m_Gold = Saturate(int64_t{m_Gold} - balance.GetTotal(m_TotalLevel));
    SaveGoldAnd("total", kTotalLevelKey, m_TotalLevel);
}

void User::UpgradeRecovery(const Balance& balance) {
    m_PreGold = m_Gold;
    ++m_RecoveryLevel;
    m_Gold = Saturate(int64_t{m_Gold} - balance.GetRecovery(m_RecoveryLevel));
    SaveGoldAnd("recovery", kRecoveryLevelKey, m_RecoveryLevel);
}

void User::UpgradeGold(const Balance& balance) {
    m_PreGold = m_Gold;
    ++m_GoldLevel;
    m_Gold = Saturate(int64_t{m_Gold} - balance.GetGold(m_GoldLevel));
    SaveGoldAnd("gold", kGoldLevelKey, m_GoldLevel);
}

void User::SetLevels(int32_t total, int32_t recovery, int32_t gold) {
    m_TotalLevel = Level(total);
    m_RecoveryLevel = Level(recovery);
    m_GoldLevel = Level(gold);
}

void User::ResetSetting() {
    // Zeros are spelled out because Values() would still report the old profile held in memory.
    if (s_journal) s_journal("reset", {0, 0, 0, 0, 0, 0});
    m_store.SetAll({{kGoldKey, 0},
                    {kGoldLevelKey, 0},
                    {kTotalLevelKey, 0},
                    {kRecoveryLevelKey, 0},
                    {kBestScoreKey, 0},
                    {kBestGroupKey, 0}});
}

}  // namespace brimlet
