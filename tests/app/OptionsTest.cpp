// The command line of the executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/ManPage.h"
#include "app/Options.h"
#include "app/Version.h"

namespace {

using brimlet::Options;
using brimlet::ParseOptions;

// Checks how ParseOptions turns an argument list, given without the program name, into an optional
// set of options, and how the help text, man page and version agree with it. A good line yields a
// value; a bad one yields nothing and leaves its reason in the error string. The parsing tests
// therefore assert that there is a result before they read its fields. Rejected lines are rows of
// one table, run by a single parameterised test, while the help and man page are compared through
// the option table they share.
TEST(AppOptions, ShopPoliciesAreReadByName) {
    const std::pair<const char*, brimlet::ShopPolicy> cases[] = {{"none", brimlet::ShopPolicy::None},
                                                                 {"cheapest", brimlet::ShopPolicy::Cheapest},
                                                                 {"balance", brimlet::ShopPolicy::Balance},
                                                                 {"gauge", brimlet::ShopPolicy::Gauge}};
    for (const auto& [name, policy] : cases) {
        // A fresh string for each name keeps the message of an earlier case out of a later
        // failure.
        std::string error;
        const auto o = ParseOptions({"--shop", name}, error);
        // ASSERT leaves the test at once, so the result is not dereferenced when it is empty; the
        // names after a failing one are then not tried.
        ASSERT_TRUE(o) << name << ": " << error;
        EXPECT_EQ(o->shop, policy) << name;
    }
    std::string error;
    EXPECT_EQ(ParseOptions({}, error)->shop, brimlet::ShopPolicy::None) << "the bot buys nothing unless told";
}

TEST(AppOptions, ReadsTheSimulatorsOptions) {
    std::string error;
    // --set is given twice on purpose, to show that a repeated option collects its values instead
    // of keeping the last one.
    const auto o = ParseOptions({"--sim", "--persona", "my.txt", "--set", "error.switch=0.1", "--set", "shop=gauge",
                                 "--career", "--careers", "4", "--course", "3", "--jobs", "6", "--out", "/tmp/s"},
                                error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->sim);
    EXPECT_EQ(o->persona, "my.txt");
    // The pairs stay unsplit text in command-line order; here the parser has only had to see that
    // each has the form name=value.
    EXPECT_EQ(o->personaSets, (std::vector<std::string>{"error.switch=0.1", "shop=gauge"}));
    EXPECT_TRUE(o->career);
    EXPECT_EQ(o->careers, 4);
    EXPECT_EQ(o->course, 3);
    EXPECT_EQ(o->jobs, 6);
    EXPECT_EQ(o->out, "/tmp/s");
    // --grid cannot go with --career, so the options for fixed levels need a command line of their
    // own.
    const auto fixed = ParseOptions({"--sim", "--levels", "10,20,30", "--grid", "25", "--course", "random", "--out", "o"},
                                    error);
    ASSERT_TRUE(fixed) << error;
    // The three numbers keep the order SIZE,TOPUP,GOLD, so 10 is the size, 20 the top-up and 30
    // the gold.
    EXPECT_EQ(fixed->levels, (std::array<int32_t, 3>{10, 20, 30}));
    EXPECT_EQ(fixed->grid, 25);
    // The word random is stored as 0, which no numbered course can be, since those run from 1 to
    // 5.
    EXPECT_EQ(fixed->course, 0);
}

TEST(AppOptions, NoArgumentsGiveTheDefaults) {
    std::string error;
    const auto o = ParseOptions({}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->headless);
    EXPECT_FALSE(o->autoplay);
    EXPECT_EQ(o->runs, 1);
    // A separate flag tells a chosen seed from none, so no seed value has to be set aside to mean
    // "not given".
    EXPECT_FALSE(o->seedGiven);
    // Empty means that no folder was named. An explicit --content "" is rejected, so the two cases
    // cannot be confused.
    EXPECT_TRUE(o->contentDir.empty());
}

TEST(AppOptions, ReadsEveryOption) {
    std::string error;
    // The seed is 2^64 - 1, the largest value of an unsigned 64-bit integer: reading it through a
    // signed type or a double would overflow or lose digits. The rates 0 and 1 show that both
    // whole values are accepted.
    const auto o = ParseOptions({"--headless", "--autoplay", "--quiet", "--runs", "30", "--seed", "18446744073709551615",
                                 "--reaction", "0.5", "--error-rate", "0", "--continue-rate", "1", "--fps", "120",
                                 "--content", "some/where", "--data-dir", "else/where"},
                                error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->autoplay);
    EXPECT_TRUE(o->quiet);
    EXPECT_EQ(o->runs, 30);
    EXPECT_TRUE(o->seedGiven);
    EXPECT_EQ(o->seed, 18446744073709551615ull);
    EXPECT_FLOAT_EQ(o->reaction, 0.5f);
    EXPECT_FLOAT_EQ(o->errorRate, 0.0f);
    EXPECT_FLOAT_EQ(o->continueRate, 1.0f);
    EXPECT_FLOAT_EQ(o->frameRate, 120.0f);
    EXPECT_EQ(o->contentDir, "some/where");
    EXPECT_EQ(o->dataDir, "else/where");

    // The short form sets the same flag as --help, and asking for help counts as a successful
    // parse, not as an error.
    const auto help = ParseOptions({"-h"}, error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
}

// One command line that must be refused. The fragment may stand anywhere in the message, so a row
// pins down the option or the value at fault and leaves the rest of the wording free.
struct BadLine {
    std::vector<std::string> args;
    const char* mentions;  // part of the error
};

// The fixture holds no state; it exists to give each row a test of its own, so one failing row
// does not hide the others.
class AppOptionsErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(AppOptionsErrors, AreRejectedWithAReason) {
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().args, error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// Rows that differ in one detail mark a rule. "3x" and "1e3" show that the whole text must be a
// plain number. "nan" needs its own row because each ordered comparison with it is false, so a
// check for "below the minimum or above the maximum" would let it through. Taps are counted from 1
// and an empty item counts as a tap: "L,,R" and "L," both fail at tap 2, and an empty list fails
// at tap 1. Options that depend on --sim, --screenshot or --replay are refused without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppOptionsErrors,
    ::testing::Values(BadLine{{"--fast"}, "unknown option \"--fast\""},
                      BadLine{{"--headless", "runs"}, "unknown option \"runs\""},
                      BadLine{{"--runs"}, "--runs needs a value"},
                      BadLine{{"--headless", "--seed"}, "--seed needs a value"},
                      BadLine{{"--content"}, "--content needs a value"},
                      BadLine{{"--runs", "0"}, "\"0\""},
                      BadLine{{"--runs", "1000001"}, "\"1000001\""},
                      BadLine{{"--runs", "3x"}, "\"3x\""},
                      BadLine{{"--runs", "-2"}, "\"-2\""},
                      BadLine{{"--seed", "-1"}, "\"-1\""},
                      BadLine{{"--seed", ""}, "--seed"},
                      BadLine{{"--fps", "5"}, "\"5\""},
                      BadLine{{"--reaction", "nan"}, "\"nan\""},
                      BadLine{{"--error-rate", "1.5"}, "\"1.5\""},
                      BadLine{{"--continue-rate", "half"}, "\"half\""},
                      BadLine{{"--shop"}, "--shop needs a value"},
                      BadLine{{"--career"}, "are for --sim, which is not given"},
                      BadLine{{"--persona", "new"}, "are for --sim, which is not given"},
                      BadLine{{"--sim"}, "--sim needs --out DIR"},
                      BadLine{{"--sim", "--out", "o", "--set", "reaction"}, "--set takes name=value, not \"reaction\""},
                      BadLine{{"--sim", "--out", "o", "--course", "6"}, "--course takes 1 to 5 or random, not \"6\""},
                      BadLine{{"--sim", "--out", "o", "--levels", "1,2"}, "--levels takes SIZE,TOPUP,GOLD"},
                      BadLine{{"--sim", "--out", "o", "--levels", "1,2,101"}, "\"1,2,101\""},
                      BadLine{{"--sim", "--out", "o", "--grid", "0"}, "--grid takes a whole number from 1 to 100"},
                      BadLine{{"--sim", "--out", "o", "--career", "--grid", "10"}, "cannot go with --career"},
                      BadLine{{"--shop", "all"}, "--shop takes none, cheapest, balance or gauge, not \"all\""},
                      BadLine{{"--content", ""}, "--content needs a folder"},
                      BadLine{{"--data-dir", ""}, "--data-dir needs a folder"},
                      BadLine{{"--screenshot"}, "--screenshot needs a value"},
                      BadLine{{"--screenshot", ""}, "--screenshot needs a file name"},
                      BadLine{{"--screenshot", "a.png", "--headless"}, "cannot go with --headless"},
                      BadLine{{"--frames", "10"}, "--frames is for --screenshot"},
                      BadLine{{"--taps", "L"}, "--taps is for --screenshot"},
                      BadLine{{"--measure", "--headless"}, "--measure is for --screenshot"},
                      BadLine{{"--sound"}, "--sound is for --screenshot"},
                      BadLine{{"--screenshot", "a.png", "--frames", "0"}, "\"0\""},
                      BadLine{{"--screenshot", "a.png", "--frames", "100001"}, "\"100001\""},
                      BadLine{{"--screenshot", "a.png", "--frames", "1e3"}, "\"1e3\""},
                      BadLine{{"--screenshot", "a.png", "--taps", "L,X,R"}, "tap 2 is \"X\""},
                      BadLine{{"--screenshot", "a.png", "--taps", "L,,R"}, "tap 2 is \"\""},
                      BadLine{{"--screenshot", "a.png", "--taps", ""}, "tap 1 is \"\""},
                      BadLine{{"--screenshot", "a.png", "--taps", "L,"}, "tap 2 is \"\""},
                      BadLine{{"--screenshot", "a.png", "--taps", "left"}, "tap 1 is \"left\""},
                      // The third tap would come at frame 120, past 100 frames.
                      BadLine{{"--screenshot", "a.png", "--frames", "100", "--taps", "S,L,R"}, "frame 120"},
                      BadLine{{"--size", "450"}, "\"450\""},
                      BadLine{{"--size", "450x"}, "\"450x\""},
                      BadLine{{"--size", "99x800"}, "\"99x800\""},
                      BadLine{{"--size", "450x800x2"}, "\"450x800x2\""},
                      BadLine{{"--replay", ""}, "--replay needs a file name"},
                      BadLine{{"--speed", "2"}, "--speed is for --replay"},
                      BadLine{{"--replay", "a.brr", "--speed", "17"}, "\"17\""},
                      BadLine{{"--replay", "a.brr", "--autoplay"}, "cannot go with --autoplay"},
                      BadLine{{"--replay-out", "d"}, "--replay-out is for the bot's runs"},
                      BadLine{{"--replay-out", ""}, "--replay-out needs a folder"}));

TEST(AppOptions, ReadsTheScreenshotScript) {
    std::string error;
    // The taps mix spaces, lower case, single letters and whole words, to show which spellings are
    // accepted.
    const auto o = ParseOptions({"--screenshot", "shots/lobby.png", "--frames", "300", "--taps", " S, l ,R,-,Return,Escape",
                                 "--size", "900x1600"},
                                error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->screenshot, "shots/lobby.png");
    EXPECT_EQ(o->frames, 300);
    using brimlet::Tap;
    // Spaces around an item are dropped and case is ignored for letters: " l " is read as Left. A
    // dash is an item of its own, Wait, so it keeps its place in the order.
    EXPECT_EQ(o->taps, (std::vector<Tap>{Tap::Centre, Tap::Left, Tap::Right, Tap::Wait, Tap::Return, Tap::Escape}));
    // Width comes before the x and height after it; a portrait size would show the two being
    // swapped.
    EXPECT_EQ(o->windowWidth, 900);
    EXPECT_EQ(o->windowHeight, 1600);
    EXPECT_FALSE(o->headless);
    EXPECT_FALSE(o->measure);
    EXPECT_FALSE(o->sound);
    // Both are plain switches: --sound after --measure is read as the next option, not as a value.
    const auto measured = ParseOptions({"--screenshot", "a.png", "--measure", "--sound"}, error);
    ASSERT_TRUE(measured) << error;
    EXPECT_TRUE(measured->measure);
    EXPECT_TRUE(measured->sound);
    // The bot may play a screenshot run; it stays in the window.
    const auto played = ParseOptions({"--autoplay", "--screenshot", "a.png"}, error);
    ASSERT_TRUE(played) << error;
    EXPECT_TRUE(played->autoplay);
    EXPECT_FALSE(played->headless);

    // The last tap may fall on the last frame, not after it.
    EXPECT_EQ(brimlet::TapFrame(0), 60);
    // TapFrame counts taps from 0, while the error messages count from 1, so index 2 is the third
    // tap.
    EXPECT_EQ(brimlet::TapFrame(2), 120);
    // Frames are numbered from 0, so a run of 121 frames ends with frame 120, just where the third
    // tap falls. With 120 frames the last is 119 and the same taps are refused.
    EXPECT_TRUE(ParseOptions({"--screenshot", "a.png", "--frames", "121", "--taps", "S,L,R"}, error)) << error;
    EXPECT_FALSE(ParseOptions({"--screenshot", "a.png", "--frames", "120", "--taps", "S,L,R"}, error));

    // Without --frames a screenshot runs two seconds.
    const auto plain = ParseOptions({"--screenshot", "a.png"}, error);
    ASSERT_TRUE(plain) << error;
    // Two seconds at 60 frames a second make 120.
    EXPECT_EQ(plain->frames, 120);
    EXPECT_TRUE(plain->taps.empty());
}

TEST(AppOptions, UsageListsEveryOption) {
    const std::string usage = brimlet::Usage();
    // The names are written out here instead of taken from the option table, so an option lost
    // from the table is still missed by this test.
    for (const char* option : {"--headless", "--autoplay", "--runs", "--seed", "--reaction", "--error-rate",
                               "--continue-rate", "--fps", "--content", "--data-dir", "--quiet", "--help", "--screenshot",
                               "--frames", "--taps", "--size", "--measure", "--sound", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// The man page is made from the same table as --help: every option --help
// lists is on the page, with its argument, and the page lists no other.
TEST(AppOptions, ManPageListsWhatHelpLists) {
    // The date is passed in, so the page does not depend on the day the test runs and its title
    // line can be compared exactly.
    const std::string page = brimlet::ManPage("2026-12-24");
    const std::string usage = brimlet::Usage();
    // Puts a backslash before each hyphen, as the page has it: "--fps" becomes "\-\-fps". The step
    // of 2 passes over both the new backslash and the hyphen it moved; a step of 1 would find the
    // same hyphen again and never end.
    const auto roff = [](std::string s) {
        for (std::size_t at = 0; (at = s.find('-', at)) != std::string::npos; at += 2) s.insert(at, "\\");
        return s;
    };
    std::size_t rows = 0;
    for (const brimlet::OptionHelp& o : brimlet::OptionHelps()) {
        // A row named --out with the argument DIR gives ".B \-\-out \fIDIR\fR"; a row without an
        // argument stops after the name.
        const std::string head = ".B " + roff(o.name) + (o.argument.empty() ? "" : " \\fI" + roff(o.argument) + "\\fR");
        // The newline makes the match cover the whole line. Without it, --career would also be
        // found at the start of --careers.
        EXPECT_NE(page.find(head + "\n"), std::string::npos) << o.name;
        EXPECT_NE(usage.find("  " + o.name + (o.argument.empty() ? "" : " " + o.argument)), std::string::npos) << o.name;
        ++rows;
    }
    std::size_t items = 0;
    // Each option on the page begins with .TP and a .B line, so this counts the items. Moving on
    // by one character is enough to get past the match just found.
    for (std::size_t at = 0; (at = page.find(".TP\n.B ", at)) != std::string::npos; ++at) ++items;
    // The loop above finds the rows on the page; the equal count then rules out items that are not
    // in the table.
    EXPECT_EQ(items, rows);
    // rfind from position 0 can only match at the very start, so the title must be the first thing
    // on the page.
    EXPECT_EQ(page.rfind(".TH BRIMLET 6 \"2026-12-24\" \"brimlet " + std::string(brimlet::Version()) + "\"", 0), 0u);
}

TEST(AppOptions, VersionIsASwitch) {
    std::string error;
    const auto o = ParseOptions({"--version"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->version);
    // --version takes no value, so the "2" is left as an argument of its own and the line is
    // refused.
    EXPECT_FALSE(ParseOptions({"--version", "2"}, error));
    // The version is the project's three numbers, the commit a hash or "unknown".
    EXPECT_EQ(std::count(brimlet::Version(), brimlet::Version() + std::strlen(brimlet::Version()), '.'), 2);
    EXPECT_STRNE(brimlet::BuildCommit(), "");
}

}  // namespace
