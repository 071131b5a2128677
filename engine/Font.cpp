/*
 * Loads TrueType fonts, measures UTF-8 text with them, and packs their glyphs as signed distance
 * fields into one single-channel atlas. Font bytes, mapped or held in memory, pass CheckTrueType
 * before stb_truetype parses them, and the resulting Font answers in ems, so callers multiply by a
 * text size. FontVerdicts remembers files that passed, which lets a later load ask for a shorter
 * check. GlyphAtlas rasterises a glyph when it is first asked for, grows downwards when full, and
 * empties itself once it can grow no more. Its version and epoch counters tell users when the
 * picture or earlier coordinates have changed. Save writes the atlas to bytes, and Adopt takes
 * them back only for the same faces in the same order.
 */
#include "engine/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/TrueTypeCheck.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
// Chooses between mapping and reading whole files. FontBytes and Font::Load both test it, so the
// code that maps and the code that unmaps are built together or not at all.
#define BRIMLET_FONT_MMAP 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

// Decodes one character at i and moves i past it. The caller must ensure i < text.size(). Bad
// input yields U+FFFD and moves i by a single byte, so a loop over text always ends and picks up
// again at the next valid lead byte.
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
        // The lead byte's low bits start the value and each later byte adds six more. For C3 A9,
        // cp starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
        extra = 1;
        cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07u;
    } else {
        // A continuation byte with no lead (80 to BF) or a byte from F8 up lands here.
        ++i;
        return kReplacement;
    }
    // Tested before any continuation byte is read. With i = 0, extra = 2 and two bytes of text, 0
    // + 2 >= 2, so the sequence is cut short.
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
    // The minimum depends on the length: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. Only i moves on, so the 80 left behind gives a second replacement.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// The font file's bytes: read into memory (fonts made from bytes, the
// browser), or mapped from the file, so that only the parts of a large font
// that are drawn take memory.
struct FontBytes {
    std::vector<unsigned char> held;
    // When set, this takes precedence over held, and mappedSize must be the exact length given to
    // mmap, because the destructor unmaps with it.
    void* mapped = nullptr;
    std::size_t mappedSize = 0;

    FontBytes() = default;
    // A copy would hold the same mapping and unmap it a second time.
    FontBytes(const FontBytes&) = delete;
    FontBytes& operator=(const FontBytes&) = delete;
    ~FontBytes() {
#ifdef BRIMLET_FONT_MMAP
        if (mapped) ::munmap(mapped, mappedSize);
#endif
    }
    const unsigned char* data() const { return mapped ? static_cast<const unsigned char*>(mapped) : held.data(); }
    std::size_t size() const { return mapped ? mappedSize : held.size(); }
    // The whole file has been read once (the check): those pages need not
    // stay. Later reads fetch again what they touch, from the file cache.
    void Release() const {
#ifdef BRIMLET_FONT_MMAP
        if (mapped) ::madvise(mapped, mappedSize, MADV_DONTNEED);
#endif
    }
};

struct Font::Impl {
    FontBytes bytes;
    // Keeps pointers into bytes, so the two must live and die together. Impl is handed about by
    // unique_ptr, which leaves both where they are.
    stbtt_fontinfo info{};
    TrueTypeLayout layout;
    // With 1000 units to the em this is 0.001, and an advance of 600 units becomes 0.6 em.
    float emScale = 1.0f;  // em units per font unit

    // A glyph index the font has; anything else is its missing-glyph box.
    int Checked(int glyph) const { return glyph >= 0 && glyph < layout.numGlyphs ? glyph : 0; }
};

namespace {
// Larger than any font file the game uses; a bigger file is taken for a wrong one.
constexpr std::streamoff kMaxFontBytes = 64 << 20;

// 64-bit FNV-1a of `size` bytes, continuing from `hash`.
uint64_t Fnv1a(const unsigned char* bytes, std::size_t size, uint64_t hash = 0xcbf29ce484222325ull) {
    // The multiplication wraps modulo 2^64 by design. Passing one call's result as hash to the
    // next gives the same value as hashing both pieces in one run.
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}
}  // namespace

Font::~Font() = default;

// --- What this machine's fonts were found to be ----------------------------

