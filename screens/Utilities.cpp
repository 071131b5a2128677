/*
 * Animates a shown number frame by frame and shifts two widgets as a pair. Each counting routine
 * keeps its own running value, shows it, waits a frame and ends on the exact target. Both Sort
 * overloads hand over to one helper working on the common Widget base.
 */
#include "screens/Utilities.h"

#include "engine/Time.h"
#include "engine/Widgets.h"

namespace brimlet {

namespace {
// Whole-number part, truncated toward zero, as the texts show it.
long long Shown(double v) { return static_cast<long long>(static_cast<int32_t>(v)); }

void SortPair(engine::Widget& leading, engine::Text& measured, engine::Vector2 leadingBase, engine::Vector2 textBase,
              float gap) {
    // Both move left by the same half: width 80 and gap 10 give 45. Set the number first, as its
    // width is measured here.
    const float half = (measured.PreferredWidth() + gap) * 0.5f;
    leading.anchoredPosition = leadingBase - engine::Vector2{half, 0.0f};
    measured.anchoredPosition = textBase - engine::Vector2{half, 0.0f};
}
}  // namespace

engine::Routine Utilities::NumberCountUp(engine::Text& text, double target, double current, const engine::Time& time) {
    // Fixed before current moves: 100 to 300 gives 400 per second, so 0.5 seconds.
    const double offset = (target - current) * 2.0;
    while (current < target) {
        current += offset * static_cast<double>(time.Delta());
        text.SetNumber(Shown(current));
        co_await engine::NextFrame{};
    }
    text.SetNumber(Shown(target));
}

engine::Routine Utilities::NumberCountDown(engine::Text& text, double target, double current,
                                           const engine::Time& time) {
    // Negative when counting down: 300 to 100 gives -400 per second.
    const double offset = (target - current) * 2.0;
    while (current > target) {
        current += offset * static_cast<double>(time.Delta());
        text.SetNumber(Shown(current));
        co_await engine::NextFrame{};
    }
    // Settles a last step that passed the target, and covers a start already at or below it.
    text.SetNumber(Shown(target));
}

void Utilities::Sort(engine::Text& leading, engine::Text& measured, engine::Vector2 leadingBase,
                     engine::Vector2 textBase, float gap) {
    SortPair(leading, measured, leadingBase, textBase, gap);
}

void Utilities::Sort(engine::Image& leading, engine::Text& measured, engine::Vector2 leadingBase,
                     engine::Vector2 textBase, float gap) {
    SortPair(leading, measured, leadingBase, textBase, gap);
}

}  // namespace brimlet
