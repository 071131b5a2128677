// The character: how taps become hops (target, speed, duration, animation and
// sound), the fall, the world shift of a hop in flight, and the run's scoring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/Balance.h"
#include "core/Player.h"
#include "course/Pattern.h"
#include "engine/Animator.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "tests/common/GameFixture.h"

namespace {

using brimlet::RnL;
using brimlet::SOUND;
using brimlet::SoundManager;
using brimlet::State;
using engine::Vector3;
using gamefixture::kFrame;

// Every value but Left gives Left, RnL::None included, so pass a real lane.
RnL Other(RnL lane) { return lane == RnL::Left ? RnL::Right : RnL::Left; }
// The lanes lie 0.6 either side of the centre, so changing lane moves the character 1.2 sideways,
// as far as one row is deep.
float LaneX(RnL lane) { return lane == RnL::Left ? -0.6f : 0.6f; }
// The letters build animation names: the first is the lane the hop leaves, the second the lane it
// enters.
std::string Letter(RnL lane) { return lane == RnL::Left ? "L" : "R"; }

class PlayerFixture : public gamefixture::GameFixture {
protected:
    // This is a view, not a copy. Compare it at once instead of keeping it across frames.
    std::string_view Anim() { return Player().Object().GetComponent<engine::Animator>()->CurrentStateName(); }
    // Taps and returns after the frame in which the character took the tap.
    void StartHop(RnL lane) {
        // If a hop is already in flight, the tap is only kept as the pending request and the
        // flight moves on by a frame.
        Tap(lane);
        Frames(1);
    }
    // Frames until the hop in flight has landed.
    int FlightFrames() {
        // The frame already run by StartHop is not counted, so callers allow one frame of
        // tolerance. The limit of 120 ends the loop if the character does not land.
        int n = 0;
        while (Player().GetState() == State::Move && n < 120) {
            Frames(1);
            ++n;
        }
        return n;
    }
    void ExpectAt(Vector3 actual, Vector3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
        EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    }
    // Tests that hop call this first; those that only set scores do without it.
    void Ready() {
        StartRun();
        DismissHint();
    }
};

// Plain tiles only.
class CorePlayer : public PlayerFixture {
protected:
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources, gamefixture::OneGroup(0, 0));
    }
};

TEST_F(CorePlayer, ANewRunWaitsAtTheOriginForTheFirstTap) {
    Ready();
    ExpectAt(Player().GetTransform().Position(), {0, 0, 0});
    EXPECT_EQ(Anim(), "Idle_Start");
    EXPECT_EQ(Player().CurRnL(), RnL::None);
    // Waiting two seconds shows that time alone neither starts the run nor drains the gauge.
    Seconds(2.0f);
    EXPECT_EQ(Player().GetState(), State::Stop);
    EXPECT_FALSE(Player().GameStarted());
    EXPECT_FLOAT_EQ(Gauge().Amount(), 1.0f) << "the gauge does not drain before the first tap";
}

class CorePlayerLanes : public CorePlayer, public ::testing::WithParamInterface<RnL> {};

// The lane comes from the parameter, not from the next tile, so the hop may end in a fall. That
// does not disturb the timing: the flight is over as soon as the state is no longer Move.
TEST_P(CorePlayerLanes, TheFirstHopPlaysTheStartAnimationOfItsLane) {
    const RnL lane = GetParam();
    Ready();
    const SOUND sound = lane == RnL::Left ? SOUND::SD_SFX_LEFT : SOUND::SD_SFX_RIGHT;
    // Play counts are static and carry on from whatever ran before, so tests compare with a count
    // taken first.
    const uint32_t before = SoundManager::PlayCount(sound);
    StartHop(lane);
    ASSERT_EQ(Player().GetState(), State::Move);
    EXPECT_EQ(Anim(), "Jump_" + Letter(lane) + Letter(lane) + "_Start");
    EXPECT_EQ(SoundManager::PlayCount(sound), before + 1);
    // The run starts at x = 0, between the lanes, so the first hop goes only 0.6 sideways,
    // whichever lane it takes.
    ExpectAt(Player().Target(), {LaneX(lane), 0.0f, 1.2f});
    EXPECT_NEAR(Player().Speed(), 5.025f, 0.001f) << "sqrt(0.6^2 + 1.2^2) / 0.267";
    EXPECT_NEAR(FlightFrames() * kFrame, 0.267f, kFrame);
}

