// User-interface widgets: rectangles placed on a canvas, pictures and texts.
//
// A `Canvas` covers the screen. Its units are those of the game's reference
// screen (`referenceSize`), scaled uniformly so the reference fits the
// screen; on a wider or taller screen the canvas grows in that direction, and
// anchors stretch with it. Without a reference size a canvas unit is a
// pixel. Canvas units start at the bottom left corner; screen pixels start at
// the top left.
//
// A `Widget` is placed against its parent widget's rectangle: the anchors give
// fractions of the parent rectangle, `anchoredPosition` moves the pivot from
// the anchor point and `sizeDelta` is added to the anchored size.
//
// Presses: a press at a screen point goes to the topmost shown widget that
// takes presses (`raycastTarget`) and contains the point, drawing order being
// hierarchy order; the press is handed to the first component implementing
// `PressHandler` on that widget's object or, failing that, its ancestors.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Scene;
class SceneObject;
struct Sprite;

struct Rect {
    Vector2 min;  // bottom left, canvas units
    Vector2 max;  // top right
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Vector2 Size() const { return max - min; }
};

struct PressEvent {
    Vector2 position;  // canvas units
    int pointerId = 0;
};

// Implemented by components that react to a press on their widget.
class PressHandler {
public:
    virtual ~PressHandler() = default;
    virtual void OnPress(const PressEvent& event) = 0;
};

class Widget : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};  // canvas units
    Vector2 sizeDelta{100.0f, 100.0f};
    bool raycastTarget = false;  // takes presses and counts as "over the interface"
    bool TakesFrameHooks() const override { return false; }

    // Rectangle in canvas units, through the parent widgets, before any
    // widget's own placement (its object's local position and scale).
    Rect LayoutRect() const;
    // Where the widget is drawn and takes presses: the layout rectangle moved
    // and scaled by its own and its ancestors' placements (animations use these).
    Rect WorldRect() const;
    // The product of the vertical scales of the widget and its ancestors, for text size.
    float WorldScale() const;
    // Sets anchors to the parent's full rectangle.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }

protected:
    Widget() = default;
    Widget(const Widget&) = default;
};

// A plain rectangle: groups and places other widgets.
class Panel : public ComponentOf<Panel, Widget> {};

class Canvas : public ComponentOf<Canvas, Widget> {
public:
    Vector2 referenceSize{};  // canvas units the game lays out on, e.g. a portrait 720 x 1280
    // Screen pixels per canvas unit, and the canvas size for a screen.
    float ScaleFor(Vector2 screenPixels) const;
    Vector2 SizeFor(Vector2 screenPixels) const;
    // Screen pixels (from the top left) as canvas units (from the bottom left), and back.
    Vector2 ScreenToCanvas(Vector2 screenPixels, Vector2 screenSize) const;
    Vector2 CanvasToScreen(Vector2 canvasUnits, Vector2 screenSize) const;
};

class Image : public ComponentOf<Image, Widget> {
public:
    Image() { raycastTarget = true; }
    enum class FillMethod { Horizontal, Radial360 };

    const Sprite* sprite = nullptr;
    Color color{};
    FillMethod fillMethod = FillMethod::Horizontal;
    bool filled = false;  // draw only `FillAmount` of the picture

    float FillAmount() const { return m_fillAmount; }
    // Kept within [0, 1].
    void SetFillAmount(float amount) {
        m_fillAmount = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount);
        if (m_fillTint) FollowFill();
    }

    // A colour that follows the fill: `full` down to a fill of `from`, then
    // on to `empty` over the next `span` of it (a gauge that warms as it
    // drains). Set at once, and again with every change of the fill.
    struct FillTint {
        Color full{};
        Color empty{};
        float from = 1.0f;
        float span = 1.0f;
    };
    void SetFillTint(const FillTint& tint) {
        m_tint = tint;
        m_fillTint = true;
        FollowFill();
    }

private:
    void FollowFill() {
        float t = (m_tint.from - m_fillAmount) / m_tint.span;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Color& a = m_tint.full;
        const Color& b = m_tint.empty;
        color = Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    float m_fillAmount = 1.0f;
    bool m_fillTint = false;
    FillTint m_tint;
};

// Measures text for layout; the renderer installs the real font's metrics.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width in canvas units of `text` (UTF-8) at `fontSize`, in the bold face or not.
    virtual float Width(const std::string& text, float fontSize, bool bold) const = 0;
};

class Text : public ComponentOf<Text, Widget> {
public:
    enum class Align { Left, Center, Right };

    Color color{};
    float fontSize = 32.0f;  // canvas units
    Align align = Align::Center;
    bool bold = false;

    const std::string& GetText() const { return m_text; }
    // Assigning into the existing buffer: short texts do not allocate.
    void SetText(std::string_view text) { m_text.assign(text.data(), text.size()); }
    void SetNumber(long long value);
    // Width the text needs at its font settings, in canvas units.
    float PreferredWidth() const;

    static void SetMetrics(const TextMetrics* metrics) { s_metrics = metrics; }
    static const TextMetrics* Metrics() { return s_metrics; }

private:
    std::string m_text;
    static const TextMetrics* s_metrics;
};

namespace ui {
// The canvas above `object`, or null.
Canvas* FindCanvas(const SceneObject& object);
// Topmost shown press-taking widget at `point` (canvas units) under `canvas`.
Widget* HitTest(const Canvas& canvas, Vector2 point);
// Delivers a press: returns whether a widget took it.
bool DeliverPress(Scene& scene, Vector2 screenPixels, Vector2 screenSize, int pointerId);
// Whether the screen point lies over a press-taking widget of any canvas.
bool IsOverWidget(const Scene& scene, Vector2 screenPixels, Vector2 screenSize);
}  // namespace ui

}  // namespace engine
