// The game's font: TrueType files read with stb_truetype, text measured for
// layout, and glyphs rasterised into an atlas for whichever renderer draws.
//
// Sizes are em sizes: a text of size 32 has an em square 32 units high, in
// whatever units the caller measures in (canvas units for widgets, world
// units for text in the scene). Widths include kerning and are the sum of
// the advances, so they do not depend on the raster size of the atlas.
//
// The atlas keeps signed distance fields rather than coverage: one glyph
// raster serves every size on screen, and edges stay sharp when the canvas is
// scaled up or down. Glyphs are rasterised the first time they are asked for
// (Korean has thousands; a game shows a few dozen) and kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Widgets.h"

namespace engine {

// The next code point of UTF-8 `text` from byte `i`, moving `i` past it. A
// malformed or truncated sequence gives U+FFFD and moves one byte on, so
// every byte string can be walked to its end.
uint32_t NextCodepoint(std::string_view text, std::size_t& i);

// What this machine's fonts were found to be: the files that passed the
// whole check before, each by what would change with any change to it (its
// device and inode, size, modification and change times) and a hash of its
// first bytes (the table directory, with every table's checksum). The walk
// over every glyph outline is the costly part of the check (thousands of
// glyphs a Korean face); a file found here is spared it, and the other
// tables are checked all the same. The verdicts live in one small file of
// the user's cache; one that cannot be read, or reads oddly, is taken for
// none, and a font that fails is never written in. A file changed in the
// last moments is not written in either: file times move in clock ticks,
// and a change in the tick of the one before could keep its change time.
class FontVerdicts {
public:
    static constexpr double kSettleSeconds = 2.0;
    explicit FontVerdicts(std::filesystem::path file, double settleSeconds = kSettleSeconds);
    bool Knows(const std::string& key) const;
    void Add(const std::string& key);
    // Writes the file again when a font was added. False when it could not
    // (the next start then checks the whole file again).
    bool Save() const;
    int Hits() const { return m_hits; }  // fonts spared the walk since made
    const std::filesystem::path& File() const { return m_file; }

private:
    friend class Font;
    static constexpr std::size_t kMostKept = 8;  // the newest; the game uses two
    std::filesystem::path m_file;
    double m_settle = kSettleSeconds;  // seconds since a file's last change before it is written in
    std::vector<std::string> m_keys;  // oldest first
    bool m_changed = false;
    mutable int m_hits = 0;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a TrueType file; on failure returns null and says why (naming the
    // file). Damaged or hostile bytes are refused here, never read past.
    // With `verdicts`, a file found there is spared the glyph outline walk,
    // and one that passes the whole check is added (an ordinary file on the
    // desktop only: the rest are checked whole).
    static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error,
                                      FontVerdicts* verdicts = nullptr);
    static std::unique_ptr<Font> FromBytes(std::vector<unsigned char> bytes, std::string name, std::string& error);

    const std::string& Name() const { return m_name; }

    // Glyph index of a code point; 0 is the font's "missing glyph" box.
    int GlyphIndex(uint32_t codepoint) const;
    bool HasGlyph(uint32_t codepoint) const { return GlyphIndex(codepoint) != 0; }

    // Per em unit of size: multiply by the text size.
    float Ascent() const { return m_ascent; }    // above the baseline
    float Descent() const { return m_descent; }  // below it (negative)
    float LineAdvance() const { return m_ascent - m_descent + m_lineGap; }
    float Advance(int glyph) const;
    float Kerning(int glyph, int next) const;

    // Width of the widest line of `text` (UTF-8, lines split at '\n') at `size`.
    float Width(std::string_view text, float size) const;

    // Tells this font file from another (its length and table directory,
    // which holds every table's checksum): glyph rasters made from one font
    // are only taken for a font with the same fingerprint.
    uint64_t Fingerprint() const { return m_fingerprint; }
    int GlyphCount() const { return m_numGlyphs; }

private:
    friend class GlyphAtlas;
    struct Impl;
    Font() = default;
    static std::unique_ptr<Font> FromImpl(std::unique_ptr<Impl> impl, std::string name, std::string& error,
                                          bool outlinesKnown = false);
    std::unique_ptr<Impl> m_impl;
    std::string m_name;
    uint64_t m_fingerprint = 0;
    int m_numGlyphs = 0;
    float m_ascent = 0, m_descent = 0, m_lineGap = 0;
    float m_asciiAdvance[128] = {};
    int m_asciiGlyph[128] = {};
};

// The regular and bold faces the interface uses.
struct FontFaces {
    std::unique_ptr<Font> regular;
    std::unique_ptr<Font> bold;  // falls back to the regular face when absent

