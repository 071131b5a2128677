// Routines and delayed calls: when they run, wait, stop and end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Stamp.h"
#include "tests/common/EngineFakes.h"

namespace {

using enginefakes::HookLog;
using enginefakes::Spy;
using engine::RoutineHandle;
using engine::SceneObject;
namespace hooks = enginefakes;

// The frame length for tests that care about the order of calls rather than about amounts of time;
// tests of waits choose their own lengths.
constexpr float kFrame = 1.0f / 60.0f;

// Logs "<label><i>" and waits a frame, `steps` times, then "<label>.end".
engine::Routine Steps(HookLog* log, std::string label, int steps) {
    // The end line follows the last wait, so n steps take n resumptions: with 2 steps the start
    // logs r0, the next frame r1 and the one after that r.end.
    for (int i = 0; i < steps; ++i) {
        log->push_back(label + std::to_string(i));
        co_await engine::NextFrame{};
    }
    log->push_back(label + ".end");
}

// The label is taken by value because the coroutine frame then keeps its own copy; a reference
// would outlive the temporary string the caller passes in and dangle once the wait is over.
engine::Routine WaitThenLog(HookLog* log, std::string label, float seconds) {
    co_await engine::WaitSeconds{seconds};
    log->push_back(label);
}

engine::Routine Immediate(HookLog* log) {
    log->push_back("immediate");
    // Without this the body would hold no coroutine keyword and would be an ordinary function that
    // returns nothing. It never suspends, so the whole routine is over in its first step.
    co_return;
}

// One object with a spy that logs its update and late update. Each frame thus leaves two fixed
// lines in the log, and the place of a routine's line between them shows when the routine ran.
class EngineRoutines : public ::testing::Test {
protected:
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    SceneObject* object = nullptr;
    Spy* owner = nullptr;

    void SetUp() override {
        object = eng.GetScene().CreateObject("Owner");
        owner = object->AddComponent<Spy>("A", &log, hooks::kUpdate | hooks::kLateUpdate);
    }
    // Hands over the log and leaves it empty, so each expectation covers just what was logged
    // since the Take before it.
    HookLog Take() { return std::exchange(log, {}); }
    bool Running(RoutineHandle h) { return eng.GetScheduler().IsRunning(h); }
};

TEST_F(EngineRoutines, FirstStepRunsInsideStartRoutineThenOncePerFrameBetweenUpdateAndLateUpdate) {
    // No frame has run when r0 is checked, so the line can only come from inside StartRoutine.
    const RoutineHandle h = owner->StartRoutine(Steps(&log, "r", 2));
    EXPECT_EQ(Take(), HookLog{"r0"});
    EXPECT_TRUE(h.Valid());
    EXPECT_TRUE(Running(h));

    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "r1", "A.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "r.end", "A.OnLateUpdate"}));
    EXPECT_FALSE(Running(h));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "A.OnLateUpdate"}));
}

TEST_F(EngineRoutines, RoutineStartedInsideAFrameWaitsForTheNextFrame) {
    // Started from OnUpdate, before the routine walk of the same frame.
    owner->onUpdate = [&](Spy& self) {
        // The hook removes itself so that one routine is started; left in place it would log
        // another u0 in the second frame.
        self.onUpdate = nullptr;
        self.StartRoutine(Steps(&log, "u", 2));
    };
    eng.Step(kFrame);
    // The walk of this frame comes after u0 was logged but must not resume the new routine, or u1
    // would show up here already.
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "u0", "A.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "u1", "A.OnLateUpdate"}));

    // Started from a routine during the routine walk.
    eng.Step(kFrame);
    // Drops the u.end of the frame just run, which leaves the log empty for the next part.
    Take();
    // The pointers are parameters, not captures: a coroutine lambda keeps its captures in the
    // closure object, while parameters are copied into the coroutine frame.
    auto starter = [](HookLog* l, Spy* s) -> engine::Routine {
        co_await engine::NextFrame{};
        s->StartRoutine(Steps(l, "inner", 2));
        l->push_back("outer.end");
    };
    owner->StartRoutine(starter(&log, owner));
    eng.Step(kFrame);
    // The nested start runs its first step before it returns, which puts inner0 ahead of
    // outer.end. The walk in progress must not reach the new routine, so inner1 belongs to the
    // next frame.
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "inner0", "outer.end", "A.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "inner1", "A.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "inner.end", "A.OnLateUpdate"}));

    // Started from OnStart, OnFixedUpdate or a press: all before the walk.
    SceneObject* other = eng.GetScene().CreateObject("Other");
    // With 0u the spy's own hooks leave no lines in the expected logs, though its callbacks still
    // run.
    Spy* b = other->AddComponent<Spy>("B", &log, 0u);
    b->onStart = [&](Spy& self) { self.StartRoutine(Steps(&log, "s", 2)); };
    b->onFixedUpdate = [&](Spy& self) {
        // A step may hold more than one fixed update, and each would start another routine if the
        // hook stayed.
        self.onFixedUpdate = nullptr;
        self.StartRoutine(Steps(&log, "f", 2));
    };
    eng.Step(0.02f);
    EXPECT_EQ(Take(), (HookLog{"s0", "f0", "A.OnUpdate", "A.OnLateUpdate"}));
    eng.Step(0.02f);
    // Both routines resume in the order they were started, s before f.
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "s1", "f1", "A.OnLateUpdate"}));
}

