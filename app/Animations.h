// The animation controllers of the game's objects: the character's hops,
// idles and falls, the tiles' fades, the scenery's light and the floating
// score labels. Lengths are in seconds; events name the operation they call.
#pragma once

#include <memory>

#include "engine/Animator.h"

namespace brimlet::animations {

std::shared_ptr<const engine::AnimatorController> Character();
std::shared_ptr<const engine::AnimatorController> Tile();
std::shared_ptr<const engine::AnimatorController> Stage();
std::shared_ptr<const engine::AnimatorController> ScoreLabel();

// How long a landed glass tile holds before it gives way.
inline constexpr float kGlassHold = 0.75f;

}  // namespace brimlet::animations
