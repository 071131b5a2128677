// Pattern files and the sequencer that draws one pattern per tile: parsing,
// drawing by weight, the repetition of the last group, and a fresh start per run.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "course/Pattern.h"
#include "course/Patterns.h"
#include "engine/Random.h"
#include "engine/Resources.h"

namespace {

using brimlet::EFFECT;
using brimlet::Pattern;
using brimlet::Patterns;
using brimlet::TILE;

// Checks Patterns from two sides: LoadPatterns turning text into a list, and the sequencer turning
// a list into one Pattern per tile. Parsing tests put lines behind kHeader, whose own line yields
// no pattern. Drawing tests build lists with Line and wrap them in Mirrored, so that a second
// generator can tell which weight a draw must hit. They ask for tiles in rising order from 0, with
// Init before each such run, because the sequencer moves forward through its groups.
constexpr const char* kHeader = "id,array,type,effect,world,score,percent\n";

// Leaves open only what the draw depends on: array is the tile number, counted from 1, at which
// the pattern's group begins, and percent is its weight within that group.
Pattern Line(int32_t id, int32_t array, int32_t percent) {
    return Pattern{id, array, TILE::No000, EFFECT::No000, 0, 1, percent};
}

// ---- parsing ----

TEST(CoursePatterns, ReadsLinesEndedByALineFeed) {
    const auto one = Patterns::LoadPatterns(std::string(kHeader) + "4,12,101,2,7,3,50\n");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    const Pattern& p = (*one)[0];
    EXPECT_EQ(p.id, 4);
    EXPECT_EQ(p.array, 12);
    EXPECT_EQ(p.type, TILE::No101);
    EXPECT_EQ(p.effect, EFFECT::No002);
    EXPECT_EQ(p.world, 7);
    EXPECT_EQ(p.score, 3);
    EXPECT_EQ(p.percent, 50);

    const auto none = Patterns::LoadPatterns(std::string(kHeader) + "4,12,101,2,7,3,50");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "a last line without a line feed is not read";
}

TEST(CoursePatterns, ToleratesCarriageReturnsWhiteSpaceSignsAndExtraFields) {
    // The last line has nine fields, of which the first seven are used; +7 is read as 7 and gives
    // No007.
    const auto list = Patterns::LoadPatterns("id,array,type,effect,world,score,percent\r\n"
                                             "1,1,0,0,0,1,100\r\n"
                                             " 2 , 1 ,+7,0,-3,2,40,ignored,9\n");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].percent, 100);
    EXPECT_EQ((*list)[1].type, TILE::No007);
    EXPECT_EQ((*list)[1].world, -3);
    EXPECT_EQ((*list)[1].percent, 40);
}

TEST(CoursePatterns, RejectsShortOrNonNumericLines) {
    // Six fields, a word and a fraction each make the result false, unlike the unfinished last
    // line above, which still gives a list.
    EXPECT_FALSE(Patterns::LoadPatterns(std::string(kHeader) + "1,1,0,0,0,1\n"));
    EXPECT_FALSE(Patterns::LoadPatterns(std::string(kHeader) + "1,1,0,zero,0,1,100\n"));
    EXPECT_FALSE(Patterns::LoadPatterns(std::string(kHeader) + "1,1,0,0,0,1,1.5\n"));
}

TEST(CoursePatterns, AMissingFileGivesAnEmptySequencer) {
    engine::Resources resources;
    engine::Random random(1);
    EXPECT_TRUE(Patterns(resources, random, "Stage/Pattern_99").Empty());
    resources.Put("Stage/Pattern_01", std::string(kHeader) + "1,1,0,0,0,1,100\n");
    EXPECT_EQ(Patterns(resources, random, "Stage/Pattern_01").Size(), 1u);
}

TEST(CoursePatterns, TextFormNamesKindAndEffect) {
    EXPECT_EQ((Pattern{4, 12, TILE::No101, EFFECT::No000, 0, 2, 50}).ToString(),
              "id=4 array=12 type=No101 effect=No000 world=0 score=2 percent=50");
    EXPECT_EQ((Pattern{1, 1, static_cast<TILE>(55), static_cast<EFFECT>(9), 0, 1, 100}).ToString(),
              "id=1 array=1 type=55 effect=9 world=0 score=1 percent=100")
        << "a value without a name is written as its number";
}

// ---- drawing by weight ----

// A sequencer on `list` and a second generator with the same seed, which
// predicts the draw each GetPattern makes (one draw of [0, group total) per tile).
struct Mirrored {
    explicit Mirrored(std::vector<Pattern> list, uint64_t seed = 7) : random(seed), mirror(seed), patterns(list, random) {
        patterns.Init();
    }
    // Members are initialised in the order of declaration, so random has to stand before patterns,
    // whose constructor receives it.
    engine::Random random;
    engine::Random mirror;
    Patterns patterns;
};

TEST(CoursePatterns, WeightsSplitTheDrawAtTheirRunningSum) {
    Mirrored m({Line(1, 1, 30), Line(2, 1, 70)});
    std::set<int32_t> seen;
    for (int32_t tile = 0; tile < 3000; ++tile) {
        // One mirror draw per GetPattern call keeps both generators in step; an extra or missing
        // draw would spoil the later predictions.
        const int32_t r = m.mirror.Range(0, 100);
        seen.insert(r);
        const Pattern& p = m.patterns.GetPattern(tile);
        // Copies of the group renumber the ids; the weights stay.
        EXPECT_EQ(p.percent, r < 30 ? 30 : 70) << "tile " << tile << " r " << r;
    }
    EXPECT_TRUE(seen.count(29) && seen.count(30)) << "both sides of the boundary were drawn";
}

