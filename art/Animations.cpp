#include "art/Animations.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/Player.h"
#include "scenery/Floating.h"

namespace brimlet::animations {

using engine::AnimatedProperty;
using engine::AnimationTrack;
using engine::AnimatorController;
using engine::AnimatorState;
using engine::Keyframe;
using I = engine::Interpolation;
using P = engine::AnimatedProperty;

namespace {

constexpr const char* kModel = "Model";
constexpr const char* kSign = "Sign";
constexpr const char* kLight = "Light";
// Standing on a tile between hops: the breath goes on after every landing.
constexpr const char* kStand = "Idle_Stand";

AnimationTrack Track(std::string path, P property, std::vector<Keyframe> keys) {
    return AnimationTrack{.path = std::move(path), .property = property, .keys = std::move(keys)};
}

// The sideways scale that keeps the body's volume for a height scale `y`.
std::vector<Keyframe> KeepVolume(const std::vector<Keyframe>& height) {
    std::vector<Keyframe> side = height;
    for (Keyframe& k : side) k.value = 1.0f / std::sqrt(k.value);
    return side;
}

// A squash-and-stretch of the body from height scale keys.
void AddStretch(AnimatorState& s, const std::vector<Keyframe>& height) {
    s.tracks.push_back(Track(kModel, P::ScaleY, height));
    s.tracks.push_back(Track(kModel, P::ScaleX, KeepVolume(height)));
    s.tracks.push_back(Track(kModel, P::ScaleZ, KeepVolume(height)));
}

constexpr P kBodyProperties[] = {P::PositionX, P::PositionY, P::PositionZ, P::RotationX, P::RotationY,
                                 P::RotationZ, P::ScaleX,    P::ScaleY,    P::ScaleZ};

float RestValue(P p) { return p == P::ScaleX || p == P::ScaleY || p == P::ScaleZ ? 1.0f : 0.0f; }

// Every character state poses the whole body, the properties it leaves
// alone held at rest, so that no state inherits a tilt or a squash from the
// one before (a continue after a tumble stands up straight).
void CompleteBodyPose(AnimatorState& s) {
    for (P p : kBodyProperties) {
        bool has = false;
        for (const AnimationTrack& t : s.tracks) has = has || (t.path == kModel && t.property == p);
        if (!has) s.tracks.push_back(Track(kModel, p, {{0.0f, RestValue(p)}}));
    }
}

// Standing: a slow breath, the body rising a little and growing taller.
AnimatorState Idle(const char* name) {
    constexpr float kBreath = 1.6f;
    AnimatorState s{.name = name, .length = kBreath, .loop = true};
    s.tracks.push_back(Track(kModel, P::PositionY, {{0.0f, 0.0f}, {kBreath * 0.5f, 0.025f}, {kBreath, 0.0f}}));
    AddStretch(s, {{0.0f, 1.0f}, {kBreath * 0.5f, 1.035f}, {kBreath, 1.0f}});
    CompleteBodyPose(s);
    return s;
}

// A hop over `rows` rows. `side` is the sideways travel in lanes (-1 to the
// left lane, +1 to the right, 0 within a lane). The leap lands when the hop
// does; the clip goes on for the settle after the landing.
AnimatorState Hop(std::string name, int32_t rows, float side, float height, bool twirl) {
    const float t = Player::HopDuration(rows);
    AnimatorState s{.name = std::move(name), .length = t + kLandingSettle, .next = kStand};
    // A parabola: rising fast and slowing to the top, then falling faster.
    s.tracks.push_back(
        Track(kModel, P::PositionY, {{0.0f, 0.0f, I::EaseOut}, {t * 0.5f, height, I::EaseIn}, {t, 0.0f}}));
    // Stretched at take-off, round at the top, a little long as it falls,
    // squashed just after touching down, a small rebound, then at rest.
    AddStretch(s, {{0.0f, 1.0f},
                   {0.06f, 1.14f},
                   {t * 0.5f, 1.0f},
                   {t, 1.06f, I::EaseOut},
                   {t + 0.045f, 0.8f},
                   {t + 0.1f, 1.04f},
                   {t + kLandingSettle, 1.0f}});
    // Into the hop at take-off, feet first for the landing, a nod on impact.
    s.tracks.push_back(Track(kModel, P::RotationX,
                             {{0.0f, 0.0f},
                              {0.07f, 9.0f},
                              {t * 0.55f, -3.0f},
                              {t, -6.0f, I::EaseOut},
                              {t + 0.05f, 5.0f},
                              {t + kLandingSettle, 0.0f}}));
    if (side != 0.0f) {
        // Leaning into the direction of travel (a roll to +x is negative
        // about z), and a small sway back as the body catches itself.
        const float lean = -side * 16.0f;
        s.tracks.push_back(Track(kModel, P::RotationZ,
                                 {{0.0f, 0.0f},
                                  {t * 0.3f, lean},
                                  {t * 0.75f, lean * 0.5f},
                                  {t + 0.05f, -lean * 0.2f},
                                  {t + kLandingSettle, 0.0f}}));
        if (twirl) {
            // The first hop of a run: a full turn on the way.
            const float turn = side > 0.0f ? 360.0f : -360.0f;
            s.tracks.push_back(Track(kModel, P::RotationY, {{0.03f, 0.0f}, {t, turn}}));
        } else {
            const float yaw = side * 14.0f;
            s.tracks.push_back(Track(kModel, P::RotationY,
                                     {{0.0f, 0.0f}, {t * 0.35f, yaw}, {t, yaw * 0.4f}, {t + kLandingSettle, 0.0f}}));
        }
    }
    CompleteBodyPose(s);
    return s;
}

// The end of a fall: a start of surprise, then a tumble over to the lane's
// outer side while dropping away below the course. `side` -1 for the left
// lane, +1 for the right: the two are mirror images.
AnimatorState Dead(const char* name, float side) {
    constexpr float kFall = 0.9f;
    constexpr float kStartle = 0.1f;
    AnimatorState s{.name = name, .length = kFall};
    const float roll = -side;  // positive about z tips the top towards -x
    s.tracks.push_back(Track(kModel, P::PositionY,
                             {{0.0f, 0.0f, I::EaseOut}, {kStartle, 0.22f, I::EaseIn}, {kFall, -2.4f}}));
    s.tracks.push_back(Track(kModel, P::PositionX, {{0.0f, 0.0f, I::EaseOut}, {kFall, side * 0.45f}}));
    s.tracks.push_back(Track(kModel, P::RotationZ,
                             {{0.0f, 0.0f}, {kStartle, roll * -10.0f, I::EaseIn}, {kFall, roll * 150.0f}}));
    s.tracks.push_back(Track(kModel, P::RotationX, {{0.0f, 0.0f}, {kStartle, -12.0f, I::EaseIn}, {kFall, -70.0f}}));
    s.tracks.push_back(Track(kModel, P::ScaleY, {{0.0f, 1.0f}, {kStartle, 1.2f}, {0.25f, 0.95f}, {kFall, 0.8f}}));
    for (P p : {P::ScaleX, P::ScaleZ}) {
        s.tracks.push_back(Track(kModel, p, {{0.0f, 1.0f}, {kStartle, 0.88f}, {0.25f, 1.0f}, {kFall, 0.8f}}));
    }
    CompleteBodyPose(s);
    return s;
}

// The tile's surface and its sign fade together.
void AddTileOpacity(AnimatorState& s, const std::vector<Keyframe>& keys) {
    s.tracks.push_back(Track("", P::Opacity, keys));
    s.tracks.push_back(Track(kSign, P::Opacity, keys));
}

void AddLightTurn(AnimatorState& s, engine::Vector3 from, engine::Vector3 to, float time) {
    s.tracks.push_back(Track(kLight, P::RotationX, {{0.0f, from.x}, {time, to.x}}));
    s.tracks.push_back(Track(kLight, P::RotationY, {{0.0f, from.y}, {time, to.y}}));
    s.tracks.push_back(Track(kLight, P::RotationZ, {{0.0f, from.z}, {time, to.z}}));
}

void AddFlatScale(AnimatorState& s, const std::vector<Keyframe>& keys) {
    s.tracks.push_back(Track("", P::ScaleX, keys));
    s.tracks.push_back(Track("", P::ScaleY, keys));
}

}  // namespace

float HopHeight(int32_t rows) {
    if (rows <= 1) return 0.45f;
    if (rows == 2) return 0.7f;
    return 0.9f;
}

std::shared_ptr<const AnimatorController> Character() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Character";
    c->defaultState = "Idle_Start";
    for (const char* idle : {"Idle_Start", "Idle_Left", "Idle_Right", kStand}) c->states.push_back(Idle(idle));
    // The first hop of a run goes from the middle into a lane, a little higher.
    c->states.push_back(Hop("Jump_LL_Start", 1, -0.5f, HopHeight(1) + 0.1f, true));
    c->states.push_back(Hop("Jump_RR_Start", 1, 0.5f, HopHeight(1) + 0.1f, true));
    struct Lanes {
        const char* name;
        float side;
    };
    for (const Lanes lanes : {Lanes{"LL", 0.0f}, Lanes{"RR", 0.0f}, Lanes{"LR", 1.0f}, Lanes{"RL", -1.0f}}) {
        for (int32_t rows = 1; rows <= 3; ++rows) {
            c->states.push_back(Hop(std::string("Jump_") + lanes.name + "0" + std::to_string(rows), rows, lanes.side,
                                    HopHeight(rows), false));
        }
    }
    c->states.push_back(Dead("Dead_L", -1.0f));
    c->states.push_back(Dead("Dead_R", 1.0f));
    return c;
}

