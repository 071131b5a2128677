// The animator: entering states, playback time, events and transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "tests/common/EngineFakes.h"

namespace {

using engine::AnimatorController;
using engine::AnimatorState;
using enginefakes::HookLog;
using enginefakes::Spy;
namespace hooks = enginefakes;

// Idle: looping, 1 s, event "Blink" at 0.5 s, the default.
// Jump: once, 1 s, events "Lift" at 0.25 s and "Land" at the very end.
// Spin: looping, 0.4 s at double speed, event "Tick" at 0.1 s.
// Jumping=true takes Idle to Jump, Grounded=true takes Jump back to Idle.
std::shared_ptr<const AnimatorController> MakeController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Hopper";
    c->states = {
        AnimatorState{"Idle", 1.0f, true, 1.0f, {{0.5f, "Blink"}}},
        AnimatorState{"Jump", 1.0f, false, 1.0f, {{0.25f, "Lift"}, {1.0f, "Land"}}},
        AnimatorState{"Spin", 0.4f, true, 2.0f, {{0.1f, "Tick"}}},
    };
    c->defaultState = "Idle";
    c->parameters = {"Jumping", "Grounded"};
    c->transitions = {{"Idle", "Jump", "Jumping", true}, {"Jump", "Idle", "Grounded", true}};
    return c;
}

class EngineAnimator : public ::testing::Test {
protected:
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    engine::SceneObject* object = nullptr;
    engine::Animator* animator = nullptr;
    Spy* listener = nullptr;

    void SetUp() override {
        object = eng.GetScene().CreateObject("Hopper");
        listener = object->AddComponent<Spy>("L", &log, hooks::kMessage);
        listener->messages = {"Blink", "Lift", "Land", "Tick"};
        // Set up while hidden, so that showing enters the default state.
        object->SetActive(false);
        animator = object->AddComponent<engine::Animator>();
        animator->SetController(MakeController());
        object->SetActive(true);
    }
    HookLog Take() { return std::exchange(log, {}); }
    // Runs frames of `dt` seconds and returns the events heard.
    HookLog Run(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) eng.Step(dt);
        return Take();
    }
};

TEST_F(EngineAnimator, ShowingEntersTheDefaultStateFromItsBeginning) {
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->CurrentStateHash(), engine::Animator::StringToHash("Idle"));
    EXPECT_EQ(animator->StateTime(), 0.0f);

    Run(0.3f);
    animator->Play("Jump");
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->StateTime(), 0.0f);

    // Switching the animator off and on does the same.
    animator->Play("Spin", 0.5f);
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->StateTime(), 0.0f);
}

TEST_F(EngineAnimator, PlayWithoutATimeEntersFromTheBeginningOrGoesOnInTheCurrentState) {
    animator->Play("Jump");
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    EXPECT_EQ(animator->StateTime(), 0.0f);
    Run(0.1f);
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.1f);
    animator->Play("Jump");
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.1f) << "the same state goes on where it is";
    animator->Play(engine::Animator::StringToHash("Jump"));
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.1f);

    // With a time it starts there, even in the current state.
    animator->Play("Jump", 0.0f);
    EXPECT_EQ(animator->StateTime(), 0.0f);
    animator->Play("Spin", 0.5f);
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.2f);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.5f);

    // An unknown state changes nothing.
    animator->Play("Fly");
    EXPECT_EQ(animator->CurrentStateName(), "Spin");
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.2f);
}

struct EventCase {
    const char* name;
    float start;               // normalised start time in Jump, NaN: Play without a time
    std::vector<float> steps;  // frame durations
    std::vector<HookLog> heard;  // events per frame
};

class EngineAnimatorEvents : public EngineAnimator, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EngineAnimatorEvents, FireOnceWhenPlaybackPassesTheirTime) {
    const EventCase& c = GetParam();
    animator->Play("Jump", c.start);
    std::vector<HookLog> heard;
    for (float dt : c.steps) heard.push_back(Run(dt));
    EXPECT_EQ(heard, c.heard);
}

const float kNoTime = engine::Animator::kNoStartTime;

INSTANTIATE_TEST_SUITE_P(
    EngineClips, EngineAnimatorEvents,
    ::testing::Values(
        // The end of a step counts, its start does not.
        EventCase{"StepEndingOnTheEventFiresIt", kNoTime, {0.25f, 0.25f}, {{"L.Lift"}, {}}},
        EventCase{"StepStartingOnTheEventDoesNot", 0.25f, {0.1f}, {{}}},
        EventCase{"PlayedFromPastTheEvent", 0.5f, {0.25f, 0.25f}, {{}, {"L.Land"}}},
        // A non-looping clip holds at its end: the end event fires once.
        EventCase{"OneBigStepFiresEverythingInOrder", kNoTime, {5.0f, 1.0f}, {{"L.Lift", "L.Land"}, {}}},
        EventCase{"SmallStepsPastTheEnd", 0.9f, {0.05f, 0.05f, 0.05f}, {{}, {"L.Land"}, {}}}),
    [](const ::testing::TestParamInfo<EventCase>& p) { return std::string(p.param.name); });