    const Font* Face(bool wantBold) const { return wantBold && bold ? bold.get() : regular.get(); }
};

// The files looked for, in order, for the regular and the bold face
// (Debian's fonts-nanum first). `BRIMLET_FONT_DIR`, when set, is searched
// before them for the same file names.
std::vector<std::filesystem::path> FontSearchList(bool bold);

// Loads the first face found on each list, passing over damaged files. With
// no regular face the result is empty and `error` lists where it looked;
// otherwise `error` names the damaged files passed over (empty when none).
// `verdicts` as for Font::Load; saved again when a face was added.
FontFaces LoadFontFaces(std::string& error, FontVerdicts* verdicts = nullptr);

// Layout widths from the real font, for `Text::SetMetrics`.
class FontMetrics : public TextMetrics {
public:
    explicit FontMetrics(const FontFaces& faces) : m_faces(&faces) {}
    float Width(const std::string& text, float fontSize, bool bold) const override {
        const Font* face = m_faces->Face(bold);
        return face ? face->Width(text, fontSize) : 0.0f;
    }

private:
    const FontFaces* m_faces;
};

// Glyph rasters packed into one single-channel picture (a signed distance
// field: 128 on the outline, more inside, less outside). The renderer uploads
// `Pixels()` whenever `Version()` has changed.
class GlyphAtlas {
public:
    // Em size of the rasters in atlas pixels, and the margin of distance
    // field around each glyph.
    static constexpr float kRasterSize = 48.0f;
    static constexpr int kPadding = 6;
    static constexpr int kMaxSize = 4096;
    // The widest or tallest a glyph may be drawn, in ems.
    static constexpr float kMaxGlyphEms = 4.0f;

    explicit GlyphAtlas(int width = 1024, int height = 512);

    struct Glyph {
        // Placement relative to the pen on the baseline, per em unit (y up).
        float left = 0, bottom = 0, right = 0, top = 0;
        // Where the raster sits, as fractions of the atlas (v = 0 at the first row).
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool visible = false;  // false for blanks: nothing to draw
        friend bool operator==(const Glyph&, const Glyph&) = default;
    };

    // The glyph of `glyphIndex` in `font`, rasterised on first use. Null only
    // when the atlas is full even at its largest; it is then cleared, so the
    // next frame finds room again.
    const Glyph* Find(const Font& font, int glyphIndex);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    uint64_t Version() const { return m_version; }
    // Changes when glyphs already found move (the atlas grew or was cleared):
    // coordinates taken before are stale then.
    uint32_t Epoch() const { return m_epoch; }
    std::size_t GlyphCount() const { return m_glyphs.size(); }
    // Drops every glyph (the picture is cleared too).
    void Clear();

    // The atlas as a glyph field file, for `faces` in that order (a face
    // the atlas has no glyph of is still named): made at build time so that
    // the game starts without rasterising (tools/glyphs).
    std::vector<uint8_t> Save(std::span<const Font* const> faces) const;
    // Takes the glyphs of a glyph field file made for `faces`, replacing
    // what the atlas held. False, with the atlas as it was and the reason in
    // `why`, when the file is damaged or was made from other font files (a
    // font updated since the build): the glyphs are then rasterised as usual.
    bool Adopt(std::span<const uint8_t> file, std::span<const Font* const> faces, std::string& why);

private:
    bool Place(int w, int h, int& x, int& y);
    bool Grow();

    int m_width, m_height;
    std::vector<uint8_t> m_pixels;
    uint64_t m_version = 1;
    uint32_t m_epoch = 0;
    // Shelf packing: rows of glyphs, each row as tall as its tallest glyph.
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
    std::unordered_map<uint64_t, Glyph> m_glyphs;
    std::unordered_map<const Font*, uint32_t> m_fontIds;
};

// Rasterises the glyphs every atlas starts with: the printable ASCII of each
// face, regular first. Numbers and signs first seen in the middle of a run
// would otherwise grow the atlas then.
void AddAsciiGlyphs(GlyphAtlas& atlas, const FontFaces& faces);

}  // namespace engine
