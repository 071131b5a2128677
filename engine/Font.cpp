#include "engine/Font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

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
    float emScale = 1.0f;  // em units per font unit
};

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
    // stb_truetype trusts the tables it reads; check the outline of the file
    // first so that a truncated or foreign file is refused rather than read.
    const unsigned char* data = impl->bytes.data();
    const std::size_t size = impl->bytes.size();
    const auto be16 = [&](std::size_t at) { return static_cast<uint32_t>(data[at] << 8 | data[at + 1]); };
    const auto be32 = [&](std::size_t at) {
        return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
               static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
    };
    // A collection ("ttcf") lists where its fonts start; the first is used.
    bool ok = size >= 16;
    std::size_t start = 0;
    if (ok && std::memcmp(data, "ttcf", 4) == 0) start = be32(12);
    ok = ok && start + 12 <= size;
    if (ok) {
        const uint32_t tables = be16(start + 4);
        ok = start + 12 + 16ull * tables <= size;
        for (uint32_t t = 0; ok && t < tables; ++t) {
            const std::size_t entry = start + 12 + 16ull * t;
            ok = static_cast<uint64_t>(be32(entry + 8)) + be32(entry + 12) <= size;
        }
    }
    if (!ok || stbtt_GetFontOffsetForIndex(data, 0) != static_cast<int>(start) ||
        !stbtt_InitFont(&impl->info, data, static_cast<int>(start))) {
        error = name + ": not a TrueType font, or a damaged one";
        return nullptr;
    }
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
        font->m_asciiGlyph[c] = stbtt_FindGlyphIndex(&font->m_impl->info, c);
        font->m_asciiAdvance[c] = font->Advance(font->m_asciiGlyph[c]);
    }
    return font;
}

int Font::GlyphIndex(uint32_t codepoint) const {
    if (codepoint < 128) return m_asciiGlyph[codepoint];
    return stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(codepoint));
}

float Font::Advance(int glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&m_impl->info, glyph, &advance, &bearing);
    return static_cast<float>(advance) * m_impl->emScale;
}

float Font::Kerning(int glyph, int next) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&m_impl->info, glyph, next)) * m_impl->emScale;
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
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, glyphIndex, kPadding, 128,
                                           128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff);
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
