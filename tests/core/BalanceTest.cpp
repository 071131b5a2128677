// The balance gauge on its own: the upgrade tables it parses and prices, its
// drain rate, its top-up, and its group counting. The gauge is built without a
// scene, with tables and a tuning record handed to it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Balance.h"
#include "core/GameDef.h"
#include "course/Pattern.h"
#include "tests/common/GameFixture.h"

namespace {

using brimlet::Balance;
using brimlet::Pattern;
using brimlet::UPGRADE;

// 101 rows, levels 0..100: amount base + level, cost `costOf(level)`.
std::vector<UPGRADE> Table(int32_t base, int32_t (*costOf)(int32_t)) {
    // Rows are added in level order, so the row at index n is level n. With base 100 and cost 10 *
    // level, row 7 is {7, 107, 70}.
    std::vector<UPGRADE> rows;
    for (int32_t level = 0; level <= 100; ++level) rows.emplace_back(level, base + level, costOf(level));
    return rows;
}

// The array number is the group a row belongs to. The gauge counts a group when it changes between
// landings, so that is the one field set here.
Pattern WithArray(int32_t array) {
    Pattern p;
    p.array = array;
    return p;
}

// ---- table parsing ----

TEST(CoreBalance, UpgradeTableReadsEveryLineEndedByALineFeed) {
    const std::string header = "level,amount,cost\n";
    // The parse result is an optional: it equals a vector only if parsing succeeded, so each
    // comparison checks success and content together.
    EXPECT_EQ(Balance::ParseUpgradeList(header + "0,100,0\n1,110,50\n", false),
              (std::vector<UPGRADE>{{0, 100, 0}, {1, 110, 50}}));
    EXPECT_EQ(Balance::ParseUpgradeList(header + "0,100,0\n1,110,50", false), (std::vector<UPGRADE>{{0, 100, 0}}))
        << "a last line without a line feed is lost";
    EXPECT_EQ(Balance::ParseUpgradeList(header + "0,100,0\r\n1,110,50\r\n", false),
              (std::vector<UPGRADE>{{0, 100, 0}, {1, 110, 50}}))
        << "a carriage return before the line feed does no harm";
    EXPECT_EQ(Balance::ParseUpgradeList(header + "0, 100 ,0,extra,7\n", false), (std::vector<UPGRADE>{{0, 100, 0}}))
        << "white space around fields is allowed and fields beyond the third are ignored";
    // An empty table counts as a success holding no rows, which differs from the rejections tested
    // below.
    EXPECT_EQ(Balance::ParseUpgradeList(header, false), (std::vector<UPGRADE>{})) << "a header alone holds no rows";
}

TEST(CoreBalance, GoldTableReadsLevelAndCostOnly) {
    // The flag selects the two-column layout. The missing amount is stored as 0, and the second
    // field becomes the cost: "3,250" gives {3, 0, 250}.
    EXPECT_EQ(Balance::ParseUpgradeList("level,cost\n3,250\n", true), (std::vector<UPGRADE>{{3, 0, 250}}));
    EXPECT_EQ(Balance::ParseUpgradeList("level,cost\n3,250,999\n", true), (std::vector<UPGRADE>{{3, 0, 250}}));
}

// One bad row refuses the whole table. The fields needed depend on the layout: "0,100" is short
// with three columns, while two fields are enough for the gold table.
TEST(CoreBalance, UpgradeTableWithAShortOrNonNumericRowIsRejected) {
    EXPECT_FALSE(Balance::ParseUpgradeList("level,amount,cost\n0,100\n", false));
    EXPECT_FALSE(Balance::ParseUpgradeList("level,amount,cost\n0,lots,0\n", false));
    EXPECT_FALSE(Balance::ParseUpgradeList("level,cost\n3\n", true));
}

// ---- prices ----

class CoreBalancePrices : public ::testing::Test {
protected:
    void SetUp() override {
        // The three tables rise at different slopes, so a price read from the wrong table shows
        // up. Level 7 costs 70, 140 and 210.
        gauge.SetTables(Table(100, [](int32_t l) { return 10 * l; }), Table(10, [](int32_t l) { return 20 * l; }),
                        Table(0, [](int32_t l) { return 30 * l; }));
    }
    Balance gauge;
};

TEST_F(CoreBalancePrices, PricesAreTheCostOfTheLevelsOwnRow) {
    EXPECT_EQ(gauge.GetTotal(7), 70);
    EXPECT_EQ(gauge.GetRecovery(7), 140);
    EXPECT_EQ(gauge.GetGold(7), 210);
}

TEST_F(CoreBalancePrices, NoGoldBuysNothingEvenAtPriceZero) {
    // These tables replace the ones from SetUp. With every price at 0, comparing gold with price
    // alone would let 0 gold through, so the refusals show a separate rule for an empty purse.
    gauge.SetTables(Table(100, [](int32_t) { return 0; }), Table(10, [](int32_t) { return 0; }),
                    Table(0, [](int32_t) { return 0; }));
    EXPECT_FALSE(gauge.CheckTotal(0, 5));
    EXPECT_FALSE(gauge.CheckRecovery(0, 5));
    EXPECT_FALSE(gauge.CheckGold(0, 5));
    // One coin at the same level and price is accepted, so neither the level nor the price caused
    // the refusals above.
    EXPECT_TRUE(gauge.CheckTotal(1, 5));
}

TEST_F(CoreBalancePrices, LevelHundredIsTheLast) {
    // A million exceeds every price in the tables, the highest being 3000, so only the level can
    // cause the refusal. The tables end at row 100, and there is no row 101 to price.
    EXPECT_FALSE(gauge.CheckTotal(1000000, 100));
    EXPECT_FALSE(gauge.CheckRecovery(1000000, 100));
    EXPECT_FALSE(gauge.CheckGold(1000000, 100));
}

TEST_F(CoreBalancePrices, EachCheckComparesTheGoldWithTheNextLevelsPriceInItsOwnTable) {
    struct Case {
        // A pointer to member lets one loop run the same boundary test on all three checks.
        bool (Balance::*check)(int32_t, int32_t) const;
        int32_t nextPrice;  // at level 99, the price of level 100
    };
    for (const Case& c : {Case{&Balance::CheckTotal, 1000}, Case{&Balance::CheckRecovery, 2000},
                          Case{&Balance::CheckGold, 3000}}) {
        EXPECT_TRUE((gauge.*c.check)(c.nextPrice, 99)) << c.nextPrice;
        // One coin short still covers level 99's own price, 999 against 990 in the first table, so
        // a refusal proves the check looks one level ahead.
        EXPECT_FALSE((gauge.*c.check)(c.nextPrice - 1, 99)) << c.nextPrice;
        EXPECT_TRUE((gauge.*c.check)(c.nextPrice + 1, 99)) << c.nextPrice;
    }
}

// ---- the gauge during a run ----

class CoreBalanceRun : public ::testing::Test {
protected:
    // A gauge of `total` units with `recovery` per hop, draining at the given raw rates.
    void Make(int32_t total, int32_t recovery, float decreaseBalance, float decreaseArray) {
        // The tuning and the tables must be in place before Init, which starts the run from them.
        // Calling Make again starts a fresh run with new numbers.
        settings.DecreaseBalance = decreaseBalance;
        settings.DecreaseArray = decreaseArray;
        gauge.SetSettings(&settings);
        gauge.SetTables({{0, total, 0}}, {{0, recovery, 0}}, {{0, 0, 0}});
        // The run starts in array 1 with group count 0. ReachGroup therefore lands on arrays 2, 3,
        // 4 and so on, each different from the last, and each landing adds one group.
        gauge.Init(WithArray(1), 0, 0);
    }
    // Lands on rows of new groups until the gauge has counted `group` groups.
    void ReachGroup(int32_t group) {
        while (gauge.Group() < group) gauge.CheckNextArray(WithArray(2 + gauge.Group()));
    }

