/*
 * Turns comma-separated text into rows of 32-bit integers, one per line after the header, with a
 * fixed number of columns. The text is first cut at line feeds, then each field goes through the
 * integer parser, which trims it and must use up all of it. The first bad or missing field ends
 * the parse with no table and fills in the caller's error; an unread tail only adds a warning to
 * the table returned.
 */
#include "engine/TextTable.h"

#include <charconv>

namespace engine {

namespace {
// Carriage return counts as space, so the last field of a line ending in CR LF still parses. Line
// feed is left out because lines are already split on it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace

std::string TableProblem::Format() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += ": ";
    if (!field.empty()) out += "field '" + field + "': ";
    out += message;
    return out;
}

std::optional<int32_t> ParseTableInteger(std::string_view text) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // One sign only: from_chars would take the '-' of "+-5".
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    int32_t value = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    // Rejects values outside int32_t as well as leftovers: "12x" stops at the x, so ptr falls
    // short of end.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<IntegerTable> ParseIntegerTable(std::string_view text, std::string_view file,
                                              std::span<const std::string_view> columns, TableProblem& error) {
    IntegerTable table;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    // pieces[0] is the header, pieces.back() follows the last line feed.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        TableRow row;
        row.line = line;
        std::string_view rest = pieces[i];
        for (std::size_t f = 0; f < columns.size(); ++f) {
            // A null view means the line has run out, while an empty one is a field with nothing
            // in it. With two columns, "7" is reported as missing its second field, but "7," as
            // having "" there, which is not a number.
            if (rest.data() == nullptr) {
                error = {std::string(file), line, std::string(columns[f]),
                         "missing: the line has " + std::to_string(f) + " field" + (f == 1 ? "" : "s") + ", " +
                             std::to_string(columns.size()) + " are needed"};
                return std::nullopt;
            }
            const std::size_t comma = rest.find(',');
            const std::string_view field = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            const auto value = ParseTableInteger(field);
            if (!value) {
                error = {std::string(file), line, std::string(columns[f]),
                         "\"" + std::string(Trim(field)) + "\" is not a whole number"};
                return std::nullopt;
            }
            row.fields.push_back(*value);
        }
        table.rows.push_back(std::move(row));
    }
    if (pieces.size() > 1 && !Trim(pieces.back()).empty()) {
        table.warnings.push_back({std::string(file), static_cast<int>(pieces.size()), "",
                                  "the last line has no line feed at its end and is not read"});
    } else if (pieces.size() == 1 && !Trim(pieces.back()).empty()) {
        table.warnings.push_back({std::string(file), 1, "", "only a header line (without a line feed); no rows"});
    }
    return table;
}

}  // namespace engine
