// The pictures: tile signs, tile surfaces and the character's shadow, drawn
// with the painting kit (Painter.h) so every edge is antialiased at any size.
//
// Signs read by shape first and colour second, so that no player needs the
// colours to tell them apart: counts are large numerals under an arrow that
// points to the lane the tile will slide to, long hops are two or three
// chevrons, switch tiles are a ring of two arrows chasing each other, and a
// switch tile's count or long hop sits inside that ring.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "art/Art.h"
#include "art/Painter.h"

namespace brimlet::art {

namespace {

constexpr int kSignPixels = 128;
constexpr int kSurfacePixels = 128;
constexpr int kShadowPixels = 64;

using namespace paint;  // the painting kit: shapes and the painter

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
std::shared_ptr<const engine::Texture> PaintSign(std::string name, const std::function<void(Picture&)>& paint,
                                                 const Picture* base = nullptr) {
    Picture pic = base ? *base : Picture(kSignPixels);
    paint(pic);
    return pic.Finish(std::move(name), palette::TileTop);
}

// Every sign and numeral shares one sheet, so that the count tiles down the
// course (a sign and a numeral each) are drawn as copies of one picture in a
// single draw rather than two draws a tile. Cells sit apart by a clear gap
// and start on multiples of it, so the renderer's smaller copies (each
// pixel the mean of a square of the one above) never mix two cells and
// match the cell's own picture's down to a few pixels a side.
struct SignSheet {
    std::vector<std::shared_ptr<const engine::Sprite>> signs, numerals;
};

constexpr int kSheetGap = 32;  // clear pixels between cells
constexpr int kSheetColumns = 6;

SignSheet MakeSheet(const std::vector<std::pair<std::string, std::shared_ptr<const engine::Texture>>>& cells,
                    std::size_t signCount) {
    static_assert(kSignPixels % kSheetGap == 0, "cells start on multiples of the gap");
    const int pitch = kSignPixels + kSheetGap;
    const int rows = (static_cast<int>(cells.size()) + kSheetColumns - 1) / kSheetColumns;
    auto sheet = std::make_shared<engine::Texture>();
    sheet->name = "signs";
    sheet->width = kSheetColumns * pitch - kSheetGap;
    sheet->height = rows * pitch - kSheetGap;
    // Clear pixels take the tile's colour, as each picture's own do.
    const auto byte = [](float v) { return static_cast<uint8_t>(RoundNearest(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const uint8_t clear[4] = {byte(palette::TileTop.r), byte(palette::TileTop.g), byte(palette::TileTop.b), 0};
    sheet->rgba.resize(static_cast<std::size_t>(sheet->width * sheet->height) * 4);
    for (std::size_t i = 0; i < sheet->rgba.size(); i += 4) std::copy(clear, clear + 4, &sheet->rgba[i]);
    std::vector<engine::Vector2> corners;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const engine::Texture& cell = *cells[k].second;
        const int x0 = static_cast<int>(k % kSheetColumns) * pitch;
        const int y0 = static_cast<int>(k / kSheetColumns) * pitch;
        for (int row = 0; row < cell.height; ++row) {
            const auto from = cell.rgba.begin() + static_cast<std::ptrdiff_t>(row * cell.width * 4);
            std::copy(from, from + cell.width * 4,
                      sheet->rgba.begin() + static_cast<std::ptrdiff_t>(((y0 + row) * sheet->width + x0) * 4));
        }
        corners.push_back({static_cast<float>(x0), static_cast<float>(y0)});
    }
    SignSheet out;
    const std::shared_ptr<const engine::Texture> texture = sheet;
    const engine::Vector2 size{static_cast<float>(sheet->width), static_cast<float>(sheet->height)};
    for (std::size_t k = 0; k < cells.size(); ++k) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = cells[k].first;
        sprite->texture = texture;
        sprite->uvMin = {corners[k].x / size.x, corners[k].y / size.y};
        sprite->uvMax = {(corners[k].x + kSignPixels) / size.x, (corners[k].y + kSignPixels) / size.y};
        (k < signCount ? out.signs : out.numerals).push_back(std::move(sprite));
    }
    return out;
}

// A count's sign is its arrowhead alone: the tile turns the sign towards the
// other lane, and the numeral lies beside it upright (NumeralSprites).
void PaintCount(Picture& pic, P pointerTip, float pointerSize) {
    PaintShape(pic, Pointer(pointerTip, pointerSize, pointerSize * 0.95f), palette::LaneSwitch, true);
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

namespace {

const SignSheet& Signs() {
    static const SignSheet sheet = [] {
        const auto& names = SignNames();
        std::vector<std::pair<std::string, std::shared_ptr<const engine::Texture>>> cells;
        const auto add = [&](const std::string& name, const std::function<void(Picture&)>& paint,
                             const Picture* base = nullptr) { cells.emplace_back(name, PaintSign(name, paint, base)); };
        // The ring round a switch tile's count or hop, painted once for all five.
        Picture ring(kSignPixels);
        PaintShape(ring, SwitchRing(0.74f, 0.07f), palette::SwitchTile, true);
        // 0: switch tile.
        add(names[0], [&](Picture& pic) {
            PaintShape(pic, SwitchRing(0.6f, 0.1f), palette::SwitchTile, true);
            PaintShape(pic, [](P p) { return Circle(p, {0, 0}, 0.14f); }, palette::SwitchTile, true);
        });
        // 1..3: counts.
        for (int n = 1; n <= 3; ++n) {
            add(names[static_cast<std::size_t>(n)], [&](Picture& pic) { PaintCount(pic, {0.0f, 0.86f}, 0.28f); });
        }
        // 4, 5: long hops.
        for (int k = 2; k <= 3; ++k) {
            add(names[static_cast<std::size_t>(k + 2)], [&](Picture& pic) {
                PaintShape(pic, Chevrons(k, k == 2 ? 1.25f : 1.05f, {0, 0}), palette::LongHop, true);
            });
        }
        // 6..8: switch tiles that count.
        for (int n = 1; n <= 3; ++n) {
            add(
                names[static_cast<std::size_t>(n + 5)], [&](Picture& pic) { PaintCount(pic, {0.0f, 0.58f}, 0.19f); },
                &ring);
        }
        // 9, 10: switch tiles with long hops.
        for (int k = 2; k <= 3; ++k) {
            add(
                names[static_cast<std::size_t>(k + 7)],
                [&](Picture& pic) { PaintShape(pic, Chevrons(k, k == 2 ? 0.8f : 0.68f, {0, 0}), palette::LongHop, true); },
                &ring);
        }
        const std::size_t signCount = cells.size();
        // The numerals: large on a plain count, smaller inside a switch tile's ring.
        for (float height : {1.0f, 0.7f}) {
            for (int n = 1; n <= 3; ++n) {
                add((height > 0.8f ? "numeral_" : "numeral_small_") + std::to_string(n),
                    [&](Picture& pic) { PaintShape(pic, Numeral(n, {0.0f, 0.0f}, height), palette::Ink, false); });
            }
        }
        return MakeSheet(cells, signCount);
    }();
    return sheet;
}

}  // namespace

const std::vector<std::shared_ptr<const engine::Sprite>>& SignSprites() { return Signs().signs; }

const std::vector<std::shared_ptr<const engine::Sprite>>& NumeralSprites() { return Signs().numerals; }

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
