/*
 * Stores players, runs and rankings in PostgreSQL. The constructor opens the connections, makes
 * the tables and prepares the statements; after that each public call borrows one connection
 * through a Lease, sends a statement by name through Run and turns the rows into records. Adding a
 * run is the one operation that opens its own transaction, since it writes three tables. The idle
 * list is the state threads share, guarded by the mutex, and a call waits while it is empty.
 * Database failures leave as StorageError.
 */
#include "board/PostgresStorage.h"

#include <libpq-fe.h>

#include <charconv>
#include <utility>

namespace board {
namespace {

// The best table is derived from runs: one row per board and player, where the board is either the
// all-time key or a day. The seq of a run grows with insertion and settles equal scores, so the
// best_order index has the same order as the ranking queries. The advisory lock lasts until the
// transaction ends, so this text has to run between BEGIN and COMMIT.
constexpr const char* kSchema = R"(
SELECT pg_advisory_xact_lock(72627001);
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY,
  secret_hash TEXT NOT NULL,
  adjective INTEGER NOT NULL,
  noun INTEGER NOT NULL,
  gold_banked BIGINT NOT NULL DEFAULT 0,
  runs BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS runs (
  seq BIGSERIAL PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  player TEXT NOT NULL REFERENCES players(id),
  score BIGINT NOT NULL,
  gold_banked BIGINT NOT NULL,
  day TEXT NOT NULL,
  replay BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS best (
  board TEXT NOT NULL,
  player TEXT NOT NULL REFERENCES players(id),
  score BIGINT NOT NULL,
  seq BIGINT NOT NULL,
  run TEXT NOT NULL,
  PRIMARY KEY (board, player)
);
CREATE INDEX IF NOT EXISTS best_order ON best (board, score DESC, seq);
)";

// Shared by top and range so both rank alike. The trailing space lets the LIMIT clause be joined
// on, and Entries reads the columns by position, so a change of their order must be made there
// too.
#define BRIMLET_BOARD_ROWS                                                               \
    "SELECT b.player, p.adjective, p.noun, b.score, b.run FROM best b JOIN players p ON " \
    "p.id = b.player WHERE b.board = $1 ORDER BY b.score DESC, b.seq ASC "

// Every statement the store runs, prepared on each connection as it opens.
constexpr std::pair<const char*, const char*> kStatements[] = {
    {"add_player",
     "INSERT INTO players (id, secret_hash, adjective, noun) VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
    {"find_player", "SELECT secret_hash, adjective, noun, gold_banked, runs FROM players WHERE id = $1"},
    {"rename", "UPDATE players SET adjective = $2, noun = $3 WHERE id = $1"},
    {"add_run",
     "INSERT INTO runs (id, player, score, gold_banked, day, replay) VALUES ($1, $2, $3, $4, $5, $6) "
     "ON CONFLICT (id) DO NOTHING RETURNING seq"},
    {"credit_player", "UPDATE players SET gold_banked = gold_banked + $2, runs = runs + 1 WHERE id = $1"},
    {"best_of",
     "INSERT INTO best (board, player, score, seq, run) VALUES ($1, $2, $3, $4, $5) "
     "ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, seq = excluded.seq, run = excluded.run "
     "WHERE excluded.score > best.score"},
    {"find_run", "SELECT player, score FROM runs WHERE id = $1"},
    {"replay", "SELECT replay FROM runs WHERE id = $1"},
    {"top", BRIMLET_BOARD_ROWS "LIMIT $2"},
    {"range", BRIMLET_BOARD_ROWS "LIMIT $2 OFFSET $3"},
    {"entry",
     "SELECT p.adjective, p.noun, b.score, b.run, b.seq FROM best b JOIN players p ON p.id = b.player "
     "WHERE b.board = $1 AND b.player = $2"},
    {"rank_of", "SELECT count(*) FROM best WHERE board = $1 AND (score > $2 OR (score = $2 AND seq < $3))"},
};

// Lets a unique_ptr free a libpq result, so a throw between a query and the end of its use does
// not leak it.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The text is copied out of the connection, so it has to be taken before PQfinish frees it or
// another command replaces it. Trailing newlines from libpq are cut.
std::string Message(pg_conn* connection) {
    std::string text = PQerrorMessage(connection);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return "postgres: " + text;
}

// One bound parameter: text, or bytes sent in binary.
struct Param {
    // The constructors are implicit so that a call can list mixed values in braces. Numbers travel
    // as decimal text, and the server converts them to the type it inferred for the placeholder.
    Param(std::string text) : m_value(std::move(text)) {}
    Param(const char* text) : m_value(text) {}
    Param(std::int64_t number) : m_value(std::to_string(number)) {}
    Param(int number) : m_value(std::to_string(number)) {}
    Param(std::span<const std::uint8_t> bytes)
        : m_value(reinterpret_cast<const char*>(bytes.data()), bytes.size()), m_binary(true) {}
    // Owns its bytes, so the pointers Run collects stay valid for as long as the parameter list
    // lives.
    std::string m_value;
    // Binary values may hold zero bytes, which text format would take for the end of the value.
    bool m_binary = false;
};

// Runs a prepared statement and returns its result, or throws. The parameters must be in the order
// of $1, $2 and so on. With binaryResult the columns come back as raw bytes, which Int cannot
// read.
Result Run(pg_conn* connection, const char* statement, const std::vector<Param>& params, bool binaryResult = false) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& param : params) {
        values.push_back(param.m_value.data());
        // libpq uses the length for binary values and ignores it for text, which ends at its zero
        // byte.
        lengths.push_back(static_cast<int>(param.m_value.size()));
        formats.push_back(param.m_binary ? 1 : 0);
    }
    Result result(PQexecPrepared(connection, statement, static_cast<int>(params.size()), values.data(),
                                 lengths.data(), formats.data(), binaryResult ? 1 : 0));
    // A null result means libpq could not even build one, so it counts as a fatal error.
    ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // Statements without rows end as COMMAND_OK, while SELECT and INSERT with RETURNING end as
    // TUPLES_OK, even with no row found.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw StorageError(Message(connection));
    return result;
}

// For SQL without parameters, such as BEGIN and COMMIT, which needs no preparing.
void Simple(pg_conn* connection, const char* sql) {
    Result result(PQexec(connection, sql));
    ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw StorageError(Message(connection));
}

// Reads a number from a text-format column. The value stays 0 when the column is NULL or does not
// start with a number.
std::int64_t Int(const PGresult* result, int row, int column) {
    const char* text = PQgetvalue(result, row, column);
    std::int64_t value = 0;
    std::from_chars(text, text + PQgetlength(result, row, column), value);
    return value;
}

std::string Text(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
}

// PQcmdTuples gives the affected row count as text: "1" for an inserted player, "0" when ON
// CONFLICT DO NOTHING skipped it. The cast is needed because libpq takes a non-const pointer.
bool Changed(const PGresult* result) { return std::string_view(PQcmdTuples(const_cast<PGresult*>(result))) != "0"; }

// Prepared statements belong to one connection and vanish with it, so this runs for a new
// connection and again after a reset. On failure it stops at once and leaves the error on the
// connection for Message.
bool Prepare(pg_conn* connection) {
    for (const auto& [name, sql] : kStatements) {
        Result prepared(PQprepare(connection, name, sql, 0, nullptr));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return false;
    }
    return true;
}

// A new connection; its statements prepared when `prepare` (the tables must exist).
pg_conn* Connect(const std::string& address, bool prepare) {
    pg_conn* connection = PQconnectdb(address.c_str());
    if (PQstatus(connection) != CONNECTION_OK || (prepare && !Prepare(connection))) {
        std::string message = Message(connection);
        // A failed connection is still an allocated object and has to be finished, after its
        // message was copied.
        PQfinish(connection);
        throw StorageError(message);
    }
    return connection;
}

// Rows arrive in rank order, so the rank is counted from the position: with firstRank 11, row 0 is
// rank 11 and row 2 is rank 13. Equal scores still get different ranks.
std::vector<BoardEntry> Entries(const PGresult* result, std::int64_t firstRank) {
    std::vector<BoardEntry> entries;
    for (int row = 0; row < PQntuples(result); ++row) {
        entries.push_back({.rank = firstRank + row,
                           .player = Text(result, row, 0),
                           .adjective = static_cast<int>(Int(result, row, 1)),
                           .noun = static_cast<int>(Int(result, row, 2)),
                           .score = Int(result, row, 3),
                           .run = Text(result, row, 4)});
    }
    return entries;
}

}  // namespace

