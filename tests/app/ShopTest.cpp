// The shop policies' choices, and the bot buying through the lobby's cards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/Identity.h"
#include "app/Shop.h"
#include "engine/KeyValueStore.h"
#include "profile/User.h"
#include "tests/common/EngineFakes.h"

namespace {

using brimlet::ShopChoice;
using brimlet::ShopOffers;
using brimlet::ShopPolicy;

// Checks buying at two levels. The table feeds offers and gold straight to ShopChoice and compares
// the card it picks; the last test runs the real binary once for each of three policies and reads
// the levels and gold back from the profile's store. That test has to write its gold before the
// program starts and open the store afresh once it has ended.
struct ShopCase {
    const char* what;
    ShopPolicy policy;
    ShopOffers offers;  // gauge size, top-up, gold gain: {level, price or -1 at MAX}
    int32_t gold;
    // The index of the card to press, from 0 for gauge size to 2 for gold gain. Empty means no
    // press, whether the policy is saving up or has nothing left to buy.
    std::optional<int> pressed;
};

class AppShopChoice : public ::testing::TestWithParam<ShopCase> {};

TEST_P(AppShopChoice, PressesTheCardItSavesFor) {
    const ShopCase& c = GetParam();
    EXPECT_EQ(ShopChoice(c.policy, c.offers, c.gold), c.pressed) << c.what;
}

// The saving cases hold less gold than the wanted card costs: balance wants the level 2 card at
// 900 with 800 in hand, so it presses nothing although 85 would buy another. A price of -1 has to
// be skipped before prices are compared, or a card at MAX would win as the cheapest.
INSTANTIATE_TEST_SUITE_P(
    Policies, AppShopChoice,
    ::testing::Values(
        ShopCase{"none never buys", ShopPolicy::None, {{{0, 60}, {0, 60}, {0, 50}}}, 10000, std::nullopt},
        ShopCase{"cheapest buys the cheapest", ShopPolicy::Cheapest, {{{0, 60}, {0, 55}, {0, 50}}}, 100, 2},
        ShopCase{"cheapest saves rather than buy a dearer card", ShopPolicy::Cheapest, {{{3, 85}, {0, 60}, {9, 200}}},
                 59, std::nullopt},
        ShopCase{"cheapest takes the first of equal prices", ShopPolicy::Cheapest, {{{1, 70}, {1, 70}, {4, 90}}}, 70,
                 0},
        ShopCase{"cheapest skips a card at MAX", ShopPolicy::Cheapest, {{{100, -1}, {5, 120}, {7, 150}}}, 500, 1},
        ShopCase{"balance buys the lowest level", ShopPolicy::Balance, {{{2, 70}, {1, 65}, {2, 60}}}, 100, 1},
        ShopCase{"balance saves for the lowest even when another is cheaper", ShopPolicy::Balance,
                 {{{3, 85}, {3, 85}, {2, 900}}}, 800, std::nullopt},
        ShopCase{"balance on a tie: gauge size first", ShopPolicy::Balance, {{{4, 90}, {4, 90}, {4, 90}}}, 90, 0},
        ShopCase{"gauge first: the lower of size and top-up", ShopPolicy::Gauge, {{{6, 95}, {5, 90}, {0, 50}}}, 1000,
                 1},
        ShopCase{"gauge first saves for the gauge over gold gain", ShopPolicy::Gauge, {{{6, 95}, {6, 95}, {0, 50}}}, 60,
                 std::nullopt},
        ShopCase{"gauge first buys gold gain once the gauge is full", ShopPolicy::Gauge,
                 {{{100, -1}, {100, -1}, {3, 75}}}, 75, 2},
        ShopCase{"nothing left to buy", ShopPolicy::Balance, {{{100, -1}, {100, -1}, {100, -1}}}, 100000,
                 std::nullopt}));

// The real program in a data folder that already holds gold: with a policy
// the bot buys through the lobby's cards and the profile keeps the levels.
TEST(AppShop, TheBotBuysUpgradesThroughTheLobby) {
    struct Case {
        const char* policy;
        bool buysGauge;  // gauge size or top-up rises
        bool buysGold;   // gold gain rises
    };
    for (const Case c : {Case{"none", false, false}, Case{"gauge", true, false}, Case{"balance", true, true}}) {
        enginefakes::TempFolder dir;
        ASSERT_TRUE(dir.Valid());
        // The store that writes the gold lives in a block of its own, so it is gone before the
        // program opens the same file.
        const auto storeFile = dir / brimlet::kStoreConfig.fileName;
        { engine::KeyValueStore(storeFile, brimlet::kStoreConfig).Set(brimlet::User::kGoldKey, 2000); }
        const std::string command = std::string(BRIMLET_BINARY) + " --headless --runs 1 --quiet --seed 5 --shop " +
                                    c.policy + " --data-dir '" + dir.Path().string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.policy;
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        const int32_t total = store.Get(brimlet::User::kTotalLevelKey, 0);
        const int32_t recovery = store.Get(brimlet::User::kRecoveryLevelKey, 0);
        const int32_t goldLevel = store.Get(brimlet::User::kGoldLevelKey, 0);
        // A level the profile does not hold reads as 0, which counts as not bought.
        EXPECT_EQ(total + recovery > 0, c.buysGauge) << c.policy;
        EXPECT_EQ(goldLevel > 0, c.buysGold) << c.policy;
        // Buying the lowest level, gauge size first on a tie, goes 1,0,0 then 1,1,0 then 1,1,1, so
        // the first and last level never differ by more than 1.
        if (c.buysGold && c.buysGauge) {
            EXPECT_LE(std::abs(total - goldLevel), 1) << "balance keeps the levels level";
        }
        // What was spent is gone from the gold in hand (the run adds at least 20).
        if (c.buysGauge) {
            EXPECT_LT(store.Get(brimlet::User::kGoldKey, 0), 2000) << c.policy;
        }
    }
}

}  // namespace
