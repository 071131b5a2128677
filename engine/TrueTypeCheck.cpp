/*
 * Walks the tables of a TrueType file and stops at the first thing wrong, leaving its message for
 * the caller. Later steps lean on earlier ones: the directory step shows that each listed table
 * lies inside the file, so the rest compare their reads with table lengths alone, and the location
 * format and glyph count are read before the tables sized by them. The optional glyph walk
 * recurses through composites and keeps its findings per glyph, so a component shared by many
 * glyphs is examined once. The kerning step comes last and records where the usable pair list
 * starts.
 */
#include "engine/TrueTypeCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Big-endian reads over the file's bytes. The readers do no bounds checks of their own, so a
// caller must first have shown by `Has` or by a table length that the bytes are there.
struct Bytes {
    const unsigned char* data;
    std::size_t size;

    // Written as a subtraction so that a huge `at` or `n` cannot wrap round: with size 100, at 90
    // and n 20, 20 is compared with 10 and refused.
    bool Has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    uint32_t U8(std::size_t at) const { return data[at]; }
    uint32_t U16(std::size_t at) const { return static_cast<uint32_t>(data[at]) << 8 | data[at + 1]; }
    // The detour through 16 bits restores the sign: 0xFFFF becomes -1, not 65535.
    int32_t I16(std::size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(U16(at))); }
    uint32_t U32(std::size_t at) const { return U16(at) << 16 | U16(at + 2); }
};

// `offset` counts from the start of the file, even for a font inside a collection. `found` tells a
// missing table from one that is present but empty.
struct Table {
    std::size_t offset = 0, length = 0;
    bool found = false;
    std::size_t End() const { return offset + length; }
};

// What the walk over the glyphs learns of each: its state in the walk, how
// many vertices the rasteriser makes of it and the largest coordinate.
struct GlyphFacts {
    uint8_t state = 0;  // 0 not seen, 1 being walked (a component of itself), 2 done
    // Outline points plus two for each contour, summed over the components of a composite.
    int points = 0;
    // Largest absolute value on either axis; stays 0 for a blank glyph.
    double extent = 0;
};

// Holds references to the caller's layout and message, so both must outlive it.
class Checker {
public:
    Checker(Bytes bytes, TrueTypeLayout& layout, std::string& why) : m_b(bytes), m_layout(layout), m_why(why) {}

    // The order matters: `Find` reads directory entries unchecked and so needs `Directory` first,
    // `Loca` needs the format from `Head`, and `Hhea`, `Loca` and `Glyphs` need the count from
    // `Maxp`.
    bool Run(bool outlines) {
        if (!Directory()) return false;
        return Head() && Maxp() && Hhea() && Cmap() && Loca() && (!outlines || Glyphs()) && Kern();
    }

private:
    // Returns false so that a check can record its message and leave in one statement.
    bool Fail(std::string why) {
        m_why = std::move(why);
        return false;
    }

