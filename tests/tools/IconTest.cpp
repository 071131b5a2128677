// The game's icon (art/AppIcon.h) and the PNG writer brimlet_icon puts it in:
// a standard decoder reads back every pixel, and at every size the desktop
// asks for the icon is the chick on the sky, in a rounded square with clear
// corners.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "art/AppIcon.h"
#include "art/Art.h"
#include "tools/icon/Png.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba At(const engine::Texture& t, float fx, float fy) {
    const int x = static_cast<int>(fx * static_cast<float>(t.width)), y = static_cast<int>(fy * static_cast<float>(t.height));
    const uint8_t* p = &t.rgba[static_cast<std::size_t>((y * t.width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

class ToolsIcon : public ::testing::TestWithParam<int> {};

TEST_P(ToolsIcon, ThePngHoldsEveryPixelOfTheIcon) {
    const int size = GetParam();
    const auto icon = brimlet::art::AppIcon(size);
    ASSERT_EQ(icon->width, size);
    ASSERT_EQ(icon->height, size);
    const std::vector<uint8_t> png = icon::EncodePng(icon->width, icon->height, icon->rgba);
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
    EXPECT_EQ(channels, 4);
    EXPECT_TRUE(std::equal(icon->rgba.begin(), icon->rgba.end(), pixels));
    stbi_image_free(pixels);
}

TEST_P(ToolsIcon, TheChickSitsOnTheSkyInARoundedSquare) {
    const auto icon = brimlet::art::AppIcon(GetParam());
    // The corners are clear, the sky opaque.
    EXPECT_EQ(At(*icon, 0.0f, 0.0f).a, 0);
    EXPECT_EQ(At(*icon, 0.99f, 0.99f).a, 0);
    const Rgba sky = At(*icon, 0.5f, 0.1f);
    EXPECT_EQ(sky.a, 255);
    EXPECT_GT(sky.b, sky.r);  // blue at the top
    // The middle is the chick's yellow body or belly: warm, bright and opaque.
    const Rgba body = At(*icon, 0.5f, 0.62f);
    EXPECT_EQ(body.a, 255);
    EXPECT_GT(body.r, 200);
    EXPECT_GT(body.r, body.b + 40);
}

INSTANTIATE_TEST_SUITE_P(DesktopSizes, ToolsIcon, ::testing::Values(16, 32, 48, 64, 128, 256));

}  // namespace
