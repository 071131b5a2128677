/*
 * Places widgets as rectangles inside their parents, converts between screen pixels and canvas
 * units, and sends presses to the widget under the pointer. Layout is computed on demand by
 * climbing the parent chain, and the scale and movement of each ancestor are then applied from the
 * inside out. A press is converted to canvas units, matched against those final rectangles, and
 * offered to handlers from the hit object upwards.
 */
#include "engine/Widgets.h"

#include <algorithm>
#include <charconv>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace engine {

// Shared by all texts; while it is null, `PreferredWidth` falls back to an estimate.
const TextMetrics* Text::s_metrics = nullptr;

namespace {
// Looks above the object only and passes over ancestors that carry no widget.
const Widget* ParentWidget(const SceneObject& object) {
    for (const SceneObject* o = object.Parent(); o; o = o->Parent()) {
        if (const auto* w = o->GetComponent<Widget>()) return w;
    }
    return nullptr;
}
}  // namespace

Rect Widget::LayoutRect() const {
    // A canvas ends the recursion: its rectangle starts at the origin and is measured in canvas
    // units.
    if (const auto* canvas = dynamic_cast<const Canvas*>(this)) {
        return Rect{{0, 0}, canvas->SizeFor(GetEngine().ScreenSize())};
    }
    const Widget* parent = ParentWidget(Object());
    // Outside any canvas a widget is placed against the screen, in pixels.
    const Rect parentRect = parent ? parent->LayoutRect() : Rect{{0, 0}, GetEngine().ScreenSize()};
    const Vector2 psize = parentRect.Size();
    // In one axis, a parent from 0 to 200 with anchors 0.25 and 0.75, size delta -20, pivot 0.5
    // and no offset gives anchors at 50 and 150, size 80, pivot at 100 and a result from 60 to
    // 140.
    const Vector2 aMin = parentRect.min + anchorMin * psize;
    const Vector2 aMax = parentRect.min + anchorMax * psize;
    const Vector2 size = (aMax - aMin) + sizeDelta;
    const Vector2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    const Vector2 rmin = pivotPos - size * pivot;
    return Rect{rmin, rmin + size};
}

Rect Widget::WorldRect() const {
    Rect r = LayoutRect();
    // Each widget's own placement (what animations move and scale) carries its
    // subtree along: scaled about the widget's pivot, then moved.
    for (const Widget* w = this; w; w = ParentWidget(w->Object())) {
        const Transform& t = w->Object().GetTransform();
        const Vector3 s = t.LocalScale();
        const Vector3 p = t.LocalPosition();
        if (s.x == 1.0f && s.y == 1.0f && p.x == 0.0f && p.y == 0.0f) continue;
        // An ancestor's plain layout is right here, because `r` does not yet include that
        // ancestor's own scale and movement.
        const Rect layout = w == this ? r : w->LayoutRect();
        const Vector2 pivotPoint = layout.min + layout.Size() * w->pivot;
        const Vector2 scale{s.x, s.y};
        const Vector2 move{p.x, p.y};
        const Vector2 a = pivotPoint + (r.min - pivotPoint) * scale + move;
        const Vector2 b = pivotPoint + (r.max - pivotPoint) * scale + move;
        // A negative scale swaps the corners; sorting them keeps min below max so that hit tests
        // still work.
        r = Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    }
    return r;
}

float Widget::WorldScale() const {
    float scale = 1.0f;
    // Only the y scale counts, and the canvas's pixel scale is not part of the result.
    for (const Widget* w = this; w; w = ParentWidget(w->Object())) scale *= w->Object().GetTransform().LocalScale().y;
    return scale;
}

float Canvas::ScaleFor(Vector2 screenPixels) const {
    // Falling back to 1 keeps the conversions below from dividing by zero.
    if (screenPixels.x <= 0 || screenPixels.y <= 0 || referenceSize.x <= 0 || referenceSize.y <= 0) return 1.0f;
    // The smaller ratio lets the whole reference area fit: 1920x1080 on a 960x1080 screen gives
    // 0.5, and so a canvas of 1920x2160.
    return std::min(screenPixels.x / referenceSize.x, screenPixels.y / referenceSize.y);
}