    brimlet::Settings settings;
    Balance gauge;
};

TEST_F(CoreBalanceRun, ARunStartsFullWithTheLevelsAmounts) {
    settings.DecreaseBalance = 5.0f;
    gauge.SetSettings(&settings);
    gauge.SetTables({{0, 100, 0}, {1, 120, 5}, {2, 140, 5}}, {{0, 10, 0}, {1, 12, 5}}, {{0, 0, 0}});
    // The two levels differ on purpose: 2 picks 140 from the size table and 1 picks 12 from the
    // recovery table, so swapped arguments would fail.
    gauge.Init(WithArray(1), 2, 1);
    EXPECT_FLOAT_EQ(gauge.Total(), 140.0f);
    EXPECT_FLOAT_EQ(gauge.Current(), 140.0f);
    EXPECT_FLOAT_EQ(gauge.Recovery(), 12.0f);
    EXPECT_FLOAT_EQ(gauge.Amount(), 1.0f);
    EXPECT_EQ(gauge.Group(), 0);
}

TEST_F(CoreBalanceRun, AGaugeThatWouldLastOver15SecondsBuysOnlyAFifteenthOfTheExcess) {
    Make(100, 0, 5.0f, 1.0f);
    // Raw rate 5 would empty 100 units in 20 s; the drain is 100 / (20/15 + 15).
    EXPECT_NEAR(gauge.Decrease(), 6.122f, 0.001f);
    // Size over rate is how long a full gauge lasts. The raw 20 s become 15 + 20/15 = 16.33 s.
    EXPECT_NEAR(gauge.Total() / gauge.Decrease(), 16.33f, 0.01f);
    ReachGroup(15);  // raw rate 5 + 15 = 20: 5 s, under the cap
    EXPECT_FLOAT_EQ(gauge.Decrease(), 20.0f);
}

TEST_F(CoreBalanceRun, TheCapStartsJustAbove15Seconds) {
    Make(150, 0, 10.0f, 0.0f);
    // The comparison is strict: 150 / 10 is exactly 15 s and keeps the raw rate.
    EXPECT_FLOAT_EQ(gauge.Decrease(), 10.0f) << "exactly 15 s is not capped";
    EXPECT_FLOAT_EQ(gauge.Total() / gauge.Decrease(), 15.0f);
    Make(151, 0, 10.0f, 0.0f);
    // Just past the limit the time jumps: 15.1 s raw becomes 15 + 15.1/15 = 16.007 s, so one more
    // unit of size adds about a second.
    EXPECT_NEAR(gauge.Total() / gauge.Decrease(), 16.007f, 0.001f);
}

TEST_F(CoreBalanceRun, TopUpNeverLiftsTheGaugeAboveItsSize) {
    Make(100, 30, 5.0f, 0.0f);
    // Nothing has drained since Init, so the whole top-up of 30 is excess and the gauge stays at
    // 100 instead of reaching 130.
    gauge.CalculateRecovery(WithArray(1));
    EXPECT_FLOAT_EQ(gauge.Current(), 100.0f);
}

TEST_F(CoreBalanceRun, GroupsCountOnlyWhenTheLandedRowsGroupChanges) {
    Make(100, 0, 5.0f, 1.0f);
    const float firstRate = gauge.Decrease();
    gauge.CheckNextArray(WithArray(1));
    EXPECT_EQ(gauge.Group(), 0);
    EXPECT_FLOAT_EQ(gauge.Decrease(), firstRate) << "no new group, no new rate";

    // Going from array 1 to 25 adds one group, not 24: the gauge looks at whether the number
    // changed, not by how much.
    gauge.CheckNextArray(WithArray(25));
    EXPECT_EQ(gauge.Group(), 1);
    // The raw rate goes from 5 to 6. Both are over the 15 s limit, yet the drain still rises, from
    // 6.122 to 100 / (16.67/15 + 15) = 6.207.
    EXPECT_GT(gauge.Decrease(), firstRate);
    gauge.CheckNextArray(WithArray(25));
    EXPECT_EQ(gauge.Group(), 1) << "further rows of the same group count nothing";
}

TEST_F(CoreBalanceRun, BonusIsOnePointPerThreeGroups) {
    Make(100, 0, 5.0f, 1.0f);
    // The bonus is the group count divided by 3, rounded down.
    const int32_t expected[] = {0, 0, 0, 1, 1, 1, 2};
    for (int32_t group = 0; group <= 6; ++group) {
        ReachGroup(group);
        EXPECT_EQ(gauge.Bonus(), expected[group]) << "group " << group;
    }
}

TEST_F(CoreBalanceRun, ContinueRefillsButKeepsGroupAndRate) {
    Make(100, 0, 5.0f, 1.0f);
    // At group 4 the raw rate is 5 + 4 = 9, which lasts 11.1 s and is not capped. A reset to group
    // 0 would bring back 6.122.
    ReachGroup(4);
    const float rate = gauge.Decrease();
    gauge.Continue();
    EXPECT_FLOAT_EQ(gauge.Amount(), 1.0f);
    EXPECT_EQ(gauge.Group(), 4);
    EXPECT_FLOAT_EQ(gauge.Decrease(), rate);
}

// ---- in a run: drain while standing, top-up when a hop starts ----

class CoreBalanceInPlay : public gamefixture::GameFixture {
protected:
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources, gamefixture::OneGroup(0, 0));
        // 1000 units at 100 a second last 10 s, under the 15 s limit, so the drain in play is the
        // plain rate from the settings.
        resources.Put("Upgrade_Bal_Total", "level,amount,cost\n0,1000,0\n");
        resources.Put("Upgrade_Bal_Recover", "level,amount,cost\n0,100,0\n");
        resources.Put("Settings", gamefixture::SettingsText(100.0f, 0.0f));
    }
};