TEST_F(EngineRoutines, RoutineThatEndsInItsFirstStepIsNotRunning) {
    const RoutineHandle h = owner->StartRoutine(Immediate(&log));
    EXPECT_EQ(Take(), HookLog{"immediate"});
    // The handle of a finished routine must read as not running straight away, while the count is
    // asked for after a frame.
    EXPECT_FALSE(Running(h));
    eng.Step(kFrame);
    EXPECT_EQ(eng.GetScheduler().RunningCount(), 0u);
}

TEST_F(EngineRoutines, StopByHandleStopsOnlyThatRoutineAndOldHandlesStayHarmless) {
    const RoutineHandle a = owner->StartRoutine(Steps(&log, "a", 5));
    const RoutineHandle b = owner->StartRoutine(Steps(&log, "b", 5));
    EXPECT_NE(a, b);
    Take();
    owner->StopRoutine(a);
    // Stopping takes effect at once, without a frame in between.
    EXPECT_FALSE(Running(a));
    EXPECT_TRUE(Running(b));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "b1", "A.OnLateUpdate"}));

    // Stopping again, stopping nothing, and asking about nothing are harmless.
    owner->StopRoutine(a);
    owner->StopRoutine(RoutineHandle{});
    EXPECT_FALSE(Running(RoutineHandle{}));
    EXPECT_TRUE(Running(b));

    // A routine may stop itself; it ends at its next suspension.
    RoutineHandle self{};
    auto stopper = [](HookLog* l, Spy* s, RoutineHandle* me) -> engine::Routine {
        // This wait must come before the handle is read. The first step runs inside StartRoutine,
        // before its result is assigned to self, so *me would still be the empty handle.
        co_await engine::NextFrame{};
        s->StopRoutine(*me);
        l->push_back("stopped myself");
        co_await engine::NextFrame{};
        l->push_back("never");
    };
    self = owner->StartRoutine(stopper(&log, owner, &self));
    eng.Step(kFrame);
    eng.Step(kFrame);
    // Routine b is still running and logs in these frames too, so the lines of interest are
    // counted instead of comparing the whole log.
    const HookLog got = Take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "stopped myself"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "never"), 0);
    EXPECT_FALSE(Running(self));
}

