/*
 * Turns a Replay into bytes and back, and digests the files that decide how a run plays.
 * EncodeReplay appends the fields through a Writer, and DecodeReplay takes them in the same order
 * through a Reader, so a change to one needs the matching change in the other. The Reader
 * remembers its first failure and ignores later reads, so the decoder can test once after several.
 * Finally the decoded run is encoded again and compared with the input.
 */
#include "core/Replay.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/Balance.h"
#include "core/SettingsFile.h"
#include "course/Patterns.h"
#include "engine/Resources.h"

namespace brimlet {

namespace {

constexpr std::array<uint8_t, 3> kMagic{'B', 'R', 'R'};

// Appends to a vector the caller owns. Values are split by shifts, low byte first, so the bytes do
// not depend on the host's byte order.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void Byte(uint8_t b) { m_out.push_back(b); }
    void Fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Varint(uint64_t v) {
        // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC
        // 0x02. Zero skips the loop and still takes one byte.
        while (v >= 0x80) {
            m_out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        m_out.push_back(static_cast<uint8_t>(v));
    }
    // Zigzag moves the sign to bit 0, so 0, -1, 1, -2 become 0, 1, 2, 3. Without it -1 would take
    // ten bytes.
    void Signed(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }

private:
    std::vector<uint8_t>& m_out;
};

class Reader {
public:
    Reader(std::span<const uint8_t> in, std::string& why) : m_in(in), m_why(why) {}

    bool Fail(std::string why) {
        if (m_ok) m_why = std::move(why);
        m_ok = false;
        return false;
    }
    bool Ok() const { return m_ok; }
    std::size_t Left() const { return m_in.size() - m_at; }
    std::size_t At() const { return m_at; }

    bool Byte(uint8_t& b, const char* field) {
        if (!m_ok) return false;
        if (Left() < 1) return Fail(std::string("cut short in ") + field);
        b = m_in[m_at++];
        return true;
    }
    bool Fixed(uint64_t& v, int bytes, const char* field) {
        if (!m_ok) return false;
        if (Left() < static_cast<std::size_t>(bytes)) return Fail(std::string("cut short in ") + field);
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t{m_in[m_at++]} << (8 * i);
        return true;
    }
    bool Varint(uint64_t& v, const char* field) {
        if (!m_ok) return false;
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (Left() < 1) return Fail(std::string("cut short in ") + field);
            const uint8_t b = m_in[m_at++];
            // Only the shortest form is read: one run has one encoding.
            if (b == 0 && shift > 0) return Fail(std::string("a padded number in ") + field);
            // The tenth byte has room for bit 63 alone; a set continuation bit fails this test
            // too.
            if (shift == 63 && b > 1) return Fail(std::string("a number too large in ") + field);
            v |= uint64_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) return true;
        }
        return Fail(std::string("a number too long in ") + field);
    }
    bool Signed(int64_t& v, const char* field) {
        uint64_t u = 0;
        if (!Varint(u, field)) return false;
        v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        return true;
    }
    // A count of items of at least `minBytes` bytes each (0: items that may
    // take no bytes at all), refused above `most` and above what is left.
    bool Count(uint64_t& n, uint64_t most, std::size_t minBytes, const char* field) {
        if (!Varint(n, field)) return false;
        if (n > most) return Fail(std::string("too many ") + field + " (" + std::to_string(n) + ")");
        // Dividing the bytes left instead of multiplying n avoids overflow, and lets the caller
        // size a vector by n before reading the items.
        if (minBytes > 0 && n > Left() / minBytes) {
            return Fail(std::string("more ") + field + " than bytes left (" + std::to_string(n) + ")");
        }
        return true;
    }
    // Makes no bounds check: the caller compares n with Left first.
    const uint8_t* Take(std::size_t n) {
        const uint8_t* p = m_in.data() + m_at;
        m_at += n;
        return p;
    }

private:
    std::span<const uint8_t> m_in;
    std::string& m_why;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// The bits of a float or double as an integer and back (std::bit_cast is
// not in every standard library the game builds with).
template <class To, class From>
To Bits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The smallest width that holds indices 0 to values - 1: 1 value needs 0 bits, 2 need 1, 5 need 3.
// Encoder and decoder both derive it from the table size, so it is not stored.
int BitsFor(std::size_t values) {
    int bits = 0;
    while ((std::size_t{1} << bits) < values) ++bits;
    return bits;
}

bool LevelInRange(uint64_t v) { return v <= 1000; }

}  // namespace

