// One line of a pattern file: what a tile laid from it is, what it does and
// what it is worth. Shared by reference between the sequencer, the tiles laid
// from it and the run core; never changed once made.
#pragma once

#include <cstdint>
#include <string>

namespace brimlet {

// Tile kind. 1..9 count hops down and then slide to the other lane (their
// count lengths are GameDef::WaitL/WaitR); 101 and 102 make the hop that starts
// from them cover 2 and 3 rows. Any other value behaves as a plain tile.
enum class TILE : int32_t {
    No000 = 0,
    No001 = 1,
    No002 = 2,
    No003 = 3,
    No004 = 4,
    No005 = 5,
    No006 = 6,
    No007 = 7,
    No008 = 8,
    No009 = 9,
    No101 = 101,
    No102 = 102,
};

// Tile effect: none, hidden until approached, paired with a fading decoy in
// the other lane, glass, or a switch that sends every tile ahead across.
enum class EFFECT : int32_t { No000 = 0, No001 = 1, No002 = 2, No003 = 3, No004 = 4, TOTAL = 5 };

inline bool IsLaneSwitching(TILE t) {
    const auto v = static_cast<int32_t>(t);
    return v >= 1 && v <= 9;
}

struct Pattern {
    int32_t id = 0;     // line number as written in the file
    int32_t array = 0;  // 1-based tile number at which this pattern's group begins
    TILE type = TILE::No000;
    EFFECT effect = EFFECT::No000;
    int32_t world = 0;  // carried, no behaviour
    int32_t score = 0;  // points for landing on a tile laid from this pattern
    int32_t percent = 0;  // weight within its group

    // "id=4 array=12 type=No101 effect=No000 world=0 score=2 percent=50"
    std::string ToString() const;
};

const char* Name(TILE t);    // "No101", or nullptr for a value without a name
const char* Name(EFFECT e);  // "No002", or nullptr

}  // namespace brimlet