std::shared_ptr<const AnimatorController> Tile() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Tile";
    // Switched on without a state: stand as laid (glass stays glass, hidden
    // stays hidden); the code's opacity holds.
    c->defaultState = "Tile_Idle";
    c->states.push_back(AnimatorState{.name = "Tile_Idle", .length = 1.0f, .loop = true});

    // A hidden tile beyond this hop's reach glints faintly and is gone again.
    AnimatorState fade{.name = "Tile_Fade", .length = 0.4f};
    AddTileOpacity(fade, {{0.0f, 0.0f}, {0.15f, 0.3f}, {0.4f, 0.0f}});
    c->states.push_back(std::move(fade));

    // A hidden tile comes into view (played at its end: at once).
    AnimatorState fadeIn{.name = "Tile_FadeIn", .length = 0.25f};
    AddTileOpacity(fadeIn, {{0.0f, 0.0f}, {0.25f, 1.0f}});
    c->states.push_back(std::move(fadeIn));

    // A landed glass tile holds, flickers, and gives way at the end, where
    // it asks whether the character still stands on it.
    AnimatorState fadeOut{.name = "Tile_FadeOut", .length = kGlassHold, .events = {{kGlassHold, "Disappear"}}};
    AddTileOpacity(fadeOut, {{0.0f, kGlassOpacity},
                             {kGlassHold * 0.45f, kGlassOpacity, I::Linear},
                             {kGlassHold * 0.6f, 0.3f, I::Linear},
                             {kGlassHold * 0.72f, 0.5f, I::Linear},
                             {kGlassHold, 0.0f}});
    c->states.push_back(std::move(fadeOut));

    // Back to the glass look (a continue plays it at its end).
    AnimatorState directIn{.name = "Tile_DirectIn", .length = 0.3f};
    AddTileOpacity(directIn, {{0.0f, 0.0f}, {0.3f, kGlassOpacity}});
    c->states.push_back(std::move(directIn));

    // The end of a run: the course fades away. The opacity is one minus the
    // normalised time, so a fainter tile, played from further on at a lower
    // speed, starts from the opacity it had.
    AnimatorState directOut{.name = "Tile_DirectOut", .length = 0.5f};
    AddTileOpacity(directOut, {{0.0f, 1.0f, I::Linear}, {0.5f, 0.0f}});
    c->states.push_back(std::move(directOut));
    return c;
}