// A connection borrowed from the pool for one call; given back however the call ends.
class PostgresStorage::Lease {
public:
    // Blocks until a connection is idle. A method must not hold two leases, because with a pool of
    // one the second would wait for the first forever.
    explicit Lease(PostgresStorage& pool) : m_pool(pool), m_connection(pool.Acquire()) {}
    ~Lease() { m_pool.Release(m_connection, PQstatus(m_connection) == CONNECTION_OK); }
    // A copy would give the same connection back twice, and two threads could then use it at once.
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pg_conn* operator*() const { return m_connection; }

private:
    PostgresStorage& m_pool;
    pg_conn* m_connection;
};

PostgresStorage::PostgresStorage(const std::string& address, int connections) : m_address(address) {
    try {
        // Not prepared yet: the statements name tables that may not exist before the schema has
        // run.
        pg_conn* first = Connect(address, /*prepare=*/false);
        m_all.push_back(first);
        m_idle.push_back(first);
        {
            // The schema in one transaction, so that two services starting
            // together do not both create it.
            Simple(first, "BEGIN");
            // PQexec runs the whole text and returns the result of the last statement, or of the
            // one that failed.
            Result result(PQexec(first, kSchema));
            ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                // Read before ROLLBACK, which would replace the error text.
                std::string message = Message(first);
                Simple(first, "ROLLBACK");
                throw StorageError(message);
            }
            Simple(first, "COMMIT");
            if (!Prepare(first)) throw StorageError(Message(first));
        }
        // Starts at 1 because the first connection is already in the pool: 4 connections means
        // three more here, and a count below 1 still leaves one.
        for (int i = 1; i < connections; ++i) {
            pg_conn* connection = Connect(address, /*prepare=*/true);
            m_all.push_back(connection);
            m_idle.push_back(connection);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connections
        // opened so far are closed here.
        for (pg_conn* connection : m_all) PQfinish(connection);
        throw;
    }
}

