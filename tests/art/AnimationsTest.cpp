// The game's clips played on stand-in objects: the character's hops land when
// the hop does, falls mirror each other, no state leaves a pose behind, tile
// fades meet the tile code's expectations, and the labels, buttons, panel and
// light move as their screens expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "art/Animations.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "scenery/Floating.h"
#include "screens/AnimatedButton.h"
#include "tests/common/EngineFakes.h"

namespace {

namespace animations = brimlet::animations;
using engine::SceneObject;
using engine::Vector3;
using enginefakes::HookLog;
using enginefakes::Spy;

// Plays the controllers from art/Animations on bare objects in an engine stepped by hand at 120
// frames a second, then reads back poses, colours and messages. A Rig builds the object, the named
// children its clips move and, if asked, a spy that logs messages; a test then plays a state or
// sets a parameter, steps, and compares. Tests that add a renderer, text or image to a finished
// rig call Rebind before they rely on the clip. Durations come from the same constants the game
// uses, so a clip and the code that waits for it cannot drift apart unnoticed.
constexpr float kFrame = 1.0f / 120.0f;

// An object playing `controller`, optionally with children by name.
struct Rig {
    engine::Engine eng;
    SceneObject* object = nullptr;
    engine::Animator* animator = nullptr;
    HookLog log;

