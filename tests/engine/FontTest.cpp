// The font: decoding, measuring and the glyph atlas, with Debian's Nanum faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Font.h"
#include "engine/Widgets.h"

namespace {

using engine::Font;
using engine::GlyphAtlas;

struct Utf8Case {
    const char* bytes;
    std::vector<uint32_t> codepoints;
};

class EngineFontUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(EngineFontUtf8, DecodesEveryByteString) {
    const std::string text = GetParam().bytes;
    std::vector<uint32_t> got;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t before = i;
        got.push_back(engine::NextCodepoint(text, i));
        ASSERT_GT(i, before);
    }
    EXPECT_EQ(got, GetParam().codepoints);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFontUtf8,
    ::testing::Values(Utf8Case{"Ab", {0x41, 0x62}},
                      Utf8Case{"\xED\x95\x9C\xEA\xB8\x80", {0xD55C, 0xAE00}},      // 한글
                      Utf8Case{"\xF0\x9F\x98\x80!", {0x1F600, 0x21}},              // four bytes
                      Utf8Case{"\xC3\xA9", {0xE9}},                                // two bytes
                      Utf8Case{"\xED\x95", {0xFFFD, 0xFFFD}},                      // cut short
                      Utf8Case{"a\xED", {0x61, 0xFFFD}},                           // cut at the end
                      Utf8Case{"\xC0\xAF", {0xFFFD, 0xFFFD}},                      // overlong
                      Utf8Case{"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},          // a surrogate
                      Utf8Case{"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
                      Utf8Case{"\x80x", {0xFFFD, 0x78}},                           // a lone continuation
                      Utf8Case{"\xE0\x41", {0xFFFD, 0x41}}));                      // continuation missing

class EngineFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        s_faces = new engine::FontFaces(engine::LoadFontFaces(error));
        ASSERT_TRUE(s_faces->regular) << error;
        ASSERT_TRUE(s_faces->bold) << "no bold face found";
    }
    static void TearDownTestSuite() {
        delete s_faces;
        s_faces = nullptr;
    }
    const Font& Regular() const { return *s_faces->regular; }
    const Font& Bold() const { return *s_faces->bold; }
    static engine::FontFaces* s_faces;
};
engine::FontFaces* EngineFont::s_faces = nullptr;

TEST_F(EngineFont, MeasuresKoreanAndEnglish) {
    for (const char* text : {"Tap to start", "\xED\x83\xAD\xED\x95\x98\xEC\x97\xAC \xEC\x8B\x9C\xEC\x9E\x91"}) {
        EXPECT_GT(Regular().Width(text, 32.0f), 0.0f) << text;
        std::size_t at = 0;
        EXPECT_TRUE(Regular().HasGlyph(engine::NextCodepoint(text, at))) << text;
    }
    EXPECT_EQ(Regular().Width("", 32.0f), 0.0f);
}

TEST_F(EngineFont, WiderTextIsWider) {
    const float size = 40.0f;
    EXPECT_LT(Regular().Width("iiii", size), Regular().Width("WWWW", size));
    EXPECT_LT(Regular().Width("Best", size), Regular().Width("Best score", size));
    // 가 < 가나다
    EXPECT_LT(Regular().Width("\xEA\xB0\x80", size), Regular().Width("\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4", size));
    // Width grows with the size in proportion.
    EXPECT_NEAR(Regular().Width("Score 120", 64.0f), 2.0f * Regular().Width("Score 120", 32.0f), 1e-3f);
}

TEST_F(EngineFont, LinesAreMeasuredSeparately) {
    const float longLine = Regular().Width("Continue?", 32.0f);
    EXPECT_FLOAT_EQ(Regular().Width("Continue?\nOK", 32.0f), longLine);
    EXPECT_FLOAT_EQ(Regular().Width("OK\nContinue?", 32.0f), longLine);
}

TEST_F(EngineFont, BoldIsAtLeastAsWide) {
    for (const char* text : {"Gold 1,234", "\xEC\xB5\x9C\xEA\xB3\xA0 \xEC\xA0\x90\xEC\x88\x98", "MAX"}) {
        EXPECT_GE(Bold().Width(text, 32.0f), Regular().Width(text, 32.0f)) << text;
    }
}