PostgresStorage::~PostgresStorage() {
    // m_all owns the connections and m_idle only repeats their pointers, so each is closed once.
    // No call may still be running.
    for (pg_conn* connection : m_all) PQfinish(connection);
}

pg_conn* PostgresStorage::Acquire() {
    std::unique_lock lock(m_mutex);
    // The condition is tested again on each wakeup, since another thread may have taken the
    // returned connection first.
    m_returned.wait(lock, [this] { return !m_idle.empty(); });
    pg_conn* connection = m_idle.back();
    m_idle.pop_back();
    // Reconnecting can take long. The connection is already off the idle list, so other threads
    // can use the pool meanwhile.
    lock.unlock();
    if (PQstatus(connection) != CONNECTION_OK) {
        // Lost since its last use (the server restarted): connect again,
        // statements and all, in place.
        PQreset(connection);
        if (PQstatus(connection) == CONNECTION_OK) Prepare(connection);
    }
    return connection;
}

void PostgresStorage::Release(pg_conn* connection, bool) {
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(connection);
    }
    // One returned connection can serve one waiter, so waking one is enough.
    m_returned.notify_one();
}

bool PostgresStorage::AddPlayer(const PlayerRecord& player) {
    Lease connection(*this);
    Result result = Run(*connection, "add_player", {player.id, player.secretHash, player.adjective, player.noun});
    // False when the id is taken; the existing player is left as it was.
    return Changed(result.get());
}

std::optional<PlayerRecord> PostgresStorage::FindPlayer(const std::string& id) {
    Lease connection(*this);
    Result result = Run(*connection, "find_player", {id});
    if (PQntuples(result.get()) == 0) return std::nullopt;
    return PlayerRecord{.id = id,
                        .secretHash = Text(result.get(), 0, 0),
                        .adjective = static_cast<int>(Int(result.get(), 0, 1)),
                        .noun = static_cast<int>(Int(result.get(), 0, 2)),
                        .goldBanked = Int(result.get(), 0, 3),
                        .runs = Int(result.get(), 0, 4)};
}

bool PostgresStorage::Rename(const std::string& id, int adjective, int noun) {
    Lease connection(*this);
    Result result = Run(*connection, "rename", {id, adjective, noun});
    // False when no player has this id. Setting the same name again still counts as a changed row.
    return Changed(result.get());
}

