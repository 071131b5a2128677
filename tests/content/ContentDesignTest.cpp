// The content as its designer means it: the five course pattern files, the
// three upgrade tables and the tuning record, read straight from the content
// folder. The checks are the rules a course or a table must keep to play
// fairly (see docs/content.md), not only what the loaders would accept.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The build supplies this path as a macro, so these tests open the files directly and need no
// engine.
const std::filesystem::path kContentDir{BRIMLET_TEST_CONTENT_DIR};

constexpr int32_t kRepeatDistance = 30;  // the last group is copied every 30 tiles
constexpr int32_t kIntroduceBy = 200;    // hidden, decoy, glass and switch tiles appear by this tile
// Applied to a group's first tile: a group starting at 110 may hold no switch tiles, even if it
// runs past 120.
constexpr int32_t kFirstSwitchTile = 120;

// The numbers as they stand in the effect column. The enum is unscoped so that they compare
// directly with Line::effect. kNone and kSwitch also serve as the bounds of the allowed range, so
// a new last value must move the upper bound.
enum Effect : int32_t { kNone = 0, kHidden = 1, kDecoy = 2, kGlass = 3, kSwitch = 4 };

// Test names come from the cases' names ("ContentDesign/ContentDesignCourse.X/Meadow").
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest takes only letters, digits and underscores here, and the names within one
    // instantiation must differ.
    return param.param.name;
}