INSTANTIATE_TEST_SUITE_P(BothLanes, CorePlayerLanes, ::testing::Values(RnL::Left, RnL::Right),
                         [](const ::testing::TestParamInfo<RnL>& param) {
                             return std::string(param.param == RnL::Left ? "Left" : "Right");
                         });

class CorePlayerOneRow : public CorePlayer, public ::testing::WithParamInterface<bool> {};

TEST_P(CorePlayerOneRow, HopsLast0_267sWithinOrAcrossLanes) {
    const bool across = GetParam();
    Ready();
    const RnL first = NextTile()->GetRnL();
    // This first hop must land, so that the measured one starts from a lane and not from the
    // centre.
    HopTo(first);
    ASSERT_EQ(Player().GetState(), State::Stop);

    const RnL to = across ? Other(first) : first;
    const Vector3 from = Player().GetTransform().Position();
    const SOUND sound = to == RnL::Left ? SOUND::SD_SFX_LEFT : SOUND::SD_SFX_RIGHT;
    const uint32_t before = SoundManager::PlayCount(sound);
    StartHop(to);
    // The ending 01 is the number of rows covered. A hop from left to right plays Jump_LR01, one
    // that stays on the right Jump_RR01.
    EXPECT_EQ(Anim(), across ? (first == RnL::Left ? "Jump_LR01" : "Jump_RL01") : "Jump_" + Letter(first) + Letter(first) + "01");
    EXPECT_EQ(SoundManager::PlayCount(sound), before + 1);
    ExpectAt(Player().Target(), {LaneX(to), 0.0f, from.z + 1.2f});
    // Within a lane 1.2 / 0.267; across sqrt(1.2^2 + 1.2^2) / 0.267.
    EXPECT_NEAR(Player().Speed(), across ? 6.356f : 4.494f, 0.001f);
    // The duration is fixed and the speed follows from the distance, so the longer way across
    // takes no more time.
    EXPECT_NEAR(FlightFrames() * kFrame, 0.267f, kFrame);
}

INSTANTIATE_TEST_SUITE_P(WithinAndAcross, CorePlayerOneRow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Across" : "Within");
                         });

TEST_F(CorePlayer, TapsDuringAHopMakeOneHopIntoTheLaterLaneAfterLanding) {
    Ready();
    HopRight();
    const RnL second = NextTile()->GetRnL();
    StartHop(second);
    // These frames and the one in each StartHop below stay within the flight, so both taps arrive
    // before the landing.
    Frames(3);
    // NextIndex() still names the row this hop is heading for, so the lane for the hop after it is
    // one row further on.
    const RnL later = Tiles().TileAt(NextIndex() + 1)->GetRnL();
    // The wrong lane is tapped first. If the earlier tap won, the character would fall instead of
    // stopping on row 2.
    StartHop(Other(later));
    StartHop(later);
    EXPECT_EQ(Player().PendingRnL(), later) << "the later tap replaced the earlier one";
    FlightFrames();
    ASSERT_EQ(Player().GetState(), State::Stop) << "the landing frame";
    Frames(1);
    EXPECT_EQ(Player().GetState(), State::Move) << "the next frame takes the request";
    EXPECT_EQ(Player().CurRnL(), later);
    FlightFrames();
    // A second queued hop would start within these frames and leave the character in the air or on
    // a later row.
    Frames(5);
    EXPECT_EQ(Player().GetState(), State::Stop) << "one hop for two taps";
    // Rows count from 0: the opening hop lands on row 0, the second on row 1 and the requested one
    // on row 2.
    EXPECT_EQ(Player().TileID(), 2);
}

TEST_F(CorePlayer, AWrongLandingDropsTheCharacterHalfAUnitIn0_1s) {
    Ready();
    const RnL wrong = Other(NextTile()->GetRnL());
    const uint32_t before = SoundManager::PlayCount(SOUND::SD_SFX_GAMEOVER);
    HopTo(wrong);
    ASSERT_EQ(Player().GetState(), State::Fall);
    EXPECT_EQ(Player().Reason(), brimlet::REASON::Wrong);
    EXPECT_EQ(SoundManager::PlayCount(SOUND::SD_SFX_GAMEOVER), before + 1);
    // As soon as the fall begins, the target is the end of the drop, half a unit below the landing
    // point.
    ExpectAt(Player().Target(), {LaneX(wrong), -0.5f, 1.2f});
    int frames = 0;
    // The limit of 60 frames ends the loop if the fall does not finish, and the checks below then
    // fail.
    while (Player().GetState() == State::Fall && frames < 60) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames * kFrame, 0.1f, kFrame);
    EXPECT_EQ(Player().GetState(), State::Finish);
    EXPECT_EQ(Anim(), wrong == RnL::Left ? "Dead_L" : "Dead_R");
    ExpectAt(Player().GetTransform().Position(), {LaneX(wrong), -0.5f, 1.2f});
}

