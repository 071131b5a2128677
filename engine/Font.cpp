#include "engine/Font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/TrueTypeCheck.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

uint32_t NextCodepoint(std::string_view text, std::size_t& i) {
    constexpr uint32_t kReplacement = 0xFFFD;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    uint32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07u;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

struct Font::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    TrueTypeLayout layout;
    float emScale = 1.0f;  // em units per font unit

    // A glyph index the font has; anything else is its missing-glyph box.
    int Checked(int glyph) const { return glyph >= 0 && glyph < layout.numGlyphs ? glyph : 0; }
};

namespace {
// Larger than any font file the game uses; a bigger file is taken for a wrong one.
constexpr std::streamoff kMaxFontBytes = 64 << 20;
}  // namespace

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > kMaxFontBytes) {
        error = file.string() + ": " + std::to_string(size) + " bytes, too large for a font";
        return nullptr;
    }
    std::vector<unsigned char> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size < 0 || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    return FromBytes(std::move(bytes), file.string(), error);
}

std::unique_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes, std::string name, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    // stb_truetype trusts every offset in the tables it reads: the whole
    // of what it will read is checked first (engine/TrueTypeCheck.h).
    const unsigned char* data = impl->bytes.data();
    std::string why;
    if (impl->bytes.size() > static_cast<std::size_t>(kMaxFontBytes)) {
        why = "too large for a font";
    } else if (CheckTrueType(data, impl->bytes.size(), impl->layout, why) &&
               (stbtt_GetFontOffsetForIndex(data, 0) != static_cast<int>(impl->layout.start) ||
                !stbtt_InitFont(&impl->info, data, static_cast<int>(impl->layout.start)))) {
        why = "not a TrueType font stb_truetype reads";
    }
    if (!why.empty()) {
        error = name + ": not a usable TrueType font (" + why + ")";
        return nullptr;
    }
    // Kerning comes from the kern table alone (Font::Kerning); the
    // rasteriser's reading of GPOS is never asked for.
    impl->info.gpos = 0;
    std::unique_ptr<Font> font(new Font());
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
    impl->emScale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
    font->m_ascent = static_cast<float>(ascent) * impl->emScale;
    font->m_descent = static_cast<float>(descent) * impl->emScale;
    font->m_lineGap = static_cast<float>(gap) * impl->emScale;
    font->m_impl = std::move(impl);
    font->m_name = std::move(name);
    for (int c = 0; c < 128; ++c) {
        font->m_asciiGlyph[c] = font->m_impl->Checked(stbtt_FindGlyphIndex(&font->m_impl->info, c));
        font->m_asciiAdvance[c] = font->Advance(font->m_asciiGlyph[c]);
    }
    return font;
}

int Font::GlyphIndex(uint32_t codepoint) const {
    if (codepoint < 128) return m_asciiGlyph[codepoint];
    if (codepoint > 0x10FFFF) return 0;
    return m_impl->Checked(stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(codepoint)));
}

float Font::Advance(int glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&m_impl->info, m_impl->Checked(glyph), &advance, &bearing);
    return static_cast<float>(advance) * m_impl->emScale;
}

float Font::Kerning(int glyph, int next) const {
    // The first kern subtable's pairs, sorted by (left, right) glyph.
    const TrueTypeLayout& layout = m_impl->layout;
    if (layout.kern == 0) return 0.0f;
    const unsigned char* pairs = m_impl->bytes.data() + layout.kern;
    const auto be16 = [](const unsigned char* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); };
    const uint32_t needle = static_cast<uint32_t>(m_impl->Checked(glyph)) << 16 | static_cast<uint32_t>(m_impl->Checked(next));
    uint32_t low = 0, high = layout.kernPairs;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const unsigned char* pair = pairs + 6u * mid;
        const uint32_t straw = be16(pair) << 16 | be16(pair + 2);
        if (needle < straw) {
            high = mid;
        } else if (needle > straw) {
            low = mid + 1;
        } else {
            return static_cast<float>(static_cast<int16_t>(be16(pair + 4))) * m_impl->emScale;
        }
    }
    return 0.0f;
}

float Font::Width(std::string_view text, float size) const {
    float widest = 0.0f, line = 0.0f;
    int previous = -1;
    for (std::size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            previous = -1;
            continue;
        }
        const int glyph = GlyphIndex(cp);
        if (previous >= 0) line += Kerning(previous, glyph);
        line += cp < 128 ? m_asciiAdvance[cp] : Advance(glyph);
        previous = glyph;
    }
    return std::max(widest, line) * size;
}

std::vector<std::filesystem::path> FontSearchList(bool bold) {
    const char* names[] = {bold ? "NanumGothicBold.ttf" : "NanumGothic.ttf",
                           bold ? "NanumBarunGothicBold.ttf" : "NanumBarunGothic.ttf"};
    std::vector<std::filesystem::path> folders;
    if (const char* dir = std::getenv("BRIMLET_FONT_DIR"); dir && *dir) folders.emplace_back(dir);
    folders.emplace_back("/usr/share/fonts/truetype/nanum");
    folders.emplace_back("/usr/local/share/fonts/truetype/nanum");
    folders.emplace_back("/usr/share/fonts/nanum");
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        for (const char* name : names) files.push_back(folder / name);
    }
    return files;
}

