// The screens' parts on a bare engine: animated buttons and their shared
// pending click, the message box, the number counts and the pair layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameDef.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "screens/AnimatedButton.h"
#include "screens/MessageBox.h"
#include "screens/Utilities.h"

namespace {

using brimlet::AnimatedButton;
using brimlet::MB;
using brimlet::MessageBox;
using engine::SceneObject;

// Drives buttons, the message box, the count routines and the pair layout on an engine built in
// code, with no game content loaded. Time moves only when a test steps the engine, normally by
// 1/60 s, so waits are counted in frames. Button tests queue a press, step one frame to take it,
// then step on until the delayed click writes the button's name into a shared list. Message box
// tests call its click handlers directly and so need no frames. Count tests start a routine on a
// panel and read the text it writes after steps of chosen length.
constexpr float kFrame = 1.0f / 60.0f;

class ScreenParts : public ::testing::Test {
protected:
    ScreenParts() {
        canvas = eng.GetScene().CreateObject("Canvas");
        canvas->SetTag(brimlet::kCanvasTag);
        canvas->AddComponent<engine::Canvas>();
    }
    // Steps the engine exactly n times with no real waiting; 30 frames at the default length are
    // half a second, longer than a click's delay.
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) eng.Step(dt);
    }
    // A button over a rectangle of the canvas that writes its name into `clicks`.
    AnimatedButton* MakeButton(const char* name, engine::Vector2 position) {
        // The image gives the object its rectangle, 100 by 100 round the position, so buttons at x
        // -200 and 200 do not overlap.
        SceneObject* o = eng.GetScene().CreateObject(name, canvas);
        auto* image = o->AddComponent<engine::Image>();
        image->anchoredPosition = position;
        image->sizeDelta = {100, 100};
        auto* b = o->AddComponent<AnimatedButton>();
        // The listener keeps the name pointer, not a copy, so the name must outlive the button;
        // the callers pass string literals.
        b->onClick().AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // Takes a point in canvas units, as Centre returns it, and steps one frame so that the press
    // is handled before the caller goes on.
    void PressAt(engine::Vector2 canvasPoint) {
        // The test screen is the reference size: one pixel per canvas unit, y down.
        const engine::Vector2 screen = eng.ScreenSize();
        // Canvas y grows upward and screen y downward, so a point 100 above the canvas's bottom
        // edge is pressed 100 pixels above the screen's.
        eng.GetInput().QueuePress({canvasPoint.x, screen.y - canvasPoint.y});
        Frames(1);
    }
    engine::Vector2 Centre(const AnimatedButton* b) {
        const engine::Rect r = b->Object().GetComponent<engine::Widget>()->WorldRect();
        return (r.min + r.max) * 0.5f;
    }

    engine::Engine eng;
    SceneObject* canvas = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(ScreenParts, AButtonClicksOneIntervalAfterThePress) {
    AnimatedButton* a = MakeButton("A", {-200, 0});
    PressAt(Centre(a));
    EXPECT_TRUE(AnimatedButton::Pending());
    // The two waits bracket the delay: no click about 0.15 s after the press, and the click there
    // after roughly 0.1 s more.
    Frames(static_cast<int>(0.15f / kFrame));
    EXPECT_TRUE(clicks.empty());
    Frames(static_cast<int>(0.1f / kFrame));
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
    EXPECT_FALSE(AnimatedButton::Pending());
}

TEST_F(ScreenParts, WhileOneClickIsPendingEveryOtherPressIsDropped) {
    AnimatedButton* a = MakeButton("A", {-200, 0});
    AnimatedButton* b = MakeButton("B", {200, 0});
    PressAt(Centre(a));
    // These two presses come one and two frames after the first, well inside its delay. Were they
    // queued instead of dropped, the list would end up longer than the single A.
    PressAt(Centre(b));
    PressAt(Centre(a));
    Frames(30);
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
    // Once delivered, the next press counts again.
    PressAt(Centre(b));
    Frames(30);
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "B"}));
}