TEST_F(EngineFont, AMissingGlyphStillMeasuresAndRasterises) {
    const uint32_t privateUse = 0xE123;
    ASSERT_FALSE(Regular().HasGlyph(privateUse));
    const std::string text = "a\xEE\x84\xA3" "b";  // a U+E123 b
    EXPECT_GE(Regular().Width(text, 32.0f), Regular().Width("ab", 32.0f));
    GlyphAtlas atlas(128, 128);
    EXPECT_NE(atlas.Find(Regular(), Regular().GlyphIndex(privateUse)), nullptr);
    EXPECT_GE(Regular().Width("\xFF\xFE", 32.0f), 0.0f);  // not UTF-8 at all
}

TEST_F(EngineFont, LayoutUsesTheInstalledMetrics) {
    engine::FontMetrics metrics(*s_faces);
    engine::Text text;
    text.fontSize = 48.0f;
    text.SetText("\xEA\xB3\xA8\xEB\x93\x9C Gold");
    const float estimate = text.PreferredWidth();
    engine::Text::SetMetrics(&metrics);
    const float measured = text.PreferredWidth();
    engine::Text::SetMetrics(nullptr);
    EXPECT_FLOAT_EQ(measured, Regular().Width(text.GetText(), 48.0f));
    EXPECT_NE(measured, estimate);
    // Bold words are measured in the bold face.
    text.bold = true;
    engine::Text::SetMetrics(&metrics);
    const float bold = text.PreferredWidth();
    engine::Text::SetMetrics(nullptr);
    EXPECT_FLOAT_EQ(bold, s_faces->Face(true)->Width(text.GetText(), 48.0f));
}

TEST_F(EngineFont, AtlasRastersEachGlyphOnceWithADistanceField) {
    GlyphAtlas atlas(256, 128);
    const int a = Regular().GlyphIndex('A');
    const GlyphAtlas::Glyph* g = atlas.Find(Regular(), a);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->visible);
    const uint64_t version = atlas.Version();
    EXPECT_EQ(atlas.Find(Regular(), a), g);
    EXPECT_EQ(atlas.Version(), version);
    EXPECT_EQ(atlas.Epoch(), 0u);  // room enough: nothing moved
    EXPECT_EQ(atlas.GlyphCount(), 1u);
    // The same glyph index of another face is another glyph.
    EXPECT_NE(atlas.Find(Bold(), a), g);
    EXPECT_EQ(atlas.GlyphCount(), 2u);

    // Inside the raster: the outline value (128) is crossed, the margin is outside.
    const int x0 = static_cast<int>(g->u0 * static_cast<float>(atlas.Width()) + 0.5f);
    const int x1 = static_cast<int>(g->u1 * static_cast<float>(atlas.Width()) + 0.5f);
    const int y0 = static_cast<int>(g->v0 * static_cast<float>(atlas.Height()) + 0.5f);
    const int y1 = static_cast<int>(g->v1 * static_cast<float>(atlas.Height()) + 0.5f);
    int inside = 0, outside = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t v = atlas.Pixels()[static_cast<std::size_t>(y * atlas.Width() + x)];
            (v > 128 ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    EXPECT_LT(atlas.Pixels()[static_cast<std::size_t>(y0 * atlas.Width() + x0)], 128);
    // An A stands on the baseline and reaches up about a cap height.
    EXPECT_NEAR(g->bottom, 0.0f, 0.2f);
    EXPECT_GT(g->top, 0.5f);

    const GlyphAtlas::Glyph* space = atlas.Find(Regular(), Regular().GlyphIndex(' '));
    ASSERT_NE(space, nullptr);
    EXPECT_FALSE(space->visible);
}