    // Children come first and the animator last, so everything a clip may move exists when the
    // animator starts.
    Rig(std::shared_ptr<const engine::AnimatorController> controller, const std::vector<std::string>& children,
        std::vector<std::string> messages = {}) {
        object = eng.GetScene().CreateObject("Object");
        for (const auto& name : children) eng.GetScene().CreateObject(name, object);
        // The spy is named O, so a Disappear message shows up in the log as O.Disappear. Without
        // messages there is no spy and the log stays empty.
        if (!messages.empty()) object->AddComponent<Spy>("O", &log, enginefakes::kMessage)->messages = std::move(messages);
        // The object is off while the animator is added and given its controller, so it is
        // switched on with the controller already set.
        object->SetActive(false);
        animator = object->AddComponent<engine::Animator>();
        animator->SetController(std::move(controller));
        object->SetActive(true);
    }
    // The name must be one of the children given to the constructor, as the result of the search
    // is used unchecked.
    engine::Transform& Child(const char* name) { return object->FindChild(name)->GetTransform(); }
    // Runs frames for `seconds`.
    void Run(float seconds) {
        // Part frames round up: 0.03 s is 3.6 frames and runs 4. The small slack is for whole
        // numbers of frames: 0.1 s is 12, but twelve added steps can come to a hair under 0.1, and
        // a thirteenth would then run.
        for (float t = 0.0f; t < seconds - 1e-6f; t += kFrame) eng.Step(kFrame);
    }
};

// Position, angles and scale relative to the parent, so a model's pose leaves out whatever its
// object does.
struct Pose {
    Vector3 position, rotation, scale;
};

Pose PoseOf(const engine::Transform& t) { return {t.LocalPosition(), t.LocalEulerAngles(), t.LocalScale()}; }

const std::vector<std::string> kCharacterStates = {
    "Idle_Start", "Idle_Left",  "Idle_Right", "Jump_LL_Start", "Jump_RR_Start", "Jump_LL01", "Jump_LL02",
    "Jump_LL03",  "Jump_RR01",  "Jump_RR02",  "Jump_RR03",     "Jump_LR01",     "Jump_LR02", "Jump_LR03",
    "Jump_RL01",  "Jump_RL02",  "Jump_RL03",  "Dead_L",        "Dead_R",        "Idle_Stand"};

TEST(AppCharacterClips, EveryStateThePlayerPlaysExistsAndTheDefaultIsTheFirstIdle) {
    const auto c = animations::Character();
    for (const auto& name : kCharacterStates) {
        // Find gives an index into the states, and a negative one for a name the controller lacks.
        EXPECT_GE(c->Find(engine::Animator::StringToHash(name)), 0) << name;
    }
    EXPECT_EQ(c->defaultState, "Idle_Start");
    // The idles breathe on and on.
    for (const char* idle : {"Idle_Start", "Idle_Left", "Idle_Right", "Idle_Stand"}) {
        EXPECT_TRUE(c->states[static_cast<std::size_t>(c->Find(engine::Animator::StringToHash(idle)))].loop) << idle;
    }
}

struct HopCase {
    const char* state;
    // Handed to Player::HopDuration, which gives the landing time the clip is held to.
    int rows;
    float height;  // the top of the leap
    int side;      // sideways: -1 into the left lane, +1 into the right, 0 within the lane
};

class AppCharacterHops : public ::testing::TestWithParam<HopCase> {};

// Steps the clip until its state ends, gathering the extremes of the model's pose and the clip
// time of each, and judges them afterwards. The landing time is the player code's own, so a change
// to the hop's length that the clips do not follow fails here. 120 frames, one second, is only a
// ceiling; the loop normally leaves when the state changes.
TEST_P(AppCharacterHops, LeapAsHighAsTheHopIsLongAndLandWhenTheHopDoes) {
    const HopCase& h = GetParam();
    Rig rig(animations::Character(), {"Model", "Shadow"});
    rig.animator->Play(h.state, 0.0f);
    const float landing = brimlet::Player::HopDuration(h.rows);
    float top = 0.0f, topAt = 0.0f, longest = 0.0f, flattest = 1.0f, roll = 0.0f, flattestAt = 0.0f;
    float clip = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        rig.eng.Step(kFrame);
        // Leaves before reading the pose, so that the idle that follows does not count towards the
        // hop's extremes.
        if (rig.animator->CurrentStateName() != h.state) break;
        const Pose p = PoseOf(rig.Child("Model"));
        clip = rig.animator->StateTime();
        if (p.position.y > top) {
            top = p.position.y;
            topAt = clip;
        }
        // Only the first half counts, so a stretch on the way down cannot pass for the one at
        // take-off.
        if (clip < landing * 0.5f) longest = std::max(longest, p.scale.y);
        if (p.scale.y < flattest) {
            flattest = p.scale.y;
            flattestAt = clip;
        }
        // Compares sizes but keeps the signed value, since the sign tells which way the body
        // leans.
        if (std::abs(p.rotation.z) > std::abs(roll)) roll = p.rotation.z;
        if (clip >= landing) {
            EXPECT_NEAR(p.position.y, 0.0f, 1e-4f) << "on the ground from the landing on, t " << clip;
        }
        // The body keeps its volume while it stretches and squashes.
        EXPECT_NEAR(p.scale.x * p.scale.y * p.scale.z, 1.0f, 0.02f) << "t " << clip;
    }
    EXPECT_NEAR(top, h.height, 0.01f);
    // The pose is seen only once a frame, so the top can be placed no closer than one frame.
    EXPECT_NEAR(topAt, landing * 0.5f, kFrame);
    EXPECT_GT(longest, 1.08f) << "stretched at take-off";
    EXPECT_LT(flattest, 0.85f) << "squashed on landing";
    EXPECT_GE(flattestAt, landing) << "the squash comes with the touch-down, not before";
    // A cross-lane hop leans into its direction: a roll to +x is negative about z.
    if (h.side == 0) {
        EXPECT_EQ(roll, 0.0f);
    } else {
        // Multiplying by the side lets one check serve both directions: a roll of 12 on a hop to
        // the left, side -1, gives -12 and passes, while the same roll on a hop to the right gives
        // 12 and fails.
        EXPECT_LT(roll * static_cast<float>(h.side), -5.0f) << "roll " << roll;
    }
    // Here clip still holds the last time read inside the hop, because the loop left before
    // updating it.
    EXPECT_GT(clip, landing + animations::kLandingSettle * 0.5f) << "the settle plays out after the landing";
    // Settled, it stands breathing from the rest pose until the next hop.
    EXPECT_EQ(rig.animator->CurrentStateName(), "Idle_Stand");
    // The loop stopped on the very frame the state changed, so the idle must stand at its start,
    // where its pose is the rest pose checked below.
    EXPECT_EQ(rig.animator->StateTime(), 0.0f);
    const Pose end = PoseOf(rig.Child("Model"));
    EXPECT_EQ(end.position, (Vector3{}));
    // Taken modulo a full turn, so a model that has spun once and ends at 360 degrees counts as
    // facing forward.
    EXPECT_NEAR(std::fmod(end.rotation.y, 360.0f), 0.0f, 1e-3f);
    EXPECT_EQ(end.rotation.x, 0.0f);
    EXPECT_EQ(end.rotation.z, 0.0f);
    EXPECT_EQ(end.scale, (Vector3{1, 1, 1}));
    EXPECT_EQ(rig.Child("Shadow").LocalPosition(), (Vector3{})) << "only the model moves";
    EXPECT_EQ(rig.object->GetTransform().LocalPosition(), (Vector3{})) << "the flight is the code's";
}

