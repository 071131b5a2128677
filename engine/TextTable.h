// Tables of integers in text, as the game's content writes them:
//
//     id,array,type,effect,world,score,percent      <- header, not read
//     1,1,0,0,0,1,100
//     2,21,101,0,0,2,60
//
// The text is split at line feeds only. The first piece is the header and is
// skipped; the last piece (whatever follows the final line feed) is not read,
// so every row must end with a line feed. Each other piece is split at commas
// and its first fields are read as optionally signed decimal integers, with
// white space around them allowed (so a carriage return before the line feed
// does no harm). Fields beyond those asked for are ignored.
//
// `ParseIntegerTable` follows these rules exactly and says what it met that
// they do not cover: a row with too few fields or a field that is not an
// integer is an error naming file, line and field; a non-empty last piece that
// is not read is a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TableRow {
    int line = 0;  // 1-based line number in the file
    std::vector<int32_t> fields;
};

struct TableProblem {
    std::string file;
    int line = 0;
    std::string field;  // column name, empty when the whole line is meant
    std::string message;
    // "file:line: field 'name': message"
    std::string Format() const;
};

struct IntegerTable {
    std::vector<TableRow> rows;
    std::vector<TableProblem> warnings;
};

// Reads one integer the way the tables do: surrounding white space allowed.
std::optional<int32_t> ParseTableInteger(std::string_view text);

// Parses `text` (named `file` in messages) into rows of `columns.size()`
// fields. On an error returns nullopt and fills `error`.
std::optional<IntegerTable> ParseIntegerTable(std::string_view text, std::string_view file,
                                              std::span<const std::string_view> columns, TableProblem& error);

}  // namespace engine
