/*
 * Reads the word list from comma-separated text and turns index pairs into names, and random
 * numbers into index pairs. ParseDisplayNames cuts the text into lines, SplitComma cuts a line
 * into cells, and CleanWord checks each word before it is stored. The first bad line ends the
 * parse with its place in the table problem. Indices follow the order of the rows, so reordering
 * the list changes what an index pair reads as.
 */
#include "shell/DisplayNames.h"

namespace brimlet {

namespace {

// An empty field stays as an empty cell, so "adj,,x" gives three cells and the word check can name
// the bad column. The views point into the caller's text.
std::vector<std::string_view> SplitComma(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos; start = comma + 1) {
        out.push_back(line.substr(start, comma - start));
    }
    out.push_back(line.substr(start));
    return out;
}

// Printable text only: a word is drawn on one line of the board.
bool CleanWord(std::string_view w) {
    // The limit counts bytes, not letters: 40 bytes hold 13 Hangul syllables of three bytes each.
    // Bytes from 0x80 up pass the loop below, as Korean text needs them. Quotes are refused
    // because SplitComma knows no quoting.
    if (w.empty() || w.size() > kMaxNameWordBytes || w.front() == ' ' || w.back() == ' ') return false;
    for (unsigned char c : w) {
        if (c < 0x20 || c == 0x7F || c == '"') return false;
    }
    return true;
}

}  // namespace

bool DisplayNames::Valid(const NameIndices& name) const {
    return name[0] >= 0 && name[1] >= 0 && static_cast<std::size_t>(name[0]) < adjectives.size() &&
           static_cast<std::size_t>(name[1]) < nouns.size();
}

std::string DisplayNames::Compose(const NameIndices& name, bool korean) const {
    const auto word = [korean](const std::vector<Word>& list, int i) -> std::string {
        // Each index is checked by itself, so one bad index still leaves the other word readable,
        // as in "? Rabbit".
        if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return "?";
        return korean ? list[static_cast<std::size_t>(i)].ko : list[static_cast<std::size_t>(i)].en;
    };
    return word(adjectives, name[0]) + " " + word(nouns, name[1]);
}

NameIndices DisplayNames::Draw(uint64_t random, const std::optional<NameIndices>& avoid) const {
    if (adjectives.empty() || nouns.empty()) return {0, 0};
    const uint64_t count = static_cast<uint64_t>(adjectives.size()) * nouns.size();
    uint64_t pick = random % count;
    if (avoid && count > 1 && Valid(*avoid)) {
        const uint64_t old = static_cast<uint64_t>(avoid->at(0)) * nouns.size() + static_cast<uint64_t>(avoid->at(1));
        // The step is 1 to count - 1, so the wrapped sum cannot land on the old name again. With 3
        // adjectives and 4 nouns, random 5 picks 5; if {1, 1} is to be avoided, that is also 1 * 4
        // + 1 = 5, so the pick moves to 6, which is {1, 2}.
        if (pick == old) pick = (pick + 1 + (random >> 32) % (count - 1)) % count;
    }
    return {static_cast<int>(pick / nouns.size()), static_cast<int>(pick % nouns.size())};
}

std::optional<DisplayNames> ParseDisplayNames(std::string_view text, std::string_view file,
                                              engine::TableProblem& problem) {
    const auto fail = [&](int line, std::string field, std::string message) {
        problem = engine::TableProblem{.file = std::string(file), .line = line, .field = std::move(field),
                                       .message = std::move(message)};
        return std::nullopt;
    };
    // A UTF-8 byte order mark would otherwise become part of the first cell, and the header would
    // not match "kind".
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    DisplayNames names;
    int lineNo = 0, lastRow = 1;
    bool header = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are skipped, before the header too, but still counted, so reported line
        // numbers match the file.
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        const auto cells = SplitComma(line);
        lastRow = lineNo;
        if (!header) {
            if (cells.size() != 3 || cells[0] != "kind" || cells[1] != "ko" || cells[2] != "en") {
                return fail(lineNo, "", "expected the header \"kind,ko,en\"");
            }
            header = true;
            continue;
        }
        if (cells.size() != 3) return fail(lineNo, "", "expected three fields: kind, ko and en");
        if (cells[0] != "adj" && cells[0] != "noun") return fail(lineNo, "kind", "expected adj or noun");
        if (!CleanWord(cells[1])) return fail(lineNo, "ko", "expected a word of 1 to 40 bytes, without quotes");
        if (!CleanWord(cells[2])) return fail(lineNo, "en", "expected a word of 1 to 40 bytes, without quotes");
        (cells[0] == "adj" ? names.adjectives : names.nouns)
            .push_back(DisplayNames::Word{.ko = std::string(cells[1]), .en = std::string(cells[2])});
        if (end == text.size()) break;
    }
    if (!header) return fail(1, "", "expected the header \"kind,ko,en\"");
    // A missing kind has no line of its own, so the problem points at the last row that was not
    // blank.
    if (names.adjectives.empty()) return fail(lastRow, "kind", "the list has no adj rows");
    if (names.nouns.empty()) return fail(lastRow, "kind", "the list has no noun rows");
    return names;
}

}  // namespace brimlet
