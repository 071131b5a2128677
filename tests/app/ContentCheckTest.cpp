// The start-up check of the content: it passes a valid set, and for damaged
// content names the file, the line and the field of the first problem.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/ContentCheck.h"
#include "course/Patterns.h"
#include "engine/Resources.h"
#include "tests/app/ContentSet.h"
#include "tests/common/EngineFakes.h"

namespace {

using brimlet::CheckContent;
using brimlet::ContentReport;
using brimlet::Patterns;

// Each call fills a Resources of its own, so nothing loaded for one case can reach the next.
ContentReport Check(const contentset::Files& files) {
    engine::Resources resources;
    contentset::Put(resources, files);
    return CheckContent(resources);
}

constexpr const char* kHeader = "id,array,type,effect,world,score,percent\n";

// The other tests start from this same set and change one or two files. Because it gives no
// warnings by itself, a test that then counts exactly one warning knows its own change caused it.
TEST(AppContentCheck, AValidSetPasses) {
    const ContentReport r = Check(contentset::Valid());
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.warnings.empty());
}

// One broken file laid over the valid set. The field what also becomes the test's name through the
// lambda at the end of each suite, so it must be unique within the suite and hold only characters
// GoogleTest accepts in a name.
struct Damage {
    const char* what;
    std::string path;      // the file replaced
    std::string text;      // its new text
    std::string expected;  // the start of the error: "file:line: field 'name': "
    const char* detail;   // part of the message
};

class AppContentCheckErrors : public ::testing::TestWithParam<Damage> {};

// A search with rfind from position 0 can match only at the start, so expected must open the
// message, while detail may stand anywhere in it.
TEST_P(AppContentCheckErrors, NamesFileLineAndField) {
    const Damage& d = GetParam();
    contentset::Files files = contentset::Valid();
    files[d.path] = d.text;
    const ContentReport r = Check(files);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.error.rfind(d.expected, 0), 0u) << r.error;
    EXPECT_NE(r.error.find(d.detail), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, AppContentCheckErrors,
    ::testing::Values(
        Damage{"TooFewFields", Patterns::FileName(3), std::string(kHeader) + "1,1,0,0,0,1,100\n2,1,0,0,0,1\n",
               Patterns::FileName(3) + ":3: field 'percent': ", "missing"},
        Damage{"NotAnInteger", Patterns::FileName(2), std::string(kHeader) + "1,1,0,0,0,one,100\n",
               Patterns::FileName(2) + ":2: field 'score': ", "not a whole number"},
        Damage{"EffectFive", Patterns::FileName(5), std::string(kHeader) + "1,1,0,0,0,1,100\n2,4,0,5,0,1,100\n",
               Patterns::FileName(5) + ":3: field 'effect': ", "5"},
        Damage{"GroupWithoutWeight", Patterns::FileName(1),
               std::string(kHeader) + "1,1,0,0,0,1,100\n2,9,0,0,0,1,0\n3,9,1,0,0,1,0\n4,20,0,0,0,1,10\n",
               Patterns::FileName(1) + ":3: field 'percent': ", "tile 9"},
        Damage{"LastGroupWithoutWeight", Patterns::FileName(1), std::string(kHeader) + "1,1,0,0,0,1,0\n",
               Patterns::FileName(1) + ":2: field 'percent': ", "tile 1"},
        Damage{"FirstGroupAfterTileOne", Patterns::FileName(4), std::string(kHeader) + "1,2,0,0,0,1,100\n",
               Patterns::FileName(4) + ":2: field 'array': ", "tile 1"},
        Damage{"GroupsOutOfOrder", Patterns::FileName(4),
               std::string(kHeader) + "1,1,0,0,0,1,100\n2,30,0,0,0,1,100\n3,20,0,0,0,1,100\n",
               Patterns::FileName(4) + ":4: field 'array': ", "increasing"},
        Damage{"NoLinesRead", Patterns::FileName(2), std::string(kHeader) + "1,1,0,0,0,1,100",
               Patterns::FileName(2) + ": ", "line feed"}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Tables, AppContentCheckErrors,
    ::testing::Values(
        Damage{"HundredRows", "Upgrade_Bal_Total", contentset::UpgradeTable(false, 100),
               "Upgrade_Bal_Total:101: field 'level': ", "101"},
        Damage{"HundredAndTwoRows", "Upgrade_Bal_Recover", contentset::UpgradeTable(false, 102),
               "Upgrade_Bal_Recover:103: field 'level': ", "101"},
        Damage{"LevelOutOfPlace", "Upgrade_Bal_Gold_Gain", "level,cost\n0,0\n2,5\n",
               "Upgrade_Bal_Gold_Gain:3: field 'level': ", "row 1 must be level 1"},
        Damage{"GoldRowTooShort", "Upgrade_Bal_Gold_Gain", "level,cost\n0\n",
               "Upgrade_Bal_Gold_Gain:2: field 'cost': ", "missing"},
        Damage{"NegativePrice", "Upgrade_Bal_Total", "level,amount,cost\n0,1000,-5\n",
               "Upgrade_Bal_Total:2: field 'cost': ", "negative"},
        Damage{"EmptyGauge", "Upgrade_Bal_Total", "level,amount,cost\n0,0,0\n",
               "Upgrade_Bal_Total:2: field 'amount': ", "at least 1"},
        Damage{"NoDrain", "Settings", gamefixture::SettingsText(0.0f, 1.0f), "Settings: field 'DecreaseBalance': ",
               "drain"},
        Damage{"SettingsNotANumber", "Settings", "DecreaseBalance=quick\n",
               "Settings:1: field 'DecreaseBalance': ", "not a number"}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.what); });

