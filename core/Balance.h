// The balance gauge: the game's time pressure, and the three upgrade tables.
//
// The gauge drains while the character stands still and is topped up at the
// start of every hop; an empty gauge ends the run. Its size and top-up come
// from the player's upgrade levels, and its drain grows with every group of
// the course the run reaches. The tables also price the lobby's upgrades.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/GameDef.h"
#include "course/Pattern.h"
#include "engine/Component.h"

namespace brimlet {

// One row of an upgrade table.
struct UPGRADE {
    int32_t level = 0;   // as written; lookups go by row position
    int32_t amount = 0;  // gauge size or top-up at this level (0 in the gold table)
    int32_t cost = 0;    // gold to reach this level from the one below
    UPGRADE() = default;
    UPGRADE(int32_t l, int32_t a, int32_t c) : level(l), amount(a), cost(c) {}
    friend bool operator==(const UPGRADE&, const UPGRADE&) = default;
};

class Balance : public engine::ComponentOf<Balance> {
public:
    static constexpr const char* kTotalFile = "Upgrade_Bal_Total";
    static constexpr const char* kRecoveryFile = "Upgrade_Bal_Recover";
    static constexpr const char* kGoldFile = "Upgrade_Bal_Gold_Gain";

    int32_t Group() const { return m_group; }
    int32_t Bonus() const { return m_group / 3; }  // points added to every landing
    float Amount() const { return m_current / m_total; }  // fill fraction for the display

    // Parses an upgrade table's text; the gold table reads (level, cost).
    static std::optional<std::vector<UPGRADE>> ParseUpgradeList(std::string_view text, bool gold);

    int32_t GetTotal(int32_t level) const { return m_totalList[static_cast<std::size_t>(level)].cost; }
    int32_t GetRecovery(int32_t level) const { return m_recoveryList[static_cast<std::size_t>(level)].cost; }
    int32_t GetGold(int32_t level) const { return m_goldList[static_cast<std::size_t>(level)].cost; }
    // Whether a table has a row for `level` (checked content always has 0 to 100).
    bool HasTotal(int32_t level) const { return Has(level, m_totalList); }
    bool HasRecovery(int32_t level) const { return Has(level, m_recoveryList); }
    bool HasGold(int32_t level) const { return Has(level, m_goldList); }
    bool CheckTotal(int32_t gold, int32_t level) const { return Check(gold, level, m_totalList); }
    bool CheckRecovery(int32_t gold, int32_t level) const { return Check(gold, level, m_recoveryList); }
    bool CheckGold(int32_t gold, int32_t level) const { return Check(gold, level, m_goldList); }
    const std::vector<UPGRADE>& TotalList() const { return m_totalList; }
    const std::vector<UPGRADE>& RecoveryList() const { return m_recoveryList; }
    const std::vector<UPGRADE>& GoldList() const { return m_goldList; }

    // A run starts with the first row's pattern and the profile's levels.
    void Init(const Pattern& pattern);
    void Init(const Pattern& pattern, int32_t totalLevel, int32_t recoveryLevel);
    void Continue() { m_current = m_total; }
    // Per-frame drain while standing; false once the gauge is empty.
    bool CalculateDecrease();
    // Top-up at the start of a hop.
    void CalculateRecovery(const Pattern& pattern);
    // After a good landing: counts a new group when the pattern's group changes.
    void CheckNextArray(const Pattern& pattern);

    float Current() const { return m_current; }
    float Total() const { return m_total; }
    float Recovery() const { return m_recovery; }
    float Decrease() const { return m_decrease; }

    // Tables for tests and tools that build a gauge without content.
    void SetTables(std::vector<UPGRADE> total, std::vector<UPGRADE> recovery, std::vector<UPGRADE> gold);
    void SetSettings(const Settings* settings) { m_settings = settings; }

protected:
    void OnCreate() override;

private:
    std::optional<std::vector<UPGRADE>> LoadUpgradeList(std::string_view fileName, bool gold) const;
    float CalculataDecrease() const;
    static bool Check(int32_t gold, int32_t level, const std::vector<UPGRADE>& list);
    static bool Has(int32_t level, const std::vector<UPGRADE>& list) {
        return level >= 0 && static_cast<std::size_t>(level) < list.size();
    }

    const Settings* m_settings = nullptr;
    std::vector<UPGRADE> m_totalList;
    std::vector<UPGRADE> m_recoveryList;
    std::vector<UPGRADE> m_goldList;
    int32_t m_group = 0;
    int32_t m_array = 0;
    float m_total = 1.0f;
    float m_current = 0.0f;
    float m_recovery = 0.0f;
    float m_decrease = 0.0f;
};

}  // namespace brimlet