TEST_F(CorePlayer, AShiftDuringAHopMovesItsTargetAlong) {
    Ready();
    HopRight();
    const RnL lane = NextTile()->GetRnL();
    StartHop(lane);
    // The shift has to come in mid-flight, and five frames in all are fewer than the hop needs.
    Frames(4);
    const Vector3 target = Player().Target();
    const Vector3 offset{0.0f, 0.0f, -16.800001f};
    // Only the character is shifted here, not the course. Without moving the target too, the hop
    // would carry on to the old point.
    Player().Shift(offset);
    EXPECT_EQ(Player().Target(), target + offset);
    FlightFrames();
    EXPECT_EQ(Player().GetTransform().Position(), target + offset) << "the hop lands on the shifted point";
}

// Courses of long-hop tiles: after the first landing every hop covers 2 or 3 rows.
struct LongHop {
    int type;
    // The number of rows is also the last digit of the animation name.
    int32_t jump;
    SOUND sound;
    // Time grows far less than distance: 2 rows take 0.3 s and 3 rows 0.333 s, so longer hops fly
    // faster.
    float duration;
};

class CorePlayerLongHops : public PlayerFixture, public ::testing::WithParamInterface<LongHop> {
protected:
    void PrepareContent(engine::Resources& resources) override {
        gamefixture::PutCourse(resources, gamefixture::OneGroup(GetParam().type, 0));
    }
};

TEST_P(CorePlayerLongHops, CoverTheirRowsInTheirOwnTime) {
    const LongHop& h = GetParam();
    Ready();
    const RnL first = NextTile()->GetRnL();
    // The hop onto the course covers one row. The reach of a long-hop tile applies once the
    // character stands on it, so Jump() is checked after this landing.
    HopTo(first);
    ASSERT_EQ(Player().Jump(), h.jump);
    const uint32_t before = SoundManager::PlayCount(h.sound);
    const Vector3 from = Player().GetTransform().Position();
    // Changing lane makes the expected animation one of the LR or RL names.
    const RnL to = Other(first);
    StartHop(to);
    EXPECT_EQ(Anim(), std::string(first == RnL::Left ? "Jump_LR0" : "Jump_RL0") + std::to_string(h.jump));
    EXPECT_EQ(SoundManager::PlayCount(h.sound), before + 1);
    // The character stands at z = 1.2, so a hop over 2 rows aims at 1.2 + 2.4 = 3.6.
    ExpectAt(Player().Target(), {LaneX(to), 0.0f, from.z + 1.2f * static_cast<float>(h.jump)});
    EXPECT_NEAR(FlightFrames() * kFrame, h.duration, kFrame);
    // The hop left from row 0, so the row it reaches equals the number of rows covered.
    EXPECT_EQ(Player().TileID(), h.jump) << "the hop landed on the row it covered";
}

INSTANTIATE_TEST_SUITE_P(Rows, CorePlayerLongHops,
                         ::testing::Values(LongHop{101, 2, SOUND::SD_SFX_JUMP1, 0.3f},
                                           LongHop{102, 3, SOUND::SD_SFX_JUMP2, 0.333f}),
                         [](const ::testing::TestParamInfo<LongHop>& param) {
                             return "Over" + std::to_string(param.param.jump) + "Rows";
                         });

// ---- scoring ----

brimlet::Pattern Scoring(int32_t array, int32_t score) {
    brimlet::Pattern p;
    p.array = array;
    p.score = score;
    return p;
}