// Numbers the game adds up or multiplies: past these, a run or a profile
// would overflow, so the check stops them at start-up.
INSTANTIATE_TEST_SUITE_P(
    Limits, AppContentCheckErrors,
    ::testing::Values(
        Damage{"GroupWeightsPast32Bits", Patterns::FileName(2),
               std::string(kHeader) + "1,1,0,0,0,1,2000000000\n2,1,1,0,0,1,2000000000\n",
               Patterns::FileName(2) + ":3: field 'percent': ", "4000000000"},
        Damage{"HugeTileScore", Patterns::FileName(3), std::string(kHeader) + "1,1,0,0,0,2000000000,100\n",
               Patterns::FileName(3) + ":2: field 'score': ", "2000000000"},
        Damage{"NegativeTileScore", Patterns::FileName(3), std::string(kHeader) + "1,1,0,0,0,-4,100\n",
               Patterns::FileName(3) + ":2: field 'score': ", "-4"},
        Damage{"HugePrice", "Upgrade_Bal_Gold_Gain", "level,cost\n0,2147483647\n",
               "Upgrade_Bal_Gold_Gain:2: field 'cost': ", "largest price"},
        Damage{"HugeGauge", "Upgrade_Bal_Total", "level,amount,cost\n0,2000000000,0\n",
               "Upgrade_Bal_Total:2: field 'amount': ", "largest amount"},
        Damage{"HugeTopUp", "Upgrade_Bal_Recover", "level,amount,cost\n0,1000001,0\n",
               "Upgrade_Bal_Recover:2: field 'amount': ", "largest amount"},
        Damage{"DrainOf1e38", "Settings", gamefixture::SettingsText(1e38f, 40.0f),
               "Settings: field 'DecreaseBalance': ", "largest drain"},
        Damage{"GroupDrainOf1e38", "Settings", gamefixture::SettingsText(100.0f, 1e38f),
               "Settings: field 'DecreaseArray': ", "largest drain"}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.what); });

// The other side of the Limits cases: a score of 100000, drains of 1.0e6 and a group weight of
// 2147483647, the largest signed 32-bit value, are still accepted. Moving a limit in the check
// means moving these numbers too.
TEST(AppContentCheck, NumbersAtTheirLimitsPass) {
    contentset::Files files = contentset::Valid();
    files[Patterns::FileName(1)] = std::string(kHeader) + "1,1,0,0,0,100000,2147483647\n";
    files["Settings"] = gamefixture::SettingsText(1.0e6f, 1.0e6f);
    const ContentReport r = Check(files);
    EXPECT_TRUE(r.Ok()) << r.error;
}