std::vector<uint8_t> EncodeReplay(const Replay& r) {
    std::vector<uint8_t> out;
    out.reserve(128 + r.steps.size() / 4 + r.presses.size() * 2);
    Writer w(out);
    for (uint8_t b : kMagic) w.Byte(b);
    // The constant, not r.version, because the layout written here is this version's whatever the
    // struct says.
    w.Byte(Replay::kVersion);
    w.Fixed(r.seed.state, 8);
    w.Fixed(r.seed.inc, 8);
    for (uint8_t b : r.content) w.Byte(b);
    w.Fixed(Bits<uint64_t>(r.clock.now), 8);
    w.Fixed(Bits<uint64_t>(r.clock.fixedNow), 8);
    w.Fixed(Bits<uint32_t>(r.clock.accumulator), 4);
    // A negative level cast to unsigned would become a huge number, so it is written as 0.
    w.Varint(static_cast<uint64_t>(std::max(r.levels.total, 0)));
    w.Varint(static_cast<uint64_t>(std::max(r.levels.recovery, 0)));
    w.Varint(static_cast<uint64_t>(std::max(r.levels.gold, 0)));
    w.Byte(r.hint ? 1 : 0);
    w.Byte(r.course);

    // Steps: the distinct values in order of first use, then each frame's index.
    w.Varint(r.steps.size());
    std::vector<uint32_t> table;
    std::map<uint32_t, uint32_t> index;
    std::vector<uint32_t> indices;
    indices.reserve(r.steps.size());
    for (float step : r.steps) {
        const uint32_t bits = Bits<uint32_t>(step);
        // A repeated step finds its first entry and reuses that index. Keys are bit patterns,
        // which keeps 0.0 and -0.0 apart so that each step comes back exactly.
        auto [it, added] = index.emplace(bits, static_cast<uint32_t>(table.size()));
        if (added) table.push_back(bits);
        indices.push_back(it->second);
    }
    if (!r.steps.empty()) {
        w.Varint(table.size());
        for (uint32_t bits : table) w.Fixed(bits, 4);
        const int width = BitsFor(table.size());
        // Indices are packed low bits first: steps a, b, a give indices 0, 1, 0 of width 1 and the
        // single byte 2. With one distinct value the width is 0 and no index bytes follow the
        // table.
        uint64_t acc = 0;
        int held = 0;
        for (uint32_t i : indices) {
            acc |= uint64_t{i} << held;
            held += width;
            while (held >= 8) {
                w.Byte(static_cast<uint8_t>(acc));
                acc >>= 8;
                held -= 8;
            }
        }
        if (held > 0) w.Byte(static_cast<uint8_t>(acc));
    }

    w.Varint(r.presses.size());
    uint32_t last = 0;
    for (const ReplayPress& p : r.presses) {
        // Bit 0 is the side, the rest the frames since the previous press: a right press 2 frames
        // on is 5. Frames must not decrease, or the 32-bit difference wraps.
        w.Varint((uint64_t{p.frame - last} << 1) | (p.side == RnL::Right ? 1u : 0u));
        last = p.frame;
    }
    w.Varint(r.continues.size());
    last = 0;
    for (uint32_t frame : r.continues) {
        w.Varint(frame - last);
        last = frame;
    }
    w.Signed(r.score);
    w.Signed(r.goldBanked);
    return out;
}

