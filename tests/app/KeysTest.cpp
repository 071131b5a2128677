// The game's keys, fed through the window's input as the desktop does: no
// display needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/Identity.h"
#include "app/Keys.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "engine/gl/Window.h"

namespace {

using engine::Vector2;
using engine::gl::WindowEvent;
using engine::gl::WindowKey;

// Remembers where it was pressed, in canvas units.
class PressSpy : public engine::ComponentOf<PressSpy>, public engine::PressHandler {
public:
    // Counts every call and keeps the latest position, so the test can tell one press from none
    // and from a repeated one, and can check where it landed.
    void OnPress(const engine::PressEvent& e) override {
        ++presses;
        last = e.position;
    }
    int presses = 0;
    Vector2 last{};
};

// One row of the table: the key that goes in and the four outcomes expected from it. Outcomes that
// should not happen are listed as false and checked too.
struct KeyCase {
    WindowKey key;
    bool left, right;  // which half was pressed
    bool returnKey, escapeKey;
};

class AppKeys : public ::testing::TestWithParam<KeyCase> {};

// Builds a canvas split into two pressable halves, queues one key event, runs a single frame and
// reads what the halves and the input state then hold.
TEST_P(AppKeys, KeysPressTheirHalfOrBecomeKeys) {
    const KeyCase& c = GetParam();
    engine::Engine eng;
    // Deliberately not the canvas's own size: at 900 by 1600 against 720 by 1280 the scale is
    // 1.25. The middle of the left half is (225, 800) in pixels but (180, 640) in canvas units, so
    // a position left unconverted fails below.
    const Vector2 screen{900, 1600};
    eng.SetScreenSize(screen);
    engine::SceneObject* canvas = eng.GetScene().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>()->referenceSize = brimlet::kReferenceScreen;
    PressSpy* halves[2];
    for (int side = 0; side < 2; ++side) {
        auto* half = eng.GetScene().CreateObject(side ? "Right" : "Left", canvas)->AddComponent<engine::Image>();
        // Side 0 spans x from 0 to 0.5 and side 1 from 0.5 to 1. With a zero sizeDelta each image
        // fills exactly its anchored area, so the halves meet without overlapping.
        half->anchorMin = {side * 0.5f, 0};
        half->anchorMax = {0.5f + side * 0.5f, 1};
        half->sizeDelta = {0, 0};
        halves[side] = half->Object().AddComponent<PressSpy>();
    }
    // The event must be queued before the step, since the checks below read the state of that one
    // frame.
    engine::gl::QueueInput(WindowEvent{WindowEvent::Kind::Key, {}, c.key}, eng.GetInput(), screen,
                           brimlet::kWindowKeys);
    eng.Step(1.0f / 60.0f);
    EXPECT_EQ(halves[0]->presses, c.left ? 1 : 0);
    EXPECT_EQ(halves[1]->presses, c.right ? 1 : 0);
    // A key bound to a half also reads as the primary pointer going down, while one that becomes
    // Return or Escape must leave the pointer alone.
    EXPECT_EQ(eng.GetInput().PrimaryDown(), c.left || c.right);
    EXPECT_EQ(eng.GetInput().KeyDown(engine::Key::Return), c.returnKey);
    EXPECT_EQ(eng.GetInput().KeyDown(engine::Key::Escape), c.escapeKey);
    // A half is pressed in its middle (canvas units: 720 wide, 1280 high).
    for (PressSpy* half : halves) {
        // A half that was not pressed still holds the default position, which says nothing.
        if (half->presses == 0) continue;
        EXPECT_NEAR(half->last.y, 640.0f, 1e-3f);
        // The halves are 360 units wide, so their middles lie at 180 and at 360 + 180 = 540.
        EXPECT_NEAR(half->last.x, half == halves[0] ? 180.0f : 540.0f, 1e-3f);
    }
}

// Each row expects exactly one of the four outcomes.
INSTANTIATE_TEST_SUITE_P(Keys, AppKeys,
                         ::testing::Values(KeyCase{WindowKey::Left, true, false, false, false},
                                           KeyCase{WindowKey::A, true, false, false, false},
                                           KeyCase{WindowKey::Right, false, true, false, false},
                                           KeyCase{WindowKey::D, false, true, false, false},
                                           KeyCase{WindowKey::Return, false, false, true, false},
                                           KeyCase{WindowKey::Escape, false, false, false, true},
                                           // A gamepad plays as the keyboard does.
                                           KeyCase{WindowKey::PadLeftShoulder, true, false, false, false},
                                           KeyCase{WindowKey::PadDpadLeft, true, false, false, false},
                                           KeyCase{WindowKey::PadRightShoulder, false, true, false, false},
                                           KeyCase{WindowKey::PadDpadRight, false, true, false, false},
                                           KeyCase{WindowKey::PadA, false, false, true, false},
                                           KeyCase{WindowKey::PadStart, false, false, true, false},
                                           KeyCase{WindowKey::PadB, false, false, false, true},
                                           KeyCase{WindowKey::PadBack, false, false, false, true}));

// Every button the window reports has a binding: none is dead on a controller.
TEST(AppGamepad, EveryGamepadButtonIsBound) {
    for (WindowKey button : engine::gl::kGamepadButtons) {
        // Checks only that some binding exists; which action a button gets is covered by the table
        // above. A failure prints the button's enum number.
        EXPECT_TRUE(std::any_of(brimlet::kWindowKeys.begin(), brimlet::kWindowKeys.end(),
                                [&](const engine::gl::KeyBinding& b) { return b.key == button; }))
            << static_cast<int>(button);
    }
}

// A press is a button going down between two readings; holding it, or
// letting it go, presses nothing.
TEST(AppGamepad, ButtonsPressOnceWhenTheyGoDown) {
    using engine::gl::GamepadButtons;
    using engine::gl::GamepadPresses;
    // Builds a reading with the given buttons down. A button's flag sits at its index in
    // kGamepadButtons, so pass only keys from that table: for another, find returns the end and
    // the index is one past the last entry.
    const auto held = [](std::initializer_list<WindowKey> keys) {
        GamepadButtons b{};
        for (WindowKey k : keys) {
            const auto* at = std::find(std::begin(engine::gl::kGamepadButtons), std::end(engine::gl::kGamepadButtons), k);
            b[static_cast<std::size_t>(at - std::begin(engine::gl::kGamepadButtons))] = true;
        }
        return b;
    };
    const GamepadButtons none{};
    EXPECT_EQ(GamepadPresses(none, held({WindowKey::PadA})), std::vector<WindowKey>{WindowKey::PadA});
    EXPECT_TRUE(GamepadPresses(held({WindowKey::PadA}), held({WindowKey::PadA})).empty());
    EXPECT_TRUE(GamepadPresses(held({WindowKey::PadA}), none).empty());
    // The left shoulder is down in both readings, so only the newly pressed right one is reported.
    EXPECT_EQ(GamepadPresses(held({WindowKey::PadLeftShoulder}), held({WindowKey::PadLeftShoulder, WindowKey::PadRightShoulder})),
              std::vector<WindowKey>{WindowKey::PadRightShoulder});
    // The buttons are given in the opposite order to the expected result: a reading holds only
    // flags, so the order of the presses cannot come from the order they were listed in.
    EXPECT_EQ(GamepadPresses(none, held({WindowKey::PadDpadRight, WindowKey::PadLeftShoulder})),
              (std::vector<WindowKey>{WindowKey::PadLeftShoulder, WindowKey::PadDpadRight}));
}

}  // namespace
