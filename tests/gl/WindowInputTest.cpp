// What the window's events become for the game: no display needed.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/gl/Window.h"

namespace {

using engine::Vector2;
using engine::gl::WindowEvent;
using engine::gl::WindowKey;

using engine::gl::KeyBinding;
using engine::Key;

// A game's keys: two that press points of the screen, two engine keys (one
// of them under another key's name), and A and Right left unbound.
const KeyBinding kKeys[] = {
    {.key = WindowKey::Left, .pressAt = Vector2{0.25f, 0.5f}},
    {.key = WindowKey::D, .pressAt = Vector2{0.9f, 0.1f}},
    {.key = WindowKey::Return, .engineKey = Key::Return},
    {.key = WindowKey::Escape, .engineKey = Key::Left},
    {.key = WindowKey::Escape, .engineKey = Key::Escape},  // never reached: the first binding counts
};

struct KeyCase {
    WindowKey key;
    bool pressed;
    Vector2 where;  // framebuffer pixels, when pressed
    bool returnKey, leftKey;
};

class GlWindowInput : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GlWindowInput, KeysDoWhatTheirBindingSays) {
    const KeyCase& c = GetParam();
    engine::Engine eng;
    const Vector2 screen{900, 1600};
    eng.SetScreenSize(screen);
    engine::gl::QueueInput(WindowEvent{WindowEvent::Kind::Key, {}, c.key}, eng.GetInput(), screen, kKeys);
    eng.Step(1.0f / 60.0f);
    EXPECT_EQ(eng.GetInput().PrimaryDown(), c.pressed);
    if (c.pressed) {
        EXPECT_EQ(eng.GetInput().PointerPosition(), c.where);
    }
    EXPECT_EQ(eng.GetInput().KeyDown(Key::Return), c.returnKey);
    EXPECT_EQ(eng.GetInput().KeyDown(Key::Left), c.leftKey);
    EXPECT_FALSE(eng.GetInput().KeyDown(Key::Escape));
}

INSTANTIATE_TEST_SUITE_P(Keys, GlWindowInput,
                         ::testing::Values(KeyCase{WindowKey::Left, true, {225, 800}, false, false},
                                           KeyCase{WindowKey::D, true, {810, 160}, false, false},
                                           KeyCase{WindowKey::A, false, {}, false, false},
                                           KeyCase{WindowKey::Right, false, {}, false, false},
                                           KeyCase{WindowKey::Return, false, {}, true, false},
                                           KeyCase{WindowKey::Escape, false, {}, false, true}));

TEST(GlWindowPointer, PressesAndMovesAreTheFirstTouchWhereTheyHappen) {
    engine::Engine eng;
    eng.SetScreenSize({450, 800});
    engine::gl::QueueInput(WindowEvent{WindowEvent::Kind::Move, {100, 200}}, eng.GetInput(), {450, 800}, kKeys);
    eng.Step(1.0f / 60.0f);
    EXPECT_FALSE(eng.GetInput().PrimaryDown());
    EXPECT_EQ(eng.GetInput().PointerPosition(), (Vector2{100, 200}));
    engine::gl::QueueInput(WindowEvent{WindowEvent::Kind::Press, {300, 50}}, eng.GetInput(), {450, 800}, kKeys);
    eng.Step(1.0f / 60.0f);
    EXPECT_TRUE(eng.GetInput().PrimaryDown());
    EXPECT_EQ(eng.GetInput().PointerPosition(), (Vector2{300, 50}));
}

TEST(GlWindowPointer, CursorPositionsScaleToTheFramebuffer) {
    using engine::gl::CursorToFramebuffer;
    // The same screen coordinates on a plain and on a doubled (high-DPI) framebuffer.
    EXPECT_EQ(CursorToFramebuffer({225, 400}, {450, 800}, {450, 800}), (Vector2{225, 400}));
    EXPECT_EQ(CursorToFramebuffer({225, 400}, {450, 800}, {900, 1600}), (Vector2{450, 800}));
    EXPECT_EQ(CursorToFramebuffer({100, 100}, {400, 500}, {600, 1000}), (Vector2{150, 200}));
    // A window of no size (minimised) leaves the position as it is.
    EXPECT_EQ(CursorToFramebuffer({10, 20}, {0, 0}, {1, 1}), (Vector2{10, 20}));
}

}  // namespace
