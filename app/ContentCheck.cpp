/*
 * Checks the content tables before play: patterns, upgrade prices and amounts, settings, display
 * names and texts, in that order. Each check loads a file, parses it, then tests its values, and
 * all write to one shared report. The first error is stored there and ends the run, while warnings
 * gather and let it go on. The lint pass comes last and runs only on a report without an error.
 */
#include "app/ContentCheck.h"

#include "app/ContentLint.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <string>
#include <string_view>

#include "core/Balance.h"
#include "core/GameDef.h"
#include "core/SettingsFile.h"
#include "engine/DurableFile.h"
#include "course/Patterns.h"
#include "engine/Localization.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/TextTable.h"
#include "shell/DisplayNames.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {

using engine::TableProblem;

// The checks read fields by position (score is fields[5], percent is fields[6]), so a change of
// order here must be matched in each index below.
constexpr std::array<std::string_view, 7> kPatternColumns{"id", "array", "type", "effect", "world", "score", "percent"};
constexpr std::array<std::string_view, 3> kUpgradeColumns{"level", "amount", "cost"};
constexpr std::array<std::string_view, 2> kGoldColumns{"level", "cost"};
constexpr int kLevels = 101;  // levels 0 to 100

std::string Problem(const std::string& file, int line, std::string field, std::string message) {
    return TableProblem{file, line, std::move(field), std::move(message)}.Format();
}

// Limits: numbers the game adds up or multiplies must stay far inside what
// its 32-bit integers and floats hold, whatever the run or the profile.
constexpr long long kMaxGroupWeight = INT32_MAX;    // a group's weights are summed in 32 bits
constexpr int kMaxTileScore = 100000;               // points a landing scores
constexpr int kMaxUpgradeAmount = 1000000;          // gauge units of a size or a top-up
constexpr int kMaxUpgradeCost = 1000000000;         // gold of one level
constexpr float kMaxDrain = 1.0e6f;                 // gauge units a second

bool CheckPatternRowLimits(const std::string& file, const engine::TableRow& row, ContentReport& r) {
    const int score = row.fields[5];
    if (score < 0 || score > kMaxTileScore) {
        r.error = Problem(file, row.line, "score",
                          std::to_string(score) + " is outside 0 to " + std::to_string(kMaxTileScore));
        return false;
    }
    return true;
}

// The sum comes in as 64 bits so that it can pass the 32-bit limit and be seen to: 2,000,000,000
// and 200,000,000 make 2,200,000,000, over 2,147,483,647. Calling this after each row keeps the
// sum itself far from overflow.
bool CheckGroupWeightLimit(const std::string& file, int line, long long groupWeight, ContentReport& r) {
    if (groupWeight <= kMaxGroupWeight) return true;
    r.error = Problem(file, line, "percent",
                      "the group's weights add up to " + std::to_string(groupWeight) + ", more than " +
                          std::to_string(kMaxGroupWeight));
    return false;
}

// Tests upper limits only; CheckUpgrades tests the lower ones. The gold table has no amount
// column, which moves its cost from field 2 to field 1.
bool CheckUpgradeRowLimits(const std::string& file, const engine::TableRow& row, bool gold, ContentReport& r) {
    const int cost = row.fields[gold ? 1 : 2];
    if (cost > kMaxUpgradeCost) {
        r.error = Problem(file, row.line, "cost",
                          std::to_string(cost) + " is more than the largest price, " + std::to_string(kMaxUpgradeCost));
        return false;
    }
    if (!gold && row.fields[1] > kMaxUpgradeAmount) {
        r.error = Problem(file, row.line, "amount",
                          std::to_string(row.fields[1]) + " is more than the largest amount, " +
                              std::to_string(kMaxUpgradeAmount));
        return false;
    }
    return true;
}

bool CheckSettingsLimits(const std::string& file, const Settings& settings, ContentReport& r) {
    const std::pair<const char*, float> drains[] = {{"DecreaseBalance", settings.DecreaseBalance},
                                                    {"DecreaseArray", settings.DecreaseArray}};
    for (const auto& [field, value] : drains) {
        // A NaN DecreaseArray gets past the below-zero test in CheckSettings, because comparisons
        // with NaN are false. It would get past the limit here too, so isfinite has to catch it.
        if (!std::isfinite(value) || value > kMaxDrain) {
            r.error = Problem(file, 0, field,
                              std::to_string(value) + " is more than the largest drain, " + std::to_string(kMaxDrain));
            return false;
        }
    }
    return true;
}

// Loads a text resource; on failure sets the report's error.
bool Load(const engine::Resources& res, const char* path, std::string& text, std::string& file, ContentReport& r) {
    file = res.Describe(path);
    auto loaded = res.LoadText(path);
    if (!loaded) {
        // Describe gives back the path unchanged when it finds no file. A different answer
        // therefore means that the file exists and LoadText refused it, and it is read again just
        // to learn the reason.
        if (file != path) {
            // Found, but not readable as content: say why rather than "missing".
            const engine::SmallFile read = engine::ReadSmallFile(file, engine::Resources::kMaxTextBytes);
            r.error = Problem(file, 0, "", "cannot be read as content (" +
                                               (read.why.empty() ? std::string("unreadable") : read.why) + ")");
            return false;
        }
        r.error = std::string("content file \"") + path + "\" is missing (looked for " + path +
                  ".csv or .txt in the content folders)";
        return false;
    }
    text = std::move(*loaded);
    return true;
}