TEST_F(EngineFont, AtlasGrowsWithoutMovingGlyphs) {
    GlyphAtlas atlas(128, 64);
    const GlyphAtlas::Glyph* first = atlas.Find(Regular(), Regular().GlyphIndex(0xD55C));  // 한
    ASSERT_NE(first, nullptr);
    const auto pixelAt = [&](float u, float v) {
        const int x = static_cast<int>(u * static_cast<float>(atlas.Width()));
        const int y = static_cast<int>(v * static_cast<float>(atlas.Height()));
        return atlas.Pixels()[static_cast<std::size_t>(y * atlas.Width() + x)];
    };
    // A row through the middle of the glyph, read through its coordinates.
    const auto middleRow = [&] {
        std::vector<uint8_t> row;
        for (int k = 0; k < 8; ++k) {
            row.push_back(pixelAt(first->u0 + (first->u1 - first->u0) * static_cast<float>(k) / 8.0f,
                                  (first->v0 + first->v1) / 2));
        }
        return row;
    };
    const std::vector<uint8_t> before = middleRow();
    const std::string hangul = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xEB\xA7\x88\xEB\xB0\x94\xEC\x82\xAC"
                               "\xEC\x95\x84\xEC\x9E\x90\xEC\xB0\xA8";
    for (std::size_t i = 0; i < hangul.size();) {
        ASSERT_NE(atlas.Find(Regular(), Regular().GlyphIndex(engine::NextCodepoint(hangul, i))), nullptr);
    }
    ASSERT_GT(atlas.Height(), 64);
    EXPECT_EQ(atlas.Width(), 128);
    EXPECT_GT(atlas.Epoch(), 0u);
    EXPECT_EQ(middleRow(), before);

    // Cleared, it starts again: the same glyph is rasterised anew.
    const uint32_t epoch = atlas.Epoch();
    atlas.Clear();
    EXPECT_EQ(atlas.GlyphCount(), 0u);
    EXPECT_NE(atlas.Epoch(), epoch);
    ASSERT_NE(atlas.Find(Regular(), Regular().GlyphIndex(0xD55C)), nullptr);
    EXPECT_EQ(atlas.GlyphCount(), 1u);
}

// The file the build makes gives the game the very atlas it would have
// rasterised: the same pixels, the same glyphs, and room after them for more.
TEST_F(EngineFont, GlyphFieldFileGivesTheAtlasItWouldHaveMade) {
    const engine::FontFaces& faces = *s_faces;
    GlyphAtlas made;
    engine::AddAsciiGlyphs(made, faces);
    const std::vector<const Font*> both{&Regular(), &Bold()};
    const std::vector<uint8_t> file = made.Save(both);

    GlyphAtlas taken;
    std::string why;
    ASSERT_TRUE(taken.Adopt(file, both, why)) << why;
    EXPECT_EQ(taken.Width(), made.Width());
    EXPECT_EQ(taken.Height(), made.Height());
    EXPECT_EQ(taken.Pixels(), made.Pixels());
    EXPECT_EQ(taken.GlyphCount(), made.GlyphCount());
    EXPECT_NE(taken.Epoch(), 0u);  // coordinates taken before are stale
    for (const Font* font : both) {
        for (int c = 32; c < 127; ++c) {
            GlyphAtlas::Glyph a = *made.Find(*font, font->GlyphIndex(c));
            GlyphAtlas::Glyph b = *taken.Find(*font, font->GlyphIndex(c));
            EXPECT_TRUE(a == b) << static_cast<char>(c);  // (memcmp would read the padding after `visible`)
        }
    }
    EXPECT_EQ(taken.GlyphCount(), made.GlyphCount());  // every one was found, none made again
    // A glyph the file lacks is rasterised into the room after the others, as it would have been.
    const int han = Regular().GlyphIndex(0xD55C);  // 한
    const GlyphAtlas::Glyph a = *made.Find(Regular(), han);
    const GlyphAtlas::Glyph b = *taken.Find(Regular(), han);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(taken.Pixels(), made.Pixels());
    // The same atlas makes the same file.
    GlyphAtlas again;
    engine::AddAsciiGlyphs(again, faces);
    EXPECT_EQ(again.Save(both), file);
}