// Within the numbered hops the height depends on the rows alone: 0.45, 0.7 and 0.9 for one, two
// and three. The two start leaps stand apart: they last one row, rise to 0.55 and lean to a side,
// LL to the left and RR to the right. Each test is named after its state.
INSTANTIATE_TEST_SUITE_P(
    AppClips, AppCharacterHops,
    ::testing::Values(HopCase{"Jump_LL01", 1, 0.45f, 0}, HopCase{"Jump_LL02", 2, 0.7f, 0}, HopCase{"Jump_LL03", 3, 0.9f, 0},
                      HopCase{"Jump_RR01", 1, 0.45f, 0}, HopCase{"Jump_RR02", 2, 0.7f, 0}, HopCase{"Jump_RR03", 3, 0.9f, 0},
                      HopCase{"Jump_LR01", 1, 0.45f, 1}, HopCase{"Jump_LR02", 2, 0.7f, 1}, HopCase{"Jump_LR03", 3, 0.9f, 1},
                      HopCase{"Jump_RL01", 1, 0.45f, -1}, HopCase{"Jump_RL02", 2, 0.7f, -1},
                      HopCase{"Jump_RL03", 3, 0.9f, -1}, HopCase{"Jump_LL_Start", 1, 0.55f, -1},
                      HopCase{"Jump_RR_Start", 1, 0.55f, 1}),
    [](const ::testing::TestParamInfo<HopCase>& p) { return std::string(p.param.state); });

// Two rigs, each with its own engine, step in lockstep so that every frame of one fall can be held
// against the same frame of the other.
TEST(AppCharacterClips, TheTwoFallsAreMirrorImagesAndDropOutOfSight) {
    Rig left(animations::Character(), {"Model"});
    Rig right(animations::Character(), {"Model"});
    left.animator->Play("Dead_L");
    right.animator->Play("Dead_R");
    bool startled = false;
    for (int i = 0; i < 130; ++i) {
        left.eng.Step(kFrame);
        right.eng.Step(kFrame);
        const Pose l = PoseOf(left.Child("Model")), r = PoseOf(right.Child("Model"));
        // A mirror image across x has the opposite sideways position and opposite turns about y
        // and z, while height, scale and the turn about x stay the same.
        EXPECT_FLOAT_EQ(l.position.x, -r.position.x);
        EXPECT_FLOAT_EQ(l.position.y, r.position.y);
        EXPECT_FLOAT_EQ(l.rotation.x, r.rotation.x);
        EXPECT_FLOAT_EQ(l.rotation.y, -r.rotation.y);
        EXPECT_FLOAT_EQ(l.rotation.z, -r.rotation.z);
        EXPECT_EQ(l.scale, r.scale);
        // Both must hold on the same frame: off the ground and stretched at once.
        startled = startled || (l.position.y > 0.15f && l.scale.y > 1.1f);
    }
    EXPECT_TRUE(startled) << "a jump of surprise before the tumble";
    const Pose end = PoseOf(left.Child("Model"));
    EXPECT_LT(end.position.y, -2.0f);
    EXPECT_LT(end.position.x, 0.0f) << "the left lane's fall goes off to the left";
    EXPECT_GT(end.rotation.z, 90.0f) << "tipped over towards -x";
}