// N is deduced from the column list, so tables of two, three and seven columns share this code.
// The caller's table is replaced only when parsing succeeds; warnings go into the report, where
// they don't stop the check.
template <std::size_t N>
bool Parse(const std::string& text, const std::string& file, const std::array<std::string_view, N>& columns,
           engine::IntegerTable& table, ContentReport& r) {
    TableProblem problem;
    auto parsed = engine::ParseIntegerTable(text, file, columns, problem);
    if (!parsed) {
        r.error = problem.Format();
        return false;
    }
    for (const auto& w : parsed->warnings) r.warnings.push_back(w.Format());
    table = std::move(*parsed);
    return true;
}

// A group is a run of rows with the same array value. The loop keeps the open group's start, its
// weight so far and its first line, and judges the group when the next one begins or the rows end.
bool CheckPatterns(const engine::Resources& res, int number, ContentReport& r) {
    const std::string path = Patterns::FileName(number);
    std::string text, file;
    engine::IntegerTable table;
    if (!Load(res, path.c_str(), text, file, r) || !Parse(text, file, kPatternColumns, table, r)) return false;
    // Without this test an empty table would pass: the loop would not run, and closeGroup accepts
    // having no group open.
    if (table.rows.empty()) {
        r.error = Problem(file, 0, "", "has no pattern lines (every data line must end with a line feed)");
        return false;
    }
    int groupStart = 0;
    long long groupWeight = 0;
    int groupLine = 0;
    // A groupLine of 0 means that no group has been opened yet, which is the case only before the
    // first row. The error points to the group's first row, since no single row is at fault.
    auto closeGroup = [&]() {
        if (groupLine == 0 || groupWeight > 0) return true;
        r.error = Problem(file, groupLine, "percent",
                          "the group starting at tile " + std::to_string(groupStart) + " has no weight (all percents are 0)");
        return false;
    };
    for (const auto& row : table.rows) {
        const auto& f = row.fields;
        const int array = f[1], type = f[2], effect = f[3], percent = f[6];
        if (groupLine == 0 && array != 1) {
            r.error = Problem(file, row.line, "array", "the first group must start at tile 1, not " + std::to_string(array));
            return false;
        }
        // Array values 1, 1, 5, 5, 9 make groups starting at 1, 5 and 9. A later 5 is refused, so
        // a group cannot be continued after another has begun.
        if (array != groupStart) {
            if (array < groupStart) {
                r.error = Problem(file, row.line, "array",
                                  "groups must follow in increasing order (" + std::to_string(array) + " after " +
                                      std::to_string(groupStart) + ")");
                return false;
            }
            // The finished group must be judged before the lines below overwrite its weight and
            // first line.
            if (!closeGroup()) return false;
            groupStart = array;
            groupWeight = 0;
            groupLine = row.line;
        }
        if (!(type >= 0 && type <= 9) && type != 101 && type != 102) {
            r.warnings.push_back(Problem(file, row.line, "type", std::to_string(type) + " is not a tile kind; laid as a plain tile"));
        }
        if (effect < 0 || effect > 4) {
            r.error = Problem(file, row.line, "effect", std::to_string(effect) + " is not an effect (0 to 4)");
            return false;
        }
        // Must come before the weight is added: 50 and -50 would otherwise cancel out, and the
        // group would be reported as having no weight instead of naming the bad row.
        if (percent < 0) {
            r.error = Problem(file, row.line, "percent", "a weight cannot be negative");
            return false;
        }
        if (!CheckPatternRowLimits(file, row, r)) return false;
        groupWeight += percent;
        if (!CheckGroupWeightLimit(file, row.line, groupWeight, r)) return false;
    }
    // No row follows the last group to close it, so it is judged here.
    return closeGroup();
}

