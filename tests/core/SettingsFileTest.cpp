// The tuning record's file: what it reads, and the file, line and field it
// names when something is wrong.
#include <gtest/gtest.h>

#include <string>

#include "core/SettingsFile.h"
#include "tests/common/GameFixture.h"

namespace {

using brimlet::ParseSettings;

// Feeds ParseSettings text held in memory and checks both outcomes: a filled record, or a false
// result with an engine::TableProblem that locates the fault. The success test reads one complete
// record whose spacing and line ends vary. The failure tests run from a table: each BadSettings
// row becomes one text, either built on the valid record from gamefixture::SettingsText or
// standing alone, and the problem reported for it is compared with the row.
TEST(CoreSettings, ReadsEveryFieldWithCommentsBlankLinesAndCarriageReturns) {
    const std::string text =
        "# tuning\r\n"
        "\r\n"
        "DecreaseBalance = 18.5\r\n"
        "DecreaseArray=2\r\n"
        "BasicBalance=1\nBasicArray=2\nRecoveryBalance=3\nRecoveryArray=4\nElapsedTime=0.25\n"
        "MoneyPercents=50, 30 ,20\nMoneyValues=1,2,3\nMoneyProbability=-1,0,1\n"
        "CoinPercents=0,0,0\nCoinValues=7,8,9\nCoinProbability=0,0,0";  // no final line feed: still read
    engine::TableProblem problem;
    const auto s = ParseSettings(text, "Settings.txt", problem);
    ASSERT_TRUE(s) << problem.Format();
    EXPECT_FLOAT_EQ(s->DecreaseBalance, 18.5f);
    EXPECT_FLOAT_EQ(s->DecreaseArray, 2.0f);
    EXPECT_FLOAT_EQ(s->RecoveryArray, 4.0f);
    EXPECT_FLOAT_EQ(s->ElapsedTime, 0.25f);
    EXPECT_EQ(s->MoneyPercents, (std::array<int32_t, 3>{50, 30, 20}));
    EXPECT_EQ(s->MoneyProbability, (std::array<int32_t, 3>{-1, 0, 1}));
    EXPECT_EQ(s->CoinValues, (std::array<int32_t, 3>{7, 8, 9}));
}

struct BadSettings {
    const char* what;
    std::string text;  // appended to or replacing a valid record, see below
    bool replaceAll;
    // Counted from 1; 0 means that no line is at fault, as when a field is absent.
    int line;
    const char* field;
    const char* message;  // part of the message
};

class CoreSettingsErrors : public ::testing::TestWithParam<BadSettings> {};

TEST_P(CoreSettingsErrors, NamesFileLineAndField) {
    const BadSettings& c = GetParam();
    std::string text = c.replaceAll ? c.text : gamefixture::SettingsText(5.0f, 1.0f) + c.text;
    if (c.field == std::string("DecreaseArray") && c.line == 0) {
        // The whole record but one line.
        text = gamefixture::SettingsText(5.0f, 1.0f);
        // Erases from the key through its line feed, hence the + 1, so no blank line is left
        // behind. The key must occur in the fixture's text: with npos as the start, erase would
        // throw.
        text.erase(text.find("DecreaseArray="), text.find('\n', text.find("DecreaseArray=")) - text.find("DecreaseArray=") + 1);
    }
    engine::TableProblem problem;
    EXPECT_FALSE(ParseSettings(text, "Settings.txt", problem));
    EXPECT_EQ(problem.file, "Settings.txt");
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.field, c.field);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.Format();
}

// The valid record of SettingsText has 13 lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreSettingsErrors,
    ::testing::Values(
        BadSettings{"twice", "DecreaseArray=3\n", false, 14, "DecreaseArray", "given twice (first on line 2)"},
        BadSettings{"unknown", "Speed=3\n", false, 14, "Speed", "not a field"},
        BadSettings{"no equals sign", "DecreaseBalance 3\n", true, 1, "", "Name=value"},
        BadSettings{"not a number", "DecreaseBalance=fast\n", true, 1, "DecreaseBalance", "not a number"},
        BadSettings{"not finite", "DecreaseBalance=inf\n", true, 1, "DecreaseBalance", "not a number"},
        BadSettings{"missing", "", true, 0, "DecreaseArray", "missing"},
        BadSettings{"two values", "MoneyValues=1,2\n", true, 1, "MoneyValues", "three whole numbers"},
        BadSettings{"four values", "MoneyValues=1,2,3,4\n", true, 1, "MoneyValues", "found more"},
        BadSettings{"fraction in an array", "MoneyValues=1,2.5,3\n", true, 1, "MoneyValues", "three whole numbers"}),
    [](const ::testing::TestParamInfo<BadSettings>& param) {
        // GoogleTest accepts no spaces in a parameterised test name, so "not a number" becomes
        // not_a_number.
        std::string name = param.param.what;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

}  // namespace