// Content files on disk that are not what they seem: named, never read.
TEST(AppContentCheck, AContentPathThatIsNotAFileIsNamed) {
    // Each make puts something at the path of Settings.txt, and said is what the error must then
    // contain. A folder and a pipe both count as missing. The pipe matters because opening one for
    // reading normally blocks until a writer comes, so a check that tried to read it would hang at
    // start-up.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* said;
    } cases[] = {
        {"folder", [](const auto& p) { std::filesystem::create_directories(p); }, "\"Settings\" is missing"},
        {"pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "\"Settings\" is missing"},
        {"huge", [](const auto& p) {
             // One byte over the limit: 16777217 is kMaxTextBytes plus 1, so a change to that
             // constant must change the expected text as well.
             std::ofstream(p, std::ios::binary) << std::string(engine::Resources::kMaxTextBytes + 1, '#');
         }, "Settings.txt: cannot be read as content (it is 16777217 bytes"},
    };
    for (const auto& c : cases) {
        enginefakes::TempFolder dir;
        ASSERT_TRUE(dir.Valid());
        contentset::Files files = contentset::Valid();
        // The valid Settings must go before the set is written, or its file could already be in
        // the place where make creates its own.
        files.erase("Settings");
        contentset::WriteTo(dir.Path(), files);
        c.make(dir / "Settings.txt");
        engine::Resources resources;
        // These cases need real files, so the set is read through a root folder instead of being
        // put into Resources by Check.
        resources.AddRoot(dir.Path());
        const ContentReport r = CheckContent(resources);
        EXPECT_FALSE(r.Ok()) << c.name;
        EXPECT_NE(r.error.find(c.said), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(AppContentCheck, AMissingFileIsNamed) {
    // One of each kind of content: a pattern file, an upgrade table and the settings.
    const std::string paths[] = {Patterns::FileName(5), "Upgrade_Bal_Gold_Gain", "Settings"};
    for (const std::string& path : paths) {
        // Taken afresh on each pass, so that only one file is missing at a time and the error can
        // only be about that one.
        contentset::Files files = contentset::Valid();
        files.erase(path);
        const ContentReport r = Check(files);
        EXPECT_FALSE(r.Ok()) << path;
        EXPECT_NE(r.error.find(std::string("\"") + path + "\" is missing"), std::string::npos) << r.error;
    }
}

TEST(AppContentCheck, AnUnreadLastLineIsAWarningNamingItsLine) {
    contentset::Files files = contentset::Valid();
    files[Patterns::FileName(2)] = std::string(kHeader) + "1,1,0,0,0,1,100\n2,1,0,0,0,1,100";
    const ContentReport r = Check(files);
    EXPECT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].rfind(Patterns::FileName(2) + ":3: ", 0), 0u) << r.warnings[0];
    EXPECT_NE(r.warnings[0].find("not read"), std::string::npos) << r.warnings[0];
}

TEST(AppContentCheck, AnUnknownTileKindIsAWarning) {
    contentset::Files files = contentset::Valid();
    files[Patterns::FileName(1)] = std::string(kHeader) + "1,1,55,0,0,1,100\n";
    const ContentReport r = Check(files);
    EXPECT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].rfind(Patterns::FileName(1) + ":2: field 'type': ", 0), 0u) << r.warnings[0];
}

// The board's word list: without it the game plays on (a warning); a damaged
// one is named by file, line and field.
TEST(AppContentCheck, TheNamesListIsOptionalButMustRead) {
    contentset::Files files = contentset::Valid();
    files.erase("Names");
    ContentReport r = Check(files);
    EXPECT_TRUE(r.Ok()) << r.error;
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("Names"), std::string::npos) << r.warnings[0];

    const struct {
        const char* text;
        const char* starts;
    } cases[] = {
        {"kind,en,ko\nadj,a,b\nnoun,c,d\n", "Names:1: "},
        {"kind,ko,en\nadj,a,b\nverb,c,d\n", "Names:3: field 'kind': "},
        {"kind,ko,en\nadj,a,b\nnoun,,d\n", "Names:3: field 'ko': "},
        {"kind,ko,en\nadj,a,b\nnoun,c\n", "Names:3: "},
        {"kind,ko,en\nadj,a,b\n", "Names:2: field 'kind': "},  // no nouns
    };
    for (const auto& c : cases) {
        files["Names"] = c.text;
        r = Check(files);
        // A list that passed by mistake would leave the error empty; rfind then finds nothing, and
        // the comparison with 0 fails as it should.
        EXPECT_EQ(r.error.rfind(c.starts, 0), 0u) << c.text << " gave: " << r.error;
    }
}

}  // namespace