std::shared_ptr<const AnimatorController> Stage() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Stage";
    c->defaultState = "Day";
    c->parameters = {"isSun"};
    AnimatorState day{.name = "Day", .length = 1.0f, .loop = true};
    AddLightTurn(day, kDayLight, kDayLight, 0.0f);
    // The light swings round to a low, grazing sun, and back again.
    AnimatorState sun{.name = "Sun", .length = kLightTurn};
    AddLightTurn(sun, kDayLight, kSunLight, kLightTurn);
    AnimatorState shade{.name = "Shade", .length = kLightTurn};
    AddLightTurn(shade, kSunLight, kDayLight, kLightTurn);
    c->states = {std::move(day), std::move(sun), std::move(shade)};
    c->transitions = {{.from = "Day", .to = "Sun", .parameter = "isSun", .value = true},
                      {.from = "Sun", .to = "Shade", .parameter = "isSun", .value = false},
                      {.from = "Shade", .to = "Sun", .parameter = "isSun", .value = true}};
    return c;
}

std::shared_ptr<const AnimatorController> ScoreLabel() {
    constexpr float kLife = 0.8f;
    auto c = std::make_shared<AnimatorController>();
    c->name = "ScoreLabel";
    c->defaultState = "Score_Float";
    // Pops up and settles down towards the course as it fades over its last
    // part, then hides. It sinks rather than rises: above its height lie the
    // run's score and gauge, at the top of the screen.
    AnimatorState s{.name = "Score_Float", .length = kLife, .events = {{kLife, "Finish"}}};
    s.tracks.push_back(Track("", P::PositionY, {{0.0f, Floating::kHeight, I::EaseOut}, {kLife, Floating::kHeight - 0.6f}}));
    for (P p : {P::ScaleX, P::ScaleY, P::ScaleZ}) {
        s.tracks.push_back(Track("", p, {{0.0f, 0.3f, I::EaseOut}, {0.1f, 1.15f}, {0.22f, 1.0f}}));
    }
    s.tracks.push_back(Track("", P::Opacity, {{0.0f, 1.0f}, {0.45f, 1.0f, I::Linear}, {kLife, 0.0f}}));
    c->states.push_back(std::move(s));
    return c;
}