// A file that cannot be opened gives nullopt, an empty one an empty string. Binary mode keeps line
// endings as they are on disk, so a carriage return in a table still reaches ParseInt.
std::optional<std::string> ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::optional<int32_t> ParseInt(std::string_view s) {
    int32_t value = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    // The whole text must be the number: "-3" passes, while "", "+3", " 3", "3x" and values beyond
    // 32 bits give nullopt.
    if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Keeps empty pieces and returns at least one, so callers may use front() and back() unchecked:
// "a,,b" gives three pieces, and "a" plus a line feed gives "a" and "". The pieces are views into
// `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char at) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(at, start);
        if (pos == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// A table file read the way the game reads it: split at line feeds, the first
// piece is the header, whatever follows the last line feed is not a row.
// Every row must be exactly `width` integers.
struct IntTable {
    std::string header;
    std::string tail;  // text after the last line feed
    // Row k comes from file line k + 2. Malformed rows are kept too, minus the fields that did not
    // parse.
    std::vector<std::vector<int32_t>> rows;
    std::vector<std::string> problems;  // "line 7: ..." for rows that are not `width` integers
};

// Text without any line feed becomes both header and tail and yields no rows. The strings are
// copied out of `text`, so the table may outlive it.
IntTable ParseTable(std::string_view text, std::size_t width) {
    IntTable table;
    const auto lines = Split(text, '\n');
    table.header = std::string(lines.front());
    table.tail = std::string(lines.back());
    // Skips piece 0, the header, and the last piece, the tail. With a header, one row and a
    // closing line feed there are three pieces, and only piece 1 is read.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto fields = Split(lines[i], ',');
        std::vector<int32_t> row;
        for (const auto field : fields) {
            if (auto v = ParseInt(field)) row.push_back(*v);
        }
        // Both counts are needed. For width 3, "1,x,3" has three fields but two integers, and
        // "1,x,2,3" has three integers but four fields.
        if (fields.size() != width || row.size() != width) {
            table.problems.push_back("line " + std::to_string(i + 1) + ": \"" + std::string(lines[i]) + "\" is not " +
                                     std::to_string(width) + " integers");
        }
        // Stored even when malformed, so a caller must see that `problems` is empty before it
        // indexes a row by column.
        table.rows.push_back(std::move(row));
    }
    return table;
}

// ---------------------------------------------------------------------------
// Courses
// ---------------------------------------------------------------------------

struct Line {
    // In the file's column order, because LoadCourse fills a Line by position.
    int32_t id, array, type, effect, world, score, percent;
    bool Plain() const { return type == 0 && effect == kNone; }
};

// A run of neighbouring lines with the same `array` value, which is the tile the group starts at.
// A line's `percent` is its weight within the group.
struct Group {
    int32_t start = 0;   // first tile
    int32_t length = 0;  // tiles until the next group (the last group: its repeat distance)
    std::vector<Line> lines;
    // Shares are taken against this sum, so the tests do not need it to be 100.
    int32_t Weight() const {
        int32_t sum = 0;
        for (const auto& l : lines) sum += l.percent;
        return sum;
    }
    // The weight of the lines that `pred` picks. Lines at 0 percent add nothing, so a kind listed
    // only at 0 counts as absent.
    template <typename Pred>
    int32_t WeightOf(Pred pred) const {
        int32_t sum = 0;
        for (const auto& l : lines)
            if (pred(l)) sum += l.percent;
        return sum;
    }
    // The average score of a tile, weighted by percent: score 1 at 80 and score 3 at 20 give (80 +
    // 60) / 100 = 1.4. It needs a positive Weight(), since 0 / 0 is not a number and fails the
    // comparisons made with it.
    double MeanScore() const {
        double sum = 0;
        for (const auto& l : lines) sum += static_cast<double>(l.score) * l.percent;
        return sum / Weight();
    }
};

struct Course {
    IntTable table;
    std::vector<Line> lines;
    std::vector<Group> groups;  // in file order, up to the first line whose array goes backwards
};

// Reads one pattern file into lines, then groups them, then measures the groups. Nothing is
// reported here: a missing file gives an empty Course, and bad rows show up in table.problems for
// the caller to check.
Course LoadCourse(const std::string& file) {
    Course course;
    const auto text = ReadText(kContentDir / file);
    if (!text) return course;
    course.table = ParseTable(*text, 7);
    for (const auto& r : course.table.rows) {
        if (r.size() == 7) course.lines.push_back(Line{r[0], r[1], r[2], r[3], r[4], r[5], r[6]});
    }
    for (const auto& l : course.lines) {
        // `lines` still holds the whole file, which is how the order test can name the offending
        // line.
        if (!course.groups.empty() && l.array < course.groups.back().start) break;  // out of order: stop grouping
        if (course.groups.empty() || course.groups.back().start != l.array) {
            course.groups.push_back(Group{l.array, 0, {}});
        }
        course.groups.back().lines.push_back(l);
    }
    // Lengths need the next group's start, so they wait until the groups are complete. Starts 1,
    // 31 and 56 give lengths 30, 25 and, for the last, kRepeatDistance.
    for (std::size_t g = 0; g < course.groups.size(); ++g) {
        course.groups[g].length =
            g + 1 < course.groups.size() ? course.groups[g + 1].start - course.groups[g].start : kRepeatDistance;
    }
    return course;
}

struct CourseCase {
    const char* file;
    const char* name;
};

// The names become test names and are also what the theme test's `leader` strings are compared
// with, so rename both together.
const std::array<CourseCase, 5> kCourses{{
    {"Stage/Pattern_01.csv", "Meadow"},
    {"Stage/Pattern_02.csv", "Clockwork"},
    {"Stage/Pattern_03.csv", "Ridge"},
    {"Stage/Pattern_04.csv", "Glasshouse"},
    {"Stage/Pattern_05.csv", "Fog"},
}};

// GoogleTest finds this by argument-dependent lookup, so it must stay in CourseCase's namespace.
// Failures then show the file name instead of raw bytes.
void PrintTo(const CourseCase& c, std::ostream* os) { *os << c.file; }

class ContentDesignCourse : public ::testing::TestWithParam<CourseCase> {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may use lines.front()
    // and groups.front() unchecked. The streamed message is evaluated only on failure, so
    // problems.front() is not reached when the list is empty.
    void SetUp() override {
        course = LoadCourse(GetParam().file);
        ASSERT_FALSE(course.table.rows.empty()) << GetParam().file << " is missing or has no rows";
        ASSERT_TRUE(course.table.problems.empty()) << GetParam().file << ": " << course.table.problems.front();
        ASSERT_FALSE(course.groups.empty());
    }
    Course course;
};

TEST_P(ContentDesignCourse, EveryLineIsWellFormed) {
    EXPECT_EQ(course.table.header, "id,array,type,effect,world,score,percent");
    EXPECT_EQ(course.table.tail, "") << "the last line has no line feed and would not be read";
    // 0 is the ordinary tile; the theme test counts 1 to 9 as counts, and 101 and 102 as long
    // hops.
    const std::set<int32_t> types{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 101, 102};
    for (std::size_t i = 0; i < course.lines.size(); ++i) {
        const Line& l = course.lines[i];
        SCOPED_TRACE("id " + std::to_string(l.id));
        // Index 0 must carry id 1, so inserting a line means renumbering those below it.
        EXPECT_EQ(l.id, static_cast<int32_t>(i) + 1) << "ids count the lines in file order";
        EXPECT_TRUE(types.count(l.type)) << "tile kind " << l.type;
        EXPECT_GE(l.effect, kNone);
        EXPECT_LE(l.effect, kSwitch);
        EXPECT_GE(l.world, 0);
        EXPECT_GE(l.percent, 0);
    }
}

TEST_P(ContentDesignCourse, GroupsStartAtTileOneAndFollowInOrder) {
    EXPECT_EQ(course.lines.front().array, 1);
    // Walks the lines and not the groups, because grouping stops at the first step backwards and
    // would hide it.
    for (std::size_t i = 1; i < course.lines.size(); ++i) {
        EXPECT_GE(course.lines[i].array, course.lines[i - 1].array)
            << "id " << course.lines[i].id << " starts a group before the one above it";
    }
    // Line percents may be 0, but not all of them in one group: the shares and the mean score
    // divide by this sum.
    for (const Group& g : course.groups) EXPECT_GT(g.Weight(), 0) << "group at tile " << g.start;
}

TEST_P(ContentDesignCourse, GroupsAreDifficultyStepsOfSensibleLength) {
    const auto& groups = course.groups;
    EXPECT_GE(groups.size(), 12u);
    EXPECT_LE(groups.size(), 20u);
    // Leaves out the last group, whose length is the repeat distance and not a gap between two
    // starts.
    for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
        EXPECT_GE(groups[g].length, 20) << "group at tile " << groups[g].start;
        EXPECT_LE(groups[g].length, 40) << "group at tile " << groups[g].start;
    }
    // Tiles count from 1, so a last group starting at 451 has 450 tiles before it.
    const int32_t beforeEndless = groups.back().start - 1;
    EXPECT_GE(beforeEndless, 400);
    EXPECT_LE(beforeEndless, 600);
}

