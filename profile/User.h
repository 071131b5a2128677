// The player's profile: gold in hand, the three upgrade levels and the best
// score with its group. Read from the key-value store once, when made; every
// action that has to survive (a banked run, a purchase, a reset) is written
// back at once, every key it changes in one durable write, so a crash leaves
// the profile from before the action or from after it, never a mix.
//
// Values read from a damaged store are brought into range (levels 0 to 100,
// gold and records not below 0) so the tables of 101 rows are never indexed
// outside; nothing is written back until the player changes a value. Gold and
// records hold at the largest 32-bit value instead of wrapping.
//
// Beside the upgrades the profile keeps the character's looks (which are
// owned, which is worn), the course the player picked and the best score on
// each course. A profile saved before these existed has none of their keys:
// it reads as the first look worn, nothing else owned, a random course and no
// course records, and its other values stay as they were.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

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

    // The character's looks: look 0 is everyone's from the start; the others are bought.
    static constexpr int32_t kLooks = 5;
    static constexpr const char* kLookKey = "Look";        // the look worn
    static constexpr const char* kLooksOwnedKey = "Looks";  // bit n set: look n bought
    // The course: 0 for a random one each run (the default), else its number 1 to kCourses.
    static constexpr int32_t kCourses = 5;
    static constexpr int32_t kRandomCourse = 0;
    static constexpr const char* kCourseKey = "Course";
    // The best score on course n is kept under "CourseBest<n>".
    static constexpr std::array<const char*, kCourses> kCourseBestKeys{"CourseBest1", "CourseBest2", "CourseBest3",
                                                                       "CourseBest4", "CourseBest5"};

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
    // The same for a run on course `course` (1 to kCourses): that course's
    // record is kept too, in the same write. Any other number keeps none.
    void Update(const Player& player, int32_t course);

    // Looks. Look 0 is always owned; a number outside 0 .. kLooks-1 owns nothing.
    int32_t Look() const { return m_Look; }
    bool OwnsLook(int32_t look) const;
    // Whether `price` gold buys look `look` now: not owned yet and covered.
    bool CanBuyLook(int32_t look, int32_t price) const;
    // Pays `price`, owns the look and wears it: one write. Refused (false,
    // nothing changes) when CanBuyLook is false.
    bool BuyLook(int32_t look, int32_t price);
    // Wears an owned look (refused, false, for one not owned).
    bool WearLook(int32_t look);
    // Told whenever the worn look changes (bought, or changed into), after
    // the change. One watcher: the character's model; empty for none.
    using LookWatcher = std::function<void()>;
    void WatchLook(LookWatcher watcher) { m_lookWatcher = std::move(watcher); }

    // Courses.
    int32_t Course() const { return m_Course; }
    void SetCourse(int32_t course);  // kRandomCourse or 1 .. kCourses; others are ignored
    int32_t CourseBest(int32_t course) const;  // 0 for a course never played or out of range

    bool CheckTotal(const Balance& balance) const;
    bool CheckRecovery(const Balance& balance) const;
    bool CheckGold(const Balance& balance) const;
    void UpgradeTotal(const Balance& balance);
    void UpgradeRecovery(const Balance& balance);
    void UpgradeGold(const Balance& balance);

    // A replay plays its run at the levels it was recorded with: set in
    // memory only (brought into 0 to 100), nothing is written.
    void SetLevels(int32_t total, int32_t recovery, int32_t gold);

    // Writes zeros under every profile key; the values in memory stay.
    void ResetSetting();

    // Hook for the kill test: told each action's name ("bank", "total",
    // "recovery", "gold", "reset") and the profile it writes, just before the
    // write. One hook for the process; empty (the default) for none.
    using Journal = std::function<void(std::string_view action, const std::array<int32_t, 6>& values)>;
    static void SetJournal(Journal journal) { s_journal = std::move(journal); }
    // The profile as written, in the order of kKeys.
    std::array<int32_t, 6> Values() const {
        return {m_Gold, m_GoldLevel, m_TotalLevel, m_RecoveryLevel, m_Score, m_Group};
    }

private:
    void SaveGoldAnd(std::string_view action, const char* levelKey, int32_t level);
    void Bank(const Player& player, int32_t course);

    static inline Journal s_journal;
    engine::KeyValueStore& m_store;
    LookWatcher m_lookWatcher;
    int32_t m_gold = 0;  // what the last finished run pays
    int32_t m_Gold = 0;
    int32_t m_PreGold = 0;
    int32_t m_GoldLevel = 0;
    int32_t m_TotalLevel = 0;
    int32_t m_RecoveryLevel = 0;
    int32_t m_Score = 0;
    int32_t m_Group = 0;
    int32_t m_Look = 0;
    int32_t m_LooksOwned = 1;  // bit n: look n; bit 0 always set
    int32_t m_Course = kRandomCourse;
    std::array<int32_t, kCourses> m_CourseBest{};
};

}  // namespace brimlet