TEST_F(EngineRoutines, RoutinesEndWhenTheirOwnerStopsBeingLive) {
    SceneObject* parent = eng.GetScene().CreateObject("Parent");
    SceneObject* child = eng.GetScene().CreateObject("Child", parent);
    Spy* c = child->AddComponent<Spy>("C", &log, 0u);
    Spy* d = child->AddComponent<Spy>("D", &log, 0u);

    // A way to make the owner stop being live, paired with the way back, so that each case leaves
    // the scene ready for the next.
    struct Case {
        const char* what;
        std::function<void()> stop;
        std::function<void()> restore;
    };
    const std::vector<Case> cases = {
        {"own object hidden", [&] { child->SetActive(false); }, [&] { child->SetActive(true); }},
        {"an ancestor hidden", [&] { parent->SetActive(false); }, [&] { parent->SetActive(true); }},
        {"owner switched off", [&] { c->SetEnabled(false); }, [&] { c->SetEnabled(true); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A hundred steps are far more than the frames run here, so an early end can only come
        // from the stop.
        const RoutineHandle h = c->StartRoutine(Steps(&log, "c", 100));
        k.stop();
        EXPECT_FALSE(Running(h));
        k.restore();
        Take();
        eng.Step(kFrame);
        EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "A.OnLateUpdate"})) << "showing again does not bring it back";
    }

    // Switching off one component leaves the routines of its neighbour alone.
    const RoutineHandle other = d->StartRoutine(Steps(&log, "d", 100));
    c->SetEnabled(false);
    EXPECT_TRUE(Running(other));
    // On again because c owns the routine started below.
    c->SetEnabled(true);

    // A routine that hides its own owner ends there without harm.
    auto hider = [](SceneObject* o, HookLog* l) -> engine::Routine {
        co_await engine::NextFrame{};
        o->SetActive(false);
        l->push_back("hid");
        co_await engine::NextFrame{};
        l->push_back("never");
    };
    const RoutineHandle h = c->StartRoutine(hider(child, &log));
    eng.Step(kFrame);
    // Shown again before the second frame, so the absence of "never" proves that the routine ended
    // and was not merely skipped while hidden.
    child->SetActive(true);
    eng.Step(kFrame);
    const HookLog got = Take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "hid"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "never"), 0);
    EXPECT_FALSE(Running(h));
}

TEST_F(EngineRoutines, RoutinesEndWhenTheirOwnerIsDestroyed) {
    SceneObject* doomed = eng.GetScene().CreateObject("Doomed");
    Spy* s = doomed->AddComponent<Spy>("S", &log, 0u);
    const RoutineHandle h = s->StartRoutine(Steps(&log, "s", 100));
    eng.GetScene().Destroy(doomed);
    eng.Step(kFrame);
    // Asked after a frame because Destroy takes effect at the frame's end; the Take that follows
    // drops what the routine logged until then.
    EXPECT_FALSE(Running(h));
    Take();
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "A.OnLateUpdate"}));
}

struct WaitCase {
    // Becomes part of the test's name, so it must be unique in the list and hold no spaces or
    // punctuation.
    const char* name;
    float frame;          // frame duration
    int framesBefore;     // frames run before the routine starts
    float wait;           // seconds waited
    int resumeFrame;      // frame (counted from the start) it resumes in
};

class EngineRoutineWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(EngineRoutineWaits, WaitSecondsAndDelayedCallsRunOnTheFirstFrameAtOrAfterTheWait) {
    const WaitCase& w = GetParam();
    HookLog log;
    engine::Engine eng;
    Spy* owner = eng.GetScene().CreateObject("O")->AddComponent<Spy>("O", &log, 0u);
    // Moves the clock away from zero, so that the wait is measured from a start time that already
    // carries rounding.
    for (int i = 0; i < w.framesBefore; ++i) eng.Step(w.frame);
    owner->StartRoutine(WaitThenLog(&log, "routine", w.wait));
    owner->Invoke(w.wait, [&] { log.push_back("delayed"); });
    // Even a zero or negative wait must not run anything inside the call itself.
    ASSERT_TRUE(log.empty());
    std::vector<int> ranIn;
    // The five frames past the expected one would reveal a second firing.
    for (int i = 1; i <= w.resumeFrame + 5; ++i) {
        eng.Step(w.frame);
        // Gives each new log line the number of the frame that produced it: two lines logged in
        // frame 30 make ranIn {30, 30}.
        for (std::size_t k = ranIn.size(); k < log.size(); ++k) ranIn.push_back(i);
    }
    // The routine was started first, yet the delayed call is logged first, so delayed calls run
    // ahead of the routine walk within a frame.
    EXPECT_EQ(log, (HookLog{"delayed", "routine"}));
    EXPECT_EQ(ranIn, (std::vector<int>{w.resumeFrame, w.resumeFrame}));
}

