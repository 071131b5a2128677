/*
 * Judges courses by arithmetic on their tables rather than by playing them. The settings and the
 * two upgrade lists are loaded once, then each pattern file is parsed, its rows are gathered into
 * groups by starting tile, and the groups are checked in order against one another and against the
 * gauge. A group's length comes from where the next one starts, so groups must be complete before
 * any is judged. Findings pile up in the shared report, while its error keeps the first one set.
 */
#include "app/ContentLint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "core/Balance.h"
#include "core/GameDef.h"
#include "core/SettingsFile.h"
#include "course/Patterns.h"
#include "engine/Resources.h"
#include "engine/TextTable.h"

namespace brimlet {

namespace {

// The order matters: LintContent reads a row's fields by position in this list, so array is f[1]
// and percent is f[6].
constexpr std::array<std::string_view, 7> kPatternColumns{"id", "array", "type", "effect", "world", "score", "percent"};

struct Row {
    int line = 0, type = 0, effect = 0, percent = 0;
};
// One run of rows sharing a start tile. It holds no end: the group reaches to the tile before the
// next group's start.
struct Group {
    int start = 0;  // first tile (from 1)
    int line = 0;   // its first line
    std::vector<Row> rows;
    // Sum of the rows' percents, negatives counted as 0. It need not be 100, so a row's share is
    // percent / weight.
    long long weight = 0;
};

std::string At(const std::string& file, int line, const std::string& field, const std::string& message) {
    return engine::TableProblem{file, line, field, message}.Format();
}

// The effect is tested before the type, so a hidden tile of type 3 is "hidden", not "count 3". An
// empty name means the kind's first appearance is not tracked.
std::string KindName(const Row& r) {
    if (r.effect == 1) return "hidden";
    if (r.effect == 2) return "decoy";
    if (r.effect == 3) return "glass";
    if (r.effect == 4) return "switch";
    if (r.type >= 1 && r.type <= 9) return "count " + std::to_string(r.type);
    if (r.type == 101 || r.type == 102) return "long hop " + std::to_string(r.type);
    return "";
}

// The gauge's drain per second in the group with this ordinal, as the run computes it.
float Drain(const Settings& s, float total, int ordinal) {
    // The ordinal counts groups from 0, so the first group drains at DecreaseBalance alone.
    const float r = s.DecreaseBalance + s.DecreaseArray * static_cast<float>(ordinal);
    const float t = total / r;
    // A gauge that would last over 15 seconds at the plain rate drains faster: 300 at 10 a second
    // would last 30, but is emptied in 30 / 15 + 15 = 17 seconds, about 17.6 a second.
    return t <= 15.0f ? r : total / (t / 15.0f + 15.0f);
}

// Whether a full gauge carries a player standing `stand` seconds a tile through `tiles` tiles.
bool Passable(const Settings& s, float total, float topUp, float stand, int ordinal, int tiles) {
    // With a gauge of 100, a drain of 10 a second, 0.42 seconds a tile and a top-up of 3, each
    // tile costs 1.2, so 30 tiles cost 36 and pass. A cost equal to the whole gauge fails.
    const float loss = Drain(s, total, ordinal) * stand - topUp;  // per tile
    return loss <= 0.0f || loss * static_cast<float>(tiles) < total;
}

void LintCourse(const std::string& file, const std::vector<Group>& groups, const Settings& settings,
                const std::vector<UPGRADE>& total, const std::vector<UPGRADE>& recovery, const LintLimits& limits,
                ContentReport& r) {
    std::map<std::string, std::pair<int, int>> firstSeen;  // kind -> (tile, line)
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const bool last = g + 1 == groups.size();
        // Groups starting at tiles 1 and 21 give the first 20 tiles. The last group has no
        // successor, so 30 is assumed; that figure feeds only the draw estimate, as the drain
        // checks skip this group.
        const int tiles = last ? 30 : groups[g + 1].start - group.start;
        const Row* sw = nullptr;
        const Row* count = nullptr;
        for (const Row& row : group.rows) {
            if (row.percent > 0 && row.effect == 4 && !sw) sw = &row;
            // Unlike KindName, this goes by type for every effect but the switch, so a hidden or
            // glass tile with a count type still conflicts with a switch.
            if (row.percent > 0 && row.type >= 1 && row.type <= 9 && row.effect != 4 && !count) count = &row;
            // Expected draws: weight 1 of 1000 over 20 tiles gives 0.02, below the default minimum
            // of 0.05. The cast keeps the division from truncating to 0, and an all-zero group
            // avoids dividing by zero.
            const double draws = group.weight > 0 ? static_cast<double>(tiles) * row.percent / group.weight : 0.0;
            if (row.percent == 0) {
                r.lint.push_back(At(file, row.line, "percent", "weight 0: this pattern is never drawn"));
            } else if (draws < limits.minDraws) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "weight %d of %lld draws %.3f times in the group's %d tiles", row.percent,
                              group.weight, draws, tiles);
                r.lint.push_back(At(file, row.line, "percent", buf));
            }
            const std::string kind = KindName(row);
            // Rows of weight 0 are left out, since a tile that is never drawn has not appeared.
            if (row.percent > 0 && !kind.empty() && !firstSeen.count(kind)) firstSeen[kind] = {group.start, row.line};
        }
        if (sw && count) {
            r.lint.push_back(At(file, count->line, "type",
                                    "the group at tile " + std::to_string(group.start) +
                                        " lays switch tiles (line " + std::to_string(sw->line) +
                                        ") and count tiles: a switch can land just before a count about to slide, "
                                        "which then reads two ways at once"));
        }
        if (last) continue;  // the last group repeats until the run ends: it is meant to end runs
        const int ordinal = static_cast<int>(g);
        const float bigGauge = static_cast<float>(total.back().amount);
        const float bigTopUp = static_cast<float>(recovery.back().amount);
        if (!Passable(settings, bigGauge, bigTopUp, limits.fastStand, ordinal, tiles)) {
            // The report is shared by all courses, so an error from an earlier group or file stays
            // and later ones are dropped.
            if (r.error.empty()) {
                r.error = At(file, group.line, "array",
                             "the group at tile " + std::to_string(group.start) +
                                 " cannot be passed: its drain empties the largest gauge within its " +
                                 std::to_string(tiles) + " tiles even for a fast player at the top levels");
            }
        } else if (!Passable(settings, static_cast<float>(total.front().amount),
                             static_cast<float>(recovery.front().amount), limits.steadyStand, ordinal, tiles)) {
            r.lint.push_back(At(file, group.line, "array",
                                    "the group at tile " + std::to_string(group.start) +
                                        " cannot be passed at level 0 by a steady player (" +
                                        std::to_string(tiles) + " tiles); it needs upgrades"));
        }
    }
    for (const auto& [kind, where] : firstSeen) {
        // The tile is the start of the kind's first group, and the limit itself is allowed: with
        // 62, a start at 62 passes and 63 is reported.
        if (where.first > limits.slowMedianFall) {
            r.lint.push_back(At(file, where.second, "array",
                                    kind + " tiles first appear at tile " + std::to_string(where.first) +
                                        ", after where half of a new player's runs have ended (tile " +
                                        std::to_string(limits.slowMedianFall) + ")"));
        }
    }
}

}  // namespace

