// The pictures: tile signs, tile surfaces and the character's shadow, drawn
// with signed distance functions so every edge is antialiased at any size.
//
// A picture is painted in layers onto premultiplied colour. Coordinates run
// from -1 to 1 across the picture, y up (row 0 of the texture is y = +1, the
// top). Each shape is a distance function; its coverage of a pixel is its
// distance measured in pixels, clamped to half a pixel either side.
//
// Signs read by shape first and colour second, so that no player needs the
// colours to tell them apart: counts are large numerals under an arrow that
// points to the lane the tile will slide to, long hops are two or three
// chevrons, switch tiles are a ring of two arrows chasing each other, and a
// switch tile's count or long hop sits inside that ring.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/Art.h"

namespace brimlet::art {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSignPixels = 128;
constexpr int kSurfacePixels = 128;
constexpr int kShadowPixels = 64;

struct P {
    float x, y;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, float s) { return {a.x * s, a.y * s}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float Len(P a) { return std::sqrt(Dot(a, a)); }

using Shape = std::function<float(P)>;

// ---- distance functions ----

float Circle(P p, P c, float r) { return Len(p - c) - r; }

float Segment(P p, P a, P b, float r) {
    const P pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Len(pa - ba * h) - r;
}

// A stroke along a circular arc from angle `from` sweeping `sweep` radians
// (positive: counter-clockwise), with round ends.
float Arc(P p, P c, float radius, float from, float sweep, float r) {
    const P d = p - c;
    float a = std::atan2(d.y, d.x) - from;
    if (sweep < 0.0f) a = -a;
    a = std::fmod(a, 2.0f * kPi);
    if (a < 0.0f) a += 2.0f * kPi;
    if (a <= std::abs(sweep)) return std::abs(Len(d) - radius) - r;
    const P e0 = c + P{std::cos(from), std::sin(from)} * radius;
    const P e1 = c + P{std::cos(from + sweep), std::sin(from + sweep)} * radius;
    return std::min(Len(p - e0), Len(p - e1)) - r;
}

// A filled polygon (any simple polygon), negative inside.
float Polygon(P p, const std::vector<P>& v) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const P e = v[j] - v[i], w = p - v[i];
        const P b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A rounded square of half side `half` and corner radius `r`.
float RoundSquare(P p, float half, float r) {
    const P q{std::abs(p.x) - half + r, std::abs(p.y) - half + r};
    const P outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Len(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// ---- the painter ----

// What to paint where a shape is: a soft glow round it, an outline (the
// shape grown by `outlineWidth`) and its fill; any of them may be left out
// with a clear colour.
struct Layers {
    Color glow{0, 0, 0, 0};
    float glowWidth = 0.0f;
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0.0f;
    Color fill{0, 0, 0, 0};
};

class Picture {
public:
    Picture(int size) : m_size(size), m_rgba(static_cast<std::size_t>(size * size) * 4, 0.0f) {}

    void Fill(const Shape& shape, Color color, float grow = 0.0f) {
        Paint(shape, Layers{.outline = color, .outlineWidth = grow});
    }
    // Full `color` inside the shape, fading out over `width` beyond it.
    void Glow(const Shape& shape, Color color, float width) { Paint(shape, Layers{.glow = color, .glowWidth = width}); }

    // Paints the layers of one shape, each over what is there. The distance
    // is measured once per pixel for all layers, and only in tiles of pixels
    // near an edge: a distance function grows no faster than the distance,
    // so a tile whose centre lies far from every edge is all inside or all
    // outside, and is painted (or skipped) whole.
    void Paint(const Shape& shape, const Layers& layers) {
        const float pixel = 2.0f / static_cast<float>(m_size);
        const float reach = std::max({layers.glow.a > 0.0f ? layers.glowWidth : 0.0f,
                                      layers.outline.a > 0.0f ? layers.outlineWidth : 0.0f, 0.0f}) +
                            pixel;
        const float tileReach = static_cast<float>(kTile) * 0.5f * 1.4143f * pixel;
        for (int ty = 0; ty < m_size; ty += kTile) {
            for (int tx = 0; tx < m_size; tx += kTile) {
                const float d = shape(At(static_cast<float>(tx) + kTile * 0.5f - 0.5f, static_cast<float>(ty) + kTile * 0.5f - 0.5f));
                if (d - tileReach > reach) continue;  // all outside
                const bool inside = d + tileReach < -pixel;
                for (int row = ty; row < std::min(ty + kTile, m_size); ++row) {
                    for (int col = tx; col < std::min(tx + kTile, m_size); ++col) {
                        PaintPixel(row, col, inside ? -1.0f : shape(At(static_cast<float>(col), static_cast<float>(row))), layers,
                                   pixel);
                    }
                }
            }
        }
    }

    // Straight-alpha bytes. Clear pixels take `clearColor`, so that filtering
    // at a shape's edge blends towards it rather than towards black.
    std::shared_ptr<const engine::Texture> Finish(std::string name, Color clearColor) const {
        auto t = std::make_shared<engine::Texture>();
        t->name = std::move(name);
        t->width = t->height = m_size;
        t->rgba.resize(m_rgba.size());
        for (std::size_t i = 0; i < m_rgba.size(); i += 4) {
            const float a = m_rgba[i + 3];
            Color c = clearColor;
            if (a > 1.0f / 512.0f) c = {m_rgba[i] / a, m_rgba[i + 1] / a, m_rgba[i + 2] / a, a};
            c.a = a;
            const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            t->rgba[i] = byte(c.r);
            t->rgba[i + 1] = byte(c.g);
            t->rgba[i + 2] = byte(c.b);
            t->rgba[i + 3] = byte(c.a);
        }
        return t;
    }

private:
    static constexpr int kTile = 4;  // pixels a side

    P At(float col, float row) const {
        const float pixel = 2.0f / static_cast<float>(m_size);
        return {(col + 0.5f) * pixel - 1.0f, 1.0f - (row + 0.5f) * pixel};
    }

    void PaintPixel(int row, int col, float d, const Layers& l, float pixel) {
        if (l.glow.a > 0.0f && l.glowWidth > 0.0f) {
            const float t = std::clamp(1.0f - d / l.glowWidth, 0.0f, 1.0f);
            if (t > 0.0f) Blend(row, col, l.glow, t * t * (3.0f - 2.0f * t));
        }
        if (l.outline.a > 0.0f) {
            const float cover = std::clamp(0.5f - (d - l.outlineWidth) / pixel, 0.0f, 1.0f);
            if (cover > 0.0f) Blend(row, col, l.outline, cover);
        }
        if (l.fill.a > 0.0f) {
            const float cover = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
            if (cover > 0.0f) Blend(row, col, l.fill, cover);
        }
    }

    void Blend(int row, int col, Color color, float cover) {
        float* px = &m_rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(m_size) + static_cast<std::size_t>(col)) * 4];
        const float a = color.a * cover;
        px[0] = color.r * a + px[0] * (1.0f - a);
        px[1] = color.g * a + px[1] * (1.0f - a);
        px[2] = color.b * a + px[2] * (1.0f - a);
        px[3] = a + px[3] * (1.0f - a);
    }

    int m_size;
    std::vector<float> m_rgba;  // premultiplied
};

// ---- the shapes of the signs ----

constexpr float kStroke = 0.105f;   // half width of a numeral's stroke, in picture units
constexpr float kOutline = 0.045f;  // ink outline round a coloured shape

// A numeral 1, 2 or 3 centred on `c`, `h` high.
Shape Numeral(int n, P c, float h) {
    const float s = h / 1.1f;  // designed 1.1 high
    const float r = kStroke * s / 0.9f;
    switch (n) {
        case 1:
            return [=](P p) {
                const P q = (p - c) * (1.0f / s);
                const float stem = Segment(q, {0.06f, -0.55f}, {0.06f, 0.55f}, 0.0f);
                const float flag = Segment(q, {0.06f, 0.55f}, {-0.2f, 0.34f}, 0.0f);
                const float foot = Segment(q, {-0.2f, -0.55f}, {0.3f, -0.55f}, 0.0f);
                return std::min({stem, flag, foot}) * s - r;
            };
        case 2:
            return [=](P p) {
                const P q = (p - c) * (1.0f / s);
                const float bow = Arc(q, {0.0f, 0.24f}, 0.3f, 2.9f, -3.55f, 0.0f);
                const P end = P{0.0f, 0.24f} + P{std::cos(2.9f - 3.55f), std::sin(2.9f - 3.55f)} * 0.3f;
                const float slope = Segment(q, end, {-0.31f, -0.55f}, 0.0f);
                const float foot = Segment(q, {-0.31f, -0.55f}, {0.33f, -0.55f}, 0.0f);
                return std::min({bow, slope, foot}) * s - r;
            };
        default:
            return [=](P p) {
                const P q = (p - c) * (1.0f / s);
                const float upper = Arc(q, {-0.01f, 0.29f}, 0.26f, 2.55f, -4.1f, 0.0f);
                const float lower = Arc(q, {0.0f, -0.26f}, 0.3f, 1.571f, -4.25f, 0.0f);
                return std::min(upper, lower) * s - r;
            };
    }
}

// A chevron pointing up, its tip at `tip`.
Shape Chevron(P tip, float w, float h) {
    return [=](P p) {
        return std::min(Segment(p, tip + P{-w, -h}, tip, 0.0f), Segment(p, tip, tip + P{w, -h}, 0.0f)) - 0.085f;
    };
}

Shape Chevrons(int count, float scale, P centre) {
    const float gap = 0.34f * scale;
    return [=](P p) {
        float d = 1e9f;
        for (int i = 0; i < count; ++i) {
            const float y = centre.y + (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * gap + 0.14f * scale;
            d = std::min(d, Chevron({centre.x, y}, 0.36f * scale, 0.3f * scale)(p));
        }
        return d;
    };
}

// The arrow that points where the tile will slide: a rounded triangle.
Shape Pointer(P tip, float w, float h) {
    const std::vector<P> corners{tip + P{0.0f, -0.04f}, tip + P{-w + 0.04f, -h + 0.02f}, tip + P{w - 0.04f, -h + 0.02f}};
    return [corners](P p) { return Polygon(p, corners) - 0.04f; };
}

// Two arrows chasing each other round a ring of `radius`.
Shape SwitchRing(float radius, float stroke) {
    struct Arrow {
        float from, sweep;
        std::vector<P> head;
    };
    std::vector<Arrow> arrows;
    for (int k = 0; k < 2; ++k) {
        Arrow a{k == 0 ? 0.62f : 0.62f + kPi, 2.25f, {}};
        // Arrowhead at the arc's end, pointing on round the ring.
        const float end = a.from + a.sweep;
        const P out{std::cos(end), std::sin(end)};
        const P along{-std::sin(end), std::cos(end)};
        const P base = out * radius;
        const float head = stroke * 2.3f;
        a.head = {base + along * (head * 1.45f), base + out * head - along * (head * 0.2f),
                  base - out * head - along * (head * 0.2f)};
        arrows.push_back(std::move(a));
    }
    return [arrows, radius, stroke](P p) {
        float d = 1e9f;
        for (const Arrow& a : arrows) {
            d = std::min({d, Arc(p, {0, 0}, radius, a.from, a.sweep, stroke), Polygon(p, a.head) - 0.02f});
        }
        return d;
    };
}

// Paints a sign's shape: a soft light halo for contrast on glass, an ink
// outline, then the accent fill (or ink, when `fill` is the ink).
void PaintShape(Picture& pic, const Shape& shape, Color fill, bool outline) {
    pic.Paint(shape, Layers{.glow = Color{palette::TileTop.r, palette::TileTop.g, palette::TileTop.b, 0.55f},
                            .glowWidth = 0.12f,
                            .outline = outline ? palette::Ink : Color{0, 0, 0, 0},
                            .outlineWidth = kOutline,
                            .fill = fill});
}

// A sign painted by `paint` over `base` (a clear picture when none is given).
std::shared_ptr<const engine::Sprite> MakeSign(std::string name, const std::function<void(Picture&)>& paint,
                                               const Picture* base = nullptr) {
    Picture pic = base ? *base : Picture(kSignPixels);
    paint(pic);
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    sprite->texture = pic.Finish(std::move(name), palette::TileTop);
    return sprite;
}

void PaintCount(Picture& pic, int n, float numeralHeight, P pointerTip, float pointerSize) {
    PaintShape(pic, Pointer(pointerTip, pointerSize, pointerSize * 0.95f), palette::LaneSwitch, true);
    PaintShape(pic, Numeral(n, {0.0f, -0.1f}, numeralHeight), palette::Ink, false);
}

// ---- the surfaces ----

// A tile's top, white where the slab's own colour should show. The outer
// rim stays plain: the slab's sides sample it.
std::shared_ptr<const engine::Texture> MakeSurface(std::string name, const std::function<void(Picture&)>& paint) {
    Picture pic(kSurfacePixels);
    pic.Fill([](P) { return -1.0f; }, Color{1, 1, 1, 1});
    // A soft groove inside the edge, as if pressed into the clay.
    const Color groove = Color{0.93f, 0.9f, 0.86f, 1.0f};
    pic.Fill([](P p) { return std::abs(RoundSquare(p, 0.8f, 0.22f)) - 0.012f; }, groove);
    paint(pic);
    return pic.Finish(std::move(name), Color{1, 1, 1, 1});
}

Color Tint(Color accent, float strength) { return Mix(Color{1, 1, 1, 1}, accent, strength); }

}  // namespace

const std::vector<std::string>& SignNames() {
    static const std::vector<std::string> names{
        "sign_switch",         "sign_count_1",        "sign_count_2",       "sign_count_3",
        "sign_long_2",         "sign_long_3",         "sign_switch_count_1", "sign_switch_count_2",
        "sign_switch_count_3", "sign_switch_long_2", "sign_switch_long_3"};
    return names;
}

const std::vector<std::string>& SurfaceNames() {
    static const std::vector<std::string> names{"surface_plain",   "surface_long_2",  "surface_long_3",
                                                "surface_count_1", "surface_count_2", "surface_count_3"};
    return names;
}

const std::vector<std::shared_ptr<const engine::Sprite>>& SignSprites() {
    static const std::vector<std::shared_ptr<const engine::Sprite>> sprites = [] {
        const auto& names = SignNames();
        std::vector<std::shared_ptr<const engine::Sprite>> s;
        // The ring round a switch tile's count or hop, painted once for all five.
        Picture ring(kSignPixels);
        PaintShape(ring, SwitchRing(0.74f, 0.07f), palette::SwitchTile, true);
        // 0: switch tile.
        s.push_back(MakeSign(names[0], [&](Picture& pic) {
            PaintShape(pic, SwitchRing(0.6f, 0.1f), palette::SwitchTile, true);
            PaintShape(pic, [](P p) { return Circle(p, {0, 0}, 0.14f); }, palette::SwitchTile, true);
        }));
        // 1..3: counts.
        for (int n = 1; n <= 3; ++n) {
            s.push_back(MakeSign(names[static_cast<std::size_t>(n)],
                                 [&](Picture& pic) { PaintCount(pic, n, 1.06f, {0.0f, 0.86f}, 0.28f); }));
        }
        // 4, 5: long hops.
        for (int k = 2; k <= 3; ++k) {
            s.push_back(MakeSign(names[static_cast<std::size_t>(k + 2)], [&](Picture& pic) {
                PaintShape(pic, Chevrons(k, k == 2 ? 1.25f : 1.05f, {0, 0}), palette::LongHop, true);
            }));
        }
        // 6..8: switch tiles that count.
        for (int n = 1; n <= 3; ++n) {
            s.push_back(MakeSign(
                names[static_cast<std::size_t>(n + 5)],
                [&](Picture& pic) { PaintCount(pic, n, 0.74f, {0.0f, 0.58f}, 0.19f); }, &ring));
        }
        // 9, 10: switch tiles with long hops.
        for (int k = 2; k <= 3; ++k) {
            s.push_back(MakeSign(
                names[static_cast<std::size_t>(k + 7)],
                [&](Picture& pic) { PaintShape(pic, Chevrons(k, k == 2 ? 0.8f : 0.68f, {0, 0}), palette::LongHop, true); },
                &ring));
        }
        return s;
    }();
    return sprites;
}

const std::vector<std::shared_ptr<const engine::Texture>>& SurfaceTextures() {
    static const std::vector<std::shared_ptr<const engine::Texture>> textures = [] {
        const auto& names = SurfaceNames();
        std::vector<std::shared_ptr<const engine::Texture>> t;
        t.push_back(MakeSurface(names[0], [](Picture&) {}));
        // Long hops: a teal band round the top, doubled for three rows.
        for (int k = 2; k <= 3; ++k) {
            t.push_back(MakeSurface(names[static_cast<std::size_t>(k - 1)], [k](Picture& pic) {
                const Color band = Tint(palette::LongHop, 0.75f);
                pic.Fill([](P p) { return std::abs(RoundSquare(p, 0.86f, 0.26f) + 0.045f) - 0.045f; }, band);
                if (k == 3) pic.Fill([](P p) { return std::abs(RoundSquare(p, 0.7f, 0.18f)) - 0.025f; }, band);
            }));
        }
        // Counts: coral corners and one dot per hop left along the near edge.
        for (int n = 1; n <= 3; ++n) {
            t.push_back(MakeSurface(names[static_cast<std::size_t>(n + 2)], [n](Picture& pic) {
                const Color accent = Tint(palette::LaneSwitch, 0.8f);
                pic.Fill(
                    [](P p) {
                        const P q{std::abs(p.x), std::abs(p.y)};
                        const float corner = std::min(Segment(q, {0.86f, 0.5f}, {0.86f, 0.86f}, 0.0f),
                                                      Segment(q, {0.5f, 0.86f}, {0.86f, 0.86f}, 0.0f));
                        return corner - 0.045f;
                    },
                    accent);
                for (int i = 0; i < n; ++i) {
                    const float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * 0.2f;
                    pic.Fill([x](P p) { return Circle(p, {x, -0.86f}, 0.055f); }, accent);
                }
            }));
        }
        return t;
    }();
    return textures;
}

std::shared_ptr<const engine::Sprite> ShadowSprite() {
    static const std::shared_ptr<const engine::Sprite> sprite = [] {
        Picture pic(kShadowPixels);
        // White with a soft falloff; the renderer's colour gives the shade.
        pic.Glow([](P p) { return Len(p) - 0.35f; }, Color{1, 1, 1, 1}, 0.62f);
        auto s = std::make_shared<engine::Sprite>();
        s->name = "shadow";
        s->texture = pic.Finish("shadow", Color{1, 1, 1, 1});
        return s;
    }();
    return sprite;
}

}  // namespace brimlet::art
