// Font files (engine/Font.h): refused with the file's name, or loaded so
// that measuring any text and drawing its glyphs reads only the file's bytes.
#include "FuzzInput.h"
#include "engine/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    std::string error;
    const auto font = engine::Font::FromBytes(std::vector<unsigned char>(data, data + size), "Fuzz.ttf", error);
    if (!font) {
        Require(error.find("Fuzz.ttf") != std::string::npos, "a refused font is named");
        return 0;
    }
    // The texts the game shows, a few ranges of code points, and glyph
    // numbers the font may not have.
    (void)font->Width("Brimlet 0123 한글 점수\n골드", 32.0f);
    for (uint32_t cp : {0x20u, 0x41u, 0xACu, 0x3131u, 0xAC00u, 0xD55Cu, 0xFFFDu, 0x1F600u, 0x10FFFFu}) {
        (void)font->GlyphIndex(cp);
    }
    for (int glyph : {-1, 0, 1, 2, 3, 100, 65535, 1 << 24}) {
        (void)font->Advance(glyph);
        (void)font->Kerning(glyph, 1);
    }
    // Drawing is the slow part: a few glyphs, the ones the text above uses.
    engine::GlyphAtlas atlas(64, 64);
    for (uint32_t cp : {0x41u, 0xD55Cu}) (void)atlas.Find(*font, font->GlyphIndex(cp));
    (void)atlas.Find(*font, 1);
    return 0;
}