namespace {
// Must match the first line of the file exactly. Any other first line leaves the list empty, so
// changing this text discards all stored verdicts.
constexpr const char* kVerdictsHeader = "brimlet font verdicts 1";
constexpr std::size_t kVerdictKeyLength = 200;  // longer lines are not ours
}  // namespace

FontVerdicts::FontVerdicts(std::filesystem::path file, double settleSeconds)
    : m_file(std::move(file)), m_settle(settleSeconds) {
    std::ifstream in(m_file);
    std::string line;
    // A missing file is no error: the list stays empty and each font gets its full check.
    if (!in || !std::getline(in, line) || line != kVerdictsHeader) return;
    while (m_keys.size() < kMostKept && std::getline(in, line)) {
        if (line.empty() || line.size() > kVerdictKeyLength) continue;
        m_keys.push_back(line);
    }
}

bool FontVerdicts::Knows(const std::string& key) const {
    return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

// Keys are kept oldest first, so the one dropped beyond kMostKept is the one added longest ago. A
// repeated key neither moves up nor marks the list as changed.
void FontVerdicts::Add(const std::string& key) {
    if (Knows(key)) return;
    m_keys.push_back(key);
    if (m_keys.size() > kMostKept) m_keys.erase(m_keys.begin());
    m_changed = true;
}

bool FontVerdicts::Save() const {
    // With nothing added there is nothing to write, and the disk is left alone.
    if (!m_changed) return true;
    std::string out = std::string(kVerdictsHeader) + "\n";
    for (const std::string& key : m_keys) out += key + "\n";
    std::error_code ec;
    // The error is not examined here. If the folder is missing, opening the partial file fails and
    // the flush test below reports it.
    std::filesystem::create_directories(m_file.parent_path(), ec);
    // Written beside and renamed over: another copy starting never reads half a file.
    const std::filesystem::path partial = m_file.string() + ".part";
    {
        // The inner block closes the stream before the rename, so the complete file is what gets
        // its final name.
        std::ofstream f(partial, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        // A failed open or write leaves the stream in a failed state that persists, so this single
        // test covers open, write and flush.
        if (!f.flush()) {
            std::filesystem::remove(partial, ec);
            return false;
        }
    }
    std::filesystem::rename(partial, m_file, ec);
    if (ec) std::filesystem::remove(partial, ec);
    return !ec;
}

// --- Fonts -------------------------------------------------------------------

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error, FontVerdicts* verdicts) {
#ifndef BRIMLET_FONT_MMAP
    (void)verdicts;  // files read whole are checked whole
#else
    {
        // Owns the mapping from the moment it is made, so each later return unmaps it through
        // FontBytes.
        auto impl = std::make_unique<Impl>();
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = file.string() + ": cannot be opened";
            return nullptr;
        }
        struct stat st {};
        // Asks about the open descriptor, not the path, so type, size and times belong to the very
        // file being mapped even if the path is replaced meanwhile.
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular && st.st_size > kMaxFontBytes) {
            ::close(fd);
            error = file.string() + ": " + std::to_string(st.st_size) + " bytes, too large for a font";
            return nullptr;
        }
        // mmap refuses a length of zero, so an empty file goes to the stream reading below.
        if (regular && st.st_size > 0) {
            void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                // The mapping outlives the descriptor, which is closed next. If mmap fails, mapped
                // stays null and the file is read through a stream instead.
                impl->bytes.mapped = map;
                impl->bytes.mappedSize = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
        // What cannot be mapped (a pipe, an empty file) is read as before.
        if (impl->bytes.mapped) {
            // Any write to the file, or another file put in its place, moves
            // its change time or inode (which no one can set back).
            std::string key;
            if (verdicts) {
                // Only the first 64 KiB are hashed. Hashing the whole file would bring in every
                // page of a large font at each start.
                const std::size_t head = std::min<std::size_t>(impl->bytes.size(), 64 << 10);
                char text[kVerdictKeyLength];
                std::snprintf(text, sizeof text, "%llx %llx %llx %lld.%09ld %lld.%09ld %016llx",
                              static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                              static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                              static_cast<long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_sec),
                              static_cast<long>(st.st_ctim.tv_nsec),
                              static_cast<unsigned long long>(Fnv1a(impl->bytes.data(), head)));
                key = text;
            }
            // Without verdicts the key stays empty and is never looked up or stored.
            const bool known = verdicts && verdicts->Knows(key);
            if (known) ++verdicts->m_hits;
            // A known key only changes the last argument given to CheckTrueType. The check itself
            // still runs, because it fills in the layout that the rest of the font relies on.
            auto font = FromImpl(std::move(impl), file.string(), error, known);
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            // The nanosecond part may be negative and still adds up: now 10.25 and changed 8.50
            // gives 2 - 0.25 = 1.75 seconds.
            const double age = static_cast<double>(now.tv_sec - st.st_ctim.tv_sec) +
                               1e-9 * static_cast<double>(now.tv_nsec - st.st_ctim.tv_nsec);
            // A file changed moments ago might change again without its timestamps moving on, so
            // its verdict is not kept yet. With a settle time of 2 seconds, a file 1.75 seconds
            // old loads but gets the full check again next time. Failed fonts are never recorded.
            if (font && verdicts && !known && age >= verdicts->m_settle) verdicts->Add(key);
            return font;
        }
    }
