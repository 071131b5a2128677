// The personas' settings file and fields.
#include <gtest/gtest.h>

#include <string>

#include "app/Persona.h"

namespace {

using brimlet::ApplyPersonaText;
using brimlet::BotSettings;

// Checks the text form of the bot's settings: ApplyPersonaText lays name=value lines over a
// BotSettings, and DescribePersona writes settings out as such text. The file name passed along is
// used in error messages, which is why text in memory can be tested without a file. Built-in
// personas are sent through both functions and must come back alike. A bad line must give one
// exact message and leave the settings as they were.
TEST(AppPersona, AFileSetsEveryFieldItNames) {
    BotSettings s;
    std::string error;
    // The lines also try what the reader must put up with: a comment, an empty line, spaces around
    // the equals sign and a Windows line ending, whose \r must not become part of the number.
    ASSERT_TRUE(ApplyPersonaText(s,
                                 "# a slow reader\n"
                                 "\n"
                                 "reaction = 0.6\n"
                                 "reaction_sigma=0.3\n"
                                 "error.switch=0.25\r\n"
                                 "hesitate.hidden=0.5\n"
                                 "tap_ahead=0.1\n"
                                 "tap_ahead_at=0.8\n"
                                 "reread=0\n"
                                 "read_shown=1\n"
                                 "continue=1\n"
                                 "give_up=120\n"
                                 "shop=gauge\n",
                                 "slow.txt", error))
        << error;
    EXPECT_FLOAT_EQ(s.reaction, 0.6f);
    EXPECT_FLOAT_EQ(s.reactionSigma, 0.3f);
    EXPECT_FLOAT_EQ(s.kindError[static_cast<std::size_t>(brimlet::TileKind::Switch)], 0.25f);
    // Errors are kept per tile kind, so error.switch must leave the other kinds at their default
    // of 0.
    EXPECT_FLOAT_EQ(s.kindError[static_cast<std::size_t>(brimlet::TileKind::Slide)], 0.0f);
    EXPECT_FLOAT_EQ(s.kindHesitate[static_cast<std::size_t>(brimlet::TileKind::Hidden)], 0.5f);
    EXPECT_FLOAT_EQ(s.tapAhead, 0.1f);
    EXPECT_FLOAT_EQ(s.tapAheadAt, 0.8f);
    EXPECT_FLOAT_EQ(s.reread, 0.0f);
    EXPECT_TRUE(s.readShown);
    EXPECT_FLOAT_EQ(s.continueRate, 1.0f);
    EXPECT_FLOAT_EQ(s.giveUpAfter, 120.0f);
    EXPECT_EQ(s.shop, brimlet::ShopPolicy::Gauge);
}

TEST(AppPersona, WhatIsDescribedReadsBackTheSame) {
    for (const brimlet::Persona& p : brimlet::BuiltInPersonas()) {
        // Each round starts from default settings, so a value that differs from the default gets
        // here only if the description names it.
        BotSettings back;
        std::string error;
        ASSERT_TRUE(ApplyPersonaText(back, brimlet::DescribePersona(p.settings), p.name, error)) << error;
        // The texts are compared, not the structs, so a number has to survive being written, read
        // and written again.
        EXPECT_EQ(brimlet::DescribePersona(back), brimlet::DescribePersona(p.settings)) << p.name;
    }
    EXPECT_TRUE(brimlet::FindPersona("new"));
    EXPECT_TRUE(brimlet::FindPersona("perfect"));
    EXPECT_FALSE(brimlet::FindPersona("Casual")) << "names are exact";
}

struct BadFile {
    const char* text;
    const char* error;  // the whole message: file, line and field
};

class AppPersonaErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(AppPersonaErrors, NameTheFileLineAndFieldAndChangeNothing) {
    BotSettings s;
    // No row of the table sets 0.4, so a changed value gives away a partial update. The first row
    // is the telling one: its valid reaction=0.5 comes before the bad line.
    s.reaction = 0.4f;
    std::string error;
    EXPECT_FALSE(ApplyPersonaText(s, GetParam().text, "p.txt", error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_FLOAT_EQ(s.reaction, 0.4f) << "a file with a bad line is not applied in part";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AppPersonaErrors,
    ::testing::Values(
        BadFile{"reaction=0.5\nspeed=3\n", "p.txt:2: field \"speed\": unknown field \"speed\""},
        BadFile{"reaction=0.5\n\n# note\nreaction\n", "p.txt:4: \"reaction\" is not name=value"},
        BadFile{"reaction=9\n", "p.txt:1: field \"reaction\": reaction takes a number from 0.05 to 5, not \"9\""},
        BadFile{"reaction=0.5\nerror=\n", "p.txt:2: field \"error\": error takes a number from 0 to 1, not \"\""},
        BadFile{"error.switch=half\n",
                "p.txt:1: field \"error.switch\": error.switch takes a number from 0 to 1, not \"half\""},
        BadFile{"error.lava=0.1\n", "p.txt:1: field \"error.lava\": unknown field \"error.lava\""},
        BadFile{"reread=nan\n", "p.txt:1: field \"reread\": reread takes a number from 0 to 1, not \"nan\""},
        BadFile{"read_shown=yes\n", "p.txt:1: field \"read_shown\": read_shown takes 0 or 1, not \"yes\""},
        BadFile{"shop=all\n", "p.txt:1: field \"shop\": shop takes none, cheapest, balance or gauge, not \"all\""}));

TEST(AppPersona, AMissingFileIsNamed) {
    BotSettings s;
    std::string error;
    EXPECT_FALSE(brimlet::LoadPersonaFile(s, "/nonexistent/p.txt", error));
    // There is no line to point at, so the message has only the path and the reason.
    EXPECT_EQ(error, "/nonexistent/p.txt: cannot be read");
}

}  // namespace
