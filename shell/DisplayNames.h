// The names players are shown by on the board: an adjective and a noun from
// the game's word list (content "Names", kind,ko,en), in the player's
// language. Nobody types a name, so there is nothing to moderate and every
// letter is one the game's fonts already carry. A name travels as the two
// indices, so the same player reads "용감한 토끼" in Korean and "Brave Rabbit"
// in English; the board service checks only that they are in range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextTable.h"

namespace brimlet {

inline constexpr const char* kNamesFile = "Names";

// [adjective, noun], indices into the list's adjective rows and noun rows in file order.
using NameIndices = std::array<int, 2>;

struct DisplayNames {
    struct Word {
        std::string ko;
        std::string en;
    };
    std::vector<Word> adjectives;
    std::vector<Word> nouns;

    bool Valid(const NameIndices& name) const;
    // "Brave Rabbit" / "용감한 토끼"; an index out of range shows as "?".
    std::string Compose(const NameIndices& name, bool korean) const;
    // A name drawn from `random` (any 64-bit number), never `avoid` when
    // another is possible (a re-roll always changes something).
    NameIndices Draw(uint64_t random, const std::optional<NameIndices>& avoid = std::nullopt) const;
};

// The longest word the list may hold, in bytes: a name is one line of the board.
inline constexpr std::size_t kMaxNameWordBytes = 40;

// Reads the list; on a bad line says which (file, line, field) and gives nullopt.
std::optional<DisplayNames> ParseDisplayNames(std::string_view text, std::string_view file,
                                              engine::TableProblem& problem);

}  // namespace brimlet