TEST_P(ContentDesignCourse, OpensWithPlainTiles) {
    const Group& first = course.groups.front();
    EXPECT_GE(first.length, 20);
    // Goes by weight, so a line that is not plain may stand in the first group at 0 percent.
    EXPECT_EQ(first.WeightOf([](const Line& l) { return !l.Plain(); }), 0) << "the first group lays only plain tiles";
}

TEST_P(ContentDesignCourse, IntroducesEveryEffectWithinTheFirstTwoHundredTiles) {
    struct Intro {
        Effect effect;
        const char* name;
    };
    for (const Intro intro : {Intro{kHidden, "hidden"}, Intro{kDecoy, "decoy"}, Intro{kGlass, "glass"},
                              Intro{kSwitch, "switch"}}) {
        // Finds the first group where the effect has a positive weight; the group's start stands
        // for the tile where it first appears.
        const auto it = std::find_if(course.groups.begin(), course.groups.end(), [&](const Group& g) {
            return g.WeightOf([&](const Line& l) { return l.effect == intro.effect; }) > 0;
        });
        // Fatal because the next line dereferences `it`; the effects later in the list then go
        // unchecked in this run.
        ASSERT_TRUE(it != course.groups.end()) << "no " << intro.name << " tiles at all";
        EXPECT_LE(it->start, kIntroduceBy) << intro.name << " tiles first appear at tile " << it->start;
    }
}

TEST_P(ContentDesignCourse, SwitchTilesAreRareLatePlainTiles) {
    for (const Group& g : course.groups) {
        SCOPED_TRACE("group at tile " + std::to_string(g.start));
        const int32_t switches = g.WeightOf([](const Line& l) { return l.effect == kSwitch; });
        if (g.start < kFirstSwitchTile) {
            EXPECT_EQ(switches, 0);
        }
        // The 5% limit in whole numbers: with a weight of 100, 5 passes (100 <= 100) and 6 fails
        // (120 > 100).
        EXPECT_LE(switches * 20, g.Weight()) << "more than 5% switch tiles";
        EXPECT_EQ(g.WeightOf([](const Line& l) { return l.effect == kSwitch && l.type != 0; }), 0)
            << "a switch on a count or long-hop tile asks for two readings at once";
    }
}

TEST_P(ContentDesignCourse, EveryGroupStaysReadable) {
    for (const Group& g : course.groups) {
        SCOPED_TRACE("group at tile " + std::to_string(g.start));
        // Integer form of the 30% floor: with a weight of 100, 30 passes (300 >= 300) and 29 fails
        // (290 < 300).
        EXPECT_GE(g.WeightOf([](const Line& l) { return l.Plain(); }) * 10, g.Weight() * 3)
            << "fewer than 30% plain tiles";
        // Strict, so a group that is exactly half glass fails as well.
        EXPECT_LT(g.WeightOf([](const Line& l) { return l.effect == kGlass; }) * 2, g.Weight())
            << "glass is the majority";
    }
}