std::shared_ptr<const AnimatorController> Button() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Button";
    c->defaultState = "Button_Normal";
    c->states.push_back(AnimatorState{.name = "Button_Normal", .length = 1.0f, .loop = true});
    // Zooming in: the button swells towards the finger and settles.
    AnimatorState in{.name = "Button_In", .length = kButtonPress};
    AddFlatScale(in, {{0.0f, 1.0f, I::EaseOut}, {kButtonPress * 0.4f, 1.12f}, {kButtonPress, 1.0f}});
    // Zooming out: pressed in, then back.
    AnimatorState out{.name = "Button_Out", .length = kButtonPress};
    AddFlatScale(out, {{0.0f, 1.0f, I::EaseOut}, {kButtonPress * 0.35f, 0.88f}, {kButtonPress, 1.0f}});
    c->states.push_back(std::move(in));
    c->states.push_back(std::move(out));
    return c;
}

std::shared_ptr<const AnimatorController> OptionsPanel() {
    constexpr float kSlide = 60.0f;  // canvas units above its place when closed
    auto c = std::make_shared<AnimatorController>();
    c->name = "OptionsPanel";
    c->defaultState = "Closed";
    c->parameters = {"Open"};
    // Closed: folded to nothing and see-through, just above its place.
    AnimatorState closed{.name = "Closed", .length = 1.0f, .loop = true};
    AddFlatScale(closed, {{0.0f, 0.0f}});
    closed.tracks.push_back(Track("", P::PositionY, {{0.0f, kSlide}}));
    closed.tracks.push_back(Track("", P::Opacity, {{0.0f, 0.0f}}));
    // Opening: drops into place, popping a little past its size.
    AnimatorState open{.name = "Open", .length = kPanelOpen};
    AddFlatScale(open, {{0.0f, 0.2f, I::EaseOut}, {kPanelOpen * 0.65f, 1.06f}, {kPanelOpen, 1.0f}});
    open.tracks.push_back(Track("", P::PositionY, {{0.0f, kSlide, I::EaseOut}, {kPanelOpen, 0.0f}}));
    open.tracks.push_back(Track("", P::Opacity, {{0.0f, 0.0f, I::Linear}, {kPanelOpen * 0.5f, 1.0f}}));
    // Closing: folds back up the way it came.
    AnimatorState close{.name = "Close", .length = kPanelClose};
    AddFlatScale(close, {{0.0f, 1.0f, I::EaseIn}, {kPanelClose, 0.0f}});
    close.tracks.push_back(Track("", P::PositionY, {{0.0f, 0.0f, I::EaseIn}, {kPanelClose, kSlide}}));
    close.tracks.push_back(Track("", P::Opacity, {{kPanelClose * 0.25f, 1.0f, I::Linear}, {kPanelClose, 0.0f}}));
    c->states = {std::move(closed), std::move(open), std::move(close)};
    c->transitions = {{.from = "Closed", .to = "Open", .parameter = "Open", .value = true},
                      {.from = "Open", .to = "Close", .parameter = "Open", .value = false},
                      {.from = "Close", .to = "Open", .parameter = "Open", .value = true}};
    return c;
}

}  // namespace brimlet::animations
