// Helpers the screens share: counting a number shown in a text towards a new
// value over about half a second, and keeping a label (or icon) and its number
// centred as a pair while the number's width changes.
#pragma once

#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class Image;
class Text;
class Time;
class Widget;
}  // namespace engine

namespace brimlet {

struct Utilities {
    // Routines for the caller to start on its own component.
    static engine::Routine NumberCountUp(engine::Text& text, double target, double current, const engine::Time& time);
    static engine::Routine NumberCountDown(engine::Text& text, double target, double current,
                                           const engine::Time& time);
    static void Sort(engine::Text& leading, engine::Text& measured, engine::Vector2 leadingBase,
                     engine::Vector2 textBase, float gap);
    static void Sort(engine::Image& leading, engine::Text& measured, engine::Vector2 leadingBase,
                     engine::Vector2 textBase, float gap);
};

}  // namespace brimlet
