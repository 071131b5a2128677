#pragma once
// The board's storage: players, verified runs and each board's best run per
// player, behind one small interface with two implementations, SQLite (one
// file, the default) and PostgreSQL (a server, for when one machine is not
// enough). The service asks only these questions, so both are held to the
// same tests (tests/board/StorageTest.cpp).
//
// What every implementation promises:
// - AddRun is one transaction: the run, the player's banked gold and run
//   count, and the all-time and day boards change together or not at all;
//   a run already stored (by its id, the SHA-256 of its bytes) changes
//   nothing and is reported as such, so a retried upload counts once even
//   when two copies arrive at the same moment.
// - Once AddRun has returned, the run survives the process being killed
//   (and, with the settings each implementation documents, the machine
//   losing power).
// - Boards order by score, highest first; equal scores by who reached the
//   score first (the run stored earlier).
// - Failures of the database throw StorageError; nothing is half-written.
// All queries are prepared statements with bound parameters.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PlayerRecord {
    std::string id;          // 16 hex digits
    std::string secretHash;  // SecretHash(pepper, id, secret); the secret itself is never stored
    int adjective = 0;
    int noun = 0;
    std::int64_t goldBanked = 0;  // gold, summed over the player's verified runs
    std::int64_t runs = 0;        // verified runs stored
};

struct RunRecord {
    std::string id;      // SHA-256 hex of the replay's bytes
    std::string player;  // who submitted it
    std::int64_t score = 0;
    std::int64_t goldBanked = 0;  // gold the run banked
    std::string day;              // UTC day of acceptance, YYYY-MM-DD
    std::vector<std::uint8_t> replay;
};

// A stored run's owner and score, without its bytes.
struct RunSummary {
    std::string player;
    std::int64_t score = 0;
};

struct BoardEntry {
    std::int64_t rank = 0;  // 1 is the top
    std::string player;
    int adjective = 0;
    int noun = 0;
    std::int64_t score = 0;
    std::string run;
};

// A board: "all" for all time, or a day YYYY-MM-DD.
using BoardKey = std::string;
inline constexpr const char* kAllTime = "all";

class Storage {
public:
    virtual ~Storage() = default;

    // False when the id is taken (the caller draws another).
    virtual bool AddPlayer(const PlayerRecord& player) = 0;
    virtual std::optional<PlayerRecord> FindPlayer(const std::string& id) = 0;
    // False when there is no such player.
    virtual bool Rename(const std::string& id, int adjective, int noun) = 0;

    // True when stored now; false when a run with this id was already there
    // (nothing changes). The player must exist.
    virtual bool AddRun(const RunRecord& run) = 0;
    virtual std::optional<RunSummary> FindRun(const std::string& id) = 0;
    virtual std::optional<std::vector<std::uint8_t>> Replay(const std::string& id) = 0;

    // The first `count` entries of a board.
    virtual std::vector<BoardEntry> Top(const BoardKey& board, int count) = 0;
    // The player's entry on a board, or nothing when it has no run there.
    virtual std::optional<BoardEntry> Entry(const BoardKey& board, const std::string& player) = 0;
    // `count` entries from rank `first` (1-based) down.
    virtual std::vector<BoardEntry> Range(const BoardKey& board, std::int64_t first, int count) = 0;
};

}  // namespace board
