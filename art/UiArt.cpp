/*
 * Paints the interface's flat pictures (cards, discs, rings and icons) and hands each out as a
 * sprite made once per set of values. A request turns its values into a text key; on a miss the
 * picture is painted, its sprite is stored for the rest of the run and the pointer is remembered,
 * so callers hold it without owning it. Discs, rings and icons are lists of coloured distance
 * shapes on a square from -1 to 1, y up. Cards write their own bytes, in pixels with y down. One
 * lock covers lookup, painting and storing, so a new kind of picture has to be made inside Cached.
 */
#include "art/UiArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "art/Painter.h"
#include "engine/Render.h"

namespace brimlet::uiart {

namespace {

using engine::Color;

using paint::Circle;
using paint::P;
using paint::RoundBox;
using paint::Segment;
using paint::Shape;

// The smaller distance wins, so a point inside either shape is inside the result. Like Cut, it
// changes no faster than the shapes it is given, which matters because the painter skips whole
// tiles of pixels on that ground.
float Union(float a, float b) { return std::min(a, b); }
// Negating b swaps its inside and outside, and the larger distance keeps what is in a but not in
// b. A point in both, with a = -0.3 and b = -0.1, gives 0.1: outside.
float Cut(float a, float b) { return std::max(a, -b); }

// One painted layer: a shape and its colour, drawn over the layers before it.
struct Layer {
    Shape shape;
    Color color;
};

// An empty list gives a fully clear texture. The name is only a label, the same for every icon;
// what tells pictures apart is the key given to Cached.
std::shared_ptr<const engine::Texture> Paint(const std::string& name, int size, const std::vector<Layer>& layers) {
    paint::Picture picture(size);
    for (const Layer& layer : layers) picture.Fill(layer.shape, layer.color);
    // Clear pixels take the last colour, so filtering at an edge blends towards it.
    return picture.Finish(name, layers.empty() ? Color{0, 0, 0, 0} : Color{layers.back().color.r, layers.back().color.g,
                                                                            layers.back().color.b, 0.0f});
}

// The static list owns the sprites and is never trimmed, so the raw pointer returned stays good:
// when the list grows, only its shared pointers move. It takes no lock itself and relies on being
// called from within Cached.
const engine::Sprite* Keep(std::shared_ptr<const engine::Texture> texture) {
    static std::vector<std::shared_ptr<engine::Sprite>> kept;
    auto s = std::make_shared<engine::Sprite>();
    // The name has to be read before the next line moves the texture away.
    s->name = texture->name;
    s->texture = std::move(texture);
    kept.push_back(s);
    return s.get();
}

// Each value is written with six decimals, as in "ring:1.000000:0.500000", so values that differ
// only beyond that share a picture. The kind in front keeps a disc and a ring with equal numbers
// apart.
std::string Key(const char* kind, std::initializer_list<float> values) {
    std::string k = kind;
    for (float v : values) k += ":" + std::to_string(v);
    return k;
}

// Held while a picture is looked up or painted (with Keep): the screens'
// pictures may be painted ahead on a thread while the game's asks for them.
std::recursive_mutex& PictureLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The lock is held while make runs, so a second thread asking for the same picture waits and then
// finds it, rather than painting it twice. It also means that a long painting holds up every other
// lookup here.
const engine::Sprite* Cached(const std::string& key, const std::function<const engine::Sprite*()>& make) {
    const std::lock_guard<std::recursive_mutex> hold(PictureLock());
    static std::map<std::string, const engine::Sprite*> cache;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // The right side is evaluated first, so the key enters the map only once make has returned; if
    // make throws, no null entry is left behind.
    return cache[key] = make();
}

constexpr Color kShadow{0.18f, 0.23f, 0.34f, 0.18f};

// The layers of one icon, bottom first. RoundBox is centred on the origin, so a box is placed by
// shifting the point the opposite way: p.x + 0.3 puts it at x = -0.3. Taking std::fabs of a
// distance and subtracting w turns an outline into a stroke 2w wide.
std::vector<Layer> IconLayers(Icon icon) {
    const Color ink = kInk;
    switch (icon) {
        case Icon::Coin:
            // Two discs of equal size, the darker 0.1 lower, so it shows only as a rim beneath the
            // gold one.
            return {{[](P p) { return Circle(p, {0, -0.06f}, 0.9f); }, Color::Hex(0xE39A1E)},
                    {[](P p) { return Circle(p, {0, 0.04f}, 0.9f); }, kGold},
                    {[](P p) { return std::fabs(Circle(p, {0, 0.04f}, 0.62f)) - 0.07f; }, Color::Hex(0xFFE08A)},
                    {[](P p) { return RoundBox({p.x, p.y - 0.04f}, {0.13f, 0.36f}, 0.1f); }, Color::Hex(0xE39A1E)}};
        case Icon::Gear:
            return {{[](P p) {
                         float d = Circle(p, {0, 0}, 0.62f);
                         // Eight spokes, 45 degrees apart, run from the centre to 0.82 and have
                         // round ends of 0.14, so the teeth reach 0.96, just inside the picture.
                         for (int i = 0; i < 8; ++i) {
                             const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
                             d = Union(d, Segment(p, {0, 0}, {0.82f * std::cos(a), 0.82f * std::sin(a)}, 0.14f));
                         }
                         // The hole is cut last: the spokes start at the centre and would fill it
                         // again.
                         return Cut(d, Circle(p, {0, 0}, 0.28f));
                     },
                     ink}};
        case Icon::Music:
            return {{[](P p) {
                         float d = Circle(p, {-0.42f, -0.5f}, 0.26f);
                         d = Union(d, Circle(p, {0.46f, -0.34f}, 0.26f));
                         d = Union(d, Segment(p, {-0.2f, -0.5f}, {-0.2f, 0.62f}, 0.07f));
                         d = Union(d, Segment(p, {0.68f, -0.34f}, {0.68f, 0.78f}, 0.07f));
                         d = Union(d, Segment(p, {-0.2f, 0.58f}, {0.68f, 0.76f}, 0.13f));
                         return d;
                     },
                     ink}};
        case Icon::Sound:
            return {{[](P p) {
                         float d = RoundBox({p.x + 0.55f, p.y}, {0.2f, 0.22f}, 0.05f);
                         // The horn: a wedge widening to the right.
                         const float t = std::clamp((p.x + 0.4f) / 0.55f, 0.0f, 1.0f);
                         // The horn spans x from -0.4 to 0.15. Its half height grows from 0.22,
                         // that of the box behind it, to 0.62 as t goes from 0 to 1.
                         const float wedge = std::max(std::fabs(p.y) - (0.22f + 0.4f * t), std::fabs(p.x + 0.125f) - 0.275f);
                         d = Union(d, wedge);
                         const float r = std::hypot(p.x - 0.1f, p.y);
                         // Limits the two sound waves, rings of radius 0.42 and 0.7 about (0.1,
                         // 0), to a sector opening to the right; elsewhere they add nothing to the
                         // shape.
                         const bool front = p.x > 0.25f && std::fabs(p.y) < (p.x - 0.1f) * 1.2f;
                         if (front) {
                             d = Union(d, std::fabs(r - 0.42f) - 0.07f);
                             d = Union(d, std::fabs(r - 0.7f) - 0.07f);
                         }
                         return d;
                     },
                     ink}};
        case Icon::Off:
            // The white stroke is 0.07 wider on each side than the coral one, which leaves a white
            // edge round the bar.
            return {{[](P p) { return Segment(p, {-0.8f, 0.8f}, {0.8f, -0.8f}, 0.16f); }, kWhite},
                    {[](P p) { return Segment(p, {-0.8f, 0.8f}, {0.8f, -0.8f}, 0.09f); }, kCoral}};
        case Icon::Trophy:
            return {{[](P p) {
                         // A bowl (a disc cut flat on top), two handles, a stem and a base.
                         float cup = std::max(Circle(p, {0, 0.35f}, 0.55f), p.y - 0.75f);
                         // The rim's top, 0.62 + 0.13, meets the height of 0.75 at which the bowl
                         // is cut flat.
                         cup = Union(cup, RoundBox({p.x, p.y - 0.62f}, {0.55f, 0.13f}, 0.04f));
                         cup = Union(cup, std::fabs(Circle(p, {-0.55f, 0.45f}, 0.22f)) - 0.07f);
                         cup = Union(cup, std::fabs(Circle(p, {0.55f, 0.45f}, 0.22f)) - 0.07f);
                         cup = Union(cup, RoundBox({p.x, p.y + 0.4f}, {0.1f, 0.25f}, 0.0f));
                         cup = Union(cup, RoundBox({p.x, p.y + 0.72f}, {0.42f, 0.11f}, 0.06f));
                         return cup;
                     },
                     kGold},
                    {[](P p) { return RoundBox({p.x + 0.22f, p.y - 0.4f}, {0.07f, 0.22f}, 0.07f); }, Color::Hex(0xFFE08A)}};
        case Icon::Link:
            return {{[](P p) {
                         // A corner radius equal to the half height makes both ends of the box
                         // half circles.
                         const float a = std::fabs(RoundBox({p.x + 0.3f, p.y + 0.3f}, {0.42f, 0.2f}, 0.2f) * 1.0f) - 0.09f;
                         const float b = std::fabs(RoundBox({p.x - 0.3f, p.y - 0.3f}, {0.42f, 0.2f}, 0.2f)) - 0.09f;
                         return Union(a, b);
                     },
                     ink}};
        case Icon::Exit:
            return {{[](P p) {
                         float door = std::fabs(RoundBox({p.x + 0.25f, p.y}, {0.45f, 0.75f}, 0.08f)) - 0.08f;
                         // Opens the door's right side, at x = 0.2, for the arrow. This comes
                         // before the arrow is joined on, or the arrow's shaft would be cut as
                         // well.
                         door = Cut(door, RoundBox({p.x - 0.2f, p.y}, {0.1f, 0.25f}, 0.0f));
                         float arrow = Segment(p, {-0.1f, 0}, {0.8f, 0}, 0.09f);
                         arrow = Union(arrow, Segment(p, {0.8f, 0}, {0.5f, 0.3f}, 0.09f));
                         arrow = Union(arrow, Segment(p, {0.8f, 0}, {0.5f, -0.3f}, 0.09f));
                         return Union(door, arrow);
                     },
                     ink}};
        case Icon::Hand:
            return {{[](P p) {
                         float d = RoundBox({p.x, p.y + 0.35f}, {0.42f, 0.42f}, 0.3f);
                         d = Union(d, Segment(p, {-0.05f, 0.0f}, {-0.05f, 0.82f}, 0.15f));
                         d = Union(d, Segment(p, {-0.5f, -0.15f}, {-0.3f, 0.05f}, 0.13f));
                         return d;
                     },
                     kWhite}};
        case Icon::GaugeSize:
            return {{[](P p) { return std::fabs(RoundBox(p, {0.85f, 0.34f}, 0.3f)) - 0.08f; }, kTeal},
                    {[](P p) { return RoundBox({p.x + 0.3f, p.y}, {0.42f, 0.2f}, 0.18f); }, kTeal},
                    {[](P p) {
                         float d = Segment(p, {0.38f, 0}, {0.72f, 0}, 0.07f);
                         return Union(d, Segment(p, {0.55f, -0.17f}, {0.55f, 0.17f}, 0.07f));
                     },
                     kTeal}};
        case Icon::GaugeTopUp:
            return {{[](P p) {
                         // A heart: two discs and a point.
                         float d = Union(Circle(p, {-0.33f, 0.2f}, 0.42f), Circle(p, {0.33f, 0.2f}, 0.42f));
                         // The heart's lower part: slanted sides that meet near y = -0.65 and
                         // widen upwards, to about 0.58 either side at y = 0.25, where the next
                         // line cuts it off. The factors 0.86 and 0.55 make a slope of nearly unit
                         // length, so the value stays close to a true distance and the edge
                         // antialiases like the others.
                         const float tri = std::max(std::fabs(p.x) * 0.86f + (p.y + 0.8f) * -0.55f + 0.08f, -(p.y + 0.8f));
                         return Union(d, std::max(tri, p.y - 0.25f));
                     },
                     kCoral},
                    {[](P p) {
                         return Union(Segment(p, {-0.25f, 0.1f}, {0.25f, 0.1f}, 0.08f), Segment(p, {0, -0.15f}, {0, 0.35f}, 0.08f));
                     },
                     kWhite}};
        case Icon::GoldGain:
            // The bars are 0.32 high but only 0.25 apart, so each overlaps the one below; painting
            // from the bottom up puts the higher bar in front.
            return {{[](P p) { return RoundBox({p.x + 0.2f, p.y + 0.55f}, {0.55f, 0.16f}, 0.16f); }, Color::Hex(0xE39A1E)},
                    {[](P p) { return RoundBox({p.x + 0.2f, p.y + 0.3f}, {0.55f, 0.16f}, 0.16f); }, kGold},
                    {[](P p) { return RoundBox({p.x + 0.2f, p.y + 0.05f}, {0.55f, 0.16f}, 0.16f); }, Color::Hex(0xE39A1E)},
                    {[](P p) { return RoundBox({p.x + 0.2f, p.y - 0.2f}, {0.55f, 0.16f}, 0.16f); }, kGold},
                    {[](P p) {
                         float d = Segment(p, {0.62f, 0.0f}, {0.62f, 0.75f}, 0.1f);
                         d = Union(d, Segment(p, {0.62f, 0.8f}, {0.38f, 0.52f}, 0.1f));
                         return Union(d, Segment(p, {0.62f, 0.8f}, {0.86f, 0.52f}, 0.1f));
                     },
                     kTeal}};
        case Icon::Back:
            return {{[](P p) {
                         float d = Segment(p, {-0.55f, 0}, {0.6f, 0}, 0.12f);
                         d = Union(d, Segment(p, {-0.55f, 0}, {-0.1f, 0.45f}, 0.12f));
                         return Union(d, Segment(p, {-0.55f, 0}, {-0.1f, -0.45f}, 0.12f));
                     },
                     ink}};
        case Icon::Shop:
            return {{[](P p) {
                         float bag = RoundBox({p.x, p.y + 0.2f}, {0.62f, 0.52f}, 0.14f);
                         // The second term keeps only the part of the ring above y = 0.35, as the
                         // bag's handle.
                         return Union(bag, std::max(std::fabs(Circle(p, {0, 0.35f}, 0.3f)) - 0.08f, -(p.y - 0.35f)));
                     },
                     kViolet}};
        case Icon::Character:
            return {{[](P p) { return Circle(p, {0, -0.05f}, 0.72f); }, Color::Hex(0xFFD447)},
                    {[](P p) { return Union(Circle(p, {-0.25f, 0.08f}, 0.12f), Circle(p, {0.25f, 0.08f}, 0.12f)); }, ink},
                    {[](P p) { return RoundBox({p.x, p.y + 0.84f}, {0.45f, 0.1f}, 0.1f); }, Color::Hex(0xFF9F43)}};
        case Icon::Course:
            return {{[](P p) { return RoundBox({p.x + 0.35f, p.y + 0.55f}, {0.25f, 0.15f}, 0.06f); }, Color::Hex(0xF2C894)},
                    {[](P p) { return RoundBox({p.x - 0.35f, p.y + 0.1f}, {0.25f, 0.15f}, 0.06f); }, Color::Hex(0xF2C894)},
                    {[](P p) { return RoundBox({p.x + 0.35f, p.y - 0.35f}, {0.25f, 0.15f}, 0.06f); }, Color::Hex(0xF2C894)},
                    {[](P p) { return RoundBox({p.x - 0.35f, p.y - 0.8f + 1.6f}, {0.25f, 0.15f}, 0.06f); }, Color::Hex(0xF2C894)}};
    }
    // A value without a case gets no layers, and so a clear picture.
    return {};
}

}  // namespace

// Every argument that shapes the picture belongs in the key; one left out would make different
// cards share a sprite.
const engine::Sprite* Card(int width, int height, int radius, Color fill, Color border, int borderWidth) {
    const std::string key = Key("card", {static_cast<float>(width), static_cast<float>(height), static_cast<float>(radius),
                                         fill.r, fill.g, fill.b, fill.a, border.r, border.g, border.b, border.a,
                                         static_cast<float>(borderWidth)});
    // Capturing by reference is sound because Cached runs this before it returns, if at all.
    return Cached(key, [&] {
        // Half the canvas resolution is plenty for flat shapes.
        const int w = std::max(8, width / 2), h = std::max(8, height / 2);
        auto t = std::make_shared<engine::Texture>();
        t->name = key;
        t->width = w;
        t->height = h;
        t->rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
        // From here distances are in texture pixels, so coverage is simply 0.5 - d. A 200 by 100
        // card with radius 24 and border 4 becomes 100 by 50 with half = (50, 25), r = 12 and bw =
        // 2.
        const P half{static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f};
        const float r = static_cast<float>(radius) * 0.5f;
        const float bw = static_cast<float>(borderWidth) * 0.5f;
        // A soft drop shadow under the lower edge, then the body.
        const auto shadowAt = [&](P p) { return RoundBox({p.x, p.y - 2.0f}, {half.x - 1.0f, half.y - 3.0f}, r); };
        // For a height of 50 the body spans y from -24 to 21 and the shadow -20 to 24: three
        // pixels of shadow show below, and one clear pixel remains at the top and bottom for the
        // antialiased edge.
        const auto bodyAt = [&](P p) { return RoundBox({p.x, p.y + 1.5f}, {half.x - 1.0f, half.y - 2.5f}, r); };
        // A pixel's bytes from its distances to the shadow's and the body's edges.
        const auto shade = [&](float shadowD, float d, uint8_t* out) {
            float a = std::clamp(0.5f - shadowD, 0.0f, 1.0f) * kShadow.a;
            Color c = kShadow;
            const float body = std::clamp(0.5f - d, 0.0f, 1.0f) * fill.a;
            Color bodyColor = fill;
            // The border takes the place of the fill's colour within bw of the edge; its opacity
            // still comes from fill.a.
            if (bw > 0.0f && d > -bw) bodyColor = border;
            // Premultiplied over.
            const float outA = body + a * (1.0f - body);
            // Dividing by the total opacity turns the sum back into straight alpha. Where nothing
            // is painted the division is skipped and the shadow's colour stays with alpha 0, so
            // filtering at the edge blends towards it.
            if (outA > 0.0f) {
                c.r = (bodyColor.r * body + c.r * a * (1.0f - body)) / outA;
                c.g = (bodyColor.g * body + c.g * a * (1.0f - body)) / outA;
                c.b = (bodyColor.b * body + c.b * a * (1.0f - body)) / outA;
            }
            a = outA;
            // Only alpha is clamped, so the colours passed in have to lie between 0 and 1.
            out[0] = static_cast<uint8_t>(paint::RoundNearest(c.r * 255.0f));
            out[1] = static_cast<uint8_t>(paint::RoundNearest(c.g * 255.0f));
            out[2] = static_cast<uint8_t>(paint::RoundNearest(c.b * 255.0f));
            out[3] = static_cast<uint8_t>(paint::RoundNearest(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        };
        // Deep inside both shapes every pixel is the same (the ramps clamp to
        // exactly 1), and so is every pixel outside both (exactly 0). Along a
        // row both distances grow with the distance from the middle column,
        // in floats too (rounding keeps order), and the row is symmetric: so
        // once a pixel from either end is inside both, every pixel up to its
        // mirror is, and only the pixels from the ends to there are worked
        // out one by one. A row whose middle is outside both is all outside.
        uint8_t inside[4], outside[4];
        shade(-1e9f, -1e9f, inside);
        shade(1e9f, 1e9f, outside);
        // Coverage is full from -0.5 inwards, but the plain fill starts only beyond the border:
        // with bw = 2 the bound is -2.
        const float insideBound = -std::max(0.5f, bw);
        // The shadow has to be complete too, since it shows through a fill that is not opaque.
        const auto isInside = [&](float shadowD, float d) { return shadowD <= -0.5f && d <= insideBound; };
        for (int y = 0; y < h; ++y) {
            uint8_t* row = &t->rgba[static_cast<std::size_t>(y * w * 4)];
            const auto run = [row](int from, int to, const uint8_t* bytes) {
                for (int x = from; x < to; ++x) std::copy(bytes, bytes + 4, row + x * 4);
            };
            const float py = static_cast<float>(y) + 0.5f - half.y;
            const auto at = [&](int x) { return P{static_cast<float>(x) + 0.5f - half.x, py}; };
            const P middle = at(w / 2);  // the least distance along the row
            // At a distance of 0.5 coverage reaches 0. In the 100 by 50 example this holds for the
            // first and last rows.
            if (shadowAt(middle) >= 0.5f && bodyAt(middle) >= 0.5f) {
                run(0, w, outside);
                continue;
            }
            int x = 0;
            // Going up to (w + 1) / 2 includes the middle column of an odd width. In the example's
            // row 25 the loop stops at x = 3, so columns 3 to 96 are copied and only three at each
            // end are worked out.
            for (; x < (w + 1) / 2; ++x) {
                const P p = at(x);
                const float shadowD = shadowAt(p), d = bodyAt(p);
                if (isInside(shadowD, d)) break;
                shade(shadowD, d, row + x * 4);
            }
            const int mirror = w - 1 - x;
            if (x < (w + 1) / 2) run(x, mirror + 1, inside);
            // If no pixel was inside, x is already past the middle, and the larger start avoids
            // shading an odd width's middle column twice: for w = 9, x is 5 and mirror + 1 is 4.
            for (int k = std::max(mirror + 1, x); k < w; ++k) {
                const P p = at(k);
                shade(shadowAt(p), bodyAt(p), row + k * 4);
            }
        }
        return Keep(std::move(t));
    });
}

const engine::Sprite* Disc(Color fill) {
    return Cached(Key("disc", {fill.r, fill.g, fill.b, fill.a}), [&] {
        // The shadow's disc reaches down to -0.99 and the fill's to -0.92, so about four pixels of
        // shadow show below at this size.
        return Keep(Paint("disc", 128, {{[](P p) { return Circle(p, {0, -0.03f}, 0.96f); }, kShadow},
                                        {[](P p) { return Circle(p, {0, 0.02f}, 0.94f); }, fill}}));
    });
}

const engine::Sprite* Ring(Color color, float thickness) {
    return Cached(Key("ring", {color.r, color.g, color.b, color.a, thickness}), [&] {
        const float t = thickness;
        // The stroke's middle moves inwards by half the thickness, which keeps the outer edge at
        // 0.97 whatever the thickness: 0.2 gives a ring from 0.77 to 0.97.
        return Keep(Paint("ring", 192, {{[t](P p) { return std::fabs(Circle(p, {0, 0}, 0.97f - t * 0.5f)) - t * 0.5f; }, color}}));
    });
}

const engine::Sprite* IconPicture(Icon icon) {
    return Cached(Key("icon", {static_cast<float>(icon)}), [&] {
        return Keep(Paint("icon", 128, IconLayers(icon)));
    });
}

}  // namespace brimlet::uiart
