#include "art/AppIcon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "art/Art.h"
#include "art/Painter.h"

namespace brimlet::art {

namespace {

using engine::Color;
using paint::Circle;
using paint::P;
using paint::RoundBox;

// An ellipse's distance, close enough near its edge for antialiasing.
float Ellipse(P p, P c, float rx, float ry) {
    const P q{(p.x - c.x) / rx, (p.y - c.y) / ry};
    return (paint::Len(q) - 1.0f) * std::min(rx, ry);
}

// The rounded square the icon sits in (desktops show icons on any colour).
float Backdrop(P p) { return paint::RoundSquare(p, 0.94f, 0.34f); }

}  // namespace

std::shared_ptr<const engine::Texture> AppIcon(int size) {
    size = std::max(size, 8);
    const float pixel = 2.0f / static_cast<float>(size);
    const bool detailed = size >= 32;
    // Outlines and dots never thinner than a pixel, or they vanish when small.
    const float line = std::max(0.045f, pixel * 0.9f);
    const float dot = std::max(0.07f, pixel * 0.75f);
    const Color ink = palette::Ink;

    paint::Picture fg(size);
    if (size < 24) {
        // A tiny icon is the chick's face and the tile's edge: a bigger body,
        // and eyes that sit on whole pixels so they stay dark dots.
        const float eyeX = 3.0f * pixel * 0.5f, eyeY = pixel * 0.5f;
        fg.Paint([](P p) { return RoundBox({p.x, p.y + 0.76f}, {0.72f, 0.14f}, 0.06f); },
                 {.outline = ink, .outlineWidth = pixel * 0.5f, .fill = palette::TileSide});
        const auto body = [](P p) { return Circle(p, {0.0f, 0.02f}, 0.66f); };
        fg.Paint(body, {.outline = ink, .outlineWidth = pixel * 0.6f, .fill = palette::Body});
        fg.Fill([body](P p) { return std::max(Ellipse(p, {0.0f, -0.3f}, 0.42f, 0.3f), body(p)); }, palette::Belly);
        fg.Fill([=](P p) { return std::min(Circle(p, {-eyeX, eyeY}, pixel * 0.62f), Circle(p, {eyeX, eyeY}, pixel * 0.62f)); },
                ink);
        fg.Fill([=](P p) { return paint::Polygon(p, {{-pixel, -pixel * 0.6f}, {pixel, -pixel * 0.6f}, {0.0f, -pixel * 1.8f}}); },
                palette::Beak);
    } else {
        // The tile the chick stands on: its side, then its top.
        fg.Paint([](P p) { return RoundBox({p.x, p.y + 0.66f}, {0.66f, 0.16f}, 0.08f); },
                 {.outline = ink, .outlineWidth = line, .fill = palette::TileSide});
        fg.Paint([](P p) { return RoundBox({p.x, p.y + 0.53f}, {0.66f, 0.12f}, 0.08f); },
                 {.outline = ink, .outlineWidth = line, .fill = palette::TileTop});
        fg.Fill([](P p) { return Ellipse(p, {0.0f, -0.52f}, 0.36f, 0.06f); }, Color{ink.r, ink.g, ink.b, 0.18f});

        // Feet, wings behind the body, the body, then the face.
        fg.Paint([](P p) { return std::min(Ellipse(p, {-0.16f, -0.47f}, 0.12f, 0.06f), Ellipse(p, {0.16f, -0.47f}, 0.12f, 0.06f)); },
                 {.outline = ink, .outlineWidth = line, .fill = palette::Beak});
        if (detailed) {
            fg.Paint([](P p) { return std::min(Ellipse(p, {-0.47f, -0.06f}, 0.13f, 0.2f), Ellipse(p, {0.47f, -0.06f}, 0.13f, 0.2f)); },
                     {.outline = ink, .outlineWidth = line, .fill = palette::BodyShade});
            // A tuft on the crown.
            fg.Paint([](P p) {
                         return std::min(paint::Segment(p, {0.0f, 0.5f}, {-0.07f, 0.68f}, 0.045f),
                                         paint::Segment(p, {0.02f, 0.5f}, {0.13f, 0.64f}, 0.045f));
                     },
                     {.outline = ink, .outlineWidth = line, .fill = palette::Body});
        }
        const auto body = [](P p) { return Circle(p, {0.0f, 0.0f}, 0.5f); };
        fg.Paint(body, {.outline = ink, .outlineWidth = line, .fill = palette::Body});
        fg.Fill([body](P p) { return std::max(Ellipse(p, {0.0f, -0.2f}, 0.32f, 0.26f), body(p)); }, palette::Belly);
        if (detailed) {
            fg.Fill([](P p) { return std::min(Circle(p, {-0.3f, -0.04f}, 0.075f), Circle(p, {0.3f, -0.04f}, 0.075f)); },
                    palette::Cheek);
        }
        fg.Fill([dot](P p) { return std::min(Circle(p, {-0.18f, 0.12f}, dot), Circle(p, {0.18f, 0.12f}, dot)); }, ink);
        if (detailed) {
            // A glint in each eye.
            fg.Fill([dot](P p) {
                        return std::min(Circle(p, {-0.16f, 0.14f}, dot * 0.35f), Circle(p, {0.2f, 0.14f}, dot * 0.35f));
                    },
                    palette::Highlight);
        }
        fg.Paint([](P p) { return paint::Polygon(p, {{-0.11f, 0.02f}, {0.11f, 0.02f}, {0.0f, -0.11f}}); },
                 {.outline = ink, .outlineWidth = detailed ? line * 0.6f : 0.0f, .fill = palette::Beak});
    }
    const auto front = fg.Finish("app_icon", Color{0, 0, 0, 0});

    // The sky behind, from its top colour down to the horizon's, inside the
    // rounded square; the chick and tile go over it.
    auto icon = std::make_shared<engine::Texture>();
    icon->name = "app_icon_" + std::to_string(size);
    icon->width = icon->height = size;
    icon->rgba.resize(front->rgba.size());
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            const P p{(static_cast<float>(col) + 0.5f) * pixel - 1.0f, 1.0f - (static_cast<float>(row) + 0.5f) * pixel};
            const float cover = std::clamp(0.5f - Backdrop(p) / pixel, 0.0f, 1.0f);
            const float t = std::clamp((0.94f - p.y) / 1.88f, 0.0f, 1.0f);
            const Color sky{palette::SkyTop.r + (palette::SkyHorizon.r - palette::SkyTop.r) * t,
                            palette::SkyTop.g + (palette::SkyHorizon.g - palette::SkyTop.g) * t,
                            palette::SkyTop.b + (palette::SkyHorizon.b - palette::SkyTop.b) * t, cover};
            const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(col)) * 4;
            const float fa = static_cast<float>(front->rgba[i + 3]) / 255.0f;
            const float outA = fa + sky.a * (1.0f - fa);
            const auto channel = [&](int k, float skyValue) {
                const float f = static_cast<float>(front->rgba[i + static_cast<std::size_t>(k)]) / 255.0f;
                const float v = outA > 0.0f ? (f * fa + skyValue * sky.a * (1.0f - fa)) / outA : 0.0f;
                icon->rgba[i + static_cast<std::size_t>(k)] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            channel(0, sky.r);
            channel(1, sky.g);
            channel(2, sky.b);
            icon->rgba[i + 3] = static_cast<uint8_t>(std::lround(std::clamp(outA, 0.0f, 1.0f) * 255.0f));
        }
    }
    return icon;
}

}  // namespace brimlet::art