#endif
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    // Gives -1 when the stream cannot seek, as with a pipe. The vector is then made empty and the
    // test on size below turns this into an error before any read.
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

// The vector is moved in, so the font owns its bytes and the caller need not keep them.
std::unique_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes, std::string name, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->bytes.held = std::move(bytes);
    return FromImpl(std::move(impl), std::move(name), error);
}

// Both ways of making a font meet here. On failure it returns null with error set, and impl, with
// its bytes or mapping, is released.
std::unique_ptr<Font> Font::FromImpl(std::unique_ptr<Impl> impl, std::string name, std::string& error,
                                     bool outlinesKnown) {
    // stb_truetype trusts every offset in the tables it reads: the whole
    // of what it will read is checked first (engine/TrueTypeCheck.h).
    const unsigned char* data = impl->bytes.data();
    std::string why;
    if (impl->bytes.size() > static_cast<std::size_t>(kMaxFontBytes)) {
        why = "too large for a font";
    } else if (CheckTrueType(data, impl->bytes.size(), impl->layout, why, !outlinesKnown) &&
               (stbtt_GetFontOffsetForIndex(data, 0) != static_cast<int>(impl->layout.start) ||
                !stbtt_InitFont(&impl->info, data, static_cast<int>(impl->layout.start)))) {
        why = "not a TrueType font stb_truetype reads";
    }
    // Success is judged by why alone, so CheckTrueType has to leave a reason there whenever it
    // returns false.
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
    // Set before the ASCII loop below, whose advances are scaled by it.
    impl->emScale = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
    font->m_ascent = static_cast<float>(ascent) * impl->emScale;
    font->m_descent = static_cast<float>(descent) * impl->emScale;
    font->m_lineGap = static_cast<float>(gap) * impl->emScale;
    // The table directory names each table with its checksum and length:
    // a changed file changes it.
    const std::size_t directory = 12 + 16 * static_cast<std::size_t>(data[impl->layout.start + 4] << 8 |
                                                                      data[impl->layout.start + 5]);
    unsigned char length[8];
    for (int k = 0; k < 8; ++k) length[k] = static_cast<unsigned char>(impl->bytes.size() >> (8 * k));
    // The file length's hash seeds the directory's, so both take part. The directory is a 12-byte
    // header and 16 bytes for each table: 17 tables make 12 + 272 = 284 bytes. GlyphAtlas::Save
    // stores this value and Adopt compares it.
    font->m_fingerprint = Fnv1a(data + impl->layout.start, directory, Fnv1a(length, sizeof length));
    font->m_numGlyphs = impl->layout.numGlyphs;
    // From here impl is empty. The move has to come before the loop, because Advance reads through
    // m_impl.
    font->m_impl = std::move(impl);
    font->m_name = std::move(name);
    // Looks up the 128 ASCII characters once, so GlyphIndex and Width can answer for them without
    // going to the font's tables.
    for (int c = 0; c < 128; ++c) {
        font->m_asciiGlyph[c] = font->m_impl->Checked(stbtt_FindGlyphIndex(&font->m_impl->info, c));
        font->m_asciiAdvance[c] = font->Advance(font->m_asciiGlyph[c]);
    }
    // Done last, since the loop above still reads the tables and would bring pages back in.
    font->m_impl->bytes.Release();
    return font;
}

