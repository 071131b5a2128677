// The player's profile on an in-memory store: the gold a run pays, banking
// a run, buying upgrades, the reset, and what a damaged store reads as.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Balance.h"
#include "core/Player.h"
#include "engine/KeyValueStore.h"
#include "profile/SoundManager.h"
#include "profile/User.h"

namespace {

using brimlet::Balance;
using brimlet::Player;
using brimlet::UPGRADE;
using brimlet::User;

// 101 rows; the price of level l is `step` * l.
std::vector<UPGRADE> Prices(int32_t step) {
    std::vector<UPGRADE> rows;
    // Both ends are included, so the row at index l carries level l. With a step of 10, the row
    // for level 5 costs 50.
    for (int32_t level = 0; level <= 100; ++level) rows.emplace_back(level, 100 + level, step * level);
    return rows;
}

// googletest builds a new fixture object for each test, so one test's gold or levels never reach
// the next. Tests fill the store before they construct a User, and construct a second User on the
// same store to stand for the next start.
class ProfileUser : public ::testing::Test {
protected:
    // The tables are passed in the order total, recovery, gold. Their steps differ so that a
    // purchase priced from the wrong table shows up as a wrong amount of gold.
    void SetUp() override { gauge.SetTables(Prices(10), Prices(20), Prices(30)); }
    // A finished run with these counters.
    Player& Run(int32_t gold, int32_t continues, int32_t score = 0, int32_t group = 0) {
        // All four counters are set on the one shared player, so those left out go back to 0
        // instead of keeping an earlier run's value. Passing `player` afterwards means the run of
        // the latest call.
        player.SetGold(gold);
        player.SetCount(continues);
        player.SetScore(score);
        player.SetGroup(group);
        return player;
    }

