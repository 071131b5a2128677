// The game manager's answer to "where must the next hop go": the lane of the
// next row's tile as it will be when the hop starts, counting tiles whose
// count is about to run out as already across.
#include <gtest/gtest.h>

#include <string>

#include "core/GameManager.h"
#include "core/Player.h"
#include "course/Tile.h"
#include "tests/common/GameFixture.h"

namespace {

using brimlet::RnL;
using brimlet::State;

struct Course {
    const char* name;
    int type;         // the one tile kind the course is made of
    bool slides;      // some hops must go to the lane the tile is not yet in
};

class CoreNextLane : public gamefixture::GameFixture, public ::testing::WithParamInterface<Course> {
protected:
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources, gamefixture::OneGroup(GetParam().type, 0));
    }
};

TEST_P(CoreNextLane, EveryHopIntoTheNextLaneLands) {
    StartRun();
    DismissHint();
    int across = 0;  // hops whose lane was not the tile's lane before the hop
    for (int hop = 0; hop < 12; ++hop) {
        const brimlet::Tile* tile = NextTile();
        ASSERT_NE(tile, nullptr);
        const RnL lane = Manager().NextLane();
        ASSERT_NE(lane, RnL::None);
        if (lane != tile->GetRnL()) ++across;
        const int32_t target = Manager().NextIndex();
        HopTo(lane);
        ASSERT_EQ(Player().GetState(), State::Stop) << "hop " << hop << " fell";
        EXPECT_EQ(Player().TileID(), target) << "hop " << hop << " landed on the row it aimed at";
    }
    EXPECT_EQ(across > 0, GetParam().slides) << across << " hops went across";
}

INSTANTIATE_TEST_SUITE_P(Courses, CoreNextLane,
                         ::testing::Values(Course{"Plain", 0, false}, Course{"CountOfOne", 1, true},
                                           Course{"CountsOfThree", 6, true}, Course{"LongHops", 102, false}),
                         [](const ::testing::TestParamInfo<Course>& p) { return std::string(p.param.name); });

class CoreNextLaneCounts : public gamefixture::GameFixture {
protected:
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources, gamefixture::OneGroup(1, 0));
    }
};

TEST_F(CoreNextLaneCounts, AHopIntoTheLaneATileIsLeavingFalls) {
    StartRun();
    DismissHint();
    const brimlet::Tile* tile = NextTile();
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(Manager().NextLane(), tile->GetRnL()) << "a count of one slides as the hop starts";
    HopTo(tile->GetRnL());
    EXPECT_EQ(Player().GetState(), State::Fall);
}

}  // namespace