int Font::GlyphIndex(uint32_t codepoint) const {
    if (codepoint < 128) return m_asciiGlyph[codepoint];
    // Keeps values beyond Unicode from reaching the cast to int. They get glyph 0, the
    // missing-glyph box.
    if (codepoint > 0x10FFFF) return 0;
    return m_impl->Checked(stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(codepoint)));
}

// The result is in ems. An index the font lacks gives the advance of glyph 0.
float Font::Advance(int glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&m_impl->info, m_impl->Checked(glyph), &advance, &bearing);
    return static_cast<float>(advance) * m_impl->emScale;
}

// Finds the pair by binary search and returns its adjustment in ems, or 0 when the pair is not
// listed. The order matters: (A, V) and (V, A) are different pairs.
float Font::Kerning(int glyph, int next) const {
    // The first kern subtable's pairs, sorted by (left, right) glyph.
    const TrueTypeLayout& layout = m_impl->layout;
    if (layout.kern == 0) return 0.0f;
    const unsigned char* pairs = m_impl->bytes.data() + layout.kern;
    const auto be16 = [](const unsigned char* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); };
    // Left in the high half and right in the low half, so one integer comparison follows the
    // table's sort order. Glyphs 3 and 5 make 0x00030005.
    const uint32_t needle = static_cast<uint32_t>(m_impl->Checked(glyph)) << 16 | static_cast<uint32_t>(m_impl->Checked(next));
    uint32_t low = 0, high = layout.kernPairs;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        // Each record takes six bytes: left glyph, right glyph and value, two bytes each.
        const unsigned char* pair = pairs + 6u * mid;
        const uint32_t straw = be16(pair) << 16 | be16(pair + 2);
        if (needle < straw) {
            high = mid;
        } else if (needle > straw) {
            low = mid + 1;
        } else {
            // The value is signed, so it goes through int16_t: FF CE is -50, which at 1000 units
            // to the em pulls the pair 0.05 em closer. Without that cast it would read as 65486.
            return static_cast<float>(static_cast<int16_t>(be16(pair + 4))) * m_impl->emScale;
        }
    }
    return 0.0f;
}

// Adds up each line in ems and scales only the widest at the end. Lines of 1.2 and 2 ems at size
// 20 give 40. Empty text gives 0.
float Font::Width(std::string_view text, float size) const {
    float widest = 0.0f, line = 0.0f;
    int previous = -1;
    for (std::size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            // Kerning must not reach across a line break, so the next line starts with no previous
            // glyph.
            previous = -1;
            continue;
        }
        const int glyph = GlyphIndex(cp);
        if (previous >= 0) line += Kerning(previous, glyph);
        line += cp < 128 ? m_asciiAdvance[cp] : Advance(glyph);
        previous = glyph;
    }
    // The last line has no newline to close it, so it is compared here.
    return std::max(widest, line) * size;
}

// Lists candidates in order of preference: all names in one folder come before the next folder. No
// path is tested for existence here.
std::vector<std::filesystem::path> FontSearchList(bool bold) {
    const char* names[] = {bold ? "NanumGothicBold.ttf" : "NanumGothic.ttf",
                           bold ? "NanumBarunGothicBold.ttf" : "NanumBarunGothic.ttf"};
    std::vector<std::filesystem::path> folders;
    // An empty variable counts as unset. Joined with a name, an empty folder would mean the
    // current directory.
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
std::unique_ptr<Font> LoadFirst(const std::vector<std::filesystem::path>& files, std::string& problems,
                                FontVerdicts* verdicts) {
    for (const auto& file : files) {
        std::error_code ec;
        // The error_code overload does not throw, and a path that cannot be examined counts as
        // absent. Absent files are skipped without a word in problems.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::string error;
        if (auto font = Font::Load(file, error, verdicts)) return font;
        problems += (problems.empty() ? "" : "; ") + error;
    }
    return nullptr;
}
}  // namespace

