// The character's looks, its portrait and the courses' previews.
//
// The portrait is the run's own mesh, flat shaded the way the renderer shades
// it (vertex colour x (ambient + sun x facing)), seen along the run's camera
// axis without perspective; it is drawn at twice its size and halved, which
// smooths its edges.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "art/Art.h"
#include "art/Looks.h"
#include "art/Painter.h"
#include "course/Pattern.h"
#include "course/Patterns.h"
#include "engine/Render.h"

namespace brimlet::art {

namespace {

// Pictures live as long as the process, like every other picture of the game.
// A sprite kept without a texture (handed out before it is painted) takes
// the first texture kept under its name.
const engine::Sprite* Keep(const std::string& name, std::shared_ptr<const engine::Texture> texture) {
    // Portraits may be kept from the thread that paints them ahead.
    const std::lock_guard<std::recursive_mutex> hold(CharacterLock());
    static std::map<std::string, std::unique_ptr<engine::Sprite>> sprites;
    auto& slot = sprites[name];
    if (!slot) {
        slot = std::make_unique<engine::Sprite>(engine::Sprite{.name = name, .texture = std::move(texture)});
    } else if (!slot->texture) {
        slot->texture = std::move(texture);
    }
    return slot.get();
}

std::string PortraitName(int look, int pixels) {
    const int n = look >= 0 && look < kLooks ? look : 0;
    return "portrait_" + std::to_string(n) + "_" + std::to_string(pixels);
}

std::string PreviewName(int number) { return "course_preview_" + std::to_string(number); }

}  // namespace

std::recursive_mutex& CharacterLock() {
    static std::recursive_mutex lock;
    return lock;
}

const LookInfo& Look(int look) {
    // Each colouring keeps the face (ink eyes, orange beak, pink cheeks) and
    // changes body, wings and breast enough to tell apart at a glance, even
    // as a thumbnail; the last adds a crown.
    static const std::array<LookInfo, kLooks> looks{{
        {"0110", palette::Body, palette::BodyShade, palette::Belly, false},
        {"0111", Color::Hex(0xC98B5E), Color::Hex(0xA56A44), Color::Hex(0xF3D9BC), false},
        {"0112", Color::Hex(0xFF9EC4), Color::Hex(0xEE78A7), Color::Hex(0xFFE3EE), false},
        {"0113", Color::Hex(0x79DDBF), Color::Hex(0x4CC19E), Color::Hex(0xDDFBF0), false},
        {"0114", Color::Hex(0x8F7CFF), Color::Hex(0x6E5AE0), Color::Hex(0xE0D9FF), true},
    }};
    return looks[static_cast<std::size_t>(look >= 0 && look < kLooks ? look : 0)];
}

namespace {
// The portrait's rasteriser tests only the pixels near a triangle's span on
// each row: this many pixels either side of it, and no span from an edge
// rising less than `kLevelEdge` pixels (its crossing is too uncertain).
constexpr double kSpanMargin = 3.0;
constexpr double kLevelEdge = 2.0;
}  // namespace

const engine::Sprite* CharacterPortrait(int look, int pixels) {
    const std::lock_guard<std::recursive_mutex> hold(CharacterLock());
    const int n = look >= 0 && look < kLooks ? look : 0;
    const std::string name = PortraitName(n, pixels);
    static std::map<std::string, const engine::Sprite*> made;
    if (auto it = made.find(name); it != made.end()) return it->second;

    const std::shared_ptr<engine::Mesh> mesh = CharacterMesh(n);
    const Matrix4 view = Matrix4::RotationEuler(kCameraEuler);
    const Vector3 right = view.MultiplyVector({1, 0, 0}), up = view.MultiplyVector({0, 1, 0}),
                  forward = view.MultiplyVector({0, 0, 1});
    const Vector3 light = Matrix4::RotationEuler(kLightEuler).MultiplyVector({0, 0, 1}).Normalized();
    const Color sun = Scale(palette::SunLight, kSunIntensity);

    // The model's extent on the picture plane, so it fills the picture with a margin.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vector3& p : mesh->positions) {
        minX = std::min(minX, Vector3::Dot(p, right));
        maxX = std::max(maxX, Vector3::Dot(p, right));
        minY = std::min(minY, Vector3::Dot(p, up));
        maxY = std::max(maxY, Vector3::Dot(p, up));
    }
    const int big = pixels * 2;
    const float extent = std::max(maxX - minX, maxY - minY) * 1.12f;
    const float scale = static_cast<float>(big) / extent;
    const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    const auto toPixel = [&](const Vector3& p) {
        return Vector3{(Vector3::Dot(p, right) - cx) * scale + static_cast<float>(big) * 0.5f,
                       (cy - Vector3::Dot(p, up)) * scale + static_cast<float>(big) * 0.5f, Vector3::Dot(p, forward)};
    };

