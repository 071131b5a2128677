/*
 * Brings the stored profile into range, then keeps the fields in memory and the store in step as
 * the player earns and spends. Banking, buying and upgrading change the fields first, then call
 * the journal if one is set, then write. A finished run needs Calculate before Update: the first
 * fixes the pay, and both Update overloads end in Bank, which adds it. SetLevels touches memory
 * alone and ResetSetting the store alone.
 */
#include "profile/User.h"

#include <algorithm>
#include <cstdint>

#include "core/Balance.h"
#include "core/Player.h"
#include "engine/KeyValueStore.h"

namespace brimlet {

namespace {
// A stored 250 reads as level 100, and -3 as level 0.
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
    // Bits past the last look are dropped; the first look is always there.
    m_LooksOwned = (store.Get(kLooksOwnedKey, 0) & ((1 << kLooks) - 1)) | 1;
    // Read after m_LooksOwned because OwnsLook tests that mask: with looks 0 and 2 owned (mask 5),
    // a stored look 3 falls back to 0.
    const int32_t look = store.Get(kLookKey, 0);
    m_Look = OwnsLook(look) ? look : 0;
    const int32_t course = store.Get(kCourseKey, kRandomCourse);
    m_Course = course >= 0 && course <= kCourses ? course : kRandomCourse;
    for (int32_t c = 0; c < kCourses; ++c) {
        m_CourseBest[static_cast<std::size_t>(c)] = NotNegative(store.Get(kCourseBestKeys[static_cast<std::size_t>(c)], 0));
    }
}

int32_t User::GetFactor(const Player& player) const {
    (void)player;
    return 2;
}

// With 50 gold, count 30 and gold level 5 the pay is 2 * (50 + 15 * 31) = 1030. Gold in hand does
// not change until Bank.
int32_t User::Calculate(const Player& player) {
    // Widened, then held in range: a profile at its limits never wraps.
    const int64_t pay = int64_t{GetFactor(player)} *
                        (int64_t{player.Gold()} + (int64_t{m_GoldLevel} + 10) * (int64_t{player.Count()} + 1));
    m_gold = Saturate(pay);
    return m_gold;
}

void User::Update(const Player& player) { Bank(player, 0); }

void User::Update(const Player& player, int32_t course) { Bank(player, course); }

void User::Bank(const Player& player, int32_t course) {
    // Strictly greater, so equalling the best score keeps the group already recorded. The result
    // is held in a flag because m_Score is overwritten before the write is chosen.
    const bool record = player.Score() > m_Score;
    if (record) {
        m_Score = player.Score();
        // Stored one above the player's own number: group 0 is kept as 1.
        m_Group = Saturate(int64_t{player.Group()} + 1);
    }
    const bool onCourse = course >= 1 && course <= kCourses;
    // Off a course the index is 0 merely to stay inside the array; onCourse keeps that slot from
    // being compared or changed.
    const auto c = static_cast<std::size_t>(onCourse ? course - 1 : 0);
    const bool courseRecord = onCourse && player.Score() > m_CourseBest[c];
    if (courseRecord) m_CourseBest[c] = player.Score();
    m_PreGold = m_Gold;
    m_Gold = Saturate(int64_t{m_Gold} + m_gold);
    if (s_journal) s_journal("bank", Values());
    // Gold is written in every branch, records only when beaten. A run can beat its course's
    // record without beating the overall one.
    if (record && courseRecord) {
        m_store.SetAll({{kBestScoreKey, m_Score}, {kBestGroupKey, m_Group}, {kCourseBestKeys[c], m_CourseBest[c]},
                        {kGoldKey, m_Gold}});
    } else if (record) {
        m_store.SetAll({{kBestScoreKey, m_Score}, {kBestGroupKey, m_Group}, {kGoldKey, m_Gold}});
    } else if (courseRecord) {
        m_store.SetAll({{kCourseBestKeys[c], m_CourseBest[c]}, {kGoldKey, m_Gold}});
    } else {
        m_store.Set(kGoldKey, m_Gold);
    }
}

// The range test comes first, as shifting by a negative or too large count is undefined. Mask 5
// and look 2: 5 >> 2 is 1, so it is owned.
bool User::OwnsLook(int32_t look) const { return look >= 0 && look < kLooks && (m_LooksOwned >> look & 1) != 0; }

// Refusing a negative price and one above the gold in hand lets BuyLook subtract without Saturate.
bool User::CanBuyLook(int32_t look, int32_t price) const {
    return look > 0 && look < kLooks && !OwnsLook(look) && price >= 0 && m_Gold >= price;
}

bool User::BuyLook(int32_t look, int32_t price) {
    if (!CanBuyLook(look, price)) return false;
    m_PreGold = m_Gold;
    m_Gold -= price;
    m_LooksOwned |= 1 << look;
    m_Look = look;
    if (s_journal) s_journal("look", Values());
    m_store.SetAll({{kGoldKey, m_Gold}, {kLooksOwnedKey, m_LooksOwned}, {kLookKey, m_Look}});
    // Called last, so a watcher that asks for Look() gets the new one.
    if (m_lookWatcher) m_lookWatcher();
    return true;
}

bool User::WearLook(int32_t look) {
    if (!OwnsLook(look)) return false;
    // Already worn counts as success, with no write and no call to the watcher.
    if (look == m_Look) return true;
    m_Look = look;
    m_store.Set(kLookKey, m_Look);
    if (m_lookWatcher) m_lookWatcher();
    return true;
}

void User::SetCourse(int32_t course) {
    if (course < 0 || course > kCourses || course == m_Course) return;
    m_Course = course;
    m_store.Set(kCourseKey, m_Course);
}

int32_t User::CourseBest(int32_t course) const {
    return course >= 1 && course <= kCourses ? m_CourseBest[static_cast<std::size_t>(course - 1)] : 0;
}

bool User::CheckTotal(const Balance& balance) const { return balance.CheckTotal(m_Gold, m_TotalLevel); }
bool User::CheckRecovery(const Balance& balance) const { return balance.CheckRecovery(m_Gold, m_RecoveryLevel); }
bool User::CheckGold(const Balance& balance) const { return balance.CheckGold(m_Gold, m_GoldLevel); }

// Expects gold and level to be updated already, since Values() reads the fields.
void User::SaveGoldAnd(std::string_view action, const char* levelKey, int32_t level) {
    if (s_journal) s_journal(action, Values());
    m_store.SetAll({{kGoldKey, m_Gold}, {levelKey, level}});
}

// Expects CheckTotal to have been asked first, as the price is not tested here. The level rises
// before GetTotal, so the price is taken at the new level.
void User::UpgradeTotal(const Balance& balance) {
    m_PreGold = m_Gold;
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
    // Zeros are spelled out because Values() would still give the old numbers from memory.
    if (s_journal) s_journal("reset", {0, 0, 0, 0, 0, 0});
    m_store.SetAll({{kGoldKey, 0},
                    {kGoldLevelKey, 0},
                    {kTotalLevelKey, 0},
                    {kRecoveryLevelKey, 0},
                    {kBestScoreKey, 0},
                    {kBestGroupKey, 0}});
}

}  // namespace brimlet
