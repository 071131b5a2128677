// The random source: ranges, empty ranges and repeatable seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "engine/Engine.h"
#include "engine/Random.h"

namespace {

// Takes the source by reference, so a second call carries on where the first one stopped.
std::vector<int32_t> Draw(engine::Random& r, int32_t min, int32_t max, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.Range(min, max));
    return out;
}

struct RangeCase {
    int32_t min;
    int32_t max;
};

class EngineRandomRange : public ::testing::TestWithParam<RangeCase> {};

// The widest case has 12 values, so 2000 draws miss one only by a vanishing chance, and the fixed
// seed repeats the same draws every run. For {-3, 2} the five values -3 to 1 must appear.
TEST_P(EngineRandomRange, RangeIsHalfOpenAndReachesEveryValue) {
    const auto [min, max] = GetParam();
    engine::Random r(7);
    std::set<int32_t> seen;
    for (int32_t v : Draw(r, min, max, 2000)) {
        ASSERT_GE(v, min);
        ASSERT_LT(v, max);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(max - min)) << "every value of a small range comes up";
}

INSTANTIATE_TEST_SUITE_P(EngineRanges, EngineRandomRange,
                         ::testing::Values(RangeCase{0, 1}, RangeCase{0, 2}, RangeCase{0, 4}, RangeCase{-3, 2},
                                           RangeCase{1, 13}, RangeCase{100, 107}));

// The first bound wins even when it is the larger one: Range(5, 2) gives 5.
TEST(EngineRandom, EmptyOrReversedRangeReturnsMin) {
    engine::Random r(3);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(-1, -4), -1);
}

TEST(EngineRandom, WidestRangeStaysInBounds) {
    engine::Random r(11);
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    // The width of this range, 4294967295, does not fit in int32_t. Seeing both signs shows the
    // draws are not confined to one half by an overflow.
    bool negative = false;
    bool positive = false;
    for (int32_t v : Draw(r, lo, hi, 200)) {
        ASSERT_LT(v, hi);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(EngineRandom, SameSeedSameSequenceAndReseedingStartsOver) {
    engine::Random a(42);
    engine::Random b(42);
    engine::Random c(43);
    const auto first = Draw(a, 0, 1000, 50);
    EXPECT_EQ(first, Draw(b, 0, 1000, 50));
    EXPECT_NE(first, Draw(c, 0, 1000, 50));
    // By now the source is 50 draws in, so seeding must reset its whole state.
    a.Seed(42);
    EXPECT_EQ(first, Draw(a, 0, 1000, 50));

    // The engine's source is seeded from its configuration.
    engine::EngineConfig config;
    config.seed = 42;
    engine::Engine eng(config);
    // Equality also requires that building the engine uses up no draws.
    EXPECT_EQ(first, Draw(eng.GetRandom(), 0, 1000, 50));
}

}  // namespace