TEST_F(ScreenParts, APendingClickArrivesEvenIfTheButtonIsGreyedOrHiddenMeanwhile) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(AnimatedButton&);
    };
    const Case cases[] = {
        {"made non-interactable", [](AnimatedButton& b) { b.SetInteractable(false); }},
        {"hidden", [](AnimatedButton& b) { b.Object().SetActive(false); }},
        {"switched off", [](AnimatedButton& b) { b.SetEnabled(false); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        // Buttons of earlier cases stay in the scene, so each new one moves 150 to the right: x is
        // -200, -50, then 100. At 100 wide they leave gaps of 50, and a press reaches just the one
        // meant.
        AnimatedButton* b = MakeButton(c.what, {-200.0f + 150.0f * static_cast<float>(n++), -300});
        PressAt(Centre(b));
        // The change comes after the frame that took the press, so the click is already pending; a
        // button greyed beforehand would ignore the press.
        c.change(*b);
        Frames(30);
        EXPECT_EQ(clicks, std::vector<std::string>{c.what});
        EXPECT_FALSE(AnimatedButton::Pending());
    }
}

TEST_F(ScreenParts, AButtonDestroyedWithAClickPendingFreesTheOthers) {
    AnimatedButton* a = MakeButton("A", {-200, 0});
    AnimatedButton* b = MakeButton("B", {200, 0});
    PressAt(Centre(a));
    // The pending state is shared by the buttons, so a destroyed owner must release it or B's
    // press would be dropped too. The pointer a must not be used after this line.
    eng.GetScene().Destroy(&a->Object());
    Frames(30);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(AnimatedButton::Pending());
    PressAt(Centre(b));
    Frames(30);
    EXPECT_EQ(clicks, std::vector<std::string>{"B"});
}

TEST_F(ScreenParts, GreyButtonsIgnorePressesAndTintFollowsTheFlag) {
    AnimatedButton* a = MakeButton("A", {0, 0});
    Frames(1);
    auto* image = a->Object().GetComponent<engine::Image>();
    EXPECT_EQ(image->color, AnimatedButton::kTintOn);
    a->SetInteractable(false);
    // The tint changes inside SetInteractable itself; no frame is stepped before it is read.
    EXPECT_EQ(image->color, AnimatedButton::kTintOff);
    PressAt(Centre(a));
    Frames(30);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(AnimatedButton::Pending());
    a->SetInteractable(true);
    EXPECT_EQ(image->color, AnimatedButton::kTintOn);
}

// A message box as the canvas's fourth child, with plain buttons.
class MessageBoxParts : public ScreenParts {
protected:
    MessageBoxParts() {
        // Fills the canvas's earlier child places so that the panel lands at index kCanvasChild;
        // creating another canvas child before it would shift it.
        for (int i = 0; i < MessageBox::kCanvasChild; ++i) eng.GetScene().CreateObject("Screen", canvas);
        SceneObject* panel = eng.GetScene().CreateObject("MessageBox", canvas);
        auto* text = eng.GetScene().CreateObject("Message", panel)->AddComponent<engine::Text>();
        SceneObject* ok = eng.GetScene().CreateObject("OK", panel);
        SceneObject* cancel = eng.GetScene().CreateObject("Cancel", panel);
        box = panel->AddComponent<MessageBox>();
        box->Wire({ok, ok->AddComponent<engine::Panel>(), cancel, cancel->AddComponent<engine::Panel>(), text});
        // Showing a message turns on the buttons it needs but does not turn off the other, so both
        // start hidden.
        ok->SetActive(false);
        cancel->SetActive(false);
        panel->SetActive(false);
    }
    MessageBox* box = nullptr;
    SceneObject* Ok() { return box->Object().FindChild("OK"); }
    SceneObject* Cancel() { return box->Object().FindChild("Cancel"); }
};

TEST_F(MessageBoxParts, ShowFindsThePanelAndLaysOutTheButtonsByType) {
    struct Case {
        MB type;
        bool ok, cancel;
        engine::Vector2 okAt, cancelAt;
    };
    // The empty positions belong to buttons that stay hidden, and the checks below skip them. Two
    // buttons sit 139 either side of the middle, a single one at x 0.
    const Case cases[] = {
        {brimlet::kBothButtons, true, true, {139, -153}, {-139, -153}},
        {MB::OK, true, false, {0, -153}, {}},
        {MB::CANCEL, false, true, {}, {0, -153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        MessageBox::Show("Sure?", {}, c.type);
        EXPECT_EQ(MessageBox::Instantiate(), box);
        EXPECT_TRUE(box->Object().ActiveSelf());
        EXPECT_EQ(box->Object().FindChild("Message")->GetComponent<engine::Text>()->GetText(), "Sure?");
        EXPECT_EQ(Ok()->ActiveSelf(), c.ok);
        EXPECT_EQ(Cancel()->ActiveSelf(), c.cancel);
        if (c.ok) {
            EXPECT_EQ(Ok()->GetComponent<engine::Panel>()->anchoredPosition, c.okAt);
        }
        if (c.cancel) {
            EXPECT_EQ(Cancel()->GetComponent<engine::Panel>()->anchoredPosition, c.cancelAt);
        }
        // Closing hides both buttons as well as the panel. Without it the Cancel shown by the
        // first case would still be up in the OK case.
        box->OnClickCancel();
        EXPECT_FALSE(box->Object().ActiveSelf());
        EXPECT_FALSE(Ok()->ActiveSelf());
        EXPECT_FALSE(Cancel()->ActiveSelf());
    }
}

TEST_F(MessageBoxParts, TheCallbackRunsBeforeTheBoxClosesAndAMessageOpenedFromItClosesToo) {
    std::vector<std::string> log;
    MessageBox::Show("First", [&](MB mb) {
        log.push_back(mb == MB::OK ? "ok, open=" + std::to_string(box->Object().ActiveSelf()) : "cancel");
        // This reopens the box that is about to close: once the callback returns, the close hides
        // the second message too, and its own callback does not run.
        MessageBox::Show("Second", [&](MB) { log.push_back("second"); });
    });
    box->OnClickOk();
    EXPECT_EQ(log, std::vector<std::string>{"ok, open=1"});
    EXPECT_FALSE(box->Object().ActiveSelf());
}

TEST_F(MessageBoxParts, AOneButtonMessageOverAnOpenTwoButtonOneKeepsTheOtherButton) {
    MessageBox::Show("Both");
    MessageBox::Show("Just OK", {}, MB::OK);
    EXPECT_TRUE(Ok()->ActiveSelf());
    EXPECT_TRUE(Cancel()->ActiveSelf());
    // OK moves to the single-button place in the middle even though Cancel is still showing.
    EXPECT_EQ(Ok()->GetComponent<engine::Panel>()->anchoredPosition, (engine::Vector2{0, -153}));
}

TEST_F(MessageBoxParts, WithoutACallbackEitherButtonJustCloses) {
    MessageBox::Show("Nothing to do");
    box->OnClickOk();
    EXPECT_FALSE(box->Object().ActiveSelf());
}

// ---- Counts and layout ----

class Counting : public ScreenParts {
protected:
    Counting() {
        holder = eng.GetScene().CreateObject("Holder", canvas)->AddComponent<engine::Panel>();
        text = holder->Object().AddComponent<engine::Text>();
    }
    engine::Panel* holder = nullptr;
    engine::Text* text = nullptr;
};

TEST_F(Counting, ACountAtOrPastItsTargetWritesTheTargetAndEndsAtOnce) {
    for (auto [target, current] : {std::pair{100.0, 100.0}, std::pair{100.0, 250.0}}) {
        // The routine runs its first step inside StartRoutine, so the text and the ended state can
        // be checked without stepping a frame.
        const auto h = holder->StartRoutine(brimlet::Utilities::NumberCountUp(*text, target, current, eng.GetTime()));
        EXPECT_EQ(text->GetText(), "100");
        EXPECT_FALSE(eng.GetScheduler().IsRunning(h));
    }
}

TEST_F(Counting, TheLastStepShowsThePassedValueThenTheTarget) {
    // From 900 to 1000: 200 a second (frame lengths are powers of two, so the
    // sums are exact). The first step, at the start, counts the last frame's
    // 1/64 s (903.125); 61 frames of 1/128 s reach 998.4375, and a long last frame
    // of 1/32 s takes it to 1004.6875, shown as 1004 before the target.
    Frames(1, 1.0f / 64.0f);
    // The rate is the whole distance over half a second: 100 / 0.5 = 200 a second.
    holder->StartRoutine(brimlet::Utilities::NumberCountUp(*text, 1000.0, 900.0, eng.GetTime()));
    EXPECT_EQ(text->GetText(), "903");
    for (int i = 0; i < 61; ++i) eng.Step(1.0f / 128.0f);
    EXPECT_EQ(text->GetText(), "998");
    eng.Step(1.0f / 32.0f);
    EXPECT_EQ(text->GetText(), "1004");
    // Passing the target does not end the count on that frame; one more step is needed to write
    // the exact value.
    eng.Step(1.0f / 128.0f);
    EXPECT_EQ(text->GetText(), "1000");
}

TEST_F(Counting, CountsTruncateTowardZero) {
    // Counting down from 0.3 to -1: 2.6 a second; the first step (0.02 s) gives
    // 0.248, then one 0.385 s frame reaches -0.753.
    Frames(1, 0.02f);
    holder->StartRoutine(brimlet::Utilities::NumberCountDown(*text, -1.0, 0.3, eng.GetTime()));
    eng.Step(0.385f);
    // Truncating -0.753 gives 0, where rounding down would give -1.
    EXPECT_EQ(text->GetText(), "0");
    // Another 0.52 takes the value to about -1.273, past the target; truncated, it reads the same
    // as the target itself.
    eng.Step(0.2f);
    EXPECT_EQ(text->GetText(), "-1");
}

TEST_F(Counting, StoppedTimeHoldsACountAndHidingEndsIt) {
    Frames(1, 0.02f);
    const auto h = holder->StartRoutine(brimlet::Utilities::NumberCountUp(*text, 50.0, 0.0, eng.GetTime()));
    const std::string atStart = text->GetText();
    eng.GetTime().SetPaused(true);
    // The engine still steps while paused, so the routine has to hold its value and stay running,
    // not finish.
    Frames(60);
    EXPECT_EQ(text->GetText(), atStart);
    EXPECT_TRUE(eng.GetScheduler().IsRunning(h));
    eng.GetTime().SetPaused(false);
    // No frame passes between resuming and hiding, so it is the hiding that ends the routine, at
    // once.
    holder->Object().SetActive(false);
    EXPECT_FALSE(eng.GetScheduler().IsRunning(h));
}

TEST_F(Counting, SortMovesThePairLeftByHalfTheTextAndGap) {
    struct FixedWidth : engine::TextMetrics {
        float Width(const std::string&, float, bool) const override { return 60.0f; }
    } metrics;
    const engine::TextMetrics* before = engine::Text::Metrics();
    // The metrics are shared by all texts and this object lives on the stack, so the previous ones
    // must be put back before the test returns.
    engine::Text::SetMetrics(&metrics);
    auto* label = eng.GetScene().CreateObject("Label", canvas)->AddComponent<engine::Text>();
    brimlet::Utilities::Sort(*label, *text, {0, 5}, {200, -7}, 40.0f);
    engine::Text::SetMetrics(before);
    // The shift is (60 + 40) / 2 = 50, with one text's width counted, not both: x goes from 0 to
    // -50 and from 200 to 150, and each y is kept.
    EXPECT_EQ(label->anchoredPosition, (engine::Vector2{-50, 5}));
    EXPECT_EQ(text->anchoredPosition, (engine::Vector2{150, -7}));
}

}  // namespace
