// Widgets on a canvas, and input from the platform to the game.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "tests/common/EngineFakes.h"

namespace {

using engine::Rect;
using engine::SceneObject;
using engine::Vector2;
using enginefakes::HookLog;
using enginefakes::Spy;

// Compares the four edges separately, so a failure names the edge that is off. The tolerance of
// 1e-3 canvas units absorbs float rounding from the scaling.
void ExpectRect(const Rect& r, Vector2 min, Vector2 max) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, min.y, 1e-3f);
    EXPECT_NEAR(r.max.x, max.x, 1e-3f);
    EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

// ---- Layout ----

struct LayoutCase {
    // Becomes the suffix of the test's name through the lambda at the instantiation, so it must be
    // unique in the list and hold nothing but letters, digits and underscores.
    const char* name;
    // Anchors and pivot are fractions: the anchors of the parent's rectangle, the pivot of the
    // widget's own. The position and sizeDelta are in canvas units, and sizeDelta is added to the
    // span between the anchors, so it is the plain size when both anchors coincide.
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vector2 min, max;  // resulting rectangle on a 720 x 1280 canvas
};

class EngineWidgetLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EngineWidgetLayout, RectComesFromAnchorsPivotAndSize) {
    const LayoutCase& c = GetParam();
    engine::Engine eng{enginefakes::OnScreen()};
    SceneObject* canvas = eng.GetScene().CreateObject("Canvas");
    enginefakes::AddCanvas(canvas);
    auto* w = eng.GetScene().CreateObject("W", canvas)->AddComponent<engine::Image>();
    w->anchorMin = c.anchorMin;
    w->anchorMax = c.anchorMax;
    w->pivot = c.pivot;
    w->anchoredPosition = c.anchoredPosition;
    w->sizeDelta = c.sizeDelta;
    // Read without stepping a frame, so the rectangle has to follow from the fields just set.
    ExpectRect(w->WorldRect(), c.min, c.max);
}