    engine::KeyValueStore store;
    Balance gauge;
    Player player;
};

TEST_F(ProfileUser, AnEmptyStoreIsANewPlayerWhoCanBuyNothing) {
    User user(store);
    EXPECT_EQ(user.Gold(), 0);
    EXPECT_EQ(user.GoldLevel(), 0);
    EXPECT_EQ(user.TotalLevel(), 0);
    EXPECT_EQ(user.RecoveryLevel(), 0);
    EXPECT_EQ(user.Score(), 0);
    EXPECT_EQ(user.Group(), 0);
    // With free upgrades, 0 gold would satisfy a plain comparison of gold and price. The checks
    // must still refuse this profile.
    gauge.SetTables(Prices(0), Prices(0), Prices(0));
    EXPECT_FALSE(user.CheckTotal(gauge));
    EXPECT_FALSE(user.CheckRecovery(gauge));
    EXPECT_FALSE(user.CheckGold(gauge));
}

// Saved profiles carry these names: renaming a key would lose the player's gold, levels or switches.
TEST(ProfileStoreKeys, AreTheNamesSavedProfilesCarry) {
    // The right-hand names are spelled out as literals on purpose: taken from the constants, they
    // would change along with a renamed key and the test would prove nothing.
    const std::pair<const char*, const char*> keys[] = {
        {User::kGoldKey, "Gold"},
        {User::kGoldLevelKey, "GoldLevel"},
        {User::kTotalLevelKey, "TotalLevel"},
        {User::kRecoveryLevelKey, "RecoveryLevel"},
        {User::kBestScoreKey, "BestScore"},
        {User::kBestGroupKey, "BestGroup"},
        {brimlet::SoundManager::kBgmKey, "BGM"},
        {brimlet::SoundManager::kSfxKey, "SFX"},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    for (const auto& [key, saved] : keys) EXPECT_STREQ(key, saved);
}

TEST_F(ProfileUser, ReadsItsSixKeys) {
    // The order is that of kKeys: gold, gold level, total level, recovery level, best score, best
    // group. The six values all differ, so two swapped keys cannot go unnoticed.
    const int32_t values[] = {500, 3, 4, 5, 77, 6};
    for (std::size_t k = 0; k < 6; ++k) store.Set(User::kKeys[k], values[k]);
    User user(store);
    EXPECT_EQ(user.Gold(), 500);
    EXPECT_EQ(user.GoldLevel(), 3);
    EXPECT_EQ(user.TotalLevel(), 4);
    EXPECT_EQ(user.RecoveryLevel(), 5);
    EXPECT_EQ(user.Score(), 77);
    EXPECT_EQ(user.Group(), 6);
}

TEST_F(ProfileUser, ARunPaysTwiceItsGoldPlusABasePerContinue) {
    struct Case {
        int32_t runGold, continues, goldLevel, pays;
    };
    // The expected pay is 2 * (gold + (10 + gold level) * (continues + 1)). For the second case
    // that is 2 * (25 + 13 * 2) = 102, for the third 2 * (30 + 12 * 3) = 132.
    for (const Case& c : {Case{0, 0, 0, 20}, Case{25, 1, 3, 102}, Case{30, 2, 2, 132}}) {
        // A store for each case keeps the gold key absent at the start, which the last check of
        // the loop relies on.
        engine::KeyValueStore fresh;
        fresh.Set(User::kGoldLevelKey, c.goldLevel);
        User user(fresh);
        EXPECT_EQ(user.GetFactor(Run(c.runGold, c.continues)), 2);
        EXPECT_EQ(user.Calculate(Run(c.runGold, c.continues)), c.pays)
            << c.runGold << " gold, " << c.continues << " continues, gold level " << c.goldLevel;
        EXPECT_EQ(user.Gold(), 0) << "computing the payout banks nothing";
        // The key must be missing altogether, not merely 0: Calculate leaves the store alone until
        // Update banks the pay.
        EXPECT_FALSE(fresh.Has(User::kGoldKey));
    }
}

TEST_F(ProfileUser, BankingAddsTheLastPayoutAndWritesGold) {
    store.Set(User::kGoldKey, 40);
    User user(store);
    user.Calculate(Run(5, 0));  // 2 * (5 + 10) = 30
    user.Calculate(Run(25, 1));  // the last computation counts: 2 * (25 + 10 * 2) = 90
    // Update banks what the last Calculate worked out, so the gold becomes 40 + 90 = 130 and not
    // 40 + 30 + 90 = 160. A caller has to run Calculate for the same run first.
    user.Update(Run(25, 1));
    EXPECT_EQ(user.PreGold(), 40);
    EXPECT_EQ(user.Gold(), 130);
    EXPECT_EQ(store.Get(User::kGoldKey), 130);
}

TEST_F(ProfileUser, ARecordIsSetOnlyWhenStrictlyBeaten) {
    store.Set(User::kBestScoreKey, 50);
    store.Set(User::kBestGroupKey, 2);
    User user(store);

    // The score ties the stored 50 while the group differs from the stored 2, so a record taken on
    // a tie would show in the group.
    user.Calculate(Run(0, 0, 50, 7));
    user.Update(Run(0, 0, 50, 7));
    EXPECT_EQ(user.Score(), 50);
    EXPECT_EQ(user.Group(), 2);
    EXPECT_EQ(store.Get(User::kBestGroupKey), 2) << "an equal score writes no record";
    EXPECT_EQ(store.Get(User::kGoldKey), 20) << "but its gold is banked";

    user.Calculate(Run(0, 0, 51, 4));
    user.Update(Run(0, 0, 51, 4));
    EXPECT_EQ(user.Score(), 51);
    // The run's group counter starts at 0 and the record at 1, so a counter of 4 is kept as 5.
    EXPECT_EQ(user.Group(), 5) << "the group as shown to the player";
    EXPECT_EQ(store.Get(User::kBestScoreKey), 51);
    EXPECT_EQ(store.Get(User::kBestGroupKey), 5);
}

TEST_F(ProfileUser, AnEqualScoreOnAFreshProfileWritesNoRecordKeys) {
    User user(store);
    // An absent best score reads as 0, so a run scoring 0 only ties it. The group counter of 3
    // would be stored as 4 if the tie counted.
    user.Calculate(Run(0, 0, 0, 3));
    user.Update(Run(0, 0, 0, 3));
    EXPECT_FALSE(store.Has(User::kBestScoreKey));
    EXPECT_FALSE(store.Has(User::kBestGroupKey));
    EXPECT_EQ(store.Get(User::kGoldKey), 20);
}

TEST_F(ProfileUser, PurchasesPayTheNewLevelsPriceAndWriteGoldAndLevel) {
    struct Case {
        const char* key;
        // Member pointers let one loop body cover all three upgrades. In the call below, the
        // parentheses round user.*c.upgrade are required, because a call binds tighter than the .*
        // operator.
        void (User::*upgrade)(const Balance&);
        int32_t (User::*level)() const;
        int32_t step;  // price per level in that table
    };
    for (const Case& c : {Case{User::kTotalLevelKey, &User::UpgradeTotal, &User::TotalLevel, 10},
                          Case{User::kRecoveryLevelKey, &User::UpgradeRecovery, &User::RecoveryLevel, 20},
                          Case{User::kGoldLevelKey, &User::UpgradeGold, &User::GoldLevel, 30}}) {
        engine::KeyValueStore fresh;
        fresh.Set(User::kGoldKey, 1000);
        fresh.Set(c.key, 4);
        User user(fresh);
        (user.*c.upgrade)(gauge);
        EXPECT_EQ((user.*c.level)(), 5) << c.key;
        EXPECT_EQ(user.PreGold(), 1000) << c.key;
        // Going from level 4 to 5 in the total table costs 5 * 10 = 50 and leaves 950. Charging
        // for the level left behind would take 40 and leave 960.
        EXPECT_EQ(user.Gold(), 1000 - 5 * c.step) << c.key << ": the price of the level reached";
        EXPECT_EQ(fresh.Get(User::kGoldKey), user.Gold()) << c.key;
        EXPECT_EQ(fresh.Get(c.key), 5) << c.key;
    }
}

TEST_F(ProfileUser, LevelHundredIsReachedFrom99AndIsTheLast) {
    // Far more gold than the dearest row of this table, 1000, so the refusal at the end can only
    // come from the level.
    store.Set(User::kGoldKey, 100000);
    store.Set(User::kTotalLevelKey, 99);
    User user(store);
    ASSERT_TRUE(user.CheckTotal(gauge));
    user.UpgradeTotal(gauge);
    EXPECT_EQ(user.TotalLevel(), 100);
    EXPECT_EQ(user.Gold(), 100000 - 1000);
    EXPECT_FALSE(user.CheckTotal(gauge));
}

TEST_F(ProfileUser, ChecksAskTheGaugeWithTheProfilesGoldAndLevel) {
    store.Set(User::kGoldKey, 60);
    store.Set(User::kTotalLevelKey, 5);     // next costs 60
    store.Set(User::kRecoveryLevelKey, 2);  // next costs 60
    store.Set(User::kGoldLevelKey, 1);      // next costs 60
    User user(store);
    // Each price equals the gold in hand: 6 * 10, 3 * 20 and 2 * 30 are all 60. Having exactly the
    // price is enough.
    EXPECT_TRUE(user.CheckTotal(gauge));
    EXPECT_TRUE(user.CheckRecovery(gauge));
    EXPECT_TRUE(user.CheckGold(gauge));
    user.UpgradeTotal(gauge);  // gold 0
    // The recovery and gold levels have not moved since they were affordable, so these refusals
    // show that the checks use the gold left after the purchase.
    EXPECT_FALSE(user.CheckRecovery(gauge));
    EXPECT_FALSE(user.CheckGold(gauge));
}

TEST_F(ProfileUser, ResetWritesZerosAndLeavesTheValuesInMemory) {
    const int32_t values[] = {500, 3, 4, 5, 77, 6};
    for (std::size_t k = 0; k < 6; ++k) store.Set(User::kKeys[k], values[k]);
    User user(store);
    user.ResetSetting();
    // The default of -1 tells a key written as 0 from a missing one, which would read as -1.
    for (const char* key : User::kKeys) EXPECT_EQ(store.Get(key, -1), 0) << key;
    EXPECT_EQ(user.Gold(), 500);
    EXPECT_EQ(user.TotalLevel(), 4);
    EXPECT_EQ(user.Score(), 77);

    // A purchase before the next start writes its two keys over the zeros.
    user.UpgradeRecovery(gauge);  // level 6 costs 120
    // The price comes from the level still in memory: 5 goes to 6 for 6 * 20 = 120, and 500 - 120
    // = 380 is stored. Starting from the stored zeros, there would be no gold to spend.
    EXPECT_EQ(store.Get(User::kRecoveryLevelKey), 6);
    EXPECT_EQ(store.Get(User::kGoldKey), 380);
    for (const char* key : {User::kGoldLevelKey, User::kTotalLevelKey, User::kBestScoreKey, User::kBestGroupKey}) {
        EXPECT_EQ(store.Get(key), 0) << key;
    }

    const User next(store);
    EXPECT_EQ(next.TotalLevel(), 0) << "the reset shows when the profile is next made";
    EXPECT_EQ(next.RecoveryLevel(), 6);
}

TEST_F(ProfileUser, ADamagedStoreIsReadInRangeAndLeftAsIsUntilAChange) {
    // Gold, score and group have a floor of 0, and levels are held between 0 and 100. The values
    // 101 and -1 lie just outside those ranges.
    store.Set(User::kGoldKey, -40);
    store.Set(User::kGoldLevelKey, 250);
    store.Set(User::kTotalLevelKey, -3);
    store.Set(User::kRecoveryLevelKey, 101);
    store.Set(User::kBestScoreKey, -1);
    store.Set(User::kBestGroupKey, -2);
    User user(store);
    EXPECT_EQ(user.Gold(), 0);
    EXPECT_EQ(user.GoldLevel(), 100);
    EXPECT_EQ(user.TotalLevel(), 0);
    EXPECT_EQ(user.RecoveryLevel(), 100);
    EXPECT_EQ(user.Score(), 0);
    EXPECT_EQ(user.Group(), 0);
    EXPECT_FALSE(user.CheckRecovery(gauge)) << "a clamped level 100 buys no more";

    EXPECT_EQ(store.Get(User::kGoldKey), -40) << "nothing is written back by reading";
    EXPECT_EQ(store.Get(User::kGoldLevelKey), 250);

    user.Calculate(Run(0, 0));
    user.Update(Run(0, 0));
    // Both inputs are the clamped ones: level 100 gives a base of 110, and the pay is added to 0.
    // Adding it to the stored -40 would give 180 instead of 220.
    EXPECT_EQ(store.Get(User::kGoldKey), 2 * (100 + 10)) << "a bank writes the in-range gold";
    EXPECT_EQ(store.Get(User::kGoldLevelKey), 250) << "keys not changed stay as they were";
}

// Gold and records at the limits of their 32 bits hold there: a profile never
// wraps to a negative number that the next start would clamp to 0.
struct Limit {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    const char* what;
    int32_t goldBefore;   // in the store
    int32_t runGold;      // the run's counters
    int32_t continues;
    int32_t goldLevel;
    int32_t expectedPay;  // what Calculate returns
    int32_t expectedGold;  // after banking, in memory and in the store
};

// WithParamInterface adds just the parameter. TestWithParam would bring in ::testing::Test a
// second time beside the one from ProfileUser.
class ProfileUserLimits : public ProfileUser, public ::testing::WithParamInterface<Limit> {};

TEST_P(ProfileUserLimits, BankingHoldsAtTheLargestGold) {
    const Limit& c = GetParam();
    store.SetAll({{User::kGoldKey, c.goldBefore}, {User::kGoldLevelKey, c.goldLevel}});
    User user(store);
    EXPECT_EQ(user.Calculate(Run(c.runGold, c.continues)), c.expectedPay);
    // `player` still holds the counters set by Run above, so this banks the run just calculated.
    user.Update(player);
    EXPECT_EQ(user.Gold(), c.expectedGold);
    EXPECT_EQ(store.Get(User::kGoldKey), c.expectedGold);
    // Banked once more, and read back by the next start: still there.
    user.Calculate(player);
    user.Update(player);
    // At least, not equal, because the second bank may add more: the ordinary case goes from 130
    // to 160, while the others stay at INT32_MAX. A wrapped sum would be stored negative and read
    // back as 0.
    EXPECT_GE(User(store).Gold(), c.expectedGold);
}

// Different steps of the sum overflow here: adding a pay of 30 to INT32_MAX - 1, doubling a huge
// run gold, and adding 1 to INT32_MAX continues before multiplying by the base of 110.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileUserLimits,
    ::testing::Values(Limit{"Ordinary", 100, 5, 0, 0, 30, 130},
                      Limit{"OneBelowTheTop", INT32_MAX - 1, 5, 0, 0, 30, INT32_MAX},
                      Limit{"AtTheTop", INT32_MAX, 0, 0, 0, 20, INT32_MAX},
                      Limit{"HugeRunGold", 0, INT32_MAX, 0, 0, INT32_MAX, INT32_MAX},
                      Limit{"HugeRunOnTopOfHugeGold", INT32_MAX - 5, INT32_MAX, 3, 100, INT32_MAX, INT32_MAX},
                      Limit{"ManyContinues", 0, 0, INT32_MAX, 100, INT32_MAX, INT32_MAX}),
    [](const ::testing::TestParamInfo<Limit>& p) { return std::string(p.param.what); });

TEST_F(ProfileUser, ARecordAtTheLargestGroupHoldsThere) {
    User user(store);
    // The group is recorded as the counter plus one, which would overflow here, so the record has
    // to stop at INT32_MAX.
    user.Calculate(Run(0, 0, INT32_MAX, INT32_MAX));
    user.Update(player);
    EXPECT_EQ(user.Score(), INT32_MAX);
    EXPECT_EQ(user.Group(), INT32_MAX);
    EXPECT_EQ(store.Get(User::kBestGroupKey), INT32_MAX);
}

// Each action is handed to the journal once, with the whole profile it writes.
TEST_F(ProfileUser, EachActionIsJournalledOnceWithTheWholeProfile) {
    std::vector<std::pair<std::string, std::array<int32_t, 6>>> journal;
    // The journal is set on the class, not on one profile, and this lambda refers to a local
    // vector. It has to be cleared before the test ends, or a later test's profile would call into
    // a destroyed object.
    User::SetJournal([&](std::string_view action, const std::array<int32_t, 6>& v) { journal.emplace_back(action, v); });
    store.Set(User::kGoldKey, 1000);
    User user(store);
    user.Calculate(Run(5, 0, 40, 2));
    user.Update(player);
    user.UpgradeTotal(gauge);
    user.UpgradeRecovery(gauge);
    user.UpgradeGold(gauge);
    user.ResetSetting();
    User::SetJournal({});
    using A = std::array<int32_t, 6>;
    // The run pays 2 * (5 + 10) = 30, then the three first levels cost 10, 20 and 30: 1030, 1020,
    // 1000, 970. Calculate leaves no entry, and the reset reports the zeros it stores, not the
    // values still in memory.
    const std::vector<std::pair<std::string, A>> expected{
        {"bank", A{1030, 0, 0, 0, 40, 3}},    {"total", A{1020, 0, 1, 0, 40, 3}},
        {"recovery", A{1000, 0, 1, 1, 40, 3}}, {"gold", A{970, 1, 1, 1, 40, 3}},
        {"reset", A{0, 0, 0, 0, 0, 0}}};
    EXPECT_EQ(journal, expected);
}


// ---- looks, courses and their records ----

// A profile saved by the game before it had looks or courses, byte for byte.
constexpr const char* kProfileBeforeLooks =
    "brimlet-store 1\nBGM=1\nBestGroup=4\nBestScore=187\nGold=4321\nGoldLevel=7\nRecoveryLevel=2\nSFX=0\n"
    "TotalLevel=5\nend 8 171a5b0c\n";

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("brimlet-user-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / "store.txt";
        // Binary mode keeps the newlines as they are for the byte comparison. The temporary stream
        // closes at the end of this statement, so the file is complete before a test opens it.
        std::ofstream(file, std::ios::binary) << kProfileBeforeLooks;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Read() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The header has to match the first line of the saved text above.
    static inline const engine::KeyValueStore::Config kConfig{.header = "brimlet-store 1", .folderName = "brimlet"};
    std::filesystem::path dir, file;
};

TEST_F(ProfileFile, AProfileFromBeforeLooksLoadsUnchangedAndStaysReadable) {
    {
        engine::KeyValueStore store(file, kConfig);
        EXPECT_TRUE(store.LoadProblem().empty()) << store.LoadProblem();
        User user(store);
        // Values() follows the order of kKeys, with total before recovery and score before group,
        // whereas the file lists its keys by name.
        EXPECT_EQ(user.Values(), (std::array<int32_t, 6>{4321, 7, 5, 2, 187, 4}));
        EXPECT_EQ(user.Look(), 0);
        EXPECT_TRUE(user.OwnsLook(0));
        for (int32_t look = 1; look < User::kLooks; ++look) EXPECT_FALSE(user.OwnsLook(look)) << look;
        EXPECT_EQ(user.Course(), User::kRandomCourse);
        for (int32_t c = 1; c <= User::kCourses; ++c) EXPECT_EQ(user.CourseBest(c), 0) << c;
    }
    // The block above has ended, so the store is already destroyed and a write made on closing
    // would be caught too.
    EXPECT_EQ(Read(), kProfileBeforeLooks) << "loading alone writes nothing";
    {
        engine::KeyValueStore store(file, kConfig);
        User user(store);
        ASSERT_TRUE(user.BuyLook(2, 1000));
    }
    // The file a purchase leaves is read by the same store as before, every
    // earlier value kept, so a copy of the game without looks still loads it.
    engine::KeyValueStore again(file, kConfig);
    EXPECT_TRUE(again.LoadProblem().empty()) << again.LoadProblem();
    User before(again);
    EXPECT_EQ(before.Values(), (std::array<int32_t, 6>{3321, 7, 5, 2, 187, 4}));
    // The sound switch is not part of the profile, yet it shares the file, so a purchase must
    // carry it over.
    EXPECT_EQ(again.Get("BGM"), 1);
    EXPECT_EQ(before.Look(), 2);
}

TEST_F(ProfileUser, BuyingALookPaysOwnsAndWearsItInOneWrite) {
    store.Set(User::kGoldKey, 3000);
    User user(store);
    std::vector<std::string> actions;
    User::SetJournal([&](std::string_view action, const std::array<int32_t, 6>&) { actions.emplace_back(action); });
    EXPECT_FALSE(user.CanBuyLook(1, 3001)) << "more than the gold in hand";
    EXPECT_FALSE(user.BuyLook(1, 3001));
    EXPECT_EQ(user.Gold(), 3000);
    // Counted just before the purchase, so that the difference is the purchase alone. Gold,
    // ownership and the worn look go out in one write; separate writes could be cut off with the
    // gold paid and no look owned.
    const uint64_t writes = store.WriteCount();
    ASSERT_TRUE(user.BuyLook(3, 2500));
    EXPECT_EQ(store.WriteCount(), writes + 1);
    User::SetJournal({});
    EXPECT_EQ(actions, std::vector<std::string>{"look"});
    EXPECT_EQ(user.Gold(), 500);
    EXPECT_EQ(user.PreGold(), 3000);
    EXPECT_TRUE(user.OwnsLook(3));
    EXPECT_EQ(user.Look(), 3);
    EXPECT_EQ(store.Get(User::kGoldKey), 500);
    // Bit n stands for look n: bit 3 is the one just bought and bit 0 is look 0.
    EXPECT_EQ(store.Get(User::kLooksOwnedKey), 0b1001);
    EXPECT_EQ(store.Get(User::kLookKey), 3);
    // Owned once: a second purchase is refused and costs nothing.
    EXPECT_FALSE(user.BuyLook(3, 0));
    // The refused purchase asked a price of 0, so it was ownership and not lack of gold that
    // stopped it.
    EXPECT_EQ(store.WriteCount(), writes + 1);
    // A new session reads the same.
    User next(store);
    EXPECT_EQ(next.Look(), 3);
    EXPECT_TRUE(next.OwnsLook(3));
    EXPECT_FALSE(next.OwnsLook(1));
}

TEST_F(ProfileUser, OnlyOwnedLooksAreWornAndLookZeroIsEveryones) {
    User user(store);
    // Look 2 exists but is not owned, while -1 and kLooks lie just outside the valid numbers. All
    // three are refused.
    EXPECT_FALSE(user.WearLook(2));
    EXPECT_FALSE(user.WearLook(-1));
    EXPECT_FALSE(user.WearLook(User::kLooks));
    EXPECT_FALSE(user.CanBuyLook(0, 0)) << "look 0 is not sold";
    EXPECT_EQ(user.Look(), 0);
    EXPECT_TRUE(user.WearLook(0));
}

TEST_F(ProfileUser, TheLookWatcherIsToldOfEachChangeOfLookAndNothingElse) {
    store.Set(User::kGoldKey, 3000);
    User user(store);
    int told = 0;
    user.WatchLook([&] { ++told; });
    EXPECT_FALSE(user.WearLook(2));
    EXPECT_FALSE(user.BuyLook(1, 3001));
    // Wearing the current look succeeds but changes nothing, so the return value alone does not
    // tell whether the watcher was called.
    EXPECT_TRUE(user.WearLook(0)) << "the look worn already";
    EXPECT_EQ(told, 0);
    ASSERT_TRUE(user.BuyLook(2, 1000));
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(user.WearLook(0));
    EXPECT_EQ(told, 2);
    user.WatchLook({});
    ASSERT_TRUE(user.WearLook(2));
    EXPECT_EQ(told, 2) << "no watcher, nobody told";
}

TEST_F(ProfileUser, ADamagedStoreWearsNoLookItDoesNotOwn) {
    // Worn but not owned, owned bits past the last look, a course out of range.
    store.SetAll({{User::kLookKey, 3}, {User::kLooksOwnedKey, 0x7FFFFFF4}, {User::kCourseKey, 9},
                  {User::kCourseBestKeys[1], -5}});
    User user(store);
    EXPECT_EQ(user.Look(), 0);
    // The stored mask ends in binary 0100, so bits 0, 1 and 3 are clear. Look 0 counts as owned
    // all the same, look 3 does not, and bit 5 is set but belongs to no look.
    EXPECT_TRUE(user.OwnsLook(0));
    EXPECT_TRUE(user.OwnsLook(2));
    EXPECT_FALSE(user.OwnsLook(3));
    EXPECT_FALSE(user.OwnsLook(5));
    EXPECT_EQ(user.Course(), User::kRandomCourse);
    // Index 1 of the keys is course 2, since courses count from 1. Its stored -5 reads as 0.
    EXPECT_EQ(user.CourseBest(2), 0);
}

TEST_F(ProfileUser, ThePickedCoursePersistsAndABadNumberIsIgnored) {
    User user(store);
    user.SetCourse(4);
    EXPECT_EQ(User(store).Course(), 4);
    // Valid choices run from 0, which means random, to kCourses. These two are the nearest numbers
    // outside.
    for (int32_t bad : {-1, User::kCourses + 1}) {
        user.SetCourse(bad);
        EXPECT_EQ(user.Course(), 4) << bad;
    }
    user.SetCourse(User::kRandomCourse);
    EXPECT_EQ(User(store).Course(), User::kRandomCourse);
}

TEST_F(ProfileUser, EachCourseKeepsItsOwnRecordInTheBankingWrite) {
    User user(store);
    struct Case {
        int32_t course, score;
        std::array<int32_t, User::kCourses> bests;
        int32_t best;
    };
    // The cases share one profile and build on each other, so their order matters: each list holds
    // the bests left by the runs before it as well as its own.
    const Case cases[] = {
        {2, 50, {0, 50, 0, 0, 0}, 50},
        {5, 30, {0, 50, 0, 0, 30}, 50},    // a course record below the overall best
        {2, 40, {0, 50, 0, 0, 30}, 50},    // not a record on its course
        {1, 90, {90, 50, 0, 0, 30}, 90},   // both records at once
        {0, 120, {90, 50, 0, 0, 30}, 120}, // no course: only the overall record
    };
    for (const Case& c : cases) {
        user.Calculate(Run(10, 0, c.score, 1));
        // Taken after Calculate, so the one write counted is that of Update, with gold, overall
        // record and course record together.
        const uint64_t writes = store.WriteCount();
        user.Update(player, c.course);
        EXPECT_EQ(store.WriteCount(), writes + 1) << "course " << c.course;
        for (int32_t n = 1; n <= User::kCourses; ++n) {
            EXPECT_EQ(user.CourseBest(n), c.bests[static_cast<std::size_t>(n - 1)]) << "course " << c.course;
            EXPECT_EQ(store.Get(User::kCourseBestKeys[static_cast<std::size_t>(n - 1)]),
                      c.bests[static_cast<std::size_t>(n - 1)]);
        }
        EXPECT_EQ(user.Score(), c.best);
    }
}

}  // namespace