// Success means that faces.regular is set, not that error is empty: error may name rejected files
// even when a face was found. The bold face may be null, and callers must allow for it.
FontFaces LoadFontFaces(std::string& error, FontVerdicts* verdicts) {
    FontFaces faces;
    std::string problems;
    const auto regular = FontSearchList(false);
    faces.regular = LoadFirst(regular, problems, verdicts);
    if (!faces.regular) {
        error = "no usable font";
        if (!problems.empty()) error += " (" + problems + ")";
        error += "; looked for";
        for (const auto& f : regular) error += " " + f.string();
        return faces;
    }
    faces.bold = LoadFirst(FontSearchList(true), problems, verdicts);
    // Runs after both faces so one write covers them. The result is ignored, as a lost verdict
    // only costs another full check.
    if (verdicts) verdicts->Save();
    // The faces that were passed over are still worth a word.
    error = problems;
    return faces;
}

// --- The atlas -------------------------------------------------------------

GlyphAtlas::GlyphAtlas(int width, int height)
    : m_width(std::clamp(width, 64, kMaxSize)), m_height(std::clamp(height, 64, kMaxSize)) {
    // One byte per pixel, zero meaning far outside any outline. The clamped sizes are used, so the
    // buffer always matches m_width and m_height.
    m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
    m_glyphs.reserve(512);
}

// Ends the life of every Glyph pointer Find has returned. Font ids stay, so keys made afterwards
// still agree with them.
void GlyphAtlas::Clear() {
    std::fill(m_pixels.begin(), m_pixels.end(), uint8_t{0});
    m_glyphs.clear();
    m_shelfX = m_shelfY = m_shelfHeight = 0;
    ++m_version;
    // The epoch moves when coordinates handed out earlier stop being right, as in Clear, Grow and
    // Adopt. The version moves then too, and also when Find merely adds a glyph.
    ++m_epoch;
}

bool GlyphAtlas::Grow() {
    if (m_height >= kMaxSize) return false;
    // Rows are stored top to bottom, so a taller picture keeps every glyph
    // where it was; only the v coordinates shrink.
    const int newHeight = std::min(m_height * 2, kMaxSize);
    // The width, and so the row stride, stays the same. That is why resizing at the end moves no
    // pixel.
    m_pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(newHeight), 0);
    // Going from 512 to 1024 rows gives 0.5, and a v of 0.25 becomes 0.125: row 128 in both. At
    // the cap the height may less than double, so the real ratio is computed.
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

// Fills shelves from left to right and opens a new one below when a row is full. Earlier shelves
// are never revisited, so gaps above short glyphs stay empty.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w > m_width) return false;
    for (;;) {
        // With a width of 512, m_shelfX at 490 and w = 40, 530 is too far, so a shelf that started
        // at 0 and is 50 high is followed by one at 51.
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
    // The spare pixel, here and between shelves, keeps filtered sampling from picking up the
    // neighbouring glyph.
    m_shelfX += w + 1;
    m_shelfHeight = std::max(m_shelfHeight, h);
    return true;
}