TEST_F(CoreBalanceInPlay, StandingDrainsAndTheNextHopTopsUpAsItStarts) {
    StartRun();
    DismissHint();
    EXPECT_FLOAT_EQ(Gauge().Current(), 1000.0f);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(Gauge().Current(), 1000.0f) << "no drain before the first tap";

    // The gauge is still full when this hop starts, so its top-up adds nothing and the drain
    // measured next begins at 1000.
    HopRight();
    ASSERT_EQ(Player().GetState(), brimlet::State::Stop);
    Seconds(3.0f);
    const float drained = Gauge().Current();
    EXPECT_NEAR(drained, 700.0f, 2.0f) << "100 units a second while standing";

    Tap(brimlet::RnL::Left);
    // The tap is taken in the next frame. That frame tops up without draining, which is why the
    // sum below can be compared without a margin for drain.
    Frames(1);
    ASSERT_EQ(Player().GetState(), brimlet::State::Move);
    EXPECT_FLOAT_EQ(Gauge().Current(), drained + 100.0f) << "topped up when the hop starts";
    const float inFlight = Gauge().Current();
    // 0.1 s is well inside a one-row hop of 0.267 s, so the character is still in the air.
    Seconds(0.1f);
    EXPECT_FLOAT_EQ(Gauge().Current(), inFlight) << "no drain during a hop";
}

TEST_F(CoreBalanceInPlay, AHopThatLandsBadlyHasStillToppedUp) {
    StartRun();
    DismissHint();
    HopRight();
    // Two seconds drain about 200 units, leaving room for the full top-up of 100 without reaching
    // the gauge's size.
    Seconds(2.0f);
    const float before = Gauge().Current();
    const brimlet::RnL wrong = NextTile()->GetRnL() == brimlet::RnL::Left ? brimlet::RnL::Right : brimlet::RnL::Left;
    HopTo(wrong);
    EXPECT_EQ(Player().Reason(), brimlet::REASON::Wrong);
    EXPECT_FLOAT_EQ(Gauge().Current(), before + 100.0f);
}

}  // namespace