bool DecodeReplay(std::span<const uint8_t> bytes, Replay& out, std::string& why) {
    if (bytes.size() > Replay::kMaxBytes) {
        why = "larger than a replay can be (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    if (bytes.size() < 4 || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        why = "not a replay (no BRR header)";
        return false;
    }
    if (bytes[3] != Replay::kVersion) {
        why = "a replay of version " + std::to_string(bytes[3]) + ", this game reads version " +
              std::to_string(Replay::kVersion);
        return false;
    }
    // Filled apart from out, which is assigned only on success, so a refused input leaves the
    // caller's replay alone.
    Replay r;
    Reader in(bytes.subspan(4), why);
    uint64_t v = 0;
    in.Fixed(r.seed.state, 8, "the seed");
    in.Fixed(r.seed.inc, 8, "the seed");
    if (in.Ok() && (r.seed.inc & 1) == 0) return in.Fail("a seed the generator cannot have");
    for (uint8_t& b : r.content) in.Byte(b, "the content hash");
    in.Fixed(v, 8, "the clock");
    r.clock.now = Bits<double>(v);
    in.Fixed(v, 8, "the clock");
    r.clock.fixedNow = Bits<double>(v);
    in.Fixed(v, 4, "the clock");
    r.clock.accumulator = Bits<float>(static_cast<uint32_t>(v));
    int32_t* levels[] = {&r.levels.total, &r.levels.recovery, &r.levels.gold};
    for (int32_t* level : levels) {
        if (in.Varint(v, "the levels") && !LevelInRange(v)) return in.Fail("a level out of range (" + std::to_string(v) + ")");
        *level = static_cast<int32_t>(v);
    }
    uint8_t flags = 0;
    if (in.Byte(flags, "the flags") && flags > 1) return in.Fail("unknown flags");
    r.hint = flags == 1;
    if (in.Byte(r.course, "the course") && r.course > Replay::kMostCourse) {
        return in.Fail("a course out of range (" + std::to_string(r.course) + ")");
    }

    uint64_t frames = 0;
    // Also stops on any failure in the reads above, as Varint returns false after one. The minimum
    // size is 0 because frames sharing a single step value take no bytes.
    if (!in.Count(frames, Replay::kMaxFrames, 0, "frames")) return false;
    if (frames > 0) {
        uint64_t distinct = 0;
        if (!in.Count(distinct, frames, 4, "step values")) return false;
        if (distinct == 0) return in.Fail("frames without step values");
        std::vector<float> table(distinct);
        for (float& step : table) {
            in.Fixed(v, 4, "the step values");
            step = Bits<float>(static_cast<uint32_t>(v));
        }
        const int width = BitsFor(distinct);
        // Rounded up to whole bytes: 10 frames with 3 values take 2 bits each, 20 bits, 3 bytes.
        // The check against Left below lets the loop read p without further tests.
        const uint64_t packed = (frames * static_cast<uint64_t>(width) + 7) / 8;
        if (!in.Ok()) return false;
        if (packed > in.Left()) return in.Fail("cut short in the frame steps");
        const uint8_t* p = in.Take(packed);
        r.steps.resize(frames);
        uint64_t acc = 0;
        int held = 0;
        std::size_t at = 0;
        std::vector<bool> used(distinct, false);
        for (float& step : r.steps) {
            while (held < width) {
                acc |= uint64_t{p[at++]} << held;
                held += 8;
            }
            const uint64_t i = width == 0 ? 0 : acc & ((uint64_t{1} << width) - 1);
            acc >>= width;
            held -= width;
            // With 3 values the index 3 fits in 2 bits but names no entry.
            if (i >= distinct) return in.Fail("a frame step index out of the table");
            step = table[i];
            used[i] = true;
        }
        // What is left in acc is the padding of the last byte, which the encoder fills with zeros.
        if (acc != 0) return in.Fail("stray bits after the frame steps");
        if (std::find(used.begin(), used.end(), false) != used.end()) return in.Fail("an unused step value");
    }

    uint64_t count = 0;
    // With no frames the limit is 0, so a run without frames cannot carry presses.
    if (!in.Count(count, frames * 64, 1, "presses")) return false;
    r.presses.resize(count);
    uint64_t frame = 0;
    for (ReplayPress& press : r.presses) {
        if (!in.Varint(v, "the presses")) return false;
        // v >> 1 is below 2^63 and frame below 2^20, so the sum cannot wrap before the test.
        frame += v >> 1;
        if (frame >= frames) return in.Fail("a press after the last frame");
        press = {.frame = static_cast<uint32_t>(frame), .side = (v & 1) ? RnL::Right : RnL::Left};
    }
    if (!in.Count(count, frames, 1, "continues")) return false;
    r.continues.resize(count);
    frame = 0;
    for (uint32_t& c : r.continues) {
        if (!in.Varint(v, "the continues")) return false;
        frame += v;
        if (frame >= frames) return in.Fail("a continue after the last frame");
        c = static_cast<uint32_t>(frame);
    }
    in.Signed(r.score, "the score");
    in.Signed(r.goldBanked, "the gold");
    if (!in.Ok()) return false;
    if (in.Left() != 0) return in.Fail(std::to_string(in.Left()) + " bytes after the end");
    // One run has one encoding, so a board that counts runs by their bytes counts each once.
    if (EncodeReplay(r) != std::vector<uint8_t>(bytes.begin(), bytes.end())) {
        // The tests above let through some bytes the encoder would not write, such as a step table
        // with a value twice or not in order of first use.
        return in.Fail("not in the one encoding of its run");
    }
    out = std::move(r);
    return true;
}

const std::vector<std::string>& RuleFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> f{kSettingsFile, Balance::kTotalFile, Balance::kRecoveryFile, Balance::kGoldFile};
        // Pattern files count from 1. The order feeds the digest, so changing it changes every
        // ContentHash and replays recorded before no longer match.
        for (int32_t i = 1; i <= GameDef::PATTERN_MAX; ++i) f.push_back(Patterns::FileName(i));
        return f;
    }();
    return files;
}

engine::Sha256Digest ContentHash(const engine::Resources& resources) {
    engine::Sha256 hasher;
    for (const std::string& name : RuleFiles()) {
        const std::string text = resources.LoadText(name).value_or(std::string());
        hasher.Add(name);
        // Byte 0 stays zero and parts the name from the length, which fills bytes 1 to 8, low byte
        // first. The length marks where the text ends, so bytes moved from one file's end into the
        // next name change the digest.
        std::array<uint8_t, 9> length{0};
        // As 64 bits everywhere: the browser's size_t has 32, and shifting it by 32 or more is undefined.
        const uint64_t size = text.size();
        for (int i = 0; i < 8; ++i) length[static_cast<std::size_t>(i + 1)] = static_cast<uint8_t>(size >> (8 * i));
        hasher.Add(length);
        hasher.Add(text);
    }
    return hasher.Finish();
}

}  // namespace brimlet