TEST_P(ContentDesignCourse, ScoresRewardHarderTilesAndGrowGroupByGroup) {
    // Checks lines whatever their weight, so one at 0 percent must be scored correctly too.
    for (const Line& l : course.lines) {
        if (l.Plain()) {
            EXPECT_EQ(l.score, 1) << "id " << l.id;
        } else {
            EXPECT_GT(l.score, 1) << "id " << l.id << " is harder than a plain tile";
        }
    }
    // Neighbouring groups may have equal means; only a drop fails. Adding plain tiles to a later
    // group lowers its mean and can trip this.
    for (std::size_t g = 1; g < course.groups.size(); ++g) {
        EXPECT_GE(course.groups[g].MeanScore(), course.groups[g - 1].MeanScore())
            << "the group at tile " << course.groups[g].start << " is easier than the one before";
    }
}

INSTANTIATE_TEST_SUITE_P(ContentDesign, ContentDesignCourse, ::testing::ValuesIn(kCourses), CaseName<CourseCase>);

// Each themed course lays more of its theme than any other course does, over
// the tiles before its endless group; the mixed course leads in no theme.
TEST(ContentDesign, EachThemedCourseLeansOnItsTheme) {
    // `has` is a plain function pointer, so the lambdas in the table below must not capture
    // anything.
    struct Theme {
        const char* name;
        bool (*has)(const Line&);
        const char* leader;  // the course that must lay the most of it
    };
    const std::array<Theme, 4> themes{{
        {"counts", [](const Line& l) { return l.type >= 1 && l.type <= 9; }, "Clockwork"},
        {"long hops", [](const Line& l) { return l.type == 101 || l.type == 102; }, "Ridge"},
        {"glass", [](const Line& l) { return l.effect == kGlass; }, "Glasshouse"},
        {"hidden and decoys", [](const Line& l) { return l.effect == kHidden || l.effect == kDecoy; }, "Fog"},
    }};
    std::map<std::string, Course> courses;
    for (const auto& c : kCourses) courses[c.name] = LoadCourse(c.file);
    for (const Theme& theme : themes) {
        std::map<std::string, double> share;  // tiles of the theme per tile laid
        for (const auto& [name, course] : courses) {
            ASSERT_FALSE(course.groups.empty()) << name;
            double tiles = 0, themed = 0;
            // Stops before the last group, since it repeats without end and has no length of its
            // own to weigh.
            for (std::size_t g = 0; g + 1 < course.groups.size(); ++g) {
                const Group& group = course.groups[g];
                tiles += group.length;
                // The expected number of themed tiles: a group of 30 tiles with theme weight 25
                // out of 100 adds 7.5.
                themed += group.length * static_cast<double>(group.WeightOf(theme.has)) / group.Weight();
            }
            share[name] = themed / tiles;
        }
        // Compares shares rather than tile counts, so a longer course gains nothing from its
        // length.
        const auto top = std::max_element(share.begin(), share.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(top->first, theme.leader) << theme.name;
    }
}

// ---------------------------------------------------------------------------
// Upgrade tables
// ---------------------------------------------------------------------------

constexpr int32_t kMaxLevel = 100;

struct UpgradeCase {
    const char* name;
    const char* header;
    std::size_t width;
    // Counted from 0, as an index into a parsed row.
    std::size_t costColumn;
};

// Keep the order: the gauge suite and the gauge test pick the first two by index. The gold-gain
// table has no amount column, which puts its cost at index 1.
const std::array<UpgradeCase, 3> kUpgrades{{
    {"Upgrade_Bal_Total", "level,amount,cost", 3, 2},
    {"Upgrade_Bal_Recover", "level,amount,cost", 3, 2},
    {"Upgrade_Bal_Gold_Gain", "level,cost", 2, 1},
}};

void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

// A missing file gives an empty table with no problems listed, so callers have to check the rows
// as well.
IntTable LoadUpgrade(const UpgradeCase& c) {
    const auto text = ReadText(kContentDir / (std::string(c.name) + ".csv"));
    return text ? ParseTable(*text, c.width) : IntTable{};
}

class ContentDesignUpgrade : public ::testing::TestWithParam<UpgradeCase> {
protected:
    void SetUp() override {
        table = LoadUpgrade(GetParam());
        // Levels 0 to 100 make 101 rows. Being fatal, this and the next check let the tests index
        // rows by level and fields by column.
        ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kMaxLevel + 1)) << GetParam().name;
        ASSERT_TRUE(table.problems.empty()) << GetParam().name << ": " << table.problems.front();
    }
    IntTable table;
};