    // Each pixel keeps the nearest face's number (0: none) and the faces their
    // lit colour: a face is flat, and a number is a quarter of a colour's bytes.
    std::vector<float> depth(static_cast<std::size_t>(big * big), 1e9f);
    std::vector<uint32_t> face(static_cast<std::size_t>(big * big), 0);
    std::vector<Color> faces{Color{0, 0, 0, 0}};
    const auto& pos = mesh->positions;
    const auto triangle = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
        const Vector3 a = toPixel(pos[i0]), b = toPixel(pos[i1]), c = toPixel(pos[i2]);
        Vector3 normal = Vector3::Cross(pos[i1] - pos[i0], pos[i2] - pos[i0]);
        if (normal.Length() < 1e-9f) return;
        normal = normal.Normalized();
        if (!mesh->normals.empty()) normal = mesh->normals[i2].Normalized();  // a triangle's face is on its last vertex
        if (Vector3::Dot(normal, forward) > 0.0f) return;  // turned away
        const float diffuse = std::max(Vector3::Dot(normal, light * -1.0f), 0.0f);
        const Color v = mesh->colors.empty() ? Color{1, 1, 1, 1} : mesh->colors[i2];
        const Color lit{v.r * (palette::Ambient.r + sun.r * diffuse), v.g * (palette::Ambient.g + sun.g * diffuse),
                        v.b * (palette::Ambient.b + sun.b * diffuse), 1.0f};
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(area) < 1e-6f) return;
        const auto number = static_cast<uint32_t>(faces.size());
        faces.push_back(lit);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(big - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(big - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        // Each edge's function is linear along a row: where it turns negative
        // is worked out in doubles, and only the pixels near the row's span
        // (a margin wider than the floats' error) are tested, by the same
        // test as before, so the same pixels are drawn. A nearly level edge
        // bounds nothing.
        for (int y = y0; y <= y1; ++y) {
            const double pyd = static_cast<double>(y) + 0.5;
            const double rise[3] = {static_cast<double>(b.y) - c.y, static_cast<double>(c.y) - a.y,
                                    static_cast<double>(a.y) - b.y};  // each edge function's change a pixel along
            const double atZero[3] = {
                static_cast<double>(b.x) * (c.y - pyd) - (b.y - pyd) * static_cast<double>(c.x),
                static_cast<double>(c.x) * (a.y - pyd) - (c.y - pyd) * static_cast<double>(a.x),
                static_cast<double>(a.x) * (b.y - pyd) - (a.y - pyd) * static_cast<double>(b.x)};
            double from = x0, to = x1;
            for (int e = 0; e < 3; ++e) {
                if (std::abs(rise[e]) < kLevelEdge) continue;
                const double cross = -atZero[e] / rise[e] - 0.5;  // the pixel column where it changes sign
                if ((rise[e] > 0.0) == (area > 0.0f)) {
                    from = std::max(from, cross - kSpanMargin);
                } else {
                    to = std::min(to, cross + kSpanMargin);
                }
            }
            if (from > to) continue;
            const int first = std::max(x0, static_cast<int>(std::floor(from)));
            const int last = std::min(x1, static_cast<int>(std::ceil(to)));
            for (int x = first; x <= last; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                const auto i = static_cast<std::size_t>(y * big + x);
                if (z >= depth[i]) continue;
                depth[i] = z;
                face[i] = number;
            }
        }
    };
    if (!mesh->indices.empty()) {
        for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            triangle(mesh->indices[t], mesh->indices[t + 1], mesh->indices[t + 2]);
        }
    } else {
        for (uint32_t t = 0; t + 2 < pos.size(); t += 3) triangle(t, t + 1, t + 2);
    }

    // Halve: each pixel is the mean of four, colour weighted by coverage.
    auto texture = std::make_shared<engine::Texture>();
    texture->name = name;
    texture->width = texture->height = pixels;
    texture->rgba.resize(static_cast<std::size_t>(pixels * pixels * 4));
    const auto byte = [](float v) { return static_cast<uint8_t>(paint::RoundNearest(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            Color sum{0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const Color& c = faces[face[static_cast<std::size_t>((y * 2 + k / 2) * big + x * 2 + k % 2)]];
                sum = Color{sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
            }
            uint8_t* out = &texture->rgba[static_cast<std::size_t>((y * pixels + x) * 4)];
            const float a = sum.a / 4.0f;
            // Clear pixels take the body colour, so filtering at the edge does not darken it.
            const Color straight = sum.a > 0.0f ? Color{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, a} : Look(n).body;
            out[0] = byte(straight.r);
            out[1] = byte(straight.g);
            out[2] = byte(straight.b);
            out[3] = byte(a);
        }
    }
    const engine::Sprite* sprite = Keep(name, std::move(texture));
    made[name] = sprite;
    return sprite;
}

const engine::Sprite* CharacterPortraitLater(int look, int pixels) { return Keep(PortraitName(look, pixels), nullptr); }

#ifndef __EMSCRIPTEN__
std::thread PaintPortraitsAhead(const std::atomic<bool>* stop) {
    return std::thread([stop] {
        // One at a time, the lock let go between them: the game's thread
        // asking for a portrait waits for one painting at most.
        for (int n = 0; n < kLooks && !(stop && stop->load()); ++n) CharacterPortrait(n);
    });
}
#endif

namespace {

// What a tile of the preview is, by the look the run gives it.
Color TileColour(const Pattern& p) {
    if (p.effect == EFFECT::No003) return palette::Glass;
    if (p.effect == EFFECT::No004) return palette::SwitchTile;
    if (IsLaneSwitching(p.type)) return palette::LaneSwitch;
    if (p.type == TILE::No101 || p.type == TILE::No102) return palette::LongHop;
    return palette::TileTop;
}

// The pattern tile `tile` (1-based) draws: its group's, picked by weight with `jitter`.
const Pattern* Draw(const Patterns& patterns, int32_t tile, Jitter& jitter) {
    int32_t groupStart = -1;
    for (std::size_t i = 0; i < patterns.Size(); ++i) {
        if (patterns.At(i).array <= tile) groupStart = std::max(groupStart, patterns.At(i).array);
    }
    int64_t total = 0;
    for (std::size_t i = 0; i < patterns.Size(); ++i) {
        if (patterns.At(i).array == groupStart) total += std::max(patterns.At(i).percent, 0);
    }
    if (total <= 0) return nullptr;
    auto pick = static_cast<int64_t>(jitter.Next() * static_cast<float>(total));
    const Pattern* last = nullptr;
    for (std::size_t i = 0; i < patterns.Size(); ++i) {
        const Pattern& p = patterns.At(i);
        if (p.array != groupStart || p.percent <= 0) continue;
        last = &p;
        if (pick < p.percent) return &p;
        pick -= p.percent;
    }
    return last;
}

}  // namespace

const engine::Sprite* CoursePreviewLater(int number) { return Keep(PreviewName(number), nullptr); }

const engine::Sprite* CoursePreview(const Patterns& patterns, int number) {
    const std::string name = PreviewName(number);
    static std::map<std::string, const engine::Sprite*> made;
    if (auto it = made.find(name); it != made.end()) return it->second;

    // The course climbs the picture from the bottom: two lanes, one row a
    // tile, laid by the same rules as the run's (a count slides the course
    // across, a decoy shows in the other lane). The rows sample the whole
    // file, so a later, harder stretch shows at the top.
    constexpr int kSize = 256;
    constexpr int kRows = 7;
    paint::Picture picture(kSize);
    picture.Fill([](paint::P p) { return paint::RoundSquare(p, 0.98f, 0.16f); }, Mix(palette::SkyTop, palette::Cloud, 0.55f));
    int32_t last = 1;
    for (std::size_t i = 0; i < patterns.Size(); ++i) last = std::max(last, patterns.At(i).array);
    Jitter jitter(static_cast<uint32_t>(number) * 7919u + 17u);
    int lane = 0;  // 0 left, 1 right
    const float rowStep = 1.76f / kRows;
    for (int r = 0; r < kRows; ++r) {
        const int32_t tile = 1 + static_cast<int32_t>(static_cast<int64_t>(r) * (last + 20) / kRows);
        const Pattern* p = Draw(patterns, tile, jitter);
        if (!p) continue;
        const float y = -0.88f + rowStep * (static_cast<float>(r) + 0.5f);
        const float half = rowStep * 0.4f;
        const auto at = [&](int l) { return paint::P{l == 0 ? -0.42f : 0.42f, y}; };
        const auto tileShape = [&](int l) {
            const paint::P c = at(l);
            return [c, half](paint::P q) { return paint::RoundBox(q - c, {half * 1.8f, half}, half * 0.3f); };
        };
        if (p->effect == EFFECT::No002) picture.Fill(tileShape(1 - lane), Color{1, 1, 1, 0.45f});
        const Color fill = TileColour(*p);
        const Color hidden{fill.r, fill.g, fill.b, 0.5f};
        picture.Paint(tileShape(lane), paint::Layers{.outline = palette::TileSide, .outlineWidth = 0.018f,
                                                     .fill = p->effect == EFFECT::No001 ? hidden : fill});
        if (IsLaneSwitching(p->type) || p->effect == EFFECT::No004) lane = 1 - lane;
    }
    const engine::Sprite* sprite = Keep(name, picture.Finish(name, palette::TileTop));
    made[name] = sprite;
    return sprite;
}

}  // namespace brimlet::art