// A damaged file, or one made from other fonts, is refused with the atlas
// left as it was: the game then rasterises.
TEST_F(EngineFont, GlyphFieldFileFromOtherFontsOrDamagedIsRefused) {
    GlyphAtlas made;
    engine::AddAsciiGlyphs(made, *s_faces);
    const std::vector<const Font*> both{&Regular(), &Bold()};
    const std::vector<uint8_t> file = made.Save(both);
    // Where the parts start: the faces' fingerprints, the atlas's size, the first glyph.
    const std::size_t fingerprints = 24, atlas = 40, glyph = 64;
    const auto put32 = [](std::vector<uint8_t>& f, std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) f[at + static_cast<std::size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    };
    const auto putFloat = [&](std::vector<uint8_t>& f, std::size_t at, float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        put32(f, at, bits);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::vector<const Font*> fonts;
    };
    const std::vector<Case> cases = {
        {"empty", [](auto& f) { f.clear(); }, both},
        {"cut short", [](auto& f) { f.resize(f.size() - 1); }, both},
        {"one byte too many", [](auto& f) { f.push_back(0); }, both},
        {"another magic", [](auto& f) { f[0] = 'X'; }, both},
        {"another format", [&](auto& f) { put32(f, 8, 99); }, both},
        {"another raster size", [&](auto& f) { put32(f, 12, 32); }, both},
        {"the faces swapped", [](auto&) {}, {&Bold(), &Regular()}},
        {"one face only", [](auto&) {}, {&Regular()}},
        {"another font file", [&](auto& f) { f[fingerprints + 4] ^= 1; }, both},
        {"an atlas too big", [&](auto& f) { put32(f, atlas, 1u << 20); }, both},
        {"a shelf past the atlas", [&](auto& f) { put32(f, atlas + 12, 4096); }, both},
        {"a glyph of a third face", [&](auto& f) { put32(f, glyph, 2); }, both},
        {"a glyph past the font's glyphs", [&](auto& f) { put32(f, glyph + 4, 1u << 30); }, both},
        {"a glyph off the atlas (u0)", [&](auto& f) { putFloat(f, glyph + 8 + 4 * 4, 1.5f); }, both},
        {"a glyph of no size at all (left)", [&](auto& f) { putFloat(f, glyph + 8, std::nanf("")); }, both},
        {"a glyph twice", [&](auto& f) { std::copy_n(f.begin() + glyph, 44, f.begin() + glyph + 44); }, both},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = file;
        c.damage(damaged);
        GlyphAtlas atlasNow(128, 64);
        ASSERT_NE(atlasNow.Find(Regular(), Regular().GlyphIndex('A')), nullptr);
        const std::vector<uint8_t> before = atlasNow.Pixels();
        const uint64_t version = atlasNow.Version();
        std::string why;
        EXPECT_FALSE(atlasNow.Adopt(damaged, c.fonts, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(atlasNow.Width(), 128) << c.what;
        EXPECT_EQ(atlasNow.GlyphCount(), 1u) << c.what;
        EXPECT_EQ(atlasNow.Pixels(), before) << c.what;
        EXPECT_EQ(atlasNow.Version(), version) << c.what;
    }
}

struct BadFont {
    const char* what;
    std::vector<unsigned char> bytes;
};

TEST(EngineFontFiles, DamagedFilesAreRefusedWithTheirName) {
    std::vector<unsigned char> real;
    {
        std::ifstream in(engine::FontSearchList(false).front(), std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(real.size(), 4096u) << "the Nanum font is not installed";
    // The first table claims to run far past the end of the file.
    std::vector<unsigned char> overlong = real;
    for (int k = 0; k < 4; ++k) overlong[12 + 12 + static_cast<std::size_t>(k)] = 0x7F;
    const std::vector<BadFont> cases = {
        {"empty", {}},
        {"a table past the end", overlong},
        {"a collection pointing nowhere", {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0x7F, 0, 0, 0, 0, 0}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'}},
        {"cut short", std::vector<unsigned char>(real.begin(), real.begin() + 2048)},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Font::FromBytes(c.bytes, "Fonts/Broken.ttf", error), nullptr) << c.what;
        EXPECT_NE(error.find("Fonts/Broken.ttf"), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    EXPECT_EQ(Font::Load("/nonexistent/Font.ttf", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos) << error;
}


// Damage inside the tables, where stb_truetype would follow it: each case
// changes a real font in one place, and the font is refused, naming the
// file and the table, before the rasteriser reads a byte of it.
namespace {
std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
uint32_t Be16(const std::vector<unsigned char>& b, std::size_t at) { return static_cast<uint32_t>(b[at] << 8 | b[at + 1]); }
uint32_t Be32(const std::vector<unsigned char>& b, std::size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
void Put16(std::vector<unsigned char>& b, std::size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
std::size_t TableOffset(const std::vector<unsigned char>& b, const char* tag) {
    for (std::size_t t = 0; t < Be16(b, 4); ++t) {
        if (std::memcmp(&b[12 + 16 * t], tag, 4) == 0) return Be32(b, 12 + 16 * t + 8);
    }
    return 0;
}
// The Unicode subtable the rasteriser uses (Nanum's is the last, format 4).
std::size_t UnicodeMap(const std::vector<unsigned char>& b) {
    const std::size_t cmap = TableOffset(b, "cmap");
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < Be16(b, cmap + 2); ++i) {
        const std::size_t record = cmap + 4 + 8 * i;
        if (Be16(b, record) == 3 && Be16(b, record + 2) == 1) chosen = cmap + Be32(b, record + 4);
    }
    return chosen;
}
// Where glyph `g` starts in the file.
std::size_t GlyphAt(const std::vector<unsigned char>& b, std::size_t g) {
    const bool longLoca = Be16(b, TableOffset(b, "head") + 50) == 1;
    const std::size_t loca = TableOffset(b, "loca");
    return TableOffset(b, "glyf") + (longLoca ? Be32(b, loca + 4 * g) : 2 * Be16(b, loca + 2 * g));
}
// A glyph of the font with an outline of at least two contours.
std::size_t SomeOutline(const std::vector<unsigned char>& b, const Font& font) {
    for (uint32_t cp : {0x8Bu, 0xD55Cu, 0x42u, 0x41u}) {
        const auto g = static_cast<std::size_t>(font.GlyphIndex(cp));
        if (g != 0 && static_cast<int16_t>(Be16(b, GlyphAt(b, g))) >= 2) return g;
    }
    return 0;
}
}  // namespace

TEST(EngineFontFiles, DamageInsideTheTablesIsRefusedBeforeTheRasteriserReadsIt) {
    const std::vector<unsigned char> real = ReadBytes(engine::FontSearchList(false).front());
    ASSERT_GT(real.size(), 4096u) << "the Nanum font is not installed";
    std::string error;
    const auto font = Font::FromBytes(real, "NanumGothic.ttf", error);
    ASSERT_TRUE(font) << error;
    const std::size_t outline = SomeOutline(real, *font);
    ASSERT_NE(outline, 0u);
    const std::size_t map = UnicodeMap(real);
    ASSERT_EQ(Be16(real, map), 4u) << "the test expects a format 4 Unicode map";

    struct Damage {
        const char* what;
        const char* table;  // named in the message
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    const std::vector<Damage> cases = {
        {"no units per em", "head", [](auto& b) { Put16(b, TableOffset(b, "head") + 18, 0); }},
        {"an unknown location format", "head", [](auto& b) { Put16(b, TableOffset(b, "head") + 50, 7); }},
        {"no horizontal metrics", "hhea", [](auto& b) { Put16(b, TableOffset(b, "hhea") + 34, 0); }},
        {"more glyphs than metrics", "hmtx", [](auto& b) { Put16(b, TableOffset(b, "maxp") + 4, 0xFFFF); }},
        {"the Unicode map past the table", "cmap",
         [](auto& b) {
             const std::size_t cmap = TableOffset(b, "cmap");
             for (std::size_t i = 0; i < Be16(b, cmap + 2); ++i) Put16(b, cmap + 4 + 8 * i + 4, 0x7FFF);
         }},
        {"search steps that do not fit the segments", "cmap", [map](auto& b) { Put16(b, map + 12, 0xFFF0); }},
        {"a segment mapping past the table", "cmap",
         [map](auto& b) {
             const std::size_t segX2 = Be16(b, map + 6);
             Put16(b, map + 16 + 3 * segX2, 0xFFFE);  // the first segment's range offset
         }},
        {"a mapping format the rasteriser asserts on", "cmap", [map](auto& b) { Put16(b, map, 2); }},
        {"a glyph past the glyf table", "loca",
         [](auto& b) {
             const std::size_t loca = TableOffset(b, "loca");
             const bool longLoca = Be16(b, TableOffset(b, "head") + 50) == 1;
             if (longLoca) {
                 b[loca + 4] = b[loca + 5] = 0x7F;
             } else {
                 Put16(b, loca + 2, 0xFFFF);
             }
         }},
        {"contour ends out of order", "glyf",
         [outline](auto& b) {
             const std::size_t at = GlyphAt(b, outline);
             Put16(b, at + 10, Be16(b, at + 12) + 1);  // the first contour ends after the second
         }},
        {"a composite glyph made of itself", "glyf",
         [outline](auto& b) {
             const std::size_t at = GlyphAt(b, outline);
             Put16(b, at, 0xFFFF);                // numberOfContours -1: a composite
             Put16(b, at + 10, 0x0002);           // placed by offsets, one component
             Put16(b, at + 12, static_cast<uint32_t>(outline));
             b[at + 14] = b[at + 15] = 0;
         }},
        {"a component placed by matching points", "glyf",
         [outline](auto& b) {
             const std::size_t at = GlyphAt(b, outline);
             Put16(b, at, 0xFFFF);
             Put16(b, at + 10, 0x0000);
             Put16(b, at + 12, 3);
         }},
        {"a kern pair list past the table", "kern", [](auto& b) { Put16(b, TableOffset(b, "kern") + 10, 0xFFFF); }},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = real;
        c.apply(bytes);
        ASSERT_NE(bytes, real) << c.what;
        std::string why;
        EXPECT_EQ(Font::FromBytes(bytes, "Fonts/Broken.ttf", why), nullptr) << c.what;
        EXPECT_NE(why.find("Fonts/Broken.ttf"), std::string::npos) << c.what << ": " << why;
        EXPECT_NE(why.find(c.table), std::string::npos) << c.what << ": " << why;
    }
}

// A font file that passed the whole check is spared the outline walk on
// later loads while it is the same file; one put in its place is checked
// whole again (and a damaged one refused), and a file changed only just now
// is never taken on trust.
TEST(EngineFontFiles, VerdictsSpareOnlyTheFileThatPassed) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        ("brimlet-font-verdicts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<unsigned char> real = ReadBytes(engine::FontSearchList(false).front());
    ASSERT_GT(real.size(), 4096u) << "the Nanum font is not installed";
    const auto write = [](const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const std::filesystem::path face = folder / "Face.ttf", cache = folder / "cache" / "fonts.txt";
    write(face, real);
    std::string error;
    {
        // Just written: checked whole, and not written in.
        engine::FontVerdicts verdicts(cache);
        ASSERT_TRUE(Font::Load(face, error, &verdicts)) << error;
        EXPECT_TRUE(verdicts.Save());
        engine::FontVerdicts again(cache);
        ASSERT_TRUE(Font::Load(face, error, &again)) << error;
        EXPECT_EQ(again.Hits(), 0) << "a file changed a moment ago was taken on trust";
    }
    {
        // Settled (no wait for the test): written in, then spared the walk.
        engine::FontVerdicts verdicts(cache, 0.0);
        ASSERT_TRUE(Font::Load(face, error, &verdicts)) << error;
        EXPECT_EQ(verdicts.Hits(), 0);
        ASSERT_TRUE(verdicts.Save());
        engine::FontVerdicts again(cache, 0.0);
        const auto font = Font::Load(face, error, &again);
        ASSERT_TRUE(font) << error;
        EXPECT_EQ(again.Hits(), 1);
        EXPECT_GT(font->Width("한글 Brimlet", 10.0f), 0.0f);
    }
    {
        // A damaged copy of the same size and times put in the file's place.
        std::string why;
        const auto realFont = Font::FromBytes(real, "NanumGothic.ttf", why);
        ASSERT_TRUE(realFont) << why;
        std::vector<unsigned char> damaged = real;
        const std::size_t at = GlyphAt(damaged, SomeOutline(damaged, *realFont));
        Put16(damaged, at + 10, Be16(damaged, at + 12) + 1);  // contour ends out of order
        const std::filesystem::path beside = folder / "Face.ttf.new";
        write(beside, damaged);
        std::filesystem::last_write_time(beside, std::filesystem::last_write_time(face));
        std::filesystem::rename(beside, face);
        engine::FontVerdicts verdicts(cache, 0.0);
        EXPECT_EQ(Font::Load(face, why, &verdicts), nullptr);
        EXPECT_NE(why.find("glyf"), std::string::npos) << why;
        EXPECT_EQ(verdicts.Hits(), 0);
        ASSERT_TRUE(verdicts.Save());
        engine::FontVerdicts after(cache, 0.0);
        EXPECT_EQ(Font::Load(face, why, &after), nullptr) << "a refused file was written in";
    }
    {
        // A cache file that is not ours is taken for none.
        write(face, real);
        std::ofstream(cache, std::ios::trunc) << "something else\n";
        engine::FontVerdicts verdicts(cache, 0.0);
        ASSERT_TRUE(Font::Load(face, error, &verdicts)) << error;
        EXPECT_EQ(verdicts.Hits(), 0);
    }
    std::filesystem::remove_all(folder);
}

TEST(EngineFontFiles, EveryInstalledFaceOnTheSearchListPassesTheCheck) {
    int found = 0;
    for (bool bold : {false, true}) {
        for (const auto& file : engine::FontSearchList(bold)) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            ++found;
            std::string error;
            const auto font = Font::Load(file, error);
            ASSERT_TRUE(font) << error;
            EXPECT_GT(font->Width("한글 Brimlet", 10.0f), 0.0f) << file;
        }
    }
    EXPECT_GE(found, 2) << "the regular and bold Nanum faces";
}

// A glyph whose box is many ems wide is damage; it is measured but drawn
// blank, instead of taking a raster larger than the atlas.
TEST(EngineFontFiles, AHugeGlyphBoxIsDrawnBlank) {
    std::vector<unsigned char> bytes = ReadBytes(engine::FontSearchList(false).front());
    ASSERT_GT(bytes.size(), 4096u);
    std::string error;
    const auto real = Font::FromBytes(bytes, "NanumGothic.ttf", error);
    ASSERT_TRUE(real) << error;
    const std::size_t g = SomeOutline(bytes, *real);
    const std::size_t at = GlyphAt(bytes, g);
    Put16(bytes, at + 2, 0x8001);  // xMin -32767
    Put16(bytes, at + 6, 0x7FFF);  // xMax  32767
    const auto font = Font::FromBytes(bytes, "Wide.ttf", error);
    ASSERT_TRUE(font) << error;
    engine::GlyphAtlas atlas;
    const auto* glyph = atlas.Find(*font, static_cast<int>(g));
    ASSERT_NE(glyph, nullptr);
    EXPECT_FALSE(glyph->visible);
    EXPECT_GT(font->Advance(static_cast<int>(g)), 0.0f);
    // Glyph numbers the font does not have are its missing-glyph box.
    EXPECT_EQ(font->Advance(1 << 20), font->Advance(0));
    EXPECT_EQ(font->Kerning(-5, 1 << 20), font->Kerning(0, 0));
}

// A damaged face where the game looks first is passed over, named, and the
// next face on the list is used; the game starts with a real font.
TEST(EngineFontFiles, ADamagedFaceIsPassedOverForTheNextOneAndNamed) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        ("brimlet-damaged-fonts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    std::vector<unsigned char> bytes;
    for (const auto& file : engine::FontSearchList(false)) {
        if (bytes.empty()) bytes = ReadBytes(file);
    }
    ASSERT_GT(bytes.size(), 4096u) << "the Nanum font is not installed";
    Put16(bytes, TableOffset(bytes, "hhea") + 34, 0);  // no horizontal metrics
    for (const char* name : {"NanumGothic.ttf", "NanumGothicBold.ttf"}) {
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
    }
    const char* before = std::getenv("BRIMLET_FONT_DIR");
    const std::string kept = before ? before : "";
    setenv("BRIMLET_FONT_DIR", folder.c_str(), 1);
    std::string error;
    const engine::FontFaces faces = engine::LoadFontFaces(error);
    if (before) {
        setenv("BRIMLET_FONT_DIR", kept.c_str(), 1);
    } else {
        unsetenv("BRIMLET_FONT_DIR");
    }
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(faces.regular) << error;
    EXPECT_EQ(faces.regular->Name().find(folder.string()), std::string::npos) << "the damaged face is not used";
    EXPECT_NE(error.find((folder / "NanumGothic.ttf").string()), std::string::npos) << error;
    EXPECT_NE(error.find("hhea"), std::string::npos) << error;
}
}  // namespace