TEST_P(ContentDesignUpgrade, HasOneRowPerLevelFromZeroToOneHundred) {
    EXPECT_EQ(table.header, GetParam().header);
    EXPECT_EQ(table.tail, "") << "the last line has no line feed and would not be read";
    // Row k must be level k, which the other upgrade tests rely on when they use the row index as
    // the level.
    for (std::size_t k = 0; k < table.rows.size(); ++k) EXPECT_EQ(table.rows[k][0], static_cast<int32_t>(k));
}

TEST_P(ContentDesignUpgrade, PricesArePositiveAndNeverFall) {
    const std::size_t col = GetParam().costColumn;
    // Level 0 is where a new player starts, so its cost is not checked.
    for (std::size_t k = 1; k < table.rows.size(); ++k) {
        EXPECT_GT(table.rows[k][col], 0) << "level " << k;
        // Level 1 has no checked price below it to compare with, so the comparison starts at level
        // 2.
        if (k > 1) {
            EXPECT_GE(table.rows[k][col], table.rows[k - 1][col]) << "level " << k;
        }
    }
}

// A new player's run that reaches group 3 pays 2 x (1 + 2 + 3 + 10) gold;
// each first level is within three such runs.
TEST_P(ContentDesignUpgrade, FirstLevelIsWithinThreeEarlyRuns) {
    // This comes to 32 gold, so the first level may cost at most 96.
    constexpr int32_t kEarlyRunGold = 2 * (1 + 2 + 3 + 10);
    EXPECT_LE(table.rows[1][GetParam().costColumn], 3 * kEarlyRunGold);
}

INSTANTIATE_TEST_SUITE_P(ContentDesign, ContentDesignUpgrade, ::testing::ValuesIn(kUpgrades), CaseName<UpgradeCase>);

// The gauge tables carry an amount; the gold-gain bonus is the level itself.
class ContentDesignGaugeTable : public ContentDesignUpgrade {};

// A suite of its own, because column 1 is an amount in just the two gauge tables. It inherits the
// loading and the row checks from SetUp, but not the tests of ContentDesignUpgrade.
TEST_P(ContentDesignGaugeTable, AmountsStartPositiveGrowAndNeverFall) {
    EXPECT_GT(table.rows.front()[1], 0);
    // The step check below allows equal neighbours and would pass a flat table, so the ends are
    // compared too.
    EXPECT_GT(table.rows.back()[1], table.rows.front()[1]) << "the upgrade must do something";
    for (std::size_t k = 1; k < table.rows.size(); ++k)
        EXPECT_GE(table.rows[k][1], table.rows[k - 1][1]) << "level " << k;
}

INSTANTIATE_TEST_SUITE_P(ContentDesign, ContentDesignGaugeTable, ::testing::Values(kUpgrades[0], kUpgrades[1]),
                         CaseName<UpgradeCase>);

// ---------------------------------------------------------------------------
// Tuning record
// ---------------------------------------------------------------------------

struct SettingsFile {
    std::map<std::string, std::string> values;
    std::vector<std::string> problems;
};

// Gathers every problem instead of stopping at the first, and leaves it to the caller to report
// them.
SettingsFile LoadSettings() {
    SettingsFile s;
    const auto text = ReadText(kContentDir / "Settings.txt");
    if (!text) {
        s.problems.push_back("Settings.txt is missing");
        return s;
    }
    int number = 0;
    for (auto line : Split(*text, '\n')) {
        ++number;
        // Lines ending in a carriage return and a line feed are accepted here, unlike in the
        // tables.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            s.problems.push_back("line " + std::to_string(number) + " is not Name=value");
            continue;
        }
        // Nothing is trimmed: a space before the equals sign becomes part of the name, which then
        // counts as unknown.
        const std::string name(line.substr(0, eq));
        // emplace does not overwrite, so the first value stays and the repeat is reported.
        if (!s.values.emplace(name, std::string(line.substr(eq + 1))).second)
            s.problems.push_back("line " + std::to_string(number) + " sets " + name + " again");
    }
    return s;
}

