// The painting kit of the game's pictures: signed distance functions and a
// painter that antialiases every edge at any size. The tile signs, surfaces
// and shadow (ArtPictures.cpp) and the interface's icons (UiArt.cpp) are drawn
// with it.
//
// Coordinates run from -1 to 1 across a square picture, y up (row 0 of the
// texture is y = +1, the top). A shape is a distance function, negative
// inside; its coverage of a pixel is its distance measured in pixels, clamped
// to half a pixel either side. Layers are painted over each other onto
// premultiplied colour.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

namespace brimlet::paint {

using engine::Color;

inline constexpr float kPi = 3.14159265358979323846f;

// std::lround of a float, to the same whole number for every float, without
// a call into the maths library for each channel of each pixel (the game
// paints its pictures at start). A float's sum with one half is exact as a
// double, so truncating it rounds halves away from zero as lround does.
inline long RoundNearest(float v) {
    const double d = static_cast<double>(v);
    return d >= 0.0 ? static_cast<long>(d + 0.5) : -static_cast<long>(0.5 - d);
}


struct P {
    float x, y;
};
inline P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
inline P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
inline P operator*(P a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
inline float Len(P a) { return std::sqrt(Dot(a, a)); }

using Shape = std::function<float(P)>;

// ---- distance functions ----

inline float Circle(P p, P c, float r) { return Len(p - c) - r; }

inline float Segment(P p, P a, P b, float r) {
    const P pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Len(pa - ba * h) - r;
}

// A stroke along a circular arc from angle `from` sweeping `sweep` radians
// (positive: counter-clockwise), with round ends.
inline float Arc(P p, P c, float radius, float from, float sweep, float r) {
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
inline float Polygon(P p, const std::vector<P>& v) {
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

// A rounded rectangle of half sizes `half` and corner radius `r`.
inline float RoundBox(P p, P half, float r) {
    const P q{std::abs(p.x) - half.x + r, std::abs(p.y) - half.y + r};
    const P outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Len(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A rounded square of half side `half` and corner radius `r`.
inline float RoundSquare(P p, float half, float r) { return RoundBox(p, {half, half}, r); }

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
            const auto byte = [](float v) { return static_cast<uint8_t>(RoundNearest(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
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

}  // namespace brimlet::paint