// Stores the run, credits the player and updates the two boards together or not at all. False
// means the run id was stored before, and nothing is credited a second time.
bool PostgresStorage::AddRun(const RunRecord& run) {
    Lease connection(*this);
    Simple(*connection, "BEGIN");
    try {
        Result added = Run(*connection, "add_run",
                           {run.id, run.player, run.score, run.goldBanked, run.day,
                            std::span<const std::uint8_t>(run.replay)});
        // On a duplicate id the insert returns no row. This is what makes sending the same run
        // again harmless to gold_banked and runs.
        if (PQntuples(added.get()) == 0) {
            Simple(*connection, "ROLLBACK");
            return false;
        }
        const std::int64_t seq = Int(added.get(), 0, 0);
        Result credited = Run(*connection, "credit_player", {run.player, run.goldBanked});
        if (!Changed(credited.get())) throw StorageError("postgres: a run for an unknown player");
        // The run competes on the all-time board and on its day's. best_of replaces a row only for
        // a higher score, so a repeated best of 500 keeps its older seq and its place.
        for (const std::string& board : {std::string(kAllTime), run.day}) {
            Run(*connection, "best_of", {board, run.player, run.score, seq, run.id});
        }
        Simple(*connection, "COMMIT");
        return true;
    } catch (...) {
        // The connection goes back to the pool, so an open transaction must not stay on it for the
        // next call. ROLLBACK is sent without Simple, whose throw would hide the first error.
        if (PQstatus(*connection) == CONNECTION_OK && PQtransactionStatus(*connection) != PQTRANS_IDLE) {
            PQclear(PQexec(*connection, "ROLLBACK"));
        }
        throw;
    }
}

std::optional<RunSummary> PostgresStorage::FindRun(const std::string& id) {
    Lease connection(*this);
    Result result = Run(*connection, "find_run", {id});
    if (PQntuples(result.get()) == 0) return std::nullopt;
    return RunSummary{.player = Text(result.get(), 0, 0), .score = Int(result.get(), 0, 1)};
}

std::optional<std::vector<std::uint8_t>> PostgresStorage::Replay(const std::string& id) {
    Lease connection(*this);
    // Asked for in binary, so the BYTEA arrives as its raw bytes and not as escaped text.
    Result result = Run(*connection, "replay", {id}, /*binaryResult=*/true);
    if (PQntuples(result.get()) == 0) return std::nullopt;
    auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result.get(), 0, 0));
    // A stored replay of zero bytes gives an empty vector, which differs from nullopt for an
    // unknown run.
    return std::vector<std::uint8_t>(data, data + PQgetlength(result.get(), 0, 0));
}

std::vector<BoardEntry> PostgresStorage::Top(const BoardKey& board, int count) {
    Lease connection(*this);
    Result result = Run(*connection, "top", {board, count});
    return Entries(result.get(), 1);
}

std::vector<BoardEntry> PostgresStorage::Range(const BoardKey& board, std::int64_t first, int count) {
    if (first < 1) first = 1;
    Lease connection(*this);
    // Ranks count from 1 and OFFSET from 0: first 11 skips 10 rows. Past the end the list is
    // empty.
    Result result = Run(*connection, "range", {board, count, first - 1});
    return Entries(result.get(), first);
}

std::optional<BoardEntry> PostgresStorage::Entry(const BoardKey& board, const std::string& player) {
    Lease connection(*this);
    Result found = Run(*connection, "entry", {board, player});
    if (PQntuples(found.get()) == 0) return std::nullopt;
    BoardEntry entry{.player = player,
                     .adjective = static_cast<int>(Int(found.get(), 0, 0)),
                     .noun = static_cast<int>(Int(found.get(), 0, 1)),
                     .score = Int(found.get(), 0, 2),
                     .run = Text(found.get(), 0, 3)};
    // Counts the rows that stand above: higher scores, and equal scores with a lower seq. With 90,
    // 80, 80, the later 80 has two above it and gets rank 3, matching the order of Top and Range.
    Result above = Run(*connection, "rank_of", {board, entry.score, Int(found.get(), 0, 4)});
    entry.rank = Int(above.get(), 0, 0) + 1;
    return entry;
}

}  // namespace board