TEST(CorePlayerScoring, EveryThirdGroupAddsAPointToEveryLanding) {
    brimlet::Settings settings;
    settings.DecreaseBalance = 1.0f;
    brimlet::Balance gauge;
    gauge.SetSettings(&settings);
    // One row per table is enough, as the run uses level 0 throughout.
    gauge.SetTables({{0, 100, 0}}, {{0, 10, 0}}, {{0, 0, 0}});
    gauge.Init(Scoring(1, 0), 0, 0);
    brimlet::Player player;  // no profile: gold level 0

    int32_t total = 0;
    // The first pass repeats the starting array 1 and so stays in group 0. The landings pay 2, 2,
    // 2, 3, 3, 3, 4, 4, which makes 23.
    for (int32_t group = 0; group <= 7; ++group) {
        const brimlet::Pattern row = Scoring(1 + group, 2);
        // The gauge must count the row first, because Calculate takes the group and the bonus from
        // it. In the other order both would lag one landing behind.
        gauge.CheckNextArray(row);
        player.Calculate(row, gauge);
        EXPECT_EQ(player.Float(), 2 + group / 3) << "group " << group;
        total += 2 + group / 3;
        EXPECT_EQ(player.Score(), total);
        EXPECT_EQ(player.Group(), group);
    }
}

// A course whose every row starts a new group.
class CorePlayerGold : public PlayerFixture, public ::testing::WithParamInterface<int32_t> {
protected:
    void PrepareContent(engine::Resources& resources) override {
        std::string file = "id,array,type,effect,world,score,percent\n";
        // Each row has its own array number, so every landing after the first enters a new group.
        // Forty rows are ample for the four hops made.
        for (int k = 1; k <= 40; ++k) file += std::to_string(k) + "," + std::to_string(k) + ",0,0,0,1,100\n";
        gamefixture::PutCourse(resources, file);
        // The gold level has to be in the store before the run starts, so it is set along with the
        // content.
        engine->GetStore().Set(brimlet::User::kGoldLevelKey, GetParam());
    }
};

TEST_P(CorePlayerGold, ReachingGroupGPaysGPlusTheGoldLevel) {
    const int32_t goldLevel = GetParam();
    Ready();
    const uint32_t sounds = SoundManager::PlayCount(SOUND::SD_SFX_GOLDGAIN);
    // Landing on row 0 does not change the group, so it pays no gold and plays no gold sound.
    HopRight();
    EXPECT_EQ(Player().Group(), 0) << "the first row is the group the run started in";
    EXPECT_EQ(Player().Gold(), 0);
    int32_t gold = 0;
    for (int32_t group = 1; group <= 3; ++group) {
        HopRight();
        ASSERT_EQ(Player().GetState(), State::Stop);
        // The level is added at every new group, not once a run. Level 0 gives totals of 1, 3 and
        // 6; level 5 gives 6, 13 and 21.
        gold += group + goldLevel;
        EXPECT_EQ(Player().Group(), group);
        EXPECT_EQ(Player().Gold(), gold) << "group " << group << ", gold level " << goldLevel;
    }
    EXPECT_EQ(SoundManager::PlayCount(SOUND::SD_SFX_GOLDGAIN), sounds + 3);
}

INSTANTIATE_TEST_SUITE_P(GoldLevels, CorePlayerGold, ::testing::Values(0, 5));

class CorePlayerRecord : public CorePlayer, public ::testing::WithParamInterface<int32_t> {
protected:
    void PrepareContent(engine::Resources& resources) override {
        // The base call supplies the plain course; this fixture adds only the stored best score.
        CorePlayer::PrepareContent(resources);
        engine->GetStore().Set(brimlet::User::kBestScoreKey, GetParam());
    }
};

TEST_P(CorePlayerRecord, BreaksAPositiveBestOnceARun) {
    const int32_t best = GetParam();
    // With a best of 50, a score of 50 only equals it, 51 breaks it, and 60 no longer counts
    // because the record has already fallen in this run.
    for (int32_t score : {best, best + 1, best + 10}) {
        Player().SetScore(score);
        EXPECT_EQ(Player().IsBreaking(), best > 0 && score == best + 1) << "best " << best << ", score " << score;
    }
    // Init clears the mark that the record was broken, while the best to beat stays the same, so
    // 51 breaks it again.
    Player().Init();
    Player().SetScore(best + 1);
    EXPECT_EQ(Player().IsBreaking(), best > 0) << "a new run may break it again";
}

// A best of 0 means there is no record to break, so no score counts as breaking it.
INSTANTIATE_TEST_SUITE_P(Bests, CorePlayerRecord, ::testing::Values(0, 50));

}  // namespace
