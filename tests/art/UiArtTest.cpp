// The interface's painted cards: filled where a row is wholly inside the card
// (or wholly clear), worked out pixel by pixel only from each row's ends,
// they must come out as a card painted pixel by pixel everywhere would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "art/Painter.h"
#include "art/UiArt.h"
#include "engine/Render.h"

namespace {

using brimlet::paint::P;
using engine::Color;

struct CardCase {
    int width, height, radius;
    Color fill, border;
    int borderWidth;
};

// Every pixel worked out on its own: the card as the screens mean it.
std::vector<uint8_t> PaintedPixelByPixel(const CardCase& k) {
    const Color shadow{0.18f, 0.23f, 0.34f, 0.18f};
    const int w = std::max(8, k.width / 2), h = std::max(8, k.height / 2);
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w * h * 4), 0);
    const P half{static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f};
    const float r = static_cast<float>(k.radius) * 0.5f;
    const float bw = static_cast<float>(k.borderWidth) * 0.5f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const P p{static_cast<float>(x) + 0.5f - half.x, static_cast<float>(y) + 0.5f - half.y};
            const float shadowD = brimlet::paint::RoundBox({p.x, p.y - 2.0f}, {half.x - 1.0f, half.y - 3.0f}, r);
            float a = std::clamp(0.5f - shadowD, 0.0f, 1.0f) * shadow.a;
            Color c = shadow;
            const float d = brimlet::paint::RoundBox({p.x, p.y + 1.5f}, {half.x - 1.0f, half.y - 2.5f}, r);
            const float body = std::clamp(0.5f - d, 0.0f, 1.0f) * k.fill.a;
            const Color bodyColor = bw > 0.0f && d > -bw ? k.border : k.fill;
            const float outA = body + a * (1.0f - body);
            if (outA > 0.0f) {
                c.r = (bodyColor.r * body + c.r * a * (1.0f - body)) / outA;
                c.g = (bodyColor.g * body + c.g * a * (1.0f - body)) / outA;
                c.b = (bodyColor.b * body + c.b * a * (1.0f - body)) / outA;
            }
            a = outA;
            uint8_t* out = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            out[0] = static_cast<uint8_t>(brimlet::paint::RoundNearest(c.r * 255.0f));
            out[1] = static_cast<uint8_t>(brimlet::paint::RoundNearest(c.g * 255.0f));
            out[2] = static_cast<uint8_t>(brimlet::paint::RoundNearest(c.b * 255.0f));
            out[3] = static_cast<uint8_t>(brimlet::paint::RoundNearest(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
    }
    return rgba;
}

// The screens' kinds of card: large and small, sides of an odd number of
// pixels, a corner as round as the card is high, see-through fills, a
// border, and the least card (8 pixels a side).
TEST(Cards, FilledFromTheRowsEndsAreTheCardsPaintedPixelByPixel) {
    const Color clear{0, 0, 0, 0};
    const CardCase cases[] = {
        {640, 1160, 56, brimlet::uiart::kWhite, clear, 0},
        {540, 40, 20, Color{1, 1, 1, 0.7f}, clear, 0},
        {524, 26, 13, brimlet::uiart::kWhite, clear, 0},
        {218, 246, 36, Color::Hex(0xF1F2F7), clear, 0},  // 109 x 123
        {30, 18, 8, brimlet::uiart::kTeal, clear, 0},      // 15 x 9
        {420, 176, 48, Color::Hex(0xFFFFFF, 0.8f), clear, 0},
        {380, 76, 38, brimlet::uiart::kPanel, clear, 0},
        {300, 200, 30, brimlet::uiart::kTeal, brimlet::uiart::kGold, 12},
        {600, 170, 32, brimlet::uiart::kViolet, brimlet::uiart::kInk, 40},
        {10, 6, 2, brimlet::uiart::kCoral, clear, 0},
    };
    for (const CardCase& k : cases) {
        const engine::Sprite* card = brimlet::uiart::Card(k.width, k.height, k.radius, k.fill, k.border, k.borderWidth);
        ASSERT_NE(card, nullptr);
        const std::vector<uint8_t> expected = PaintedPixelByPixel(k);
        const std::vector<uint8_t>& got = card->texture->rgba;
        ASSERT_EQ(got.size(), expected.size()) << k.width << " x " << k.height;
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
        EXPECT_TRUE(differ.first == got.end())
            << k.width << " x " << k.height << " radius " << k.radius << ": byte "
            << (differ.first - got.begin()) << " of " << got.size();
    }
}

}  // namespace