// Returns the cached glyph or makes it. Null means there was no room and the atlas was emptied, so
// the caller has to ask again for everything it was using. A returned pointer stays good through
// later insertions, but not through Clear or Adopt.
const GlyphAtlas::Glyph* GlyphAtlas::Find(const Font& font, int glyphIndex) {
    // The count is taken before the insertion, so the first font gets 0 and the second 1. Fonts
    // are told apart by address, which must go on meaning the same font while the atlas is in use.
    const auto idIt = m_fontIds.try_emplace(&font, static_cast<uint32_t>(m_fontIds.size())).first;
    // Font id above, glyph index below: id 1 and glyph 36 make 0x0000000100000024.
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
    // The outline sits at 128 and the value falls to 0 at kPadding pixels outside it. If the
    // padding were 8, each pixel would count 16, and a point 3 pixels outside would hold 80.
    unsigned char* sdf = drawable ? stbtt_GetGlyphSDF(&info, scale, glyphId, kPadding, 128,
                                                      128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff)
                                  : nullptr;
    Glyph glyph;
    if (sdf && w > 0 && h > 0) {
        int x = 0, y = 0;
        if (!Place(w, h, x, y)) {
            // Freed before leaving, as the stb buffer has no owner that would do it.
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
        // stb_truetype measures yoff downwards from the baseline, while glyph boxes count upwards,
        // hence the sign. With a raster size of 50, yoff = -40 and h = 50 give top 0.8 and bottom
        // -0.2.
        glyph.top = static_cast<float>(-yoff) * inv;
        glyph.bottom = static_cast<float>(-(yoff + h)) * inv;
        glyph.u0 = static_cast<float>(x) / static_cast<float>(m_width);
        glyph.u1 = static_cast<float>(x + w) / static_cast<float>(m_width);
        // Worked out after Place, which may have grown the atlas. A height read earlier would give
        // the wrong v.
        glyph.v0 = static_cast<float>(y) / static_cast<float>(m_height);
        glyph.v1 = static_cast<float>(y + h) / static_cast<float>(m_height);
        glyph.visible = true;
        ++m_version;
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    // Blank glyphs such as the space are cached too, with visible left unset, so they are not
    // tried again on each call.
    return &m_glyphs.emplace(key, glyph).first->second;
}

// --- Glyph field files -----------------------------------------------------
//
// Little-endian throughout: the magic "BRIMSDF" and a zero, the format, the
// raster size and padding the fields were made with, the faces (each by its
// fingerprint), the atlas size and shelf, the glyphs (face, glyph index,
// placement, atlas rectangle, visible), then the rows in use of the picture,
// each byte stored as its difference from a guess made from the pixels
// before it (a distance field is a slope: the differences are small, and pack
// well in a download).

namespace {
constexpr char kFieldMagic[8] = {'B', 'R', 'I', 'M', 'S', 'D', 'F', '\0'};
constexpr uint32_t kFieldFormat = 1;
// Adopt reserves memory by the count in the file, so the count is held to this limit first.
constexpr uint32_t kMostFieldGlyphs = 1u << 16;

// The guess of pixel `i` from its neighbours to the left, above and above
// left (a plane through them, kept to a byte); the file stores how far each
// pixel is from its guess.
uint8_t FieldGuess(const uint8_t* pixels, std::size_t i, std::size_t width) {
    // Pixels beyond the left or top edge count as 0, so the first pixel is stored as it is. With
    // 100 to the left, 110 above and 104 above left the guess is 106, and a pixel of 108 is stored
    // as 2.
    const bool left = i % width != 0, up = i >= width;
    const int a = left ? pixels[i - 1] : 0, b = up ? pixels[i - width] : 0, c = left && up ? pixels[i - width - 1] : 0;
    return static_cast<uint8_t>(std::clamp(a + b - c, 0, 255));
}

class FieldWriter {
public:
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void F32(float f) {
        uint32_t v = 0;
        // Copies the bit pattern, so a float comes back exactly as it was saved.
        std::memcpy(&v, &f, sizeof v);
        U32(v);
    }
    std::vector<uint8_t> bytes;
};

// Reads what was written, failing (for good) at the first read past the end.
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> file) : m_file(file) {}
    bool Ok() const { return m_ok; }
    std::size_t Left() const { return m_file.size() - m_at; }
    const uint8_t* Take(std::size_t n) {
        // Left() cannot underflow, because m_at moves only after this test. Once a read fails,
        // U32, U64 and F32 give 0, so a caller can read several fields and check Ok() once.
        if (!m_ok || Left() < n) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* p = m_file.data() + m_at;
        m_at += n;
        return p;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                       static_cast<uint32_t>(p[3]) << 24
                 : 0;
    }
    uint64_t U64() {
        // Read in its own statement, because the order of two calls within one expression is not
        // fixed and the low half comes first in the file.
        const uint64_t low = U32();
        return low | static_cast<uint64_t>(U32()) << 32;
    }
    float F32() {
        const uint32_t v = U32();
        float f = 0;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }

private:
    std::span<const uint8_t> m_file;
    std::size_t m_at = 0;
    bool m_ok = true;
};
}  // namespace