TEST(CoursePatterns, AZeroWeightIsNeverDrawnWhereverItStands) {
    for (int zeroAt = 0; zeroAt < 3; ++zeroAt) {
        std::vector<Pattern> group;
        for (int32_t k = 0; k < 3; ++k) group.push_back(Line(k + 1, 1, k == zeroAt ? 0 : 50));
        Mirrored m(group);
        std::set<int32_t> drawn;
        // Thirty tiles stay inside the file's own group, so the ids are still 1 to 3; a longer run
        // would add renumbered ones. With weights 50, 0, 50 the running sum is 50, 50, 100: a draw
        // of 49 takes the first and 50 the third.
        for (int32_t tile = 0; tile < 30; ++tile) drawn.insert(m.patterns.GetPattern(tile).id);
        EXPECT_EQ(drawn.count(zeroAt + 1), 0u) << "weight 0 at position " << zeroAt;
        EXPECT_EQ(drawn.size(), 2u) << "the other two are drawn";
    }
}

// Found by the pattern fuzzer: weights whose sum passes 32 bits wrapped the
// group's total negative (undefined behaviour, and only the first pattern
// was ever drawn). The sums are 64-bit; the draw takes the first 2^31 - 1.
TEST(CoursePatterns, WeightsWhoseSumPasses32BitsStillSplitTheDraw) {
    // The sum is 2400000000, above INT32_MAX at 2147483647. Draws stay below that limit, so the
    // second pattern gets only the 947483647 values from 1200000000 up.
    Mirrored m({Line(1, 1, 1200000000), Line(2, 1, 1200000000)});
    std::set<int32_t> drawn;
    for (int32_t tile = 0; tile < 200; ++tile) {
        const int32_t r = m.mirror.Range(0, INT32_MAX);
        const Pattern& p = m.patterns.GetPattern(tile);
        // Each copy adds 2 to both ids, so odd ids still come from the first pattern and even ones
        // from the second: 1, 3, 5 against 2, 4, 6.
        EXPECT_EQ(p.id % 2, r < 1200000000 ? 1 : 0) << "tile " << tile << " r " << r;
        drawn.insert(p.id % 2);
    }
    EXPECT_EQ(drawn.size(), 2u) << "both patterns are drawn";
}

// ---- groups and their repetition ----

TEST(CoursePatterns, TheLastGroupRepeatsEvery30TilesWithIdsNumberedOn) {
    Mirrored m({Line(1, 1, 50), Line(2, 1, 50)});
    for (int32_t tile = 0; tile < 120; ++tile) {
        const Pattern& p = m.patterns.GetPattern(tile);
        // Tile 29 gives copy 0 and array 1; tile 30 gives copy 1, array 31 and id 3 or 4.
        const int32_t copy = tile / 30;  // 0: the file's own group
        EXPECT_EQ(p.array, 1 + 30 * copy) << "tile " << tile;
        EXPECT_TRUE(p.id == 1 + 2 * copy || p.id == 2 + 2 * copy) << "tile " << tile << " id " << p.id;
    }
}

TEST(CoursePatterns, GroupsTakeOverAtTheirTileNumber) {
    Mirrored m({Line(1, 1, 100), Line(2, 5, 100), Line(3, 200, 60), Line(4, 200, 40)});
    auto arrayAt = [&](int32_t tile) { return m.patterns.GetPattern(tile).array; };
    std::vector<int32_t> arrays;
    // The index counts from 0 and the groups' tile numbers from 1, so arrays[4] belongs to tile 5.
    for (int32_t tile = 0; tile < 262; ++tile) arrays.push_back(arrayAt(tile));
    EXPECT_EQ(arrays[3], 1) << "tile 4";
    EXPECT_EQ(arrays[4], 5) << "tile 5 begins the second group";
    EXPECT_EQ(arrays[198], 5) << "tile 199";
    EXPECT_EQ(arrays[199], 200) << "tile 200";
    EXPECT_EQ(arrays[228], 200) << "tile 229 is the last of the file's last group";
    EXPECT_EQ(arrays[229], 230) << "tile 230 begins its first copy";
    EXPECT_EQ(arrays[259], 260);
}

TEST(CoursePatterns, InitStartsTheNextRunFromTheFirstGroupAndKeepsTheCopies) {
    Mirrored m({Line(1, 1, 100), Line(2, 3, 100)});
    for (int32_t tile = 0; tile < 100; ++tile) m.patterns.GetPattern(tile);
    const std::size_t grown = m.patterns.Size();
    EXPECT_GT(grown, 2u);

    m.patterns.Init();
    const Pattern& first = m.patterns.GetPattern(0);
    EXPECT_EQ(first.id, 1) << "even though the last run ended in a repeated group";
    EXPECT_EQ(first.array, 1);
    for (int32_t tile = 1; tile < 100; ++tile) {
        const Pattern& p = m.patterns.GetPattern(tile);
        // Index 2 is tile 3, where the second group begins. Index 31 still gives 3, 32 gives 3 +
        // 30 = 33, and 99 gives 3 + 30 * 3 = 93.
        EXPECT_EQ(p.array, tile < 2 ? 1 : 3 + 30 * ((tile - 2) / 30)) << "tile " << tile;
    }
    EXPECT_EQ(m.patterns.Size(), grown) << "the second run reuses the copies the first one made";
}

}  // namespace