// Two cases traced. PivotAtTheTopRight: the anchor is (720, 1280), moved by -10 to (710, 1270);
// that is the top right corner, and 200 x 50 less gives (510, 1220). StretchedAlongTheBottom: the
// anchors span 720, sizeDelta takes 20 off, and the 700 left are centred on x 360, so x runs 10 to
// 710; the pivot at the bottom puts y at 10 to 60.
INSTANTIATE_TEST_SUITE_P(
    EngineLayouts, EngineWidgetLayout,
    ::testing::Values(
        LayoutCase{"Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {310, 590}, {410, 690}},
        LayoutCase{"MovedFromTheAnchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, -40}, {100, 100}, {330, 550},
                   {430, 650}},
        LayoutCase{"PivotAtTheTopRight", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 50}, {510, 1220}, {710, 1270}},
        LayoutCase{"StretchedAlongTheBottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-20, 50}, {10, 10}, {710, 60}},
        LayoutCase{"FullScreen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {720, 1280}},
        LayoutCase{"InsetOnAllSides", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -80}, {20, 40}, {700, 1240}}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

// A canvas with one 300 x 400 panel whose bottom left is at (100, 200).
engine::Image* PanelOnACanvas(engine::Engine& eng) {
    SceneObject* canvas = eng.GetScene().CreateObject("Canvas");
    enginefakes::AddCanvas(canvas);
    auto* p = eng.GetScene().CreateObject("Panel", canvas)->AddComponent<engine::Image>();
    // With anchors and pivot all at the bottom left, anchoredPosition is the panel's lower corner
    // and sizeDelta its full size. The tests below work their numbers out from this rectangle,
    // (100, 200) to (400, 600).
    p->anchorMin = p->anchorMax = {0, 0};
    p->pivot = {0, 0};
    p->anchoredPosition = {100, 200};
    p->sizeDelta = {300, 400};
    return p;
}

TEST(EngineWidgets, NestedWidgetsPlaceAgainstTheirParentWidget) {
    engine::Engine eng{enginefakes::OnScreen()};
    SceneObject* panel = &PanelOnACanvas(eng)->Object();
    // An object without a widget in between does not count as a parent rectangle.
    SceneObject* group = eng.GetScene().CreateObject("Group", panel);
    auto* label = eng.GetScene().CreateObject("Label", group)->AddComponent<engine::Text>();
    label->Stretch();
    // Takes 20 off the panel's 300 x 400, ten on each side: 280 x 380 from (110, 210) to (390,
    // 590). Had the group counted as a parent rectangle, the label would not land there.
    label->sizeDelta = {-20, -20};
    ExpectRect(label->WorldRect(), {110, 210}, {390, 590});
}

TEST(EngineWidgets, PlacementMovesAndScalesAWidgetWithItsSubtreeAboutItsPivot) {
    engine::Engine eng{enginefakes::OnScreen()};
    engine::Image* p = PanelOnACanvas(eng);
    SceneObject* panel = &p->Object();
    SceneObject* canvas = panel->Parent();
    auto* child = eng.GetScene().CreateObject("Child", panel)->AddComponent<engine::Image>();
    child->anchorMin = child->anchorMax = {0.5f, 0.5f};
    child->sizeDelta = {100, 100};  // centred: 200..300 x 350..450
    // Scaled by two about the panel's pivot (its bottom left), then moved up by 10.
    panel->GetTransform().SetLocalScale({2, 2, 1});
    panel->GetTransform().SetLocalPosition({0, 10, 0});
    // The pivot (100, 200) moves up to (100, 210), and the size doubles to 600 x 800. The child's
    // lower corner lay (100, 150) from that pivot; doubled to (200, 300) and added to (100, 210),
    // it gives (300, 510).
    ExpectRect(p->WorldRect(), {100, 210}, {700, 1010});
    ExpectRect(child->WorldRect(), {300, 510}, {500, 710});
    EXPECT_FLOAT_EQ(child->WorldScale(), 2.0f);
    // The layout itself is unchanged.
    ExpectRect(child->LayoutRect(), {200, 350}, {300, 450});
    // A child's own scale works about its own pivot, inside the parent's.
    child->Object().GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // The child's centre lies (150, 200) from the panel's pivot, so it is drawn at (100 + 300, 210
    // + 400) = (400, 610). Its size is 100 x 2 x 0.5 = 100, hence 50 to either side.
    ExpectRect(child->WorldRect(), {350, 560}, {450, 660});
    // Presses follow what is drawn.
    EXPECT_EQ(engine::ui::HitTest(*canvas->GetComponent<engine::Canvas>(), {400, 600}), child);
    // This point is inside the child's layout rectangle but outside the one it is drawn in, so a
    // hit test that used the layout would wrongly return the child.
    EXPECT_EQ(engine::ui::HitTest(*canvas->GetComponent<engine::Canvas>(), {250, 400}), p);
}

struct CanvasCase {
    const char* name;
    Vector2 screen;
    float scale;  // screen pixels per canvas unit
    Vector2 size;  // canvas units
};

class EngineCanvasScale : public ::testing::TestWithParam<CanvasCase> {};

// The scale is the smaller of the two ratios of screen to reference, so the whole reference fits.
// For 1280 x 720 these are 1.778 and 0.5625; 0.5625 wins, and the canvas becomes 1280 / 0.5625 =
// 2275.556 wide and 1280 high. An empty screen gives scale 1 rather than 0, which keeps the size
// at zero instead of dividing by zero.
TEST_P(EngineCanvasScale, FitsTheReferenceAndGrowsAlongTheLongerSide) {
    const CanvasCase& c = GetParam();
    engine::EngineConfig config;
    config.screenSize = c.screen;
    engine::Engine eng(config);
    SceneObject* canvasObject = eng.GetScene().CreateObject("Canvas");
    auto* canvas = enginefakes::AddCanvas(canvasObject);
    EXPECT_FLOAT_EQ(canvas->ScaleFor(c.screen), c.scale);
    const Vector2 size = canvas->SizeFor(c.screen);
    EXPECT_NEAR(size.x, c.size.x, 1e-2f);
    EXPECT_NEAR(size.y, c.size.y, 1e-2f);
    // A stretched widget covers the whole canvas, whatever its shape.
    auto* full = eng.GetScene().CreateObject("Full", canvasObject)->AddComponent<engine::Image>();
    full->Stretch();
    // Compared with the size the canvas itself reported, so this checks that widget layout and
    // SizeFor agree for the configured screen.
    ExpectRect(full->WorldRect(), {0, 0}, size);
}

INSTANTIATE_TEST_SUITE_P(
    EngineScreens, EngineCanvasScale,
    ::testing::Values(CanvasCase{"Reference", {720, 1280}, 1.0f, {720, 1280}},
                      CanvasCase{"SmallPortrait", {450, 800}, 0.625f, {720, 1280}},
                      CanvasCase{"WideLandscape", {1280, 720}, 0.5625f, {2275.556f, 1280}},
                      CanvasCase{"TallPhone", {720, 1600}, 1.0f, {720, 1600}},
                      CanvasCase{"NoScreenYet", {0, 0}, 1.0f, {0, 0}}),
    [](const ::testing::TestParamInfo<CanvasCase>& p) { return std::string(p.param.name); });

// The reference screen is the game's: without one a canvas counts pixels, and
// a widget outside any canvas is placed against the screen.
TEST(EngineWidgets, WithoutAReferenceSizeCanvasUnitsArePixels) {
    const Vector2 screen{450, 800};
    engine::Engine eng(engine::EngineConfig{.screenSize = screen});
    SceneObject* canvasObject = eng.GetScene().CreateObject("Canvas");
    // Added directly and not through the AddCanvas helper, so that no reference size is set on it.
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    EXPECT_FLOAT_EQ(canvas->ScaleFor(screen), 1.0f);
    auto* half = eng.GetScene().CreateObject("Half", canvasObject)->AddComponent<engine::Image>();
    half->anchorMax = {0.5f, 1.0f};
    half->anchorMin = {0, 0};
    // The size must be zeroed for the rectangle to be just the anchor span: half of 450 is 225, by
    // the full height of 800.
    half->sizeDelta = {0, 0};
    ExpectRect(half->WorldRect(), {0, 0}, {225, 800});
    // At scale 1 only the y axis changes: 200 pixels down from the top of an 800 pixel screen is
    // 600 up from the bottom.
    const Vector2 got = canvas->ScreenToCanvas({100, 200}, screen);
    EXPECT_NEAR(got.x, 100.0f, 1e-3f);
    EXPECT_NEAR(got.y, 600.0f, 1e-3f);

    auto* loose = eng.GetScene().CreateObject("Loose")->AddComponent<engine::Panel>();
    loose->Stretch();
    ExpectRect(loose->LayoutRect(), {0, 0}, screen);
}

TEST(EngineWidgets, ScreenPixelsFromTheTopLeftBecomeCanvasUnitsFromTheBottomLeftAndBack) {
    engine::Engine eng{enginefakes::OnScreen()};
    auto* canvas = enginefakes::AddCanvas(eng.GetScene().CreateObject("Canvas"));
    struct Case {
        Vector2 screen, pixels, units;
    };
    // For the fourth case the scale is 450 / 720 = 0.625, so x is 45 / 0.625 = 72 and y is (800 -
    // 80) / 0.625 = 1152. The landscape cases have a scale of 0.5625 and a canvas wider than the
    // reference.
    for (const Case& c : {Case{{450, 800}, {0, 0}, {0, 1280}}, Case{{450, 800}, {450, 800}, {720, 0}},
                          Case{{450, 800}, {225, 400}, {360, 640}}, Case{{450, 800}, {45, 80}, {72, 1152}},
                          Case{{1280, 720}, {640, 360}, {1137.778f, 640}}, Case{{1280, 720}, {0, 720}, {0, 0}}}) {
        const Vector2 got = canvas->ScreenToCanvas(c.pixels, c.screen);
        EXPECT_NEAR(got.x, c.units.x, 1e-3f);
        EXPECT_NEAR(got.y, c.units.y, 1e-3f);
        // Starts from the expected units, not from the result above, so that an error in one
        // direction cannot cancel the same error in the other.
        const Vector2 back = canvas->CanvasToScreen(c.units, c.screen);
        EXPECT_NEAR(back.x, c.pixels.x, 1e-3f) << "screen " << c.screen.x << " x " << c.screen.y;
        EXPECT_NEAR(back.y, c.pixels.y, 1e-3f) << "screen " << c.screen.x << " x " << c.screen.y;
    }
}

TEST(EngineWidgets, FillAmountIsKeptBetweenZeroAndOneAndNumbersPrintPlainly) {
    // Built on its own, without an engine or a scene: the fill amount must not depend on either.
    engine::Image image;
    image.SetFillAmount(1.5f);
    EXPECT_EQ(image.FillAmount(), 1.0f);
    image.SetFillAmount(-0.5f);
    EXPECT_EQ(image.FillAmount(), 0.0f);
    image.SetFillAmount(0.25f);
    EXPECT_EQ(image.FillAmount(), 0.25f);

    engine::Text text;
    // Metrics are set on the class, not on one text, so they are cleared here in case something
    // earlier in the program set them. The widths below then come from the estimate used without a
    // font.
    engine::Text::SetMetrics(nullptr);
    // Too large for 32 bits, so a narrowing on the way to the text would show.
    text.SetNumber(-1234567890123LL);
    EXPECT_EQ(text.GetText(), "-1234567890123");
    text.SetText("abc");
    const float three = text.PreferredWidth();
    text.SetText("abcdef");
    EXPECT_GT(text.PreferredWidth(), three) << "wider with more text, even without a font";
    text.SetText("\xc3\xa9\xc3\xa9\xc3\xa9");  // three two-byte letters
    // Six bytes but three letters: the estimate has to count characters. Counting bytes would give
    // the width of "abcdef" instead.
    EXPECT_FLOAT_EQ(text.PreferredWidth(), three);
}

// ---- Presses ----

class Button : public engine::ComponentOf<Button>, public engine::PressHandler {
public:
    Button(std::string label, HookLog* log) : m_label(std::move(label)), m_log(log) {}
    Button(const Button&) = default;
    // Records who took the press and what it was told. The label goes to the log shared by all the
    // fixture's buttons, so the log shows both which handler ran and whether more than one did.
    void OnPress(const engine::PressEvent& e) override {
        m_log->push_back(m_label);
        last = e;
    }
    engine::PressEvent last;

private:
    std::string m_label;
    // Not owned; the log has to outlive the button.
    HookLog* m_log;
};

// A 720 x 1280 screen and canvas:
//   Back    (0,0)-(720,1280), takes presses, handler "back"
//   Panel   (100,100)-(500,500), takes presses, handler "panel"
//     Icon  (200,200)-(300,300), takes presses, no handler: the press goes to Panel
//     Label (200,350)-(300,450), does not take presses
//   Top     (400,400)-(600,600), takes presses, handler "top", drawn over Panel
class EngineInput : public ::testing::Test {
protected:
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    SceneObject* canvas = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* icon = nullptr;
    SceneObject* top = nullptr;
    Button* topButton = nullptr;

    // Puts a widget of type W on the object, with min measured from the lower left corner of the
    // parent widget. The icon's (100, 100) inside the panel at (100, 100) is therefore (200, 200)
    // on the canvas.
    template <typename W = engine::Image>
    W* Place(SceneObject* o, Vector2 min, Vector2 size) {
        auto* w = o->AddComponent<W>();
        w->anchorMin = w->anchorMax = w->pivot = {0, 0};
        w->anchoredPosition = min;
        w->sizeDelta = size;
        return w;
    }
    // The order of creation is the drawing order among siblings: Back, then Panel, then Top.
    // Creating Top earlier would change who takes a press where it overlaps Panel, between (400,
    // 400) and (500, 500).
    void SetUp() override {
        engine::Scene& s = eng.GetScene();
        canvas = s.CreateObject("Canvas");
        enginefakes::AddCanvas(canvas);
        SceneObject* back = s.CreateObject("Back", canvas);
        back->AddComponent<engine::Image>()->Stretch();
        back->AddComponent<Button>("back", &log);
        panel = s.CreateObject("Panel", canvas);
        Place(panel, {100, 100}, {400, 400});
        panel->AddComponent<Button>("panel", &log);
        icon = s.CreateObject("Icon", panel);
        Place(icon, {100, 100}, {100, 100});
        SceneObject* label = s.CreateObject("Label", panel);
        EXPECT_FALSE(Place<engine::Text>(label, {100, 250}, {100, 100})->raycastTarget) << "texts take no presses";
        top = s.CreateObject("Top", canvas);
        Place(top, {400, 400}, {200, 200});
        topButton = top->AddComponent<Button>("top", &log);
    }
    // Screen pixels for a canvas point (the screen is the reference size).
    static Vector2 Screen(float x, float y) { return {x, 1280.0f - y}; }
    // Delivers one press at a canvas point and returns what was logged up to the end of that
    // frame. The log is emptied as it is returned, so consecutive calls do not see each other's
    // entries.
    HookLog Press(Vector2 canvasPoint) {
        eng.GetInput().QueuePress(Screen(canvasPoint.x, canvasPoint.y));
        eng.Step(1.0f / 60.0f);
        return std::exchange(log, {});
    }
};

TEST_F(EngineInput, PressIsDeliveredAtTheNextFrameToTheTopmostWidgetUnderIt) {
    eng.GetInput().QueuePress(Screen(250, 250));
    EXPECT_TRUE(log.empty()) << "queued, not delivered";
    eng.Step(1.0f / 60.0f);
    EXPECT_EQ(log, HookLog{"panel"}) << "the icon has no handler: its parent takes the press";
    log.clear();

    // The point lies inside Back, Panel and Top at once, and exactly one of their handlers may
    // run.
    EXPECT_EQ(Press({450, 450}), HookLog{"top"}) << "later in the hierarchy is drawn on top";
    EXPECT_EQ(Press({250, 400}), HookLog{"panel"}) << "a widget that takes no presses is not hit";
    EXPECT_EQ(Press({650, 1000}), HookLog{"back"});
    EXPECT_EQ(Press({450, 450}), HookLog{"top"});
    // The press was queued at screen pixel (450, 830), yet the handler is given canvas units
    // counted from the bottom left.
    EXPECT_NEAR(topButton->last.position.x, 450.0f, 1e-3f);
    EXPECT_NEAR(topButton->last.position.y, 450.0f, 1e-3f);
}

TEST_F(EngineInput, HiddenAndSwitchedOffWidgetsAreSkipped) {
    top->SetActive(false);
    EXPECT_EQ(Press({450, 450}), HookLog{"panel"});
    top->SetActive(true);
    // Only the image is switched off; the button beside it stays on. Without a widget to hit, the
    // press does not reach that button and goes to the panel below.
    top->GetComponent<engine::Image>()->SetEnabled(false);
    EXPECT_EQ(Press({450, 450}), HookLog{"panel"});
    top->GetComponent<engine::Image>()->SetEnabled(true);
    // A switched-off handler passes the press on to its ancestors' handlers.
    icon->AddComponent<Button>("icon", &log)->SetEnabled(false);
    EXPECT_EQ(Press({250, 250}), HookLog{"panel"});
    // Hiding the panel hides the icon under it as well, so neither is hit and the press lands on
    // Back.
    panel->SetActive(false);
    EXPECT_EQ(Press({250, 250}), HookLog{"back"});
}

TEST_F(EngineInput, PressTakesTheTopmostCanvasWhichSwallowsItEvenWithoutAHandler) {
    SceneObject* overlay = eng.GetScene().CreateObject("Overlay");
    enginefakes::AddCanvas(overlay);
    SceneObject* blocker = eng.GetScene().CreateObject("Blocker", overlay);
    // Covers the left half of the screen, x 0 to 360, and neither it nor the overlay has a
    // handler. A press at x 250 ends here, while one at x 450 passes to the canvas below.
    Place(blocker, {0, 0}, {360, 1280});
    EXPECT_EQ(Press({250, 250}), HookLog{}) << "the overlay's widget took it";
    EXPECT_EQ(Press({450, 450}), HookLog{"top"}) << "nothing of the overlay there";
    overlay->SetActive(false);
    EXPECT_EQ(Press({250, 250}), HookLog{"panel"});
}

TEST_F(EngineInput, PrimaryDownAndKeysLastExactlyOneFrame) {
    struct Frame {
        bool primary, returnKey, escape;
    };
    std::vector<Frame> frames;
    Spy* watcher = eng.GetScene().CreateObject("Watcher")->AddComponent<Spy>("W", &log, 0u);
    // Samples the input during the update, which is where game code would read it. The spy's mask
    // of 0 keeps its hooks out of the log, but the callback still runs.
    watcher->onUpdate = [&](Spy&) {
        const engine::Input& in = eng.GetInput();
        frames.push_back({in.PrimaryDown(), in.KeyDown(engine::Key::Return), in.KeyDown(engine::Key::Escape)});
    };
    engine::Input& in = eng.GetInput();
    in.QueuePress({700, 10});
    in.QueueKey(engine::Key::Return);
    eng.Step(0.02f);
    eng.Step(0.02f);
    in.QueueKey(engine::Key::Escape);
    in.QueuePress({10, 10}, 1);  // a second finger is not the primary button
    eng.Step(0.02f);
    // Stops the test here if a frame is missing, since the lines below index all three.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0].primary && frames[0].returnKey && !frames[0].escape);
    EXPECT_TRUE(!frames[1].primary && !frames[1].returnKey && !frames[1].escape);
    EXPECT_TRUE(!frames[2].primary && !frames[2].returnKey && frames[2].escape);
    EXPECT_FALSE(in.KeyDown(engine::Key::Left));
}

TEST_F(EngineInput, PressQueuedByAHandlerCountsForTheNextFrame) {
    struct Requeue : engine::ComponentOf<Requeue>, engine::PressHandler {
        engine::Input* input = nullptr;
        int presses = 0;
        void OnPress(const engine::PressEvent&) override {
            // Queues again on the first press alone. If the new press joined the batch being
            // delivered, the count would already be 2 after the first step; without the condition
            // a press would follow in every frame.
            if (++presses == 1) input->QueuePress({10, 10});
        }
    };
    // A later canvas lies above the fixture's, so its stretched widget takes the presses at (10,
    // 10) that Back would otherwise get.
    SceneObject* over = eng.GetScene().CreateObject("Over");
    enginefakes::AddCanvas(over);
    SceneObject* all = eng.GetScene().CreateObject("All", over);
    all->AddComponent<engine::Image>()->Stretch();
    auto* r = all->AddComponent<Requeue>();
    r->input = &eng.GetInput();
    eng.GetInput().QueuePress({10, 10});
    eng.Step(0.02f);
    EXPECT_EQ(r->presses, 1);
    eng.Step(0.02f);
    EXPECT_EQ(r->presses, 2);
    eng.Step(0.02f);
    EXPECT_EQ(r->presses, 2);
}

TEST_F(EngineInput, PointerIsOverAWidgetOnlyWhereAPressWouldBeTaken) {
    engine::Input& in = eng.GetInput();
    EXPECT_FALSE(in.IsPointerOverWidget()) << "no pointer seen yet";
    SceneObject* back = canvas->FindChild("Back");
    // Back covers the whole canvas and takes presses, so while it is shown every point would count
    // as over a widget.
    back->SetActive(false);

    struct Case {
        Vector2 canvasPoint;
        bool over;
    };
    // The first point is on the icon, which counts although it has no handler of its own. At (250,
    // 400) the label is passed over and the panel beneath it counts; (550, 550) is on Top alone.
    for (const Case& c : {Case{{250, 250}, true}, Case{{50, 50}, false}, Case{{250, 400}, true},
                          Case{{650, 1000}, false}, Case{{550, 550}, true}}) {
        in.QueuePointerMove(Screen(c.canvasPoint.x, c.canvasPoint.y));
        // A pointer move is queued like a press, so a frame has to run before the query reflects
        // it.
        eng.Step(0.02f);
        EXPECT_EQ(in.IsPointerOverWidget(), c.over) << c.canvasPoint.x << "," << c.canvasPoint.y;
        EXPECT_FALSE(in.PrimaryDown()) << "moving is not pressing";
    }
    EXPECT_FALSE(in.IsPointerOverWidget(1)) << "only the first pointer is followed";

    // A press moves the pointer too.
    Press({450, 450});
    EXPECT_TRUE(in.IsPointerOverWidget());
    top->SetActive(false);
    panel->SetActive(false);
    // No frame runs between hiding and asking, so the answer must come from the widgets as they
    // are now and not from one remembered at the last move.
    EXPECT_FALSE(in.IsPointerOverWidget()) << "hidden widgets do not count";
}

}  // namespace

// A gauge's colour follows its fill: the full colour down to `from`, the
// empty one past `from - span`, a blend between; set at once and on every fill.
TEST(EngineImageFillTint, TheColourFollowsTheFillAsItIsSet) {
    engine::Image image;
    image.SetFillAmount(0.9f);
    const engine::Color full{0.0f, 0.5f, 1.0f, 1.0f};
    const engine::Color empty{1.0f, 0.5f, 0.0f, 0.5f};
    // The fill is already 0.9, above `from`, so the colour must become the full one without
    // another call to SetFillAmount.
    image.SetFillTint({.full = full, .empty = empty, .from = 0.6f, .span = 0.4f});
    EXPECT_EQ(image.color, full) << "set as soon as it is given";
    struct Case {
        float fill;
        engine::Color color;
    };
    // At 0.4 the fill is (0.6 - 0.4) / 0.4 = 0.5 of the way down the span, so each channel is
    // halfway: red 0.5, alpha (1 + 0.5) / 2 = 0.75. At 0.2, which is `from - span`, the blend has
    // reached the empty colour. The fill of -3 is first clamped to 0.
    for (const Case& c : {Case{1.0f, full}, Case{0.6f, full}, Case{0.4f, {0.5f, 0.5f, 0.5f, 0.75f}},
                          Case{0.2f, empty}, Case{0.0f, empty}, Case{-3.0f, empty}}) {
        image.SetFillAmount(c.fill);
        EXPECT_FLOAT_EQ(image.color.r, c.color.r) << c.fill;
        EXPECT_FLOAT_EQ(image.color.g, c.color.g) << c.fill;
        EXPECT_FLOAT_EQ(image.color.b, c.color.b) << c.fill;
        EXPECT_FLOAT_EQ(image.color.a, c.color.a) << c.fill;
    }
    engine::Image plain;
    plain.color = full;
    // Low enough that a tint like the one above would have changed the colour.
    plain.SetFillAmount(0.1f);
    EXPECT_EQ(plain.color, full) << "without a tint the colour is the code's";
}
