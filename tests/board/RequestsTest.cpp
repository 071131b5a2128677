// The request parsers on the inputs a client (or an attacker) can send.
#include "board/Requests.h"

#include <gtest/gtest.h>

namespace board_test {
namespace {

using namespace board;

TEST(BoardRequests, BearerHeaders) {
    // A well-formed pair is 16 and 32 lower-case hex characters; the cases below each bend one
    // part of that.
    const std::string player(16, 'a'), secret(32, '0');
    struct Case {
        std::string header;
        bool ok;
    };
    // Extra spaces around the credentials pass, but the scheme's case matters. The case with 15
    // and 33 characters has the right total length, so checking the length alone would let it
    // through.
    const Case cases[] = {
        {"Bearer " + player + "." + secret, true},
        {"Bearer  " + player + "." + secret + " ", true},
        {"bearer " + player + "." + secret, false},
        {"Bearer " + player + secret, false},
        {"Bearer " + player + "." + secret + "0", false},
        {"Bearer " + std::string(16, 'A') + "." + secret, false},
        {"Bearer " + player.substr(1) + "." + secret + "0", false},
        {"Bearer .", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Credentials credentials;
        std::string why;
        EXPECT_EQ(ParseBearer(c.header, credentials, why), c.ok) << c.header;
        if (c.ok) {
            EXPECT_EQ(credentials.player, player);
            EXPECT_EQ(credentials.secret, secret);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(BoardRequests, Counts) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    };
    // Empty text means the parameter was not given and yields the default, 10. Both ends of the
    // range, 1 and 100, are accepted, and the row of nines overflows even 64 bits.
    const Case cases[] = {{"", true, 10}, {"1", true, 1},     {"100", true, 100}, {"0", false, 0},
                          {"101", false, 0}, {"-5", false, 0}, {"+5", false, 0},   {"5 ", false, 0},
                          {"99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        // Starts at -1, which no case expects, so a parser that reports success without writing a
        // value is caught.
        int value = -1;
        std::string why;
        EXPECT_EQ(ParseCount(c.text, "top", 10, 1, 100, value, why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_NE(why.find("top"), std::string::npos);
        }
    }
}

TEST(BoardRequests, AcceptedEncodings) {
    struct Case {
        std::string header;
        bool brotli, gzip;
    };
    // A star stands for the encodings not named, and a named one keeps its own weight wherever it
    // stands: "*, br;q=0" leaves gzip, "gzip;q=0, *;q=1" leaves brotli. A weight of 0 means
    // refused, however many decimals it has.
    const Case cases[] = {
        {"", false, false},
        {"gzip, deflate, br", true, true},
        {"BR", true, false},
        {"br;q=0, gzip;q=0.5", false, true},
        {"br;q=0.000", false, false},
        {"*", true, true},
        {"*, br;q=0", false, true},
        {"gzip;q=0, *;q=1", true, false},
        {"identity", false, false},
        {",,;;,q=", false, false},
    };
    for (const Case& c : cases) {
        Encodings encodings = AcceptedEncodings(c.header);
        EXPECT_EQ(encodings.brotli, c.brotli) << c.header;
        EXPECT_EQ(encodings.gzip, c.gzip) << c.header;
    }
}

TEST(BoardRequests, SitePaths) {
    struct Case {
        std::string path;
        std::optional<std::string> relative;
    };
    // A path ending in a slash gets index.html. The NUL case gives its length, 4, because a plain
    // literal would end at the NUL and become "/a", hiding what is tested.
    const Case cases[] = {
        {"/", "index.html"},
        {"/brimlet.js", "brimlet.js"},
        {"/a/b.png", "a/b.png"},
        {"/a/", "a/index.html"},
        {"/../x", std::nullopt},
        {"/a/../x", std::nullopt},
        {"/./x", std::nullopt},
        {"/.git/config", std::nullopt},
        {"//x", std::nullopt},
        {"/a//b", std::nullopt},
        {"/a\\..\\x", std::nullopt},
        {std::string("/a\0b", 4), std::nullopt},
        {"/c:/x", std::nullopt},
        {"x", std::nullopt},
        {"/" + std::string(600, 'a'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SiteRelativePath(c.path), c.relative) << c.path;
}

TEST(BoardRequests, NameListsAreCheckedLineByLine) {
    NameCounts counts;
    std::string why;
    // Mixes LF and CRLF endings and ends with a blank line, none of which may add to the counts.
    EXPECT_TRUE(ParseNames("kind,ko,en\nadj,빠른,quick\nadj,작은,small\r\nnoun,곰,bear\n\n", counts, why)) << why;
    EXPECT_EQ(counts.adjectives, 2);
    EXPECT_EQ(counts.nouns, 1);
    struct Case {
        std::string csv;
        std::string said;
    };
    const Case cases[] = {
        {"", "header"},
        {"adj,a,b\n", "line 1"},
        {"kind,ko,en\nadj,a,b\nverb,c,d\n", "line 3, field kind"},
        {"kind,ko,en\nadj,a,b\n", "at least one"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseNames(c.csv, counts, why)) << c.csv;
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
    }
}

TEST(BoardRequests, DaysAreUtc) {
    EXPECT_EQ(DayOf(0), "1970-01-01");
    // 1798070400 is 20811 times 86400, exactly midnight UTC, so one second less must fall on the
    // day before.
    EXPECT_EQ(DayOf(1798070400), "2026-12-24");
    EXPECT_EQ(DayOf(1798070400 - 1), "2026-12-23");
}

}  // namespace
}  // namespace board_test