TEST_F(EngineAnimator, NonLoopingClipHoldsAtItsEnd) {
    animator->Play("Jump");
    Run(0.6f, 3);
    EXPECT_EQ(animator->StateTime(), 1.0f);
    EXPECT_EQ(animator->NormalizedTime(), 1.0f);
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
}

TEST_F(EngineAnimator, LoopingClipWrapsAndFiresAgainEachRound) {
    // Idle: 1 s, Blink at 0.5 s.
    std::vector<HookLog> heard;
    for (int i = 0; i < 6; ++i) heard.push_back(Run(0.35f));
    EXPECT_EQ(heard, (std::vector<HookLog>{{}, {"L.Blink"}, {}, {}, {"L.Blink"}, {}}));
    EXPECT_NEAR(animator->StateTime(), 0.1f, 1e-5f);

    // A step over the wrap point fires what is left of this round and what
    // the next round has reached.
    animator->Play("Idle", 0.9f);
    EXPECT_EQ(Run(0.7f), HookLog{"L.Blink"});
    EXPECT_NEAR(animator->StateTime(), 0.6f, 1e-5f);
}

TEST_F(EngineAnimator, SpeedsOfAnimatorAndStateMultiply) {
    animator->Play("Spin");  // state speed 2
    animator->SetSpeed(1.5f);
    Run(0.1f);
    EXPECT_NEAR(animator->StateTime(), 0.3f, 1e-6f);
    animator->SetSpeed(0.0f);
    Run(0.1f);
    EXPECT_NEAR(animator->StateTime(), 0.3f, 1e-6f) << "speed 0 stands still";
}

TEST_F(EngineAnimator, SwitchedOffAnimatorDoesNotAdvanceButPlayStillPicksTheState) {
    animator->SetEnabled(false);
    Run(0.3f, 3);
    EXPECT_EQ(animator->StateTime(), 0.0f);
    animator->Play("Jump", 0.5f);
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    Run(0.3f);
    EXPECT_EQ(animator->StateTime(), 0.5f);
    EXPECT_TRUE(log.empty());

    // The same while its object is hidden.
    animator->SetEnabled(true);
    Run(0.3f);
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.3f);
    object->SetActive(false);
    Run(0.3f);
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.3f);
}

TEST_F(EngineAnimator, BoolParametersTakeTransitionsBeforeTheStateAdvances) {
    EXPECT_FALSE(animator->GetBool("Jumping"));
    animator->SetBool("Jumping", true);
    EXPECT_TRUE(animator->GetBool("Jumping"));
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "transitions are taken when the animator advances";
    EXPECT_EQ(Run(0.25f), HookLog{"L.Lift"});
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.25f);

    animator->SetBool("Jumping", false);
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Jump") << "only a transition out of Jump leaves it";
    animator->SetBool("Grounded", true);
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.1f);

    // A transition is taken whenever its state is current and the parameter
    // holds, also right after Play entered that state.
    animator->Play("Jump");
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");

    // Parameters the controller does not have are ignored.
    animator->SetBool("Flying", true);
    EXPECT_FALSE(animator->GetBool("Flying"));
}

TEST_F(EngineAnimator, EventCallsTheOperationOnEveryComponentOfItsObjectOnly) {
    Spy* second = object->AddComponent<Spy>("M", &log, hooks::kMessage);
    second->messages = {"Lift"};
    engine::SceneObject* child = eng.GetScene().CreateObject("Child", object);
    child->AddComponent<Spy>("C", &log, hooks::kMessage)->messages = {"Lift"};
    animator->Play("Jump");
    EXPECT_EQ(Run(0.3f), (HookLog{"L.Lift", "M.Lift"}));
}

TEST_F(EngineAnimator, EventThatPlaysAnotherStateEndsTheEventsOfThatStep) {
    // Lift switches to Spin: Land, later in the same step, does not fire.
    struct Switcher : engine::ComponentOf<Switcher> {
        engine::Animator* target = nullptr;
        bool OnMessage(std::string_view name) override {
            if (name != "Lift") return false;
            target->Play("Spin");
            return true;
        }
    };
    object->AddComponent<Switcher>()->target = animator;
    animator->Play("Jump");
    EXPECT_EQ(Run(2.0f), HookLog{"L.Lift"});
    EXPECT_EQ(animator->CurrentStateName(), "Spin");
    EXPECT_EQ(animator->StateTime(), 0.0f);
}

TEST_F(EngineAnimator, CopiesShareTheControllerAndPlayOnTheirOwn) {
    engine::SceneObject* copy = eng.GetScene().Instantiate(*object, nullptr, false);
    auto* other = copy->GetComponent<engine::Animator>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Controller(), animator->Controller());
    other->Play("Spin");
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_NEAR(other->StateTime(), 0.2f, 1e-6f);
    EXPECT_NEAR(animator->StateTime(), 0.1f, 1e-6f);
}

TEST(EngineAnimatorHash, IsTheFnv1aOfTheName) {
    // Published FNV-1a test values.
    EXPECT_EQ(static_cast<uint32_t>(engine::Animator::StringToHash("")), 0x811c9dc5u);
    EXPECT_EQ(static_cast<uint32_t>(engine::Animator::StringToHash("a")), 0xe40c292cu);
    EXPECT_EQ(static_cast<uint32_t>(engine::Animator::StringToHash("foobar")), 0xbf9cf968u);
}

}  // namespace
