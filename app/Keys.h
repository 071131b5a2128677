// The keyboard on the desktop (and in the browser): Left or A hops to the
// left lane, Right or D to the right one, as a tap on that half of the screen
// would; Return and Escape are the engine's keys (start, back). A gamepad
// plays the same way: the left shoulder button or the d-pad's left hops left,
// the right ones right, A or Start is Return and B or Back is Escape.
#pragma once

#include <array>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/gl/Window.h"

namespace brimlet {

// Where a lane's key presses: the middle of that half of the screen, as
// fractions of the screen from its top left.
inline constexpr engine::Vector2 kLeftHalf{0.25f, 0.5f};
inline constexpr engine::Vector2 kRightHalf{0.75f, 0.5f};

inline constexpr std::array<engine::gl::KeyBinding, 14> kWindowKeys{{
    {.key = engine::gl::WindowKey::Left, .pressAt = kLeftHalf},
    {.key = engine::gl::WindowKey::A, .pressAt = kLeftHalf},
    {.key = engine::gl::WindowKey::Right, .pressAt = kRightHalf},
    {.key = engine::gl::WindowKey::D, .pressAt = kRightHalf},
    {.key = engine::gl::WindowKey::Return, .engineKey = engine::Key::Return},
    {.key = engine::gl::WindowKey::Escape, .engineKey = engine::Key::Escape},
    {.key = engine::gl::WindowKey::PadLeftShoulder, .pressAt = kLeftHalf},
    {.key = engine::gl::WindowKey::PadDpadLeft, .pressAt = kLeftHalf},
    {.key = engine::gl::WindowKey::PadRightShoulder, .pressAt = kRightHalf},
    {.key = engine::gl::WindowKey::PadDpadRight, .pressAt = kRightHalf},
    {.key = engine::gl::WindowKey::PadA, .engineKey = engine::Key::Return},
    {.key = engine::gl::WindowKey::PadStart, .engineKey = engine::Key::Return},
    {.key = engine::gl::WindowKey::PadB, .engineKey = engine::Key::Escape},
    {.key = engine::gl::WindowKey::PadBack, .engineKey = engine::Key::Escape},
}};

}  // namespace brimlet
