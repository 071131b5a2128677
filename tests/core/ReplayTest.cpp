// The replay's encoding: what is written reads back the same, a typical run
// stays small, and damaged or forged bytes are refused with a reason before
// anything large is allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Replay.h"
#include "engine/Resources.h"
#include "engine/Sha256.h"

namespace {

using brimlet::Replay;
using brimlet::RnL;

// A two-minute run at 60 frames a second: a press about every half second,
// one continue, the steps of a fixed frame rate or of a jittering clock.
Replay TwoMinutes(bool jitter) {
    Replay r;
    r.seed = {.state = 0x0123456789abcdefULL, .inc = 0xfedcba9876543211ULL};
    r.content = engine::Sha256::Of("content");
    r.clock = {.now = 1234.5678, .fixedNow = 1234.56, .accumulator = 0.0078f};
    r.levels = {.total = 7, .recovery = 3, .gold = 100};
    r.hint = true;
    for (int i = 0; i < 7200; ++i) {
        // A display's clock rounded to a tenth of a millisecond wanders over a few values.
        r.steps.push_back(jitter ? static_cast<float>(0.0166 + 0.0001 * ((i * 7) % 5)) : 1.0f / 60.0f);
        if (i % 31 == 5) r.presses.push_back({.frame = static_cast<uint32_t>(i), .side = i % 2 ? RnL::Right : RnL::Left});
        if (i == 7000) r.presses.push_back({.frame = 7000, .side = RnL::Right});  // two in one frame
    }
    r.continues = {4000};
    r.score = 1234;
    r.goldBanked = 456;
    return r;
}

TEST(CoreReplay, ReadsBackWhatItWritesAndStaysSmall) {
    struct Case {
        const char* name;
        bool jitter;
        std::size_t most;  // bytes
    };
    for (const Case& c : {Case{"fixed frame rate", false, 1200}, Case{"a display's clock", true, 4000}}) {
        const Replay r = TwoMinutes(c.jitter);
        const std::vector<uint8_t> bytes = brimlet::EncodeReplay(r);
        EXPECT_LE(bytes.size(), c.most) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "BRR");
        Replay back;
        std::string why;
        ASSERT_TRUE(brimlet::DecodeReplay(bytes, back, why)) << c.name << ": " << why;
        EXPECT_EQ(back, r) << c.name;
    }
    // The empty run (no frames at all) reads too.
    Replay empty, back;
    empty.seed.inc = 1;  // every generator has an odd increment
    std::string why;
    ASSERT_TRUE(brimlet::DecodeReplay(brimlet::EncodeReplay(empty), back, why)) << why;
    EXPECT_EQ(back, empty);
}

TEST(CoreReplay, RefusesDamagedAndForgedBytesWithAReason) {
    const std::vector<uint8_t> good = brimlet::EncodeReplay(TwoMinutes(true));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;  // a part of the reason given
    };
    auto edited = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // Magic and version (4 bytes), seed (16), content (32), clocks (20), three
    // one-byte levels, then the flags and the frame count.
    constexpr std::size_t kFlagsAt = 75, kFramesAt = 76;
    // A frame count far above the most a replay may hold, with no bytes behind it.
    std::vector<uint8_t> huge(good.begin(), good.begin() + kFramesAt);
    for (uint8_t b : {0xff, 0xff, 0xff, 0xff, 0x0f}) huge.push_back(b);
    std::vector<uint8_t> big(Replay::kMaxBytes + 1, 0);
    const Case cases[] = {
        {"empty", {}, "not a replay"},
        {"other magic", edited(0, 'X'), "not a replay"},
        {"other version", edited(3, 9), "version 9"},
        {"cut short", cut, "cut short"},
        {"trailing bytes", longer, "after the end"},
        {"a huge frame count", huge, "too many frames"},
        {"too large", big, "larger than"},
        {"an even increment", edited(12, static_cast<uint8_t>(good[12] & 0xfe)), "seed"},
        {"unknown flags", edited(kFlagsAt, 7), "flags"},
    };
    for (const Case& c : cases) {
        Replay r;
        std::string why;
        EXPECT_FALSE(brimlet::DecodeReplay(c.bytes, r, why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

TEST(CoreReplay, ContentHashFollowsTheRuleFilesOnly) {
    engine::Resources a;
    a.AddRoot(BRIMLET_TEST_CONTENT_DIR);
    engine::Resources b;
    b.AddRoot(BRIMLET_TEST_CONTENT_DIR);
    EXPECT_EQ(brimlet::ContentHash(a), brimlet::ContentHash(b));
    b.Put("Localization", "other texts");  // not a rule file
    EXPECT_EQ(brimlet::ContentHash(a), brimlet::ContentHash(b));
    b.Put("Stage/Pattern_03", *a.LoadText("Stage/Pattern_03") + "\n");
    EXPECT_NE(brimlet::ContentHash(a), brimlet::ContentHash(b));
}

}  // namespace