// Writes the glyphs of the given faces, numbered by their position in faces. Adopt must later be
// given the same faces in the same order.
std::vector<uint8_t> GlyphAtlas::Save(std::span<const Font* const> faces) const {
    FieldWriter out;
    out.bytes.insert(out.bytes.end(), std::begin(kFieldMagic), std::end(kFieldMagic));
    out.U32(kFieldFormat);
    out.U32(static_cast<uint32_t>(kRasterSize));
    out.U32(static_cast<uint32_t>(kPadding));
    out.U32(static_cast<uint32_t>(faces.size()));
    for (const Font* face : faces) out.U64(face ? face->Fingerprint() : 0);
    out.U32(static_cast<uint32_t>(m_width));
    out.U32(static_cast<uint32_t>(m_height));
    out.U32(static_cast<uint32_t>(m_shelfX));
    out.U32(static_cast<uint32_t>(m_shelfY));
    out.U32(static_cast<uint32_t>(m_shelfHeight));
    // In a fixed order, so the same atlas makes the same file.
    std::vector<std::pair<uint64_t, const Glyph*>> glyphs;
    for (std::size_t slot = 0; slot < faces.size(); ++slot) {
        const auto id = faces[slot] ? m_fontIds.find(faces[slot]) : m_fontIds.end();
        // A null face, or one never asked for, has no glyphs to list, though its slot and
        // fingerprint are still in the header.
        if (id == m_fontIds.end()) continue;
        for (const auto& [key, glyph] : m_glyphs) {
            // Swaps the atlas's own font id for the slot. Glyph 36 of a font with id 3 in slot 0
            // is written as face 0, glyph 36.
            if (key >> 32 == id->second) glyphs.emplace_back(static_cast<uint64_t>(slot) << 32 | (key & 0xFFFFFFFFu), &glyph);
        }
    }
    std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.U32(static_cast<uint32_t>(glyphs.size()));
    for (const auto& [key, g] : glyphs) {
        out.U32(static_cast<uint32_t>(key >> 32));
        out.U32(static_cast<uint32_t>(key));
        // Adopt reads these eight in exactly this order.
        for (float f : {g->left, g->bottom, g->right, g->top, g->u0, g->v0, g->u1, g->v1}) out.F32(f);
        out.U32(g->visible ? 1 : 0);
    }
    // Nothing has been drawn below the current shelf, so those rows are left out and Adopt fills
    // them with zeros.
    const int rows = std::min(m_height, m_shelfY + m_shelfHeight);
    out.U32(static_cast<uint32_t>(rows));
    const std::size_t at = out.bytes.size();
    out.bytes.resize(at + static_cast<std::size_t>(rows) * static_cast<std::size_t>(m_width));
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * static_cast<std::size_t>(m_width); ++i) {
        // The guess comes from the real pixels, which Adopt has rebuilt by the time it needs them.
        // The difference wraps in a byte: pixel 100 with guess 103 is stored as 253, and 253 + 103
        // wraps back to 100.
        out.bytes[at + i] = static_cast<uint8_t>(m_pixels[i] - FieldGuess(m_pixels.data(), i, static_cast<std::size_t>(m_width)));
    }
    // A member is not moved on return by itself, and without the move the whole picture would be
    // copied.
    return std::move(out.bytes);
}