    // The first table of `tag`, as stb_truetype finds it.
    Table Find(const char* tag) const {
        // The count and entries were bounds-checked by `Directory`. Entries are 16 bytes after a
        // 12-byte header, so the third one starts at 12 + 32 = 44 bytes into the font.
        const std::size_t count = m_b.U16(m_layout.start + 4);
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t entry = m_layout.start + 12 + 16 * t;
            if (std::memcmp(m_b.data + entry, tag, 4) != 0) continue;
            return Table{.offset = m_b.U32(entry + 8), .length = m_b.U32(entry + 12), .found = true};
        }
        return {};
    }

    bool Directory() {
        // Sixteen bytes cover the collection header fields read below, the last of which ends at
        // byte 16.
        if (!m_b.Has(0, 16)) return Fail("too short for a font");
        if (std::memcmp(m_b.data, "ttcf", 4) == 0) {
            const uint32_t version = m_b.U32(4);
            if (version != 0x00010000 && version != 0x00020000) return Fail("a collection of an unknown version");
            if (m_b.U32(8) < 1) return Fail("a collection without fonts");
            // Only the first font of a collection is used. For a plain font file `start` stays 0.
            m_layout.start = m_b.U32(12);
        }
        const std::size_t start = m_layout.start;
        if (!m_b.Has(start, 12)) return Fail("the table directory is past the end of the file");
        const uint32_t tag = m_b.U32(start);
        if (tag == 0x4F54544F) return Fail("an OpenType font with CFF outlines; the game reads TrueType outlines only");
        if (tag != 0x00010000 && tag != 0x74727565 && std::memcmp(m_b.data + start, "1\0\0\0", 4) != 0) {
            return Fail("not a TrueType font");
        }
        const std::size_t count = m_b.U16(start + 4);
        // The count has 16 bits, so the product is at most about a million and cannot overflow.
        if (!m_b.Has(start + 12, 16 * count)) return Fail("the table directory runs past the end of the file");
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t entry = start + 12 + 16 * t;
            const std::size_t offset = m_b.U32(entry + 8), length = m_b.U32(entry + 12);
            // Offset 0 is refused even when the length fits, because stb_truetype uses 0 to mean
            // that a table was not found.
            if (!m_b.Has(offset, length) || offset == 0) {
                return Fail(std::string(reinterpret_cast<const char*>(m_b.data + entry), 4) +
                            ": the table lies outside the file");
            }
        }
        return true;
    }

    // After success the fields below `minimum` bytes can be read without another check; a minimum
    // of 0 asks only that the table exists.
    bool Required(const char* tag, std::size_t minimum, Table& table) {
        table = Find(tag);
        if (!table.found) return Fail(std::string("no ") + tag + " table");
        if (table.length < minimum) return Fail(std::string(tag) + ": the table is too short");
        return true;
    }

    bool Head() {
        // The 54 bytes cover both reads below, at offsets 18 and 50.
        if (!Required("head", 54, m_head)) return false;
        const uint32_t unitsPerEm = m_b.U16(m_head.offset + 18);
        if (unitsPerEm < 16 || unitsPerEm > 16384) return Fail("head: " + std::to_string(unitsPerEm) + " units per em");
        // 0 means 16-bit entries holding half the byte offset, 1 means 32-bit entries holding the
        // byte offset itself.
        m_longLoca = m_b.U16(m_head.offset + 50);
        if (m_longLoca > 1) return Fail("head: unknown glyph location format " + std::to_string(m_longLoca));
        return true;
    }

    bool Maxp() {
        Table maxp;
        if (!Required("maxp", 6, maxp)) return false;
        m_numGlyphs = static_cast<int>(m_b.U16(maxp.offset + 4));
        if (m_numGlyphs < 1) return Fail("maxp: no glyphs");
        m_layout.numGlyphs = m_numGlyphs;
        return true;
    }

    bool Hhea() {
        Table hhea, hmtx;
        if (!Required("hhea", 36, hhea) || !Required("hmtx", 0, hmtx)) return false;
        const std::size_t longMetrics = m_b.U16(hhea.offset + 34);
        if (longMetrics < 1) return Fail("hhea: no horizontal metrics");
        const std::size_t glyphs = static_cast<std::size_t>(m_numGlyphs);
        // The first `longMetrics` entries take 4 bytes each and the remaining glyphs 2 each: 100
        // glyphs with 3 long entries need 12 + 194 = 206 bytes. The condition keeps the unsigned
        // difference from wrapping when there are more long entries than glyphs.
        const std::size_t needed = 4 * longMetrics + 2 * (glyphs > longMetrics ? glyphs - longMetrics : 0);
        if (hmtx.length < needed) return Fail("hmtx: the table is shorter than its glyphs' metrics");
        return true;
    }

    // The subtable stb_truetype chooses (the last Unicode one listed), which
    // must be of a format it reads and lie inside the table.
    bool Cmap() {
        Table cmap;
        if (!Required("cmap", 4, cmap)) return false;
        const std::size_t count = m_b.U16(cmap.offset + 2);
        if (4 + 8 * count > cmap.length) return Fail("cmap: the encoding list runs past the table");
        std::size_t chosen = 0;
        bool found = false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = cmap.offset + 4 + 8 * i;
            const uint32_t platform = m_b.U16(record), encoding = m_b.U16(record + 2);
            // There is no break on a match, so a later record replaces an earlier one. Stopping
            // early could check a different subtable from the one used for drawing.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                chosen = m_b.U32(record + 4);
                found = true;
            }
        }
        if (!found) return Fail("cmap: no Unicode mapping");
        // The second test leaves at least 4 bytes, so the format can be read and `room` below
        // cannot wrap.
        if (chosen == 0 || chosen + 4 > cmap.length) return Fail("cmap: the Unicode mapping lies outside the table");
        const std::size_t at = cmap.offset + chosen;
        const std::size_t room = cmap.length - chosen;  // bytes from the subtable to the table's end
        const uint32_t format = m_b.U16(at);
        const auto past = [&] { return Fail("cmap: the subtable of format " + std::to_string(format) + " runs past the table"); };
        switch (format) {
        case 0: {
            // A declared length under the 6-byte header counts as 6, so the header itself must
            // always fit.
            if (room < 6 || std::max<std::size_t>(m_b.U16(at + 2), 6) > room) return past();
            return true;
        }
        case 6: {
            // A 10-byte header, then 2 bytes per character: 20 characters need 50 bytes.
            if (room < 10 || 10 + 2 * static_cast<std::size_t>(m_b.U16(at + 8)) > room) return past();
            return true;
        }
        case 4: {
            if (room < 14) return past();
            // Twice the segment count, which is also the size in bytes of each of the four
            // parallel arrays that follow.
            const std::size_t segX2 = m_b.U16(at + 6);
            if (segX2 < 2 || segX2 % 2 != 0) return Fail("cmap: format 4 with an odd or empty segment count");
            const std::size_t segments = segX2 / 2;
            // 14 bytes of header, four arrays of `segX2` bytes and 2 bytes of padding after the
            // first array.
            if (16 + 4 * segX2 > room) return past();
            // The search steps come from the file; they must be the ones the segment count gives.
            std::size_t power = 1, log = 0;
            // Ends with the largest power of two not above the segment count and its logarithm.
            // For 39 segments that is 32 and 5, so the file must say 64, 5 and 78 - 64 = 14.
            while (power * 2 <= segments) {
                power *= 2;
                ++log;
            }
            // stb_truetype steps its binary search by these stored values, so wrong ones could
            // carry it outside the arrays.
            if (m_b.U16(at + 8) != 2 * power || m_b.U16(at + 10) != log || m_b.U16(at + 12) != segX2 - 2 * power) {
                return Fail("cmap: format 4 with search steps that do not fit its segments");
            }
            for (std::size_t i = 0; i < segments; ++i) {
                const std::size_t end = m_b.U16(at + 14 + 2 * i);
                const std::size_t begin = m_b.U16(at + 16 + segX2 + 2 * i);
                const std::size_t rangeAt = 16 + 3 * segX2 + 2 * i;  // from the subtable
                const std::size_t rangeOffset = m_b.U16(at + rangeAt);
                // With a range offset of 0 the glyph comes from arithmetic on the character code
                // and no further array is read; a segment whose start is above its end matches no
                // character.
                if (rangeOffset == 0 || begin > end) continue;
                // The range offset counts from its own position in the file. With `rangeAt` 40,
                // offset 20 and characters 65 to 70, the last entry starts at 40 + 20 + 10 = 70
                // and needs the subtable to reach 72.
                if (rangeAt + rangeOffset + 2 * (end - begin) + 2 > room) {
                    return Fail("cmap: format 4 segment " + std::to_string(i) + " maps past the table");
                }
            }
            return true;
        }
        case 12:
        case 13: {
            if (room < 16) return past();
            // Groups take 12 bytes each. Dividing the room avoids multiplying a 32-bit count from
            // the file, which could overflow where `size_t` is 32 bits wide.
            if (m_b.U32(at + 12) > (room - 16) / 12) return past();
            return true;
        }
        default:
            return Fail("cmap: the Unicode mapping has format " + std::to_string(format) + ", which the game does not read");
        }
    }

    bool Loca() {
        if (!Required("loca", 0, m_loca) || !Required("glyf", 0, m_glyf)) return false;
        const std::size_t entry = m_longLoca ? 4 : 2;
        // One entry more than there are glyphs, since a glyph ends where the next one begins: 10
        // glyphs in the short format need 22 bytes.
        if (m_loca.length / entry < static_cast<std::size_t>(m_numGlyphs) + 1) {
            return Fail("loca: the table is shorter than its glyphs");
        }
        return true;
    }

    // Where glyph `g` lies in glyf (an empty range for a blank glyph).
    bool GlyphRange(int g, std::size_t& begin, std::size_t& end) {
        const std::size_t i = static_cast<std::size_t>(g);
        if (m_longLoca) {
            begin = m_b.U32(m_loca.offset + 4 * i);
            end = m_b.U32(m_loca.offset + 4 * i + 4);
        } else {
            // Short entries store half the offset: 150 means byte 300.
            begin = 2 * static_cast<std::size_t>(m_b.U16(m_loca.offset + 2 * i));
            end = 2 * static_cast<std::size_t>(m_b.U16(m_loca.offset + 2 * i + 2));
        }
        // Compared while still relative to glyf. Since that table lies inside the file, the sums
        // below are valid file positions.
        if (begin > end || end > m_glyf.length) {
            return Fail("loca: glyph " + std::to_string(g) + " lies outside the glyf table");
        }
        begin += m_glyf.offset;
        end += m_glyf.offset;
        return true;
    }

    bool Glyphs() {
        // Sized once before the walk and not resized during it, so the references that `Glyph` and
        // `Composite` take into it stay valid across recursion.
        m_facts.assign(static_cast<std::size_t>(m_numGlyphs), GlyphFacts{});
        for (int g = 0; g < m_numGlyphs; ++g) {
            if (!Glyph(g, 0)) return false;
        }
        return true;
    }

    // Bytes of one coordinate's delta for a point with `flag`: one when
    // short, none when short-less and the same as before, else two.
    static std::size_t DeltaBytes(uint8_t flag, int shortBit, int sameBit) {
        return (flag & shortBit) ? 1 : (flag & sameBit) ? 0 : 2;
    }

    // The message's start for glyph `g`; made only when something fails
    // (the walk visits every glyph of a font of thousands).
    static std::string Name(int g) { return "glyf: glyph " + std::to_string(g); }

    // Works out a glyph's facts once and keeps them. State 1 marks the glyphs on the current chain
    // of components, so meeting one again means a cycle; state 2 returns at once.
    bool Glyph(int g, int depth) {
        GlyphFacts& facts = m_facts[static_cast<std::size_t>(g)];
        if (facts.state == 2) return true;
        if (facts.state == 1) return Fail(Name(g) + " is a component of itself");
        if (depth > kMaxComponentDepth) return Fail(Name(g) + ": composite glyphs nested too deep");
        std::size_t begin = 0, end = 0;
        if (!GlyphRange(g, begin, end)) return false;
        facts.state = 1;
        // Starts as done with no points and no extent, which is what a blank glyph or one with
        // zero contours keeps.
        GlyphFacts result{.state = 2};
        if (begin != end) {
            if (end - begin < 10) return Fail(Name(g) + " is shorter than its header");
            // The sign chooses the kind: positive is a simple outline with that many contours,
            // negative a composite.
            const int contours = m_b.I16(begin);
            if (contours > 0 && !Simple(g, begin, end, contours, result)) return false;
            if (contours < 0 && !Composite(g, begin, end, depth, result)) return false;
        }
        m_facts[static_cast<std::size_t>(g)] = result;
        return true;
    }

    // Replays the rasteriser's reading of a simple glyph: contour ends,
    // instructions, flags (with repeats), then x and y deltas.
    bool Simple(int g, std::size_t begin, std::size_t end, int contours, GlyphFacts& result) {
        const auto past = [&] { return Fail(Name(g) + ": the outline runs past the glyph"); };
        std::size_t p = begin + 10;
        const std::size_t ends = p;
        // Room for the contour ends and for the 2-byte instruction count after them, so both can
        // be read without another check.
        if (2 * static_cast<std::size_t>(contours) + 2 > end - p) return past();
        for (int c = 1; c < contours; ++c) {
            // Strictly rising ends make the last one the largest, so the point count below can be
            // taken from it alone.
            if (m_b.U16(ends + 2 * static_cast<std::size_t>(c)) <= m_b.U16(ends + 2 * static_cast<std::size_t>(c - 1))) {
                return Fail(Name(g) + ": contour ends out of order");
            }
        }
        const std::size_t points = m_b.U16(ends + 2 * static_cast<std::size_t>(contours - 1)) + 1;
        // Two extra vertices per contour count towards the limit: 100 points in 4 contours count
        // as 108.
        if (points + 2 * static_cast<std::size_t>(contours) > static_cast<std::size_t>(kMaxGlyphPoints)) {
            return Fail(Name(g) + " has more points than any glyph of a font the game uses");
        }
        p += 2 * static_cast<std::size_t>(contours);
        const std::size_t instructions = m_b.U16(p);
        p += 2;
        if (instructions > end - p) return past();
        p += instructions;
        // Every flag up to `points` is written below before it is read.
        if (m_flags.size() < points) m_flags.resize(points);
        // The flags, with their repeats, and the bytes of deltas they call for:
        // those are then known to lie inside the glyph before they are read.
        std::size_t deltaBytes = 0;
        for (std::size_t i = 0; i < points;) {
            if (p >= end) return past();
            const uint8_t flag = static_cast<uint8_t>(m_b.U8(p++));
            std::size_t repeat = 0;
            if (flag & 8) {
                if (p >= end) return past();
                repeat = m_b.U8(p++);
            }
            // A repeat that runs beyond the last point is cut: with 5 points left and a repeat of
            // 9, five flags are written.
            const std::size_t n = std::min(repeat + 1, points - i);
            // Bits 2 and 16 describe the x delta, bits 4 and 32 the y delta. Flag 2 on three
            // points calls for 1 byte of x and 2 of y each, 9 bytes in all.
            deltaBytes += n * (DeltaBytes(flag, 2, 16) + DeltaBytes(flag, 4, 32));
            for (const std::size_t last = i + n; i < last;) m_flags[i++] = flag;
        }
        // This single test covers both passes below, which then read through `at` with no checks
        // of their own.
        if (deltaBytes > end - p) return past();
        const unsigned char* at = m_b.data + p;
        int32_t extent = 0;
        // All x deltas come before all y deltas, so `at` runs on from the first pass into the
        // second while the coordinate starts again from 0.
        for (const auto& [shortBit, sameBit] : {std::pair{2, 16}, std::pair{4, 32}}) {
            // At most 8192 points with deltas of up to 32768 in size keep the sum well inside 32
            // bits.
            int32_t coordinate = 0;
            for (std::size_t i = 0; i < points; ++i) {
                const uint8_t flag = m_flags[i];
                if (flag & shortBit) {
                    const int32_t d = *at++;
                    // For a one-byte delta the second bit gives the sign, set meaning positive;
                    // for a two-byte one it means that the coordinate repeats.
                    coordinate += (flag & sameBit) ? d : -d;
                } else if (!(flag & sameBit)) {
                    coordinate += static_cast<int16_t>(static_cast<uint16_t>(at[0] << 8 | at[1]));
                    at += 2;
                }
                // The rasteriser keeps coordinates as 16-bit numbers.
                const int32_t kept = static_cast<int16_t>(static_cast<uint16_t>(coordinate));
                // Measured after wrapping to 16 bits: a running sum of 40000 is kept as -25536 and
                // counts as 25536.
                extent = std::max(extent, kept < 0 ? -kept : kept);
            }
        }
        result.points = static_cast<int>(points) + 2 * contours;
        result.extent = static_cast<double>(extent);
        return true;
    }

    // A composite glyph: components placed by offsets (placing by matching
    // points makes the rasteriser assert), each a glyph of the font that
    // ends, and the transformed outline still fitting 16-bit coordinates.
    bool Composite(int g, std::size_t begin, std::size_t end, int depth, GlyphFacts& result) {
        const auto past = [&] { return Fail(Name(g) + ": the component list runs past the glyph"); };
        std::size_t p = begin + 10;
        // At least one component is read; bit 5 of its flags says whether another follows.
        for (bool more = true; more;) {
            if (end - p < 4) return past();
            const uint32_t flags = m_b.U16(p), component = m_b.U16(p + 2);
            p += 4;
            if (!(flags & 2)) return Fail(Name(g) + ": a component placed by matching points");
            // Entries 0 to 3 are the 2x2 matrix and 4 and 5 the offset. They start as the
            // identity, which stands when no scale flag is set.
            double m[6] = {1, 0, 0, 1, 0, 0};
            if (flags & 1) {
                if (end - p < 4) return past();
                m[4] = m_b.I16(p);
                m[5] = m_b.I16(p + 2);
                p += 4;
            } else {
                if (end - p < 2) return past();
                m[4] = static_cast<int8_t>(m_b.U8(p));
                m[5] = static_cast<int8_t>(m_b.U8(p + 1));
                p += 2;
            }
            // Signed fixed point with 14 fraction bits: 0x4000 is 1.0, 0x6000 is 1.5 and 0xC000 is
            // -1.0.
            const auto f2dot14 = [&](std::size_t at) { return m_b.I16(at) / 16384.0; };
            // One scale for both axes, one for each, or a full matrix; the first flag set in this
            // order decides how many bytes are read.
            if (flags & (1 << 3)) {
                if (end - p < 2) return past();
                m[0] = m[3] = f2dot14(p);
                p += 2;
            } else if (flags & (1 << 6)) {
                if (end - p < 4) return past();
                m[0] = f2dot14(p);
                m[3] = f2dot14(p + 2);
                p += 4;
            } else if (flags & (1 << 7)) {
                if (end - p < 8) return past();
                m[0] = f2dot14(p);
                m[1] = f2dot14(p + 2);
                m[2] = f2dot14(p + 4);
                m[3] = f2dot14(p + 6);
                p += 8;
            }
            // Must come before the recursion, which uses the number as an index into `m_facts`.
            if (component >= static_cast<uint32_t>(m_numGlyphs)) {
                return Fail(Name(g) + ": component " + std::to_string(component) + " is not a glyph of the font");
            }
            if (!Glyph(static_cast<int>(component), depth + 1)) return false;
            const GlyphFacts& part = m_facts[component];
            // The rasteriser scales each component's points so, then stores them as 16-bit numbers.
            const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
            // An upper bound rather than the exact box, since the part's one extent stands for
            // both axes. With scale 0.5, extent 1000 and x offset 200, `sx` is 0.5 and `ex` is 0.5
            // * (500 + 200) = 350.
            const double ex = sx * ((std::abs(m[0]) + std::abs(m[2])) * part.extent + std::abs(m[4]));
            const double ey = sy * ((std::abs(m[1]) + std::abs(m[3])) * part.extent + std::abs(m[5]));
            if (ex > 32767 || ey > 32767) return Fail(Name(g) + ": a component placed beyond the font's coordinates");
            result.extent = std::max({result.extent, ex, ey});
            result.points += part.points;
            // Tested after each component, so a part used many times is counted each time and the
            // sum cannot overflow.
            if (result.points > kMaxGlyphPoints) {
                return Fail(Name(g) + " has more points than any glyph of a font the game uses");
            }
            more = flags & (1 << 5);
        }
        return true;
    }

    // Kerning is read from the first subtable when it is horizontal pairs.
    bool Kern() {
        const Table kern = Find("kern");
        // Kerning is optional: here and at the other early successes `m_layout.kern` stays 0,
        // which tells the caller there are no pairs to use.
        if (!kern.found) return true;
        if (kern.length < 4) return Fail("kern: the table is too short");
        if (m_b.U16(kern.offset + 2) < 1) return true;
        // A 4-byte table header and a 14-byte subtable header come before the first pair.
        if (kern.length < 18) return Fail("kern: the table is too short");
        if (m_b.U16(kern.offset + 8) != 1) return true;
        const uint32_t pairs = m_b.U16(kern.offset + 10);
        // Pairs take 6 bytes each, so 100 of them need 618 bytes.
        if (18 + 6 * static_cast<std::size_t>(pairs) > kern.length) return Fail("kern: the pair list runs past the table");
        m_layout.kern = kern.offset + 18;
        m_layout.kernPairs = pairs;
        return true;
    }

    Bytes m_b;
    TrueTypeLayout& m_layout;
    std::string& m_why;
    // Set by the steps that check them; the glyph walk reads `m_loca` and `m_glyf` again for each
    // glyph.
    Table m_head, m_loca, m_glyf;
    uint32_t m_longLoca = 0;
    int m_numGlyphs = 0;
    std::vector<GlyphFacts> m_facts;
    // Scratch space for `Simple`, kept between glyphs and only ever grown, to avoid an allocation
    // per glyph.
    std::vector<uint8_t> m_flags;
};

}  // namespace

bool CheckTrueType(const unsigned char* data, std::size_t size, TrueTypeLayout& layout, std::string& why,
                   bool outlines) {
    // Clears what an earlier font left. After a failure the layout may be partly filled, so only a
    // true result makes it usable.
    layout = {};
    return Checker(Bytes{data, size}, layout, why).Run(outlines);
}

}  // namespace engine
