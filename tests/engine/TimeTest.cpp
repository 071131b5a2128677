// Game time: pausing, scaling and the frame count, as components see them;
// and the stamps that timed guards keep.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Stamp.h"
#include "tests/common/EngineFakes.h"

namespace {

using enginefakes::HookLog;
using enginefakes::Spy;

// Steps an engine by chosen frame lengths and checks the clock as a component sees it, then checks
// stamps against a clock with no engine round it. In the engine tests a hook copies the clock into
// a Seen on each update, and the test reads it after the step. Its fields start at -1, which no
// expected value equals, so a hook that did not run shows up. Pausing and scaling act on game
// time, which fixed steps, animators, delayed calls and stamps all follow.
struct Seen {
    float now = -1.0f;
    float delta = -1.0f;
    float unscaled = -1.0f;
};

class EngineTime : public ::testing::Test {
protected:
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    Spy* spy = nullptr;
    Seen seen;

    void SetUp() override {
        // A mask of 0 does not stop the spy from counting its updates or calling its callbacks,
        // and the tests need both.
        spy = eng.GetScene().CreateObject("O")->AddComponent<Spy>("S", &log, 0u);
        spy->onUpdate = [this](Spy& self) {
            // Overwritten on each update, so after several steps it holds the last frame only.
            seen = {self.GetTime().Now(), self.GetTime().Delta(), self.GetTime().UnscaledDelta()};
        };
    }
};

TEST_F(EngineTime, PausedTimeGivesZeroDeltaWhileTheRealDeltaAndFrameCountGoOn) {
    eng.Step(0.1f);
    EXPECT_FLOAT_EQ(seen.now, 0.1f);
    eng.GetTime().SetPaused(true);
    int fixedBefore = spy->fixedUpdates;
    const int updatesBefore = spy->updates;
    for (int i = 0; i < 5; ++i) eng.Step(0.1f);
    EXPECT_FLOAT_EQ(seen.now, 0.1f) << "game time stands still";
    EXPECT_EQ(seen.delta, 0.0f);
    EXPECT_FLOAT_EQ(seen.unscaled, 0.1f);
    EXPECT_EQ(spy->fixedUpdates, fixedBefore) << "no physics steps while paused";
    EXPECT_EQ(spy->updates, updatesBefore + 5) << "the per-frame hooks still run";
    // One running frame and five paused ones: paused frames are counted too.
    EXPECT_EQ(eng.GetTime().FrameCount(), 6u);

    eng.GetTime().SetPaused(false);
    // Taken afresh, so that the next check counts the steps of the resumed frame alone.
    fixedBefore = spy->fixedUpdates;
    eng.Step(0.1f);
    EXPECT_FLOAT_EQ(seen.now, 0.2f);
    // 0.1 s holds five steps of 0.02 s. Had the 0.5 s of paused frames been saved up, 25 more
    // would run here.
    EXPECT_EQ(spy->fixedUpdates, fixedBefore + 5) << "nothing owed from the paused frames";
}

TEST_F(EngineTime, ScaleMultipliesGameTimeButNotTheRealDelta) {
    eng.GetTime().SetScale(2.0f);
    eng.Step(0.05f);
    EXPECT_FLOAT_EQ(seen.delta, 0.1f);
    EXPECT_FLOAT_EQ(seen.unscaled, 0.05f);
    // Fixed steps follow scaled time: 0.05 s at scale 2 is 0.1 s of game time, so five steps and
    // not two.
    EXPECT_EQ(spy->fixedUpdates, 5);

    eng.GetTime().SetScale(-3.0f);
    EXPECT_EQ(eng.GetTime().Scale(), 0.0f) << "negative scales count as zero";
    eng.Step(0.05f);
    EXPECT_EQ(seen.delta, 0.0f);

    // A negative frame duration counts as an empty frame.
    eng.GetTime().SetScale(1.0f);
    eng.Step(-1.0f);
    EXPECT_EQ(seen.delta, 0.0f);
    EXPECT_EQ(seen.unscaled, 0.0f);
    // Still the 0.1 s of the first frame: neither the frame at scale zero nor the negative one
    // moved the clock, forward or back.
    EXPECT_FLOAT_EQ(seen.now, 0.1f);
}

TEST_F(EngineTime, FixedStepsSeeTheFixedClock) {
    std::vector<float> nows;
    std::vector<float> deltas;
    // Within a fixed step the same clock answers with the step's own time and length, not the
    // frame's.
    spy->onFixedUpdate = [&](Spy& self) {
        nows.push_back(self.GetTime().Now());
        deltas.push_back(self.GetTime().Delta());
    };
    eng.Step(0.05f);  // two steps, 0.01 s owed
    // The 0.01 s left over joins this frame's 0.05 s, and 0.06 s makes three steps. The five steps
    // therefore see 0.02, 0.04, 0.06, 0.08 and 0.10.
    eng.Step(0.05f);  // three steps
    ASSERT_EQ(nows.size(), 5u);
    for (std::size_t i = 0; i < nows.size(); ++i) {
        EXPECT_NEAR(nows[i], 0.02f * static_cast<float>(i + 1), 1e-6f) << i;
        EXPECT_EQ(deltas[i], engine::Time::kFixedStep);
    }
    EXPECT_FLOAT_EQ(eng.GetTime().Now(), 0.1f) << "outside the steps, game time again";
}

TEST_F(EngineTime, PausedAnimatorsAndDelayedCallsWait) {
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states.push_back(engine::AnimatorState{"Run", 1.0f, true, 1.0f, {}});
    controller->defaultState = "Run";
    auto* animator = spy->Object().AddComponent<engine::Animator>();
    animator->SetController(controller);
    animator->Play("Run");
    int calls = 0;
    // The delay is shorter than a single frame below, so a call timed by the real clock would
    // already fire in the first paused frame.
    spy->Invoke(0.05f, [&] { ++calls; });
    eng.GetTime().SetPaused(true);
    for (int i = 0; i < 3; ++i) eng.Step(0.1f);
    EXPECT_EQ(animator->StateTime(), 0.0f);
    EXPECT_EQ(calls, 0);
    eng.GetTime().SetPaused(false);
    eng.Step(0.1f);
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.1f);
    EXPECT_EQ(calls, 1);
}