Vector2 Canvas::SizeFor(Vector2 screenPixels) const {
    const float s = ScaleFor(screenPixels);
    return {screenPixels.x / s, screenPixels.y / s};
}

Vector2 Canvas::ScreenToCanvas(Vector2 p, Vector2 size) const {
    const float s = ScaleFor(size);
    // Screen y grows downwards and canvas y upwards, so y is flipped before scaling.
    return {p.x / s, (size.y - p.y) / s};
}

Vector2 Canvas::CanvasToScreen(Vector2 p, Vector2 size) const {
    const float s = ScaleFor(size);
    return {p.x * s, size.y - p.y * s};
}

void Text::SetNumber(long long value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    m_text.assign(buf, end);
}

float Text::PreferredWidth() const {
    if (s_metrics) return s_metrics->Width(m_text, fontSize, bold);
    // Without a font: an even-width estimate that still grows with the text.
    std::size_t glyphs = 0;
    for (unsigned char c : m_text) {
        // Skips UTF-8 continuation bytes, so a character of several bytes counts once.
        if ((c & 0xC0) != 0x80) ++glyphs;
    }
    return static_cast<float>(glyphs) * fontSize * 0.55f;
}

namespace ui {

Canvas* FindCanvas(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if (auto* c = o->GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

namespace {
void HitWalk(const SceneObject& o, Vector2 point, Widget*& best) {
    // An inactive object hides its whole subtree from the search.
    if (!o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        // A later match replaces an earlier one, so children win over parents and later siblings
        // over earlier ones. A disabled widget is passed over, but its children are still
        // searched.
        if (w && w->raycastTarget && w->Enabled() && w->WorldRect().Contains(point)) best = w;
    }
    for (const SceneObject* child : o.Children()) HitWalk(*child, point, best);
}

}  // namespace

Widget* HitTest(const Canvas& canvas, Vector2 point) {
    Widget* best = nullptr;
    // Starts at the children, so the canvas itself is never the hit.
    for (const SceneObject* child : canvas.Object().Children()) HitWalk(*child, point, best);
    return best;
}

bool DeliverPress(Scene& scene, Vector2 screenPixels, Vector2 screenSize, int pointerId) {
    // Later canvases draw on top: ask them first.
    const auto& roots = scene.Roots();
    for (std::size_t i = roots.size(); i-- > 0;) {
        if (!roots[i]->ActiveInHierarchy()) continue;
        Canvas* canvas = roots[i]->GetComponent<Canvas>();
        if (!canvas) continue;
        const Vector2 point = canvas->ScreenToCanvas(screenPixels, screenSize);
        Widget* hit = HitTest(*canvas, point);
        if (!hit) continue;
        // Climbs from the hit widget to the nearest live handler, so a press on a label can reach
        // the button around it.
        for (SceneObject* o = &hit->Object(); o; o = o->Parent()) {
            for (const auto& c : o->Components()) {
                if (auto* handler = dynamic_cast<PressHandler*>(c.get()); handler && c->IsLive()) {
                    handler->OnPress(PressEvent{point, pointerId});
                    // Leaves right after the call, so the component list is not walked further
                    // once the handler has run.
                    return true;
                }
            }
        }
        return true;  // the widget swallowed it
    }
    return false;
}

bool IsOverWidget(const Scene& scene, Vector2 screenPixels, Vector2 screenSize) {
    for (const SceneObject* root : scene.Roots()) {
        if (!root->ActiveInHierarchy()) continue;
        const Canvas* canvas = root->GetComponent<Canvas>();
        // Order does not matter here, since one hit on any active root canvas is enough and no
        // handler is called.
        if (canvas && HitTest(*canvas, canvas->ScreenToCanvas(screenPixels, screenSize))) return true;
    }
    return false;
}

}  // namespace ui
}  // namespace engine
