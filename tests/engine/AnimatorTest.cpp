// The animator: entering states, playback time, events and transitions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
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

// Held at its end with nothing due, an animator rests off the engine's walk;
// whatever could move it again wakes it, and it plays on as if it had never
// stopped.
TEST_F(EngineAnimator, HeldClipRestsUntilPlayedSetOrShownAgain) {
    animator->Play("Jump");
    EXPECT_FALSE(animator->Resting());
    EXPECT_EQ(Run(0.6f), HookLog{"L.Lift"});
    EXPECT_FALSE(animator->Resting()) << "still under way";
    EXPECT_EQ(Run(0.6f), HookLog{"L.Land"});
    EXPECT_TRUE(animator->Resting());
    EXPECT_TRUE(Run(0.6f, 3).empty()) << "the end's event fired once";
    EXPECT_EQ(animator->StateTime(), 1.0f);

    // A parameter set wakes it: the transition is taken at the next step.
    animator->SetBool("Grounded", true);
    EXPECT_FALSE(animator->Resting());
    Run(0.25f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(animator->StateTime(), 0.25f);
    EXPECT_FALSE(animator->Resting()) << "a loop never rests";

    // Played again from a time, it goes on from there.
    animator->SetBool("Grounded", false);
    animator->Play("Jump", 0.9f);
    EXPECT_EQ(Run(0.5f), HookLog{"L.Land"});
    EXPECT_TRUE(animator->Resting());
    animator->Play("Jump", 0.0f);
    EXPECT_EQ(Run(0.3f), HookLog{"L.Lift"});

    // Resting while hidden: shown again it enters its default state and plays.
    Run(1.0f);
    ASSERT_TRUE(animator->Resting());
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(animator->Resting());
    EXPECT_EQ(Run(0.6f), HookLog{"L.Blink"});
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

TEST(EngineAnimatorTransitions, OnesThatCannotBeTakenAreSkippedForTheNext) {
    engine::Engine eng;
    engine::SceneObject* o = eng.GetScene().CreateObject("Hopper");
    auto c = std::make_shared<AnimatorController>();
    c->states = {AnimatorState{.name = "Idle", .loop = true}, AnimatorState{.name = "Jump"},
                 AnimatorState{.name = "Fall"}};
    c->defaultState = "Idle";
    c->parameters = {"Go"};
    c->transitions = {{"Idle", "Nowhere", "Go", true},  // no such state
                      {"Idle", "Idle", "Go", true},     // itself
                      {"Idle", "Jump", "Go", true},
                      {"Jump", "Fall", "Unknown", false}};  // not a parameter: reads false
    auto* animator = o->AddComponent<engine::Animator>();
    animator->SetController(c);
    animator->Play("Idle");
    animator->SetBool("Go", true);
    eng.Step(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    eng.Step(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Fall");
}

TEST_F(EngineAnimator, AClipThatNamesANextStateGoesOnInItAtItsEnd) {
    auto c = std::make_shared<AnimatorController>(*animator->Controller());
    c->states[1].next = "Spin";  // Jump, 1 s, Land at its end
    c->states[0].next = "Jump";  // Idle loops: never ends
    object->SetActive(false);
    animator->SetController(c);
    object->SetActive(true);
    animator->Play("Jump", 0.5f);
    EXPECT_EQ(Run(0.4f), HookLog{});
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    EXPECT_EQ(Run(0.4f), HookLog{"L.Land"}) << "the end's events first";
    EXPECT_EQ(animator->CurrentStateName(), "Spin");
    EXPECT_EQ(animator->StateTime(), 0.0f);

    // Played at its end, it goes on at the next step that advances.
    animator->Play("Jump", 1.0f);
    animator->SetSpeed(0.0f);
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    animator->SetSpeed(1.0f);
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Spin");

    animator->Play("Idle");
    Run(0.6f, 3);
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "a looping state has no end to leave by";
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

// Animators advance in the order they were created, each when the walk
// reaches it: one an event shows ahead of the walk advances in that frame,
// one shown behind it waits for the next.
TEST(EngineAnimatorOrder, AnEventShowingOtherAnimatorsAdvancesOnlyThoseAheadOfTheWalk) {
    HookLog log;
    engine::Engine eng;
    const auto animated = [&](const char* name, const char* label) {
        engine::SceneObject* o = eng.GetScene().CreateObject(name);
        o->AddComponent<Spy>(label, &log, hooks::kMessage)->messages = {"Blink"};
        o->SetActive(false);
        o->AddComponent<engine::Animator>()->SetController(MakeController());
        o->SetActive(true);
        return o;
    };
    struct Shower : engine::ComponentOf<Shower> {
        std::vector<engine::SceneObject*> show;
        bool OnMessage(std::string_view name) override {
            if (name != "Blink") return false;
            for (engine::SceneObject* o : show) o->SetActive(true);
            return true;
        }
    };
    engine::SceneObject* first = animated("First", "F");
    engine::SceneObject* second = animated("Second", "S");
    engine::SceneObject* third = animated("Third", "T");
    second->AddComponent<Shower>()->show = {first, third};
    first->SetActive(false);
    third->SetActive(false);

    eng.Step(0.6f);
    EXPECT_EQ(std::exchange(log, {}), (HookLog{"S.Blink", "T.Blink"}));
    eng.Step(0.6f);
    EXPECT_EQ(std::exchange(log, {}), (HookLog{"F.Blink"}));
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

// ---- keyframe tracks ----

namespace tracks {

using engine::AnimatedProperty;
using engine::AnimationTrack;
using engine::Interpolation;
using engine::Keyframe;
using engine::Vector3;

AnimationTrack Track(std::string path, AnimatedProperty p, std::vector<Keyframe> keys) {
    return AnimationTrack{.path = std::move(path), .property = p, .keys = std::move(keys)};
}

struct InterpolationCase {
    const char* name;
    Interpolation interpolation;
    float quarter;  // the value a quarter of the way from 0 to 1
    float half;
};

class EngineTrackInterpolation : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(EngineTrackInterpolation, ShapesTheStretchThatStartsAtTheKey) {
    const InterpolationCase& c = GetParam();
    // From 2 at 1 s to 6 at 3 s, then linearly back to 2 at 4 s.
    const AnimationTrack t =
        Track("", AnimatedProperty::PositionX, {{1.0f, 2.0f, c.interpolation}, {3.0f, 6.0f, Interpolation::Linear}, {4.0f, 2.0f}});
    EXPECT_FLOAT_EQ(t.Sample(1.5f), 2.0f + 4.0f * c.quarter);
    EXPECT_FLOAT_EQ(t.Sample(2.0f), 2.0f + 4.0f * c.half);
    EXPECT_FLOAT_EQ(t.Sample(3.0f), 6.0f) << "every shape arrives on the next key";
    EXPECT_FLOAT_EQ(t.Sample(3.5f), 4.0f) << "the next stretch takes the next key's shape";
    // Before the first key and after the last the end values hold.
    EXPECT_FLOAT_EQ(t.Sample(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(t.Sample(-1.0f), 2.0f);
    EXPECT_FLOAT_EQ(t.Sample(9.0f), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(
    EngineTracks, EngineTrackInterpolation,
    ::testing::Values(InterpolationCase{"Linear", Interpolation::Linear, 0.25f, 0.5f},
                      InterpolationCase{"Smooth", Interpolation::Smooth, 0.15625f, 0.5f},
                      InterpolationCase{"EaseIn", Interpolation::EaseIn, 0.0625f, 0.25f},
                      InterpolationCase{"EaseOut", Interpolation::EaseOut, 0.4375f, 0.75f},
                      InterpolationCase{"Step", Interpolation::Step, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<InterpolationCase>& p) { return std::string(p.param.name); });

TEST(EngineTrackSample, OddKeySetsGiveSteadyValues) {
    EXPECT_EQ(Track("", AnimatedProperty::Opacity, {}).Sample(0.5f), 0.0f);
    EXPECT_EQ(Track("", AnimatedProperty::Opacity, {{0.3f, 0.7f}}).Sample(0.0f), 0.7f);
    EXPECT_EQ(Track("", AnimatedProperty::Opacity, {{0.3f, 0.7f}}).Sample(5.0f), 0.7f);
    // Two keys at one time: a jump, the later key holding from that time on.
    const AnimationTrack jump = Track("", AnimatedProperty::Opacity,
                                      {{0.0f, 0.0f, Interpolation::Linear}, {1.0f, 1.0f}, {1.0f, 5.0f, Interpolation::Linear}, {2.0f, 6.0f}});
    EXPECT_FLOAT_EQ(jump.Sample(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(jump.Sample(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(jump.Sample(1.5f), 5.5f);
}

// A rig: "Rig" with a child "Model" holding "Body", and a few coloured
// children, each with one of the components an opacity track fades.
//
// Rise: once, 1 s: Model climbs 0 -> 2 (linear), Body turns 0 -> 90 about y
//   (linear), the rig itself grows along x 1 -> 3, a track on a missing path.
// Spin: looping, 1 s: Model turns 0 -> 360 about z (linear).
// Fade: once, 1 s: every coloured child fades 1 -> 0 (linear), the one with
//   two colour carriers too; Model goes to x = 5 (step at 0).
// Still: no tracks.
class EngineAnimatorTracks : public ::testing::Test {
protected:
    engine::Engine eng;
    engine::SceneObject* rig = nullptr;
    engine::SceneObject* model = nullptr;
    engine::SceneObject* body = nullptr;
    engine::Animator* animator = nullptr;
    engine::MeshRenderer* mesh = nullptr;
    engine::MeshRenderer* meshTwin = nullptr;  // shares the mesh's material
    engine::SpriteRenderer* sprite = nullptr;
    engine::TextMesh* textMesh = nullptr;
    engine::Image* image = nullptr;
    engine::Text* text = nullptr;
    engine::MeshRenderer* both = nullptr;  // on the object that also has `bothSprite`
    engine::SpriteRenderer* bothSprite = nullptr;

    static std::shared_ptr<const AnimatorController> MakeRig() {
        auto c = std::make_shared<AnimatorController>();
        const std::vector<Keyframe> up{{0.0f, 0.0f, Interpolation::Linear}, {1.0f, 2.0f}};
        const std::vector<Keyframe> fade{{0.0f, 1.0f, Interpolation::Linear}, {1.0f, 0.0f}};
        AnimatorState rise{.name = "Rise", .length = 1.0f};
        rise.tracks = {Track("Model", AnimatedProperty::PositionY, up),
                       Track("Model/Body", AnimatedProperty::RotationY, {{0.0f, 0.0f, Interpolation::Linear}, {1.0f, 90.0f}}),
                       Track("", AnimatedProperty::ScaleX, {{0.0f, 1.0f, Interpolation::Linear}, {1.0f, 3.0f}}),
                       Track("Model/Nobody", AnimatedProperty::PositionX, up)};
        AnimatorState spin{.name = "Spin", .length = 1.0f, .loop = true};
        spin.tracks = {Track("Model", AnimatedProperty::RotationZ, {{0.0f, 0.0f, Interpolation::Linear}, {1.0f, 360.0f}})};
        AnimatorState fadeState{.name = "Fade", .length = 1.0f};
        for (const char* path : {"Mesh", "Sprite", "TextMesh", "Image", "Text", "Both", "Plain"}) {
            fadeState.tracks.push_back(Track(path, AnimatedProperty::Opacity, fade));
        }
        fadeState.tracks.push_back(Track("Model", AnimatedProperty::PositionX, {{0.0f, 5.0f}}));
        c->states = {std::move(rise), std::move(spin), std::move(fadeState), AnimatorState{.name = "Still"}};
        c->defaultState = "Still";
        return c;
    }

    void SetUp() override {
        engine::Scene& scene = eng.GetScene();
        rig = scene.CreateObject("Rig");
        rig->SetActive(false);
        model = scene.CreateObject("Model", rig);
        body = scene.CreateObject("Body", model);
        auto material = std::make_shared<engine::Material>(engine::Material{.color = {0.2f, 0.4f, 0.6f, 1.0f}});
        mesh = scene.CreateObject("Mesh", rig)->AddComponent<engine::MeshRenderer>();
        mesh->sharedMaterial = material;
        meshTwin = scene.CreateObject("Twin", rig)->AddComponent<engine::MeshRenderer>();
        meshTwin->sharedMaterial = material;
        sprite = scene.CreateObject("Sprite", rig)->AddComponent<engine::SpriteRenderer>();
        sprite->color = {0.9f, 0.8f, 0.7f, 1.0f};
        textMesh = scene.CreateObject("TextMesh", rig)->AddComponent<engine::TextMesh>();
        image = scene.CreateObject("Image", rig)->AddComponent<engine::Image>();
        text = scene.CreateObject("Text", rig)->AddComponent<engine::Text>();
        engine::SceneObject* bothObject = scene.CreateObject("Both", rig);
        bothSprite = bothObject->AddComponent<engine::SpriteRenderer>();
        both = bothObject->AddComponent<engine::MeshRenderer>();
        scene.CreateObject("Plain", rig);
        animator = rig->AddComponent<engine::Animator>();
        animator->SetController(MakeRig());
        rig->SetActive(true);
    }
    Vector3 ModelAt() const { return model->GetTransform().LocalPosition(); }
};

TEST_F(EngineAnimatorTracks, EnteringAStateAppliesItAtOnceAndEveryStepAppliesItAgain) {
    model->GetTransform().SetLocalPosition({0.0f, 7.0f, 0.0f});
    animator->Play("Rise");
    EXPECT_EQ(ModelAt().y, 0.0f) << "applied when entered, before any step";
    EXPECT_EQ(rig->GetTransform().LocalScale().x, 1.0f);
    eng.Step(0.25f);
    EXPECT_FLOAT_EQ(ModelAt().y, 0.5f);
    EXPECT_FLOAT_EQ(body->GetTransform().LocalEulerAngles().y, 22.5f);
    EXPECT_FLOAT_EQ(rig->GetTransform().LocalScale().x, 1.5f);
    // Played from a time: applied at that time.
    animator->Play("Rise", 0.75f);
    EXPECT_FLOAT_EQ(ModelAt().y, 1.5f);
}

TEST_F(EngineAnimatorTracks, WhatAStateDoesNotAnimateKeepsWhatTheCodeSet) {
    model->GetTransform().SetLocalPosition({3.0f, 0.0f, -4.0f});
    model->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
    rig->GetTransform().SetLocalPosition({10.0f, 0.0f, 20.0f});
    animator->Play("Rise");
    eng.Step(0.5f);
    EXPECT_EQ(ModelAt(), (Vector3{3.0f, 1.0f, -4.0f})) << "only y is animated";
    EXPECT_EQ(model->GetTransform().LocalScale(), (Vector3{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(rig->GetTransform().LocalPosition(), (Vector3{10.0f, 0.0f, 20.0f}));
    EXPECT_EQ(rig->GetTransform().LocalScale(), (Vector3{2.0f, 1.0f, 1.0f}));

    // A state without tracks leaves everything where the last one put it,
    // and the code's later changes stand.
    animator->Play("Still");
    eng.Step(0.5f);
    EXPECT_EQ(ModelAt(), (Vector3{3.0f, 1.0f, -4.0f}));
    model->GetTransform().SetLocalPosition({0.0f, 9.0f, 0.0f});
    eng.Step(0.5f);
    EXPECT_EQ(ModelAt(), (Vector3{0.0f, 9.0f, 0.0f}));
}

TEST_F(EngineAnimatorTracks, AMissingPathDoesNothing) {
    // "Model/Nobody" drives x: neither Model, nor the rig, nor anything else moves along x.
    animator->Play("Rise");
    eng.Step(0.5f);
    EXPECT_EQ(ModelAt().x, 0.0f);
    EXPECT_EQ(rig->GetTransform().LocalPosition().x, 0.0f);
    EXPECT_EQ(body->GetTransform().LocalPosition().x, 0.0f);
}

TEST_F(EngineAnimatorTracks, AHeldEndStaysUntilPlaybackMovesAgainAndALoopWrapsItsTracks) {
    animator->Play("Rise");
    eng.Step(0.7f);
    eng.Step(0.7f);
    EXPECT_EQ(ModelAt().y, 2.0f) << "clamped at the end of the clip";
    EXPECT_EQ(body->GetTransform().LocalEulerAngles().y, 90.0f);
    // Holding at its end the clip moves nothing: the code may take over.
    model->GetTransform().SetLocalPosition({0.0f, -1.0f, 0.0f});
    eng.Step(0.5f);
    EXPECT_EQ(ModelAt().y, -1.0f);
    // Played again it takes over again.
    animator->Play("Rise", 0.5f);
    EXPECT_FLOAT_EQ(ModelAt().y, 1.0f);

    // Spin loops: 0.35 x 3 = 1.05 s wraps round to 0.05 s.
    animator->Play("Spin");
    for (int i = 0; i < 3; ++i) eng.Step(0.35f);
    EXPECT_NEAR(model->GetTransform().LocalEulerAngles().z, 18.0f, 1e-3f);
}

TEST_F(EngineAnimatorTracks, OpacityFadesTheColourOfWhicheverComponentCarriesOne) {
    textMesh->color = {0.1f, 0.2f, 0.3f, 1.0f};
    animator->Play("Fade");
    eng.Step(0.25f);
    EXPECT_EQ(mesh->sharedMaterial->color, (engine::Color{0.2f, 0.4f, 0.6f, 0.75f})) << "red, green and blue kept";
    EXPECT_EQ(meshTwin->sharedMaterial->color.a, 1.0f) << "the faded mesh took a material of its own";
    EXPECT_NE(mesh->sharedMaterial, meshTwin->sharedMaterial);
    EXPECT_EQ(sprite->color, (engine::Color{0.9f, 0.8f, 0.7f, 0.75f}));
    EXPECT_EQ(textMesh->color, (engine::Color{0.1f, 0.2f, 0.3f, 0.75f}));
    EXPECT_FLOAT_EQ(image->color.a, 0.75f);
    EXPECT_FLOAT_EQ(text->color.a, 0.75f);
    // A mesh renderer comes first: the sprite beside it is left alone.
    EXPECT_FLOAT_EQ(both->sharedMaterial->color.a, 0.75f);
    EXPECT_EQ(bothSprite->color.a, 1.0f);
    EXPECT_EQ(ModelAt().x, 5.0f);
}

TEST(EngineAnimatorOpacity, IsKeptWithinZeroAndOne) {
    engine::Engine eng;
    engine::SceneObject* o = eng.GetScene().CreateObject("Glow");
    auto* sprite = o->AddComponent<engine::SpriteRenderer>();
    auto c = std::make_shared<AnimatorController>();
    c->states = {AnimatorState{.name = "Flare",
                               .length = 1.0f,
                               .tracks = {Track("", AnimatedProperty::Opacity,
                                                {{0.0f, -1.0f, Interpolation::Linear}, {1.0f, 3.0f}})}}};
    c->defaultState = "Flare";
    auto* animator = o->AddComponent<engine::Animator>();
    animator->SetController(c);
    animator->Play("Flare", 0.0f);
    EXPECT_EQ(sprite->color.a, 0.0f);
    eng.Step(0.5f);
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);
    eng.Step(0.4f);
    EXPECT_EQ(sprite->color.a, 1.0f);
}

TEST_F(EngineAnimatorTracks, ACopyAnimatesItsOwnChildren) {
    engine::SceneObject* copy = eng.GetScene().Instantiate(*rig, nullptr, false);
    auto* other = copy->GetComponent<engine::Animator>();
    engine::SceneObject* copyModel = copy->FindChild("Model");
    ASSERT_NE(copyModel, nullptr);
    animator->Play("Rise", 0.0f);  // the original binds first
    other->Play("Rise", 0.5f);
    EXPECT_EQ(ModelAt().y, 0.0f);
    EXPECT_FLOAT_EQ(copyModel->GetTransform().LocalPosition().y, 1.0f);
    eng.Step(0.25f);
    EXPECT_FLOAT_EQ(ModelAt().y, 0.5f);
    EXPECT_FLOAT_EQ(copyModel->GetTransform().LocalPosition().y, 1.5f);
}

// A track of one value all through is set when its state is entered and
// when its target is looked up, not on every step: what the code sets in
// between stands, as for a property no track names.
TEST(EngineAnimatorHeldTracks, AreSetOnEnteringAndOnNewTargetsOnly) {
    engine::Engine eng;
    engine::SceneObject* hopper = eng.GetScene().CreateObject("Hopper");
    engine::SceneObject* model = eng.GetScene().CreateObject("Model", hopper);
    auto c = std::make_shared<AnimatorController>();
    c->states = {AnimatorState{.name = "Pose",
                               .length = 1.0f,
                               .loop = true,
                               .tracks = {Track("Model", AnimatedProperty::PositionX, {{0.0f, 5.0f}}),
                                          Track("Model", AnimatedProperty::ScaleZ, {{0.0f, 2.0f}, {0.5f, 2.0f}, {1.0f, 2.0f}}),
                                          Track("Model", AnimatedProperty::PositionY,
                                                {{0.0f, 0.0f, Interpolation::Linear}, {1.0f, 1.0f}})}},
                 AnimatorState{.name = "Other", .length = 1.0f}};
    c->defaultState = "Pose";
    auto* animator = hopper->AddComponent<engine::Animator>();
    animator->SetController(c);
    animator->Play("Pose", 0.0f);
    eng.Step(0.25f);  // the first frame looks the paths up again
    EXPECT_EQ(model->GetTransform().LocalPosition().x, 5.0f);
    EXPECT_EQ(model->GetTransform().LocalScale().z, 2.0f);
    EXPECT_FLOAT_EQ(model->GetTransform().LocalPosition().y, 0.25f);

    model->GetTransform().SetLocalPosition({9.0f, 0.0f, 0.0f});
    model->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
    eng.Step(0.25f);
    EXPECT_EQ(model->GetTransform().LocalPosition().x, 9.0f) << "held values are not set again on a step";
    EXPECT_EQ(model->GetTransform().LocalScale().z, 1.0f);
    EXPECT_FLOAT_EQ(model->GetTransform().LocalPosition().y, 0.5f) << "moving ones are";

    // Looked up again: the new target takes every track at the next step.
    engine::SceneObject* fresh = eng.GetScene().CreateObject("Model", hopper);
    model->SetName("Old");
    animator->Rebind();
    eng.Step(0.25f);
    EXPECT_EQ(fresh->GetTransform().LocalPosition().x, 5.0f);
    EXPECT_EQ(fresh->GetTransform().LocalScale().z, 2.0f);
    EXPECT_FLOAT_EQ(fresh->GetTransform().LocalPosition().y, 0.75f);

    // Entered again (from another state, or played afresh): set at once.
    fresh->GetTransform().SetLocalPosition({-1.0f, 0.0f, 0.0f});
    animator->Play("Other");
    animator->Play("Pose", 0.0f);
    EXPECT_EQ(fresh->GetTransform().LocalPosition().x, 5.0f);
}

TEST(EngineAnimatorBinding, PathsAreLookedUpAgainAtTheFirstFrameAndOnRebind) {
    engine::Engine eng;
    engine::SceneObject* hopper = eng.GetScene().CreateObject("Hopper");
    auto c = std::make_shared<AnimatorController>();
    c->states = {AnimatorState{.name = "Up",
                               .length = 1.0f,
                               .loop = true,
                               .tracks = {Track("Model", AnimatedProperty::PositionY,
                                                {{0.0f, 0.0f, Interpolation::Linear}, {1.0f, 1.0f}})}}};
    c->defaultState = "Up";
    auto* animator = hopper->AddComponent<engine::Animator>();
    animator->SetController(c);
    animator->Play("Up", 0.0f);  // looks "Model" up: not there yet
    // The model is made after the animator first looked (as a component
    // building it at its creation would), before the first frame.
    engine::SceneObject* model = eng.GetScene().CreateObject("Model", hopper);
    eng.Step(0.25f);
    EXPECT_FLOAT_EQ(model->GetTransform().LocalPosition().y, 0.25f);

    // Replaced later: found again only on Rebind.
    model->SetName("Old");
    engine::SceneObject* fresh = eng.GetScene().CreateObject("Model", hopper);
    eng.Step(0.25f);
    EXPECT_FLOAT_EQ(model->GetTransform().LocalPosition().y, 0.5f);
    EXPECT_EQ(fresh->GetTransform().LocalPosition().y, 0.0f);
    animator->Rebind();
    eng.Step(0.25f);
    EXPECT_FLOAT_EQ(fresh->GetTransform().LocalPosition().y, 0.75f);
    EXPECT_FLOAT_EQ(model->GetTransform().LocalPosition().y, 0.5f);
}

}  // namespace tracks

TEST_F(EngineAnimator, ShowingAgainSetsTheParametersBackToFalse) {
    animator->SetBool("Jumping", true);
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Jump");
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(animator->GetBool("Jumping"));
    Run(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle") << "no transition left armed from before";
}

}  // namespace
