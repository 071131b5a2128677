// Tables of integers as the content writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextTable.h"

namespace {

using engine::ParseIntegerTable;
using engine::TableProblem;

// Feeds literal text to the integer table parser and compares the rows, warnings and formatted
// problems that come back. Table tests go through one helper that fixes the file name and the
// column names, so these turn up word for word in the expected messages. A table is refused as a
// whole at a bad row, while an unfinished last line only adds a warning. Single integers are
// checked apart, straight against the function that reads them.
constexpr std::string_view kColumns[] = {"id", "type", "score"};

// A refused text leaves table empty, and only then do the tests compare error; on success it is
// merely printed if an assertion fails.
struct Parsed {
    std::optional<engine::IntegerTable> table;
    TableProblem error;
};

// The parser reports failure twice over: by an empty result and by filling p.error, which it gets
// by reference.
Parsed Parse(std::string_view text) {
    Parsed p;
    p.table = ParseIntegerTable(text, "Stage/Pattern_01.csv", kColumns, p.error);
    return p;
}

// Drops the line numbers so that a whole table compares with one nested list.
std::vector<std::vector<int32_t>> Fields(const engine::IntegerTable& t) {
    std::vector<std::vector<int32_t>> out;
    for (const auto& row : t.rows) out.push_back(row.fields);
    return out;
}

TEST(EngineTextTable, HeaderIsSkippedAndRowsKeepTheirLineNumbers) {
    const Parsed p = Parse("id,type,score\n1,2,3\n4,5,6\n");
    ASSERT_TRUE(p.table) << p.error.Format();
    EXPECT_EQ(Fields(*p.table), (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(p.table->rows[0].line, 2);
    EXPECT_EQ(p.table->rows[1].line, 3);
    EXPECT_TRUE(p.table->warnings.empty());
}

TEST(EngineTextTable, LastRowWithoutALineFeedIsNotReadAndWarns) {
    const Parsed p = Parse("id,type,score\n1,2,3\n4,5,6");
    ASSERT_TRUE(p.table) << p.error.Format();
    EXPECT_EQ(Fields(*p.table), (std::vector<std::vector<int32_t>>{{1, 2, 3}}));
    ASSERT_EQ(p.table->warnings.size(), 1u);
    EXPECT_EQ(p.table->warnings[0].Format(),
              "Stage/Pattern_01.csv:3: the last line has no line feed at its end and is not read");

    // White space alone after the last line feed is nothing to warn about.
    const Parsed trailing = Parse("id,type,score\n1,2,3\n \r");
    ASSERT_TRUE(trailing.table);
    EXPECT_TRUE(trailing.table->warnings.empty());
}

TEST(EngineTextTable, HeaderAloneGivesNoRows) {
    struct Case {
        const char* text;
        std::size_t warnings;
    };
    // A header without its line feed is itself an unread last line, hence the one warning.
    for (const Case& c : {Case{"", 0}, Case{"id,type,score\n", 0}, Case{"id,type,score", 1}}) {
        const Parsed p = Parse(c.text);
        ASSERT_TRUE(p.table) << '"' << c.text << '"';
        EXPECT_TRUE(p.table->rows.empty());
        EXPECT_EQ(p.table->warnings.size(), c.warnings) << '"' << c.text << '"';
    }
}

TEST(EngineTextTable, FieldsMayCarrySignsSpacesAndCarriageReturnsAndExtraFieldsAreIgnored) {
    // Only the first three fields of a row are read: "x" in the fifth place does no harm, nor does
    // the empty fourth field that the closing comma of "7,8,9," makes.
    const Parsed p = Parse("id,type,score\r\n 1 ,\t-2,+3\r\n-0,2147483647,-2147483648,99,x\n7,8,9,\n");
    ASSERT_TRUE(p.table) << p.error.Format();
    // The lowest int32_t is written as a subtraction because 2147483648 without its sign does not
    // fit the type.
    EXPECT_EQ(Fields(*p.table),
              (std::vector<std::vector<int32_t>>{{1, -2, 3}, {0, 2147483647, -2147483647 - 1}, {7, 8, 9}}));
}

// The name becomes part of the test's name, so it may hold no spaces or punctuation. The text is a
// whole table, header included.
struct BadRow {
    const char* name;
    const char* text;
    const char* message;  // what Format() gives
};

class EngineTextTableErrors : public ::testing::TestWithParam<BadRow> {};

TEST_P(EngineTextTableErrors, NameFileLineAndField) {
    const Parsed p = Parse(GetParam().text);
    EXPECT_FALSE(p.table);
    EXPECT_EQ(p.error.Format(), GetParam().message);
}

// The field named is the first one at fault: "4,5" lacks 'score', while "4" already lacks 'type'.
// A blank line counts as one empty field, so it fails on 'id' as a bad number and not as a short
// line. 2147483648 is one past the int32_t maximum and gets the same message as text that is no
// number.
INSTANTIATE_TEST_SUITE_P(
    EngineBadRows, EngineTextTableErrors,
    ::testing::Values(
        BadRow{"TooFewFields", "id,type,score\n1,2,3\n4,5\n",
               "Stage/Pattern_01.csv:3: field 'score': missing: the line has 2 fields, 3 are needed"},
        BadRow{"OneField", "id,type,score\n4\n",
               "Stage/Pattern_01.csv:2: field 'type': missing: the line has 1 field, 3 are needed"},
        BadRow{"NotANumber", "id,type,score\n1,two,3\n",
               "Stage/Pattern_01.csv:2: field 'type': \"two\" is not a whole number"},
        BadRow{"Fraction", "id,type,score\n1,2,3.5\n",
               "Stage/Pattern_01.csv:2: field 'score': \"3.5\" is not a whole number"},
        BadRow{"EmptyField", "id,type,score\n1,,3\n",
               "Stage/Pattern_01.csv:2: field 'type': \"\" is not a whole number"},
        BadRow{"BlankLineInside", "id,type,score\n\n1,2,3\n",
               "Stage/Pattern_01.csv:2: field 'id': \"\" is not a whole number"},
        BadRow{"TooLarge", "id,type,score\n1,2,2147483648\n",
               "Stage/Pattern_01.csv:2: field 'score': \"2147483648\" is not a whole number"}),
    [](const ::testing::TestParamInfo<BadRow>& p) { return std::string(p.param.name); });

// An empty value means that the text must be refused.
struct IntegerCase {
    const char* text;
    std::optional<int32_t> value;
};

class EngineTableIntegers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(EngineTableIntegers, AreOptionallySignedDecimalsWithSpaceAround) {
    EXPECT_EQ(engine::ParseTableInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// One sign at most, directly before the digits; space may stand outside the number but not within
// it. The whole text has to be used up, so "0x10" and "1e3" fail instead of giving 0 and 1.
// Leading zeros do not change the base.
INSTANTIATE_TEST_SUITE_P(EngineIntegers, EngineTableIntegers,
                         ::testing::Values(IntegerCase{"7", 7}, IntegerCase{" -7 ", -7}, IntegerCase{"+7", 7},
                                           IntegerCase{"\t7\r", 7}, IntegerCase{"007", 7}, IntegerCase{"", {}},
                                           IntegerCase{" ", {}}, IntegerCase{"+", {}}, IntegerCase{"-", {}},
                                           IntegerCase{"+-5", {}}, IntegerCase{"-+5", {}}, IntegerCase{"++5", {}},
                                           IntegerCase{"5+", {}}, IntegerCase{"1 2", {}}, IntegerCase{"0x10", {}},
                                           IntegerCase{"1e3", {}}, IntegerCase{"- 5", {}}));

TEST(EngineTextTable, ProblemWithoutLineOrFieldFormatsShort) {
    EXPECT_EQ((TableProblem{"Stage/A.csv", 0, "", "cannot be read"}).Format(), "Stage/A.csv: cannot be read");
    EXPECT_EQ((TableProblem{"Stage/A.csv", 4, "", "odd"}).Format(), "Stage/A.csv:4: odd");
}

}  // namespace
