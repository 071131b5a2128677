/*
 * Reads the upgrade tables and does the arithmetic of the balance gauge. OnCreate fills the three
 * lists from content; Init then takes a gauge size and a top-up from them and works out the first
 * drain rate. During a run the drain, the top-up and the group count work on the state Init has
 * set, so Init has to come before them.
 */
#include "core/Balance.h"

#include <algorithm>
#include <array>

#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/TextTable.h"
#include "profile/User.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {
constexpr std::array<std::string_view, 3> kColumns{"level", "amount", "cost"};
constexpr std::array<std::string_view, 2> kGoldColumns{"level", "cost"};
}  // namespace

std::optional<std::vector<UPGRADE>> Balance::ParseUpgradeList(std::string_view text, bool gold) {
    engine::TableProblem problem;
    auto table = gold ? engine::ParseIntegerTable(text, "", kGoldColumns, problem)
                      : engine::ParseIntegerTable(text, "", kColumns, problem);
    if (!table) return std::nullopt;
    std::vector<UPGRADE> list;
    list.reserve(table->rows.size());
    for (const auto& row : table->rows) {
        const auto& f = row.fields;
        // The gold table has no amount column, so its second field is the cost and the amount
        // becomes 0.
        list.push_back(gold ? UPGRADE(f[0], 0, f[1]) : UPGRADE(f[0], f[1], f[2]));
    }
    return list;
}

std::optional<std::vector<UPGRADE>> Balance::LoadUpgradeList(std::string_view fileName, bool gold) const {
    auto text = GetEngine().GetResources().LoadText(fileName);
    if (!text) return std::nullopt;
    return ParseUpgradeList(*text, gold);
}

void Balance::OnCreate() {
    if (auto* manager = Object().GetComponent<GameManager>()) m_settings = &manager->GetSettings();
    // A table that fails to load becomes an empty list, for which the Has and Check methods answer
    // false.
    m_totalList = LoadUpgradeList(kTotalFile, false).value_or(std::vector<UPGRADE>{});
    m_recoveryList = LoadUpgradeList(kRecoveryFile, false).value_or(std::vector<UPGRADE>{});
    m_goldList = LoadUpgradeList(kGoldFile, true).value_or(std::vector<UPGRADE>{});
}

void Balance::SetTables(std::vector<UPGRADE> total, std::vector<UPGRADE> recovery, std::vector<UPGRADE> gold) {
    m_totalList = std::move(total);
    m_recoveryList = std::move(recovery);
    m_goldList = std::move(gold);
}

// The price sits on the row being bought: at level 4, gold has to cover the cost in row 5. Level
// 99 is the last that can be upgraded, and less than 1 gold buys nothing, even at a cost of 0.
bool Balance::Check(int32_t gold, int32_t level, const std::vector<UPGRADE>& list) {
    if (gold < 1 || level > 99) return false;
    const auto next = static_cast<std::size_t>(level + 1);
    return next < list.size() && list[next].cost <= gold;
}

void Balance::Init(const Pattern& pattern) {
    const User& user = GameApplication::get()->GetUser();
    Init(pattern, user.TotalLevel(), user.RecoveryLevel());
}

void Balance::Init(const Pattern& pattern, int32_t totalLevel, int32_t recoveryLevel) {
    m_group = 0;
    m_array = pattern.array;
    m_total = static_cast<float>(m_totalList[static_cast<std::size_t>(totalLevel)].amount);
    m_current = m_total;
    m_recovery = static_cast<float>(m_recoveryList[static_cast<std::size_t>(recoveryLevel)].amount);
    // Comes last because the rate depends on both m_group and m_total.
    m_decrease = CalculataDecrease();
}

float Balance::CalculataDecrease() const {
    const float r = m_settings->DecreaseBalance + m_settings->DecreaseArray * static_cast<float>(m_group);
    // Seconds a full gauge would last at rate r. With a total of 300 and r = 10 that is 30, so the
    // gauge gets 30 / 15 + 15 = 17 seconds instead, a drain of about 17.6.
    const float t = m_total / r;
    if (t <= 15.0f) return r;
    // Beyond 15 seconds of standing still, a bigger gauge buys only a fifteenth.
    return m_total / (t / 15.0f + 15.0f);
}

void Balance::CheckNextArray(const Pattern& pattern) {
    // Only a change from the last counted pattern matters, so returning to an earlier group raises
    // m_group again.
    if (pattern.array == m_array) return;
    ++m_group;
    m_array = pattern.array;
    m_decrease = CalculataDecrease();
}

void Balance::CalculateRecovery(const Pattern& pattern) {
    (void)pattern;  // the top-up is the same on every row
    // The cap keeps Amount() from passing 1.
    m_current = std::min(m_total, m_current + m_recovery);
}

bool Balance::CalculateDecrease() {
    m_current -= m_decrease * GetTime().Delta();
    return m_current > 0.0f;
}

}  // namespace brimlet
