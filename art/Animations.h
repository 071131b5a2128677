// The animation controllers of the game's objects: the character's hops,
// idles and falls, the tiles' fades, the scenery's light, the floating score
// labels, the screens' buttons and the options panel. Lengths are in seconds;
// events name the operation they call; tracks move the named child.
//
// What each controller expects of its object:
// - Character: on the player object, whose child "Model" (rest pose at the
//   origin, unrotated, scale 1, its origin at the feet) is the body that
//   leaps, leans, squashes and tumbles. The player object itself is left to
//   the code, which flies it along the course.
// - Tile: on the tile, which draws its surface itself (MeshRenderer) and its
//   sign on the child "Sign".
// - Stage: on the stage object, whose child "Light" carries the light.
// - ScoreLabel: on the label, which draws its text itself; it is placed at
//   Floating::kHeight under an unmoved spawner.
// - Button, OptionsPanel: on the widget's own object; they scale it, and
//   the panel also slides it and fades its picture.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Animator.h"
#include "engine/Math.h"

namespace brimlet::animations {

std::shared_ptr<const engine::AnimatorController> Character();
std::shared_ptr<const engine::AnimatorController> Tile();
std::shared_ptr<const engine::AnimatorController> Stage();
std::shared_ptr<const engine::AnimatorController> ScoreLabel();
std::shared_ptr<const engine::AnimatorController> Button();
std::shared_ptr<const engine::AnimatorController> OptionsPanel();

// How long a landed glass tile holds before it gives way.
inline constexpr float kGlassHold = 0.75f;
// Opacity of a glass tile as laid.
inline constexpr float kGlassOpacity = 0.6f;

// Height of the top of a hop over `rows` rows, world units.
float HopHeight(int32_t rows);
// How long the body takes to settle after a landing; a hop's clip is the hop
// itself and then this, after which the character breathes ("Idle_Stand")
// until the next hop.
inline constexpr float kLandingSettle = 0.14f;

// Where the light points while the sun is in and while it is out (local Euler
// angles of the stage's "Light", degrees), and how long it takes to turn.
// The day pose is the light's pose as the scene sets it up (art::kLightEuler,
// from the upper left, lighting the character's face); the sun swings a little
// lower and further round, warming the near sides of the tiles.
inline constexpr engine::Vector3 kDayLight{52.0f, 55.0f, 0.0f};
inline constexpr engine::Vector3 kSunLight{38.0f, 72.0f, 0.0f};
inline constexpr float kLightTurn = 3.0f;

// The press animations last as long as a button waits to deliver its click.
inline constexpr float kButtonPress = 0.2f;
// How long the options panel takes to open and to close.
inline constexpr float kPanelOpen = 0.3f;
inline constexpr float kPanelClose = 0.2f;

}  // namespace brimlet::animations