TEST(AppCharacterClips, NoStateLeavesAPoseForTheNextOne) {
    // After any state's end, every other state starts from the rest pose or
    // from its own first keys, never from what the previous state left.
    const auto c = animations::Character();
    for (const auto& before : kCharacterStates) {
        Rig rig(c, {"Model"});
        // Enters each state halfway through, where it is likely to be in mid-pose, then goes to
        // Idle_Left with no step in between. The pose is therefore the one Play itself sets, and
        // any part that Idle_Left failed to reset would still show.
        rig.animator->Play(before, 0.5f);
        rig.animator->Play("Idle_Left", 0.0f);
        const Pose p = PoseOf(rig.Child("Model"));
        EXPECT_EQ(p.position, (Vector3{})) << "after " << before;
        EXPECT_EQ(p.rotation, (Vector3{})) << "after " << before;
        EXPECT_EQ(p.scale, (Vector3{1, 1, 1})) << "after " << before;
    }
}

TEST(AppCharacterClips, IdleBreathesGently) {
    Rig rig(animations::Character(), {"Model"});
    // Both start outside the expected range, so the first frame replaces them. The 240 frames are
    // two seconds of the default state, as nothing is played.
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 240; ++i) {
        rig.eng.Step(kFrame);
        const float y = rig.Child("Model").LocalPosition().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_GT(highest, 0.01f);
    EXPECT_LT(highest, 0.05f);
}

// The clips move the child named Model. When it is missing, the hop must not fall back on another
// child or on the object itself.
TEST(AppCharacterClips, WithoutAModelNothingMoves) {
    Rig rig(animations::Character(), {"Shadow"});
    rig.animator->Play("Jump_LR03", 0.0f);
    rig.Run(0.2f);
    EXPECT_EQ(PoseOf(rig.Child("Shadow")).position, (Vector3{}));
    EXPECT_EQ(rig.object->GetTransform().LocalEulerAngles(), (Vector3{}));
    EXPECT_EQ(rig.object->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
}

// A tile: its surface on the object, its sign on "Sign", as the tile code has them.
struct TileRig : Rig {
    engine::MeshRenderer* surface = nullptr;
    engine::SpriteRenderer* sign = nullptr;
    // Listens for Disappear, the message the glass fade sends when the tile gives way.
    TileRig() : Rig(animations::Tile(), {"Sign"}, {"Disappear"}) {
        surface = object->AddComponent<engine::MeshRenderer>();
        sign = object->FindChild("Sign")->AddComponent<engine::SpriteRenderer>();
        // The renderers arrive after the base constructor has switched the animator on, so it is
        // bound again with them in place.
        animator->Rebind();
    }
    // Each reading also checks that surface and sign agree, so one number can stand for both.
    float Opacity() const {
        EXPECT_FLOAT_EQ(surface->sharedMaterial->color.a, sign->color.a) << "surface and sign fade together";
        return sign->color.a;
    }
    void SetOpacity(float a) {
        surface->OwnMaterial().color.a = a;
        sign->color.a = a;
    }
};

// Switching the animator off and on must not start a default fade, which would overwrite the
// opacity the tile was laid with.
TEST(AppTileClips, SwitchedOnWithoutAStateTheTileKeepsItsLaidOpacity) {
    TileRig tile;
    tile.SetOpacity(animations::kGlassOpacity);
    tile.animator->SetEnabled(false);
    tile.animator->SetEnabled(true);
    tile.Run(2.0f);
    EXPECT_FLOAT_EQ(tile.Opacity(), animations::kGlassOpacity);
}

TEST(AppTileClips, LandedGlassHoldsThenGivesWayAtTheVeryEnd) {
    TileRig tile;
    tile.SetOpacity(animations::kGlassOpacity);
    tile.animator->Play("Tile_FadeOut");
    EXPECT_FLOAT_EQ(tile.Opacity(), animations::kGlassOpacity) << "no jump as it starts";
    // Run can overshoot by less than one frame, about 0.008 s, so this still stops at least 0.011
    // s short of the end. The next 0.03 s then carries it past the hold.
    tile.Run(animations::kGlassHold - 0.02f);
    EXPECT_TRUE(tile.log.empty());
    EXPECT_GT(tile.Opacity(), 0.0f);
    tile.Run(0.03f);
    EXPECT_EQ(tile.log, HookLog{"O.Disappear"});
    EXPECT_EQ(tile.Opacity(), 0.0f);
    tile.Run(1.0f);
    // The log keeps growing and is not cleared, so a size of 1 after another second means no
    // second message.
    EXPECT_EQ(tile.log.size(), 1u) << "gives way once";
}

TEST(AppTileClips, PlayedAtTheirEndsTheFadesShowTheirFinalLooks) {
    TileRig tile;
    struct End {
        const char* state;
        float opacity;
    };
    for (const End e : {End{"Tile_FadeIn", 1.0f}, End{"Tile_DirectIn", animations::kGlassOpacity},
                        End{"Tile_DirectOut", 0.0f}, End{"Tile_Fade", 0.0f}}) {
        // Tile_DirectOut and Tile_Fade both end at 0, so without this reset the second would pass
        // even if it changed nothing.
        tile.SetOpacity(0.5f);
        tile.animator->Play(e.state, 1.0f);
        // Read before any step: Play alone must put the final look on the tile, or it would show
        // the old one for a frame.
        EXPECT_FLOAT_EQ(tile.Opacity(), e.opacity) << e.state << " at once";
        tile.Run(0.1f);
        EXPECT_FLOAT_EQ(tile.Opacity(), e.opacity) << e.state << " held";
    }
    // The far hidden tile's glint: faint, and gone again.
    tile.animator->Play("Tile_Fade", 0.0f);
    float brightest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        tile.eng.Step(kFrame);
        brightest = std::max(brightest, tile.Opacity());
    }
    EXPECT_GT(brightest, 0.1f);
    EXPECT_LT(brightest, 0.5f);
    EXPECT_EQ(tile.Opacity(), 0.0f);
}