void LintContent(const engine::Resources& res, ContentReport& r, const LintLimits& limits) {
    engine::TableProblem problem;
    const auto settingsText = res.LoadText(kSettingsFile);
    const auto totalText = res.LoadText(Balance::kTotalFile);
    const auto recoveryText = res.LoadText(Balance::kRecoveryFile);
    if (!settingsText || !totalText || !recoveryText) return;  // the content check has said so
    const auto settings = ParseSettings(*settingsText, res.Describe(kSettingsFile), problem);
    const auto total = Balance::ParseUpgradeList(*totalText, false);
    const auto recovery = Balance::ParseUpgradeList(*recoveryText, false);
    // Empty lists must stop here, because LintCourse takes front() and back() of both.
    if (!settings || !total || !recovery || total->empty() || recovery->empty()) return;
    for (int i = 1; i <= GameDef::PATTERN_MAX; ++i) {
        const std::string path = Patterns::FileName(i);
        const auto text = res.LoadText(path);
        if (!text) continue;
        const std::string file = res.Describe(path);
        const auto table = engine::ParseIntegerTable(*text, file, kPatternColumns, problem);
        if (!table) continue;
        std::vector<Group> groups;
        for (const auto& row : table->rows) {
            const auto& f = row.fields;
            // Only neighbouring rows are merged, so a start tile that came back later in the file
            // would open a second group.
            if (groups.empty() || groups.back().start != f[1]) groups.push_back({.start = f[1], .line = row.line});
            groups.back().rows.push_back({.line = row.line, .type = f[2], .effect = f[3], .percent = f[6]});
            groups.back().weight += std::max(f[6], 0);
        }
        LintCourse(file, groups, *settings, *total, *recovery, limits, r);
    }
}

}  // namespace brimlet
