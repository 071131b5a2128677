// The player's profile: gold in hand, the three upgrade levels and the best
// score with its group. Read from the key-value store once, when made; every
// change that has to survive is written back at once, key by key.
//
// Values read from a damaged store are brought into range (levels 0 to 100,
// gold and records not below 0) so the tables of 101 rows are never indexed
// outside; nothing is written back until the player changes a value.
#pragma once

#include <array>
#include <cstdint>

namespace engine {
class KeyValueStore;
}

namespace brimlet {

class Balance;
class Player;

class User {
public:
    static constexpr int32_t kMaxLevel = 100;

    // The profile's keys in the store; saved profiles carry these names.
    static constexpr const char* kGoldKey = "Gold";
    static constexpr const char* kGoldLevelKey = "GoldLevel";
    static constexpr const char* kTotalLevelKey = "TotalLevel";
    static constexpr const char* kRecoveryLevelKey = "RecoveryLevel";
    static constexpr const char* kBestScoreKey = "BestScore";
    static constexpr const char* kBestGroupKey = "BestGroup";
    static constexpr std::array<const char*, 6> kKeys{kGoldKey,          kGoldLevelKey, kTotalLevelKey,
                                                      kRecoveryLevelKey, kBestScoreKey, kBestGroupKey};

    explicit User(engine::KeyValueStore& store);

    int32_t Gold() const { return m_Gold; }
    int32_t PreGold() const { return m_PreGold; }
    int32_t GoldLevel() const { return m_GoldLevel; }
    int32_t TotalLevel() const { return m_TotalLevel; }
    int32_t RecoveryLevel() const { return m_RecoveryLevel; }
    int32_t Score() const { return m_Score; }
    int32_t Group() const { return m_Group; }
    int32_t LastRunGold() const { return m_gold; }

    // The gold multiplier of every run.
    int32_t GetFactor(const Player& player) const;
    // The gold the finished run pays; remembered for Update.
    int32_t Calculate(const Player& player);
    // Banks the run: the record if beaten, then the gold.
    void Update(const Player& player);

    bool CheckTotal(const Balance& balance) const;
    bool CheckRecovery(const Balance& balance) const;
    bool CheckGold(const Balance& balance) const;
    void UpgradeTotal(const Balance& balance);
    void UpgradeRecovery(const Balance& balance);
    void UpgradeGold(const Balance& balance);

    // Writes zeros under every profile key; the values in memory stay.
    void ResetSetting();

private:
    engine::KeyValueStore& m_store;
    int32_t m_gold = 0;  // what the last finished run pays
    int32_t m_Gold = 0;
    int32_t m_PreGold = 0;
    int32_t m_GoldLevel = 0;
    int32_t m_TotalLevel = 0;
    int32_t m_RecoveryLevel = 0;
    int32_t m_Score = 0;
    int32_t m_Group = 0;
};

}  // namespace brimlet