INSTANTIATE_TEST_SUITE_P(
    EngineWaits, EngineRoutineWaits,
    ::testing::Values(WaitCase{"ExactMultipleOfTheFrame", 0.05f, 0, 0.1f, 2},
                      WaitCase{"BetweenFrames", 0.1f, 0, 0.25f, 3},
                      WaitCase{"ShorterThanAFrame", 0.5f, 0, 0.1f, 1},
                      WaitCase{"ZeroWaitsOneFrame", 0.02f, 0, 0.0f, 1},
                      WaitCase{"NegativeCountsAsZero", 0.02f, 0, -1.0f, 1},
                      WaitCase{"HalfASecondAtSixtyHertz", 1.0f / 60.0f, 0, 0.5f, 30},
                      WaitCase{"StartedLaterInTheRun", 1.0f / 60.0f, 125, 0.25f, 15},
                      WaitCase{"StartedLaterAtTenthSeconds", 0.1f, 3, 0.2f, 2},
                      // Late in a run a single-precision difference of two times
                      // would come out just short of the wait.
                      WaitCase{"TenthSecondAfterFourteenFrames", 1.0f / 60.0f, 14, 0.1f, 6}),
    [](const ::testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

// A guard polled once a frame, and the same guard waited for.
engine::Routine PollBeyond(std::vector<uint64_t>* acted, const engine::Time* time, float period) {
    engine::Stamp stamp;
    stamp.Start(*time);
    while (true) {
        // The guard is tested before the wait, so it is looked at once in the starting step and
        // then once a frame. Restarting the stamp makes the next period count from the frame that
        // acted.
        if (stamp.Beyond(*time, period)) {
            stamp.Start(*time);
            acted->push_back(time->FrameCount());
        }
        co_await engine::NextFrame{};
    }
}
engine::Routine AwaitBeyond(std::vector<uint64_t>* acted, const engine::Time* time, float period) {
    engine::Stamp stamp;
    stamp.Start(*time);
    while (true) {
        // The stamp is restarted after each resumption, as in the polled loop; otherwise the two
        // would measure from different frames and drift apart.
        co_await engine::WaitBeyond{stamp, period};
        stamp.Start(*time);
        acted->push_back(time->FrameCount());
    }
}

struct BeyondCase {
    const char* name;
    float frame;
    float period;
    double startAt;  // game time when the routines start
};

class EngineRoutineBeyond : public ::testing::TestWithParam<BeyondCase> {};

TEST_P(EngineRoutineBeyond, WaitBeyondResumesInTheFrameThePolledGuardActs) {
    const BeyondCase& c = GetParam();
    engine::Engine eng;
    Spy* owner = eng.GetScene().CreateObject("O")->AddComponent<Spy>("O", nullptr, 0u);
    // Sets the clock directly, since reaching 86400 seconds at sixty frames a second would take
    // over five million steps.
    eng.GetTime().Restore({.now = c.startAt, .fixedNow = c.startAt});
    eng.Step(c.frame);
    std::vector<uint64_t> polled, waited;
    owner->StartRoutine(PollBeyond(&polled, &eng.GetTime(), c.period));
    owner->StartRoutine(AwaitBeyond(&waited, &eng.GetTime(), c.period));
    for (int i = 0; i < 3000; ++i) eng.Step(c.frame);
    // Two empty lists would also be equal, so some actions are required first. At sixty frames a
    // second 3000 frames are 50 seconds, room for about ten periods of 5.
    EXPECT_GE(polled.size(), 3u);
    EXPECT_EQ(waited, polled);
}

// Near 86400 neighbouring floats are 1/128 of a second apart, about half a frame at sixty hertz,
// so a difference in rounding could shift the wait by a frame.
INSTANTIATE_TEST_SUITE_P(
    EngineWaits, EngineRoutineBeyond,
    ::testing::Values(BeyondCase{"SunAtSixtyHertz", 1.0f / 60.0f, 5.0f, 0.0},
                      BeyondCase{"SunAtFiftyHertz", 0.02f, 5.0f, 0.0},
                      BeyondCase{"ExactMultipleOfTheFrame", 0.05f, 0.1f, 0.0},
                      BeyondCase{"UnevenFrames", 0.0173f, 0.25f, 3.7},
                      // Far into a session a float clock has few digits left
                      // for the difference; both must round alike.
                      BeyondCase{"AnHourIn", 1.0f / 60.0f, 0.5f, 3600.0},
                      BeyondCase{"ADayIn", 1.0f / 60.0f, 5.0f, 86400.0}),
    [](const ::testing::TestParamInfo<BeyondCase>& p) { return std::string(p.param.name); });

TEST(EngineStamp, BeyondFromIsTheFirstClockReadingAtWhichBeyondHolds) {
    engine::Time time;
    for (const double start : {0.0, 0.3, 17.1, 1000.25, 86399.9}) {
        for (const float seconds : {0.0f, 0.1f, 5.0f, 0.25f}) {
            time.Restore({.now = start, .fixedNow = start});
            engine::Stamp stamp;
            stamp.Start(time);
            const double from = stamp.BeyondFrom(seconds);
            // Each float reading near the boundary, the midpoints between
            // them and the doubles either side of those.
            const float near = static_cast<float>(from);
            float f = near;
            // Six floats down, then twelve visited going up, covers the readings from six below
            // the boundary to five above it.
            for (int k = 0; k < 6; ++k) f = std::nextafter(f, -1e30f);
            for (int k = 0; k < 12; ++k, f = std::nextafter(f, 1e30f)) {
                // Rounding a double to float switches from one neighbour to the other at their
                // midpoint, so a threshold that is slightly off would show up here.
                const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2.0;
                for (const double now : {static_cast<double>(f), mid, std::nextafter(mid, -1e300), std::nextafter(mid, 1e300)}) {
                    // Moves the clock alone; the stamp keeps its start, so one stamp is tested
                    // against many readings.
                    time.Restore({.now = now, .fixedNow = now});
                    EXPECT_EQ(now >= from, stamp.Beyond(time, seconds)) << start << " + " << seconds << " at " << now;
                }
            }
        }
    }
    engine::Stamp stamp;
    // An endless wait has an infinite threshold, which no finite clock reading reaches.
    EXPECT_EQ(stamp.BeyondFrom(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
}

TEST_F(EngineRoutines, WaitSecondsCountsGameTimeSoItStopsWhilePaused) {
    owner->StartRoutine(WaitThenLog(&log, "woke", 0.1f));
    eng.GetTime().SetPaused(true);
    // Twenty steps of 0.05 make a full second, ten times the wait, and none of it may count. After
    // the pause two steps supply the 0.1 still needed.
    for (int i = 0; i < 20; ++i) eng.Step(0.05f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "woke"), 0);
    eng.GetTime().SetPaused(false);
    eng.Step(0.05f);
    eng.Step(0.05f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "woke"), 1);
}

// ---- Delayed calls ----

TEST_F(EngineRoutines, DelayedCallFiresOnceOnTheFirstFrameItsDelayHasPassed) {
    int calls = 0;
    owner->Invoke(0.1f, [&] { ++calls; });
    eng.Step(0.05f);
    EXPECT_EQ(calls, 0);
    eng.Step(0.05f);
    EXPECT_EQ(calls, 1);
    // A third frame shows that the call was removed once it had fired.
    eng.Step(0.05f);
    EXPECT_EQ(calls, 1);
}

TEST_F(EngineRoutines, DelayedCallsSurviveTheOwnerBeingHiddenButNotDestroyed) {
    int hiddenCalls = 0;
    int destroyedCalls = 0;
    owner->Invoke(0.05f, [&] { ++hiddenCalls; });
    // Hiding the owner ends its routines, but a pending delayed call must still fire.
    object->SetActive(false);

    SceneObject* doomed = eng.GetScene().CreateObject("Doomed");
    doomed->AddComponent<Spy>("D", &log, 0u)->Invoke(0.05f, [&] { ++destroyedCalls; });
    eng.GetScene().Destroy(doomed);

    // Shorter than the 0.05 delay on purpose: the doomed object is gone before its call falls due,
    // and the next step brings the clock to 0.07.
    eng.Step(0.02f);  // the destroy happens at the end of this frame
    eng.Step(0.05f);
    EXPECT_EQ(hiddenCalls, 1);
    EXPECT_EQ(destroyedCalls, 0);
}

TEST_F(EngineRoutines, DelayedCallMayScheduleAnotherWhichWaitsItsOwnDelay) {
    HookLog calls;
    owner->Invoke(0.0f, [&] {
        calls.push_back("first");
        // Made while delayed calls are being run, this one must wait for the next frame despite
        // its zero delay; otherwise a call that reschedules itself could keep one frame going
        // forever.
        owner->Invoke(0.0f, [&] { calls.push_back("second"); });
    });
    eng.Step(0.02f);
    EXPECT_EQ(calls, HookLog{"first"});
    eng.Step(0.02f);
    EXPECT_EQ(calls, (HookLog{"first", "second"}));
}

}  // namespace