// Reads everything into locals and replaces the atlas only after the last check. On false the
// atlas is unchanged and why holds the reason.
bool GlyphAtlas::Adopt(std::span<const uint8_t> file, std::span<const Font* const> faces, std::string& why) {
    FieldReader in(file);
    const uint8_t* magic = in.Take(sizeof kFieldMagic);
    if (!magic || std::memcmp(magic, kFieldMagic, sizeof kFieldMagic) != 0) {
        why = "not a glyph field file";
        return false;
    }
    const uint32_t format = in.U32(), raster = in.U32(), padding = in.U32();
    if (!in.Ok() || format != kFieldFormat || raster != static_cast<uint32_t>(kRasterSize) ||
        padding != static_cast<uint32_t>(kPadding)) {
        why = "made by another version of the game";
        return false;
    }
    const uint32_t faceCount = in.U32();
    if (!in.Ok() || faceCount != faces.size()) {
        why = "made for " + std::to_string(faceCount) + " faces, not " + std::to_string(faces.size());
        return false;
    }
    for (const Font* face : faces) {
        // A null face is refused outright, even where Save wrote a zero for one.
        if (!face || in.U64() != face->Fingerprint()) {
            why = "made from other font files than " + (face ? face->Name() : std::string("these"));
            return false;
        }
    }
    const uint32_t width = in.U32(), height = in.U32();
    const uint32_t shelfX = in.U32(), shelfY = in.U32(), shelfHeight = in.U32();
    const uint32_t count = in.U32();
    // shelfY is compared with height first, so height - shelfY cannot wrap below zero in the test
    // after it.
    if (!in.Ok() || width < 64 || height < 64 || width > kMaxSize || height > kMaxSize || shelfX > width ||
        shelfY > height || shelfHeight > height - shelfY || count > kMostFieldGlyphs) {
        why = "damaged (the atlas's size)";
        return false;
    }
    std::unordered_map<uint64_t, Glyph> glyphs;
    glyphs.reserve(std::max<std::size_t>(count, 512));
    // isfinite turns away NaN and infinities, which a damaged file can hold.
    const auto unit = [](float f) { return std::isfinite(f) && f >= 0.0f && f <= 1.0f; };
    const auto ems = [](float f) { return std::isfinite(f) && std::fabs(f) <= 2.0f * kMaxGlyphEms; };
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t face = in.U32(), index = in.U32();
        Glyph g;
        g.left = in.F32();
        g.bottom = in.F32();
        g.right = in.F32();
        g.top = in.F32();
        g.u0 = in.F32();
        g.v0 = in.F32();
        g.u1 = in.F32();
        g.v1 = in.F32();
        const uint32_t visible = in.U32();
        // The order matters: face is compared with faceCount before it indexes faces. The last
        // condition keeps each glyph within the shelves in use, with half a pixel allowed for
        // rounding.
        const bool sound = in.Ok() && face < faceCount && index < static_cast<uint32_t>(faces[face]->GlyphCount()) &&
                           visible <= 1 && ems(g.left) && ems(g.right) && ems(g.top) && ems(g.bottom) && unit(g.u0) &&
                           unit(g.u1) && unit(g.v0) && unit(g.v1) && g.u0 <= g.u1 && g.v0 <= g.v1 &&
                           g.v1 * static_cast<float>(height) <= static_cast<float>(shelfY + shelfHeight) + 0.5f;
        g.visible = visible == 1;
        // emplace reports false for a key already present, so a glyph listed twice also counts as
        // damage.
        if (!sound || !glyphs.emplace(static_cast<uint64_t>(face) << 32 | index, g).second) {
            why = "damaged (glyph " + std::to_string(i) + ")";
            return false;
        }
    }
    const uint32_t rows = in.U32();
    // The rest of the file must be exactly rows times width bytes, so both a short file and one
    // with extra bytes at the end are refused. This also means the Take below cannot fail.
    if (!in.Ok() || rows < shelfY + shelfHeight || rows > height ||
        in.Left() != static_cast<std::size_t>(rows) * width) {
        why = "damaged (the picture's size)";
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    const uint8_t* stored = in.Take(static_cast<std::size_t>(rows) * width);
    // Has to run from the first pixel onwards, since each guess uses pixels already restored to
    // the left and above.
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * width; ++i) {
        pixels[i] = static_cast<uint8_t>(stored[i] + FieldGuess(pixels.data(), i, width));
    }
    // Nothing from here on can refuse the file, so the atlas never ends up half replaced.
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_pixels = std::move(pixels);
    m_shelfX = static_cast<int>(shelfX);
    m_shelfY = static_cast<int>(shelfY);
    m_shelfHeight = static_cast<int>(shelfHeight);
    m_glyphs = std::move(glyphs);
    // The glyph keys now carry slots as font ids, so the old ids must go and each face takes its
    // slot number. A font met later gets the next free number from Find.
    m_fontIds.clear();
    for (std::size_t slot = 0; slot < faces.size(); ++slot) m_fontIds.emplace(faces[slot], static_cast<uint32_t>(slot));
    ++m_version;
    ++m_epoch;
    return true;
}

// Fills the atlas ahead of use with the 95 printable ASCII characters, 32 to 126, of each face
// present. What Find returns is not looked at, so a full atlas is not reported.
void AddAsciiGlyphs(GlyphAtlas& atlas, const FontFaces& faces) {
    for (const Font* font : {faces.regular.get(), faces.bold.get()}) {
        if (!font) continue;
        for (int c = 32; c < 127; ++c) atlas.Find(*font, font->GlyphIndex(c));
    }
}

}  // namespace engine