// `gold` selects the column layout, while `path` also decides the smallest amount allowed.
bool CheckUpgrades(const engine::Resources& res, const char* path, bool gold, ContentReport& r) {
    std::string text, file;
    engine::IntegerTable table;
    if (!Load(res, path, text, file, r)) return false;
    if (!(gold ? Parse(text, file, kGoldColumns, table, r) : Parse(text, file, kUpgradeColumns, table, r))) return false;
    // Row k must hold level k, so gaps, repeats and disorder are all caught here: levels 0, 1, 3
    // fail at row 2. Rows past the 101st are not examined, as the count below refuses the table
    // anyway.
    for (std::size_t k = 0; k < table.rows.size() && k < kLevels; ++k) {
        const auto& row = table.rows[k];
        if (row.fields[0] != static_cast<int>(k)) {
            r.error = Problem(file, row.line, "level",
                              "row " + std::to_string(k) + " must be level " + std::to_string(k) + ", not " +
                                  std::to_string(row.fields[0]));
            return false;
        }
        const int cost = row.fields[gold ? 1 : 2];
        if (cost < 0) {
            r.error = Problem(file, row.line, "cost", "a price cannot be negative");
            return false;
        }
        if (!CheckUpgradeRowLimits(file, row, gold, r)) return false;
        // A gauge size must be at least 1, but a top-up may be 0. Wrapping the path in a
        // string_view makes this compare the text rather than pointers.
        if (!gold && row.fields[1] < (std::string_view(path) == Balance::kTotalFile ? 1 : 0)) {
            r.error = Problem(file, row.line, "amount",
                              std::string_view(path) == Balance::kTotalFile ? "the gauge size must be at least 1"
                                                                            : "a top-up cannot be negative");
            return false;
        }
    }
    if (table.rows.size() != kLevels) {
        r.error = Problem(file, table.rows.empty() ? 0 : table.rows.back().line, "level",
                          "the table has " + std::to_string(table.rows.size()) + " levels; it needs exactly 101 (0 to 100)");
        return false;
    }
    return true;
}

bool CheckSettings(const engine::Resources& res, ContentReport& r) {
    std::string text, file;
    if (!Load(res, kSettingsFile, text, file, r)) return false;
    TableProblem problem;
    auto settings = ParseSettings(text, file, problem);
    if (!settings) {
        r.error = problem.Format();
        return false;
    }
    // Written as "not above 0" so that NaN is refused as well; "0 or below" would let it through.
    // DecreaseArray may be 0, since DecreaseBalance alone keeps the gauge draining.
    if (!(settings->DecreaseBalance > 0.0f) || settings->DecreaseArray < 0.0f) {
        r.error = Problem(file, 0, settings->DecreaseBalance > 0.0f ? "DecreaseArray" : "DecreaseBalance",
                          "the gauge must drain: DecreaseBalance above 0 and DecreaseArray not below 0");
        return false;
    }
    return CheckSettingsLimits(file, *settings, r);
}

bool CheckTexts(const engine::Resources& res, ContentReport& r) {
    std::string text, file;
    if (!Load(res, kLocalizationFile, text, file, r)) return false;
    engine::LocalizationTable table;
    TableProblem problem;
    if (!table.Load(text, file, problem)) {
        r.error = problem.Format();
        return false;
    }
    // Switches the language of this local table only; the game's own choice of language is not
    // touched.
    for (const char* language : {"Korean", "English"}) {
        if (!table.SetCurrentLanguage(language)) {
            r.error = Problem(file, 1, language, "the table has no column for this language");
            return false;
        }
    }
    for (const char* key : {"0005", "0018", "0019"}) {
        if (!table.Has(key)) {
            r.error = Problem(file, 0, key, "the game needs this text");
            return false;
        }
    }
    // The results of switching can be ignored here, because the first loop has shown that both
    // columns exist. A bad address is only a warning: the link fails to open, but the game still
    // plays.
    for (const char* language : {"Korean", "English"}) {
        table.SetCurrentLanguage(language);
        if (!engine::IsOpenableAddress(table.Get("0019"))) {
            r.warnings.push_back(Problem(file, 0, "0019", std::string(language) +
                                                               ": not an http or https address; the link will not open"));
        }
    }
    return true;
}

}  // namespace

// The board's word list: a copy of the content without it still plays, its
// players known by a placeholder name; one that is there must read.
bool CheckNames(const engine::Resources& res, ContentReport& r) {
    // Both tests are needed. A file that exists but cannot be read also fails LoadText, yet it
    // must go on to Load below and become an error, not be excused as missing.
    if (!res.LoadText(kNamesFile) && res.Describe(kNamesFile) == kNamesFile) {
        r.warnings.push_back(std::string("content file \"") + kNamesFile +
                             "\" is missing: board players are shown as \"? ?\"");
        return true;
    }
    std::string text, file;
    if (!Load(res, kNamesFile, text, file, r)) return false;
    TableProblem problem;
    // The parsed list is dropped, as only whether it reads matters here.
    if (!ParseDisplayNames(text, file, problem)) {
        r.error = problem.Format();
        return false;
    }
    return true;
}

ContentReport CheckContent(const engine::Resources& resources) {
    ContentReport r;
    for (int i = 1; i <= GameDef::PATTERN_MAX; ++i) {
        if (!CheckPatterns(resources, i, r)) return r;
    }
    if (!CheckUpgrades(resources, Balance::kTotalFile, false, r)) return r;
    if (!CheckUpgrades(resources, Balance::kRecoveryFile, false, r)) return r;
    if (!CheckUpgrades(resources, Balance::kGoldFile, true, r)) return r;
    if (!CheckSettings(resources, r)) return r;
    if (!CheckNames(resources, r)) return r;
    // The returned value isn't needed: a failure has left its error in the report, and Ok on the
    // next line takes account of it.
    CheckTexts(resources, r);
    if (r.Ok()) LintContent(resources, r);
    return r;
}

}  // namespace brimlet