TEST(AppTileClips, TheEndOfRunFadeStartsFromAFaintTilesOwnOpacity) {
    // As the tile code plays it for a fading tile of opacity a: from 1 - a at speed a.
    for (float a : {1.0f, 0.6f, 0.3f}) {
        TileRig tile;
        tile.SetOpacity(a);
        tile.animator->SetSpeed(a);
        tile.animator->Play("Tile_DirectOut", 1.0f - a);
        EXPECT_NEAR(tile.Opacity(), a, 1e-5f) << "a " << a;
        float before = a;
        for (int i = 0; i < 12; ++i) {
            tile.eng.Step(kFrame);
            EXPECT_LE(tile.Opacity(), before);
            before = tile.Opacity();
        }
        EXPECT_LT(before, a);
        tile.Run(2.0f);
        EXPECT_EQ(tile.Opacity(), 0.0f);
    }
}

// It sinks towards the course: the run's score and gauge lie above it on the screen.
TEST(AppScoreLabelClip, PopsSinksFadesAndFinishes) {
    Rig label(animations::ScoreLabel(), {}, {"Finish"});
    auto* text = label.object->AddComponent<engine::TextMesh>();
    label.animator->Rebind();
    // The text was added late, so the label is hidden and shown again to play from the start with
    // its colour bound.
    label.object->SetActive(false);
    label.object->SetActive(true);  // shown: the clip starts over
    EXPECT_FLOAT_EQ(label.object->GetTransform().LocalPosition().y, brimlet::Floating::kHeight);
    label.Run(0.3f);
    EXPECT_LT(label.object->GetTransform().LocalPosition().y, brimlet::Floating::kHeight - 0.3f);
    EXPECT_EQ(text->color.a, 1.0f);
    EXPECT_NEAR(label.object->GetTransform().LocalScale().x, 1.0f, 1e-5f);
    EXPECT_TRUE(label.log.empty());
    // Brings the time since it was shown to 0.85 s, by when the label must have faded out and sent
    // Finish exactly once.
    label.Run(0.55f);
    EXPECT_EQ(label.log, HookLog{"O.Finish"});
    EXPECT_EQ(text->color.a, 0.0f);
}

struct PressCase {
    const char* state;
    bool grows;
};

class AppButtonClips : public ::testing::TestWithParam<PressCase> {};