// A clock run by hand: frames of exactly representable lengths, so that the
// boundary cases land on the boundary to the bit.
engine::Time ClockAt(float seconds) {
    engine::Time time;
    // A new clock stands at zero, so one frame of this length brings it to the wanted time.
    time.BeginFrame(seconds);
    return time;
}

// Before is "less than" and After "at least"; Within is "at most" and Beyond "more than". Each
// pair is a question and its opposite, and exactly on the limit After and Within are both true.
// Swapping Before for Within in a guard thus changes the outcome on the boundary frame.
TEST(Stamp, EachQuestionSplitsAtItsOwnSideOfTheBoundary) {
    struct Case {
        float since;  // seconds after the start
        bool before, after, within, beyond;
    };
    const Case cases[] = {
        {0.25f, true, false, true, false},  // short of the half second
        {0.5f, false, true, true, false},   // exactly on it
        {0.75f, false, true, false, true},  // past it
    };
    for (const Case& c : cases) {
        // Starting at 0.25 and not at zero shows that Since subtracts the start: in the second
        // case the clock reads 0.75 and the answer is 0.5.
        engine::Time time = ClockAt(0.25f);
        engine::Stamp stamp;
        stamp.Start(time);
        time.BeginFrame(c.since);
        EXPECT_EQ(stamp.Since(time), c.since) << c.since;
        EXPECT_EQ(stamp.Before(time, 0.5f), c.before) << c.since;
        EXPECT_EQ(stamp.After(time, 0.5f), c.after) << c.since;
        EXPECT_EQ(stamp.Within(time, 0.5f), c.within) << c.since;
        EXPECT_EQ(stamp.Beyond(time, 0.5f), c.beyond) << c.since;
    }
}

// A stamp that was never started acts as if started at time zero, so Within a limit holds early in
// the game, until game time passes that limit.
TEST(Stamp, NeverStartedCountsFromGameTimeZero) {
    engine::Time time;
    const engine::Stamp stamp;
    EXPECT_EQ(stamp.Since(time), 0.0f);
    EXPECT_TRUE(stamp.Within(time, 0.5f)) << "a guard not yet armed holds at the start";
    time.BeginFrame(0.75f);
    EXPECT_EQ(stamp.Since(time), 0.75f);
    EXPECT_TRUE(stamp.Beyond(time, 0.5f));
}

TEST(Stamp, StartingAgainMovesTheStamp) {
    engine::Time time = ClockAt(1.0f);
    engine::Stamp stamp;
    stamp.Start(time);
    time.BeginFrame(0.75f);
    stamp.Start(time);
    time.BeginFrame(0.25f);
    // The clock reads 2.0 and the second start was at 1.75; the first, at 1.0, no longer counts.
    EXPECT_EQ(stamp.Since(time), 0.25f);
}

TEST(Stamp, CountsGameTimeSoPausesDoNotCountAndScalingDoes) {
    engine::Time time = ClockAt(0.5f);
    engine::Stamp stamp;
    stamp.Start(time);
    time.SetPaused(true);
    for (int i = 0; i < 10; ++i) time.BeginFrame(0.25f);
    EXPECT_EQ(stamp.Since(time), 0.0f) << "two and a half real seconds paused";
    EXPECT_TRUE(stamp.Before(time, 0.5f));
    time.SetPaused(false);
    time.SetScale(2.0f);
    // 0.25 s at scale 2 adds exactly 0.5 s of game time, which lands on the limit, where After is
    // already true.
    time.BeginFrame(0.25f);
    EXPECT_EQ(stamp.Since(time), 0.5f);
    EXPECT_TRUE(stamp.After(time, 0.5f));
}

}  // namespace