// As strict as ParseInt: "0.5" and "1e-2" pass, while "", "+1" and "0.5f" give nullopt.
std::optional<float> ParseFloat(const std::string& s) {
    float value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

const std::array<const char*, 7> kFloatFields{"BasicBalance",    "BasicArray",    "DecreaseBalance", "DecreaseArray",
                                              "RecoveryBalance", "RecoveryArray", "ElapsedTime"};
const std::array<const char*, 6> kArrayFields{"MoneyPercents", "MoneyValues", "MoneyProbability",
                                              "CoinPercents",  "CoinValues",  "CoinProbability"};

TEST(ContentDesign, SettingsSetsEveryFieldOnceAndNothingElse) {
    const SettingsFile s = LoadSettings();
    for (const auto& p : s.problems) ADD_FAILURE() << p;
    std::set<std::string> known;
    for (const char* name : kFloatFields) {
        known.insert(name);
        const auto it = s.values.find(name);
        // Fatal because `it` is dereferenced next.
        ASSERT_NE(it, s.values.end()) << name << " is missing";
        EXPECT_TRUE(ParseFloat(it->second)) << name << "=" << it->second;
    }
    for (const char* name : kArrayFields) {
        known.insert(name);
        const auto it = s.values.find(name);
        ASSERT_NE(it, s.values.end()) << name << " is missing";
        const auto items = Split(it->second, ',');
        EXPECT_EQ(items.size(), 3u) << name << "=" << it->second;
        for (const auto item : items) EXPECT_TRUE(ParseInt(item)) << name << "=" << it->second;
    }
    // The loops above catch missing fields; this one catches extra or misspelled names.
    for (const auto& [name, value] : s.values) EXPECT_TRUE(known.count(name)) << "unknown field " << name;
}

// The standing drain of group g (0 in a run's first group) for a gauge of
// size `total`, per second, as the run core computes it.
double DrainPerSecond(double total, double base, double perGroup, int group) {
    const double rate = base + perGroup * group;
    const double seconds = total / rate;
    // A gauge that would last over 15 seconds is made to last 15 plus a fifteenth of that time.
    // With total 100 and rate 4, the 25 seconds become 16.67, so the drain is 6 a second and not
    // 4.
    return seconds <= 15 ? rate : total / (seconds / 15 + 15);
}

// A new player (all levels 0) reads a tile in about half a second. The first
// group must forgive that easily and the pressure must build until, a few
// groups in, one top-up no longer covers it: the gauge ends a new player's run
// somewhere in groups 3 to 6, and never drains backwards.
TEST(ContentDesign, GaugeRelaxesEarlyAndTightensGroupByGroup) {
    const SettingsFile s = LoadSettings();
    // A missing field becomes an empty string, which ParseFloat turns into nullopt for the
    // assertion below.
    const auto base = ParseFloat(s.values.count("DecreaseBalance") ? s.values.at("DecreaseBalance") : "");
    const auto perGroup = ParseFloat(s.values.count("DecreaseArray") ? s.values.at("DecreaseArray") : "");
    ASSERT_TRUE(base && perGroup);
    EXPECT_GT(*base, 0.0f);
    EXPECT_GT(*perGroup, 0.0f) << "every group change must raise the pressure";

    const IntTable total = LoadUpgrade(kUpgrades[0]);
    const IntTable recover = LoadUpgrade(kUpgrades[1]);
    ASSERT_FALSE(total.rows.empty() || recover.rows.empty());
    ASSERT_TRUE(total.problems.empty() && recover.problems.empty());
    // Row 0 is level 0, the new player's gauge size; the line below takes the matching top-up.
    const double gauge = total.rows[0][1];
    const double topUp = recover.rows[0][1];
    constexpr double kRead = 0.5;
    struct Step {
        int group;
        bool coveredByTopUp;
    };
    // Indexes count from 0, so index 5 is the sixth group. Indexes 2 to 4 are left open, which
    // lets the tuning choose where the balance tips.
    for (const Step step : {Step{0, true}, Step{1, true}, Step{5, false}}) {
        const double spent = DrainPerSecond(gauge, *base, *perGroup, step.group) * kRead;
        // Checks both directions: a drain of 12 a second spends 6 per read, which a top-up of 5
        // does not cover. That is required at index 5 and fails at 0 and 1.
        EXPECT_EQ(spent < topUp, step.coveredByTopUp) << "group index " << step.group << ": " << spent
                                                       << " drained per read against " << topUp << " per hop";
    }
}

}  // namespace