namespace {
std::unique_ptr<Font> LoadFirst(const std::vector<std::filesystem::path>& files, std::string& problems) {
    for (const auto& file : files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::string error;
        if (auto font = Font::Load(file, error)) return font;
        problems += (problems.empty() ? "" : "; ") + error;
    }
    return nullptr;
}
}  // namespace

FontFaces LoadFontFaces(std::string& error) {
    FontFaces faces;
    std::string problems;
    const auto regular = FontSearchList(false);
    faces.regular = LoadFirst(regular, problems);
    if (!faces.regular) {
        error = "no usable font";
        if (!problems.empty()) error += " (" + problems + ")";
        error += "; looked for";
        for (const auto& f : regular) error += " " + f.string();
        return faces;
    }
    faces.bold = LoadFirst(FontSearchList(true), problems);
    // The faces that were passed over are still worth a word.
    error = problems;
    return faces;
}

// --- The atlas -------------------------------------------------------------

GlyphAtlas::GlyphAtlas(int width, int height)
    : m_width(std::clamp(width, 64, kMaxSize)), m_height(std::clamp(height, 64, kMaxSize)) {
    m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
    m_glyphs.reserve(512);
}

void GlyphAtlas::Clear() {
    std::fill(m_pixels.begin(), m_pixels.end(), uint8_t{0});
    m_glyphs.clear();
    m_shelfX = m_shelfY = m_shelfHeight = 0;
    ++m_version;
    ++m_epoch;
}

bool GlyphAtlas::Grow() {
    if (m_height >= kMaxSize) return false;
    // Rows are stored top to bottom, so a taller picture keeps every glyph
    // where it was; only the v coordinates shrink.
    const int newHeight = std::min(m_height * 2, kMaxSize);
    m_pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(newHeight), 0);
    const float ratio = static_cast<float>(m_height) / static_cast<float>(newHeight);
    for (auto& [key, g] : m_glyphs) {
        g.v0 *= ratio;
        g.v1 *= ratio;
    }
    m_height = newHeight;
    ++m_version;
    ++m_epoch;
    return true;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w > m_width) return false;
    for (;;) {
        if (m_shelfX + w > m_width) {
            m_shelfY += m_shelfHeight + 1;
            m_shelfX = 0;
            m_shelfHeight = 0;
        }
        if (m_shelfY + h <= m_height) break;
        if (!Grow()) return false;
    }
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += w + 1;
    m_shelfHeight = std::max(m_shelfHeight, h);
    return true;
}

const GlyphAtlas::Glyph* GlyphAtlas::Find(const Font& font, int glyphIndex) {
    const auto idIt = m_fontIds.try_emplace(&font, static_cast<uint32_t>(m_fontIds.size())).first;
    const uint64_t key = static_cast<uint64_t>(idIt->second) << 32 | static_cast<uint32_t>(glyphIndex);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return &it->second;

    const stbtt_fontinfo& info = font.m_impl->info;
    const float scale = font.m_impl->emScale * kRasterSize;
    const int glyphId = font.m_impl->Checked(glyphIndex);
    // A glyph box many ems wide is damage, not a letter: it stays blank
    // rather than taking a raster the size of the atlas.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool boxed = stbtt_GetGlyphBox(&info, glyphId, &x0, &y0, &x1, &y1) != 0;
    const float limit = kMaxGlyphEms * kRasterSize;
    const bool drawable = boxed && x1 >= x0 && y1 >= y0 && static_cast<float>(x1 - x0) * scale <= limit &&
                          static_cast<float>(y1 - y0) * scale <= limit;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = drawable ? stbtt_GetGlyphSDF(&info, scale, glyphId, kPadding, 128,
                                                      128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff)
                                  : nullptr;
    Glyph glyph;
    if (sdf && w > 0 && h > 0) {
        int x = 0, y = 0;
        if (!Place(w, h, x, y)) {
            stbtt_FreeSDF(sdf, nullptr);
            Clear();
            return nullptr;
        }
        for (int row = 0; row < h; ++row) {
            std::memcpy(&m_pixels[static_cast<std::size_t>(y + row) * static_cast<std::size_t>(m_width) +
                                  static_cast<std::size_t>(x)],
                        sdf + static_cast<std::ptrdiff_t>(row) * w, static_cast<std::size_t>(w));
        }
        const float inv = 1.0f / kRasterSize;
        glyph.left = static_cast<float>(xoff) * inv;
        glyph.right = static_cast<float>(xoff + w) * inv;
        glyph.top = static_cast<float>(-yoff) * inv;
        glyph.bottom = static_cast<float>(-(yoff + h)) * inv;
        glyph.u0 = static_cast<float>(x) / static_cast<float>(m_width);
        glyph.u1 = static_cast<float>(x + w) / static_cast<float>(m_width);
        glyph.v0 = static_cast<float>(y) / static_cast<float>(m_height);
        glyph.v1 = static_cast<float>(y + h) / static_cast<float>(m_height);
        glyph.visible = true;
        ++m_version;
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    return &m_glyphs.emplace(key, glyph).first->second;
}

}  // namespace engine
