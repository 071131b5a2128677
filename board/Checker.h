#pragma once
// What the board asks of a submitted replay before it stores it: does it
// verify (re-played on the game's own scene with the board's content, it
// reaches the score and gold it claims and keeps the game's rules), and what
// did the upgrade levels it started with cost. The service then checks that
// cost against the gold the same player's verified runs have banked. The
// game's checker (GameChecker.h) answers from the real game; tests give the
// service a scripted one, so the storage and HTTP tests need no real runs.
#include <cstdint>
#include <span>
#include <string>

namespace board {

struct CheckedRun {
    bool accepted = false;
    std::string reason;            // why not, for the 422 answer
    std::int64_t score = 0;        // as the re-play reached it
    std::int64_t goldBanked = 0;   // as the re-play banked it
    std::int64_t startingCost = 0;  // gold to buy the run's starting upgrade levels from none
};

class RunChecker {
public:
    virtual ~RunChecker() = default;
    // Called from many request threads at once.
    virtual CheckedRun Check(std::span<const std::uint8_t> replay) = 0;
    // The hash of the content runs must have been played on (health answers it).
    virtual std::string ContentHash() const = 0;
};

}  // namespace board