TEST_P(AppButtonClips, PulseOverTheClickDelayAndSettleBack) {
    Rig button(animations::Button(), {});
    // The button acts after this interval, so a pulse of another length would be cut short or
    // leave a gap before the click takes effect.
    EXPECT_FLOAT_EQ(animations::kButtonPress, brimlet::AnimatedButton::kDefaultInterval);
    button.animator->Play(GetParam().state);
    float extreme = 1.0f;
    for (int i = 0; i < 30; ++i) {
        button.eng.Step(kFrame);
        const float s = button.object->GetTransform().LocalScale().x;
        EXPECT_EQ(button.object->GetTransform().LocalScale().y, s);
        // Follows the scale in the direction this state should move it. If it moved the other way,
        // extreme would stay at 1 and the check on its size below would fail.
        extreme = GetParam().grows ? std::max(extreme, s) : std::min(extreme, s);
    }
    EXPECT_GT(std::abs(extreme - 1.0f), 0.08f);
    EXPECT_EQ(extreme > 1.0f, GetParam().grows);
    EXPECT_EQ(button.object->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(AppClips, AppButtonClips,
                         ::testing::Values(PressCase{"Button_In", true}, PressCase{"Button_Out", false}),
                         [](const ::testing::TestParamInfo<PressCase>& p) { return std::string(p.param.state); });

// Drives the panel through its Open parameter alone, without playing a state by name, so the
// controller's transitions are tested along with its clips.
TEST(AppOptionsPanelClip, OpensAndClosesWithItsParameterAndStartsClosed) {
    Rig panel(animations::OptionsPanel(), {});
    auto* image = panel.object->AddComponent<engine::Image>();
    panel.animator->Rebind();
    panel.object->SetActive(false);
    panel.object->SetActive(true);
    const auto scale = [&] { return panel.object->GetTransform().LocalScale().x; };
    EXPECT_EQ(panel.animator->CurrentStateName(), "Closed");
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_EQ(image->color.a, 0.0f);

    panel.animator->SetBool("Open", true);
    // The extra 0.02 s, a little over two frames, leaves room for the change of state on top of
    // the clip's own length.
    panel.Run(animations::kPanelOpen + 0.02f);
    EXPECT_EQ(panel.animator->CurrentStateName(), "Open");
    EXPECT_EQ(scale(), 1.0f);
    EXPECT_EQ(panel.object->GetTransform().LocalPosition().y, 0.0f);
    EXPECT_EQ(image->color.a, 1.0f);

    panel.animator->SetBool("Open", false);
    panel.Run(animations::kPanelClose + 0.02f);
    // A panel that has been shut rests in Close, not in the Closed state it starts in; both show
    // it at scale 0.
    EXPECT_EQ(panel.animator->CurrentStateName(), "Close");
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_EQ(image->color.a, 0.0f);

    // Open again, then the screen goes and comes back: closed, whatever it was.
    panel.animator->SetBool("Open", true);
    panel.Run(0.1f);
    panel.object->SetActive(false);
    panel.object->SetActive(true);
    // These frames give an Open parameter that had outlived the switch time to open the panel
    // again, so the check covers the parameter as well as the state.
    panel.Run(0.1f);
    EXPECT_EQ(panel.animator->CurrentStateName(), "Closed");
    EXPECT_EQ(scale(), 0.0f);
}

TEST(AppStageClip, TheLightTurnsWithTheSunAndBack) {
    Rig stage(animations::Stage(), {"Light"});
    const auto rotation = [&] { return stage.Child("Light").LocalEulerAngles(); };
    EXPECT_EQ(rotation(), animations::kDayLight);
    stage.animator->SetBool("isSun", true);
    stage.Run(animations::kLightTurn * 0.5f);
    const Vector3 half = rotation();
    // Halfway, the light must match neither end, which shows that it turns gradually and does not
    // snap over.
    EXPECT_NE(half, animations::kDayLight);
    EXPECT_NE(half, animations::kSunLight);
    stage.Run(animations::kLightTurn * 0.5f + 0.05f);
    EXPECT_EQ(rotation(), animations::kSunLight);
    stage.animator->SetBool("isSun", false);
    stage.Run(animations::kLightTurn + 0.05f);
    EXPECT_EQ(rotation(), animations::kDayLight);
    stage.animator->SetBool("isSun", true);
    stage.Run(animations::kLightTurn + 0.05f);
    EXPECT_EQ(rotation(), animations::kSunLight) << "and round again";
}

}  // namespace
