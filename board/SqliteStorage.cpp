/*
 * Keeps players, runs and each board's best scores in one SQLite file, through statements prepared
 * once when the file is opened. A public call takes the mutex, binds its values, steps the
 * statement and copies the result out, while a Using guard resets the statement even when
 * something throws. Storing a run is the one operation that spans several statements, so it opens
 * its own transaction. Ranks are not stored: they are worked out on reading, from score and then
 * from the run's sequence number.
 */
#include "board/SqliteStorage.h"

#include <sqlite3.h>

namespace board {

// A prepared statement, reset after each use so it is ready for the next.
class SqliteStorage::Statement {
public:
    // The persistent flag tells SQLite that the statement will be kept for long. When preparing
    // fails SQLite leaves the handle null, so the throw leaks nothing although the destructor will
    // not run.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK) {
            throw StorageError(std::string("sqlite: cannot prepare a statement: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Indexes count from 1 and match ?1, ?2 in the SQL. SQLITE_TRANSIENT makes SQLite take its own
    // copy, so the string need not live until Step. Returning the statement lets binds be chained.
    Statement& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(m_statement, index, value));
        return *this;
    }
    Statement& Bind(int index, std::span<const std::uint8_t> bytes) {
        Check(sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row; false when done. Throws on failure.
    bool Step() {
        int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        // The message is copied first, since the reset and later calls on the connection may
        // overwrite SQLite's own text.
        std::string message = sqlite3_errmsg(sqlite3_db_handle(m_statement));
        Reset();
        throw StorageError("sqlite: " + message);
    }
    // A reset alone keeps the old bindings, so they are cleared as well and no value leaks into
    // the next use. The result of the reset is ignored because it only repeats an error Step has
    // already thrown.
    void Reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    std::int64_t Int(int column) { return sqlite3_column_int64(m_statement, column); }
    std::string Text(int column) {
        // The text is fetched before its length, as asking for text may convert the value and
        // change the byte count. SQL NULL becomes an empty string.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : "";
    }
    std::vector<std::uint8_t> Blob(int column) {
        auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
        // SQLite returns a null pointer for a zero-length blob as well as for NULL; both give an
        // empty vector.
        return data ? std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(m_statement, column))
                    : std::vector<std::uint8_t>{};
    }
    // Counts the rows of the connection's last finished INSERT, UPDATE or DELETE, not of this
    // statement in particular. Read it straight after Step, with the storage mutex still held.
    int Changes() { return sqlite3_changes(sqlite3_db_handle(m_statement)); }

private:
    void Check(int result) {
        if (result != SQLITE_OK) throw StorageError(std::string("sqlite: cannot bind: ") + sqlite3_errstr(result));
    }
    sqlite3_stmt* m_statement = nullptr;
};

namespace {

// Resets a statement however the block using it ends.
template <class S>
struct Using {
    // Being a template, the guard deduces its type; Statement is private to SqliteStorage and
    // could not be named here. Declare it after the lock, so that the reset runs before the mutex
    // is released.
    explicit Using(S& statement) : m_statement(statement) {}
    ~Using() { m_statement.Reset(); }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
    S& m_statement;
};

// Run at each open; IF NOT EXISTS leaves existing tables alone, so editing a column here does not
// alter a file made earlier. AUTOINCREMENT makes `seq` grow and never be reused, which is what
// lets it settle ties by age. The index follows the boards' sort order.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY,
  secret_hash TEXT NOT NULL,
  adjective INTEGER NOT NULL,
  noun INTEGER NOT NULL,
  gold_banked INTEGER NOT NULL DEFAULT 0,
  runs INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS runs (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  player TEXT NOT NULL REFERENCES players(id),
  score INTEGER NOT NULL,
  gold_banked INTEGER NOT NULL,
  day TEXT NOT NULL,
  replay BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS best (
  board TEXT NOT NULL,
  player TEXT NOT NULL REFERENCES players(id),
  score INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  run TEXT NOT NULL,
  PRIMARY KEY (board, player)
);
CREATE INDEX IF NOT EXISTS best_order ON best (board, score DESC, seq);
)";

// The board's best run per player with the player's name, in board order.
#define BRIMLET_BOARD_ROWS                                                               \
    "SELECT b.player, p.adjective, p.noun, b.score, b.run FROM best b JOIN players p ON " \
    "p.id = b.player WHERE b.board = ?1 ORDER BY b.score DESC, b.seq ASC "

}  // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& file) : m_file(file) {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    // NOMUTEX turns off SQLite's own locking of the connection, so every use of m_db and its
    // statements must happen under m_mutex.
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed; it is null only when memory ran out.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw StorageError("sqlite: cannot open " + file.string() + ": " + message);
    }
    try {
        // A lock held by another connection is waited for up to five seconds before a call fails
        // as busy. It is set first so that it covers the setup below too.
        sqlite3_busy_timeout(m_db, 5000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
        // The tables must exist before the statements below are prepared, since preparing checks
        // their names.
        Exec(kSchema);
        m_addPlayer = std::make_unique<Statement>(
            m_db, "INSERT INTO players (id, secret_hash, adjective, noun) VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
        m_findPlayer = std::make_unique<Statement>(
            m_db, "SELECT secret_hash, adjective, noun, gold_banked, runs FROM players WHERE id = ?1");
        m_rename = std::make_unique<Statement>(m_db, "UPDATE players SET adjective = ?2, noun = ?3 WHERE id = ?1");
        // RETURNING yields a row only when the insert took place, which is how AddRun tells a new
        // run from a repeated one.
        m_addRun = std::make_unique<Statement>(
            m_db,
            "INSERT INTO runs (id, player, score, gold_banked, day, replay) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT (id) DO NOTHING RETURNING seq");
        m_creditPlayer = std::make_unique<Statement>(
            m_db, "UPDATE players SET gold_banked = gold_banked + ?2, runs = runs + 1 WHERE id = ?1");
        // Only a strictly higher score replaces the row. With 500 at seq 3 stored, another 500 at
        // seq 9 changes nothing and keeps the earlier place, while 600 at seq 9 takes over score,
        // seq and run together.
        m_bestOf = std::make_unique<Statement>(
            m_db,
            "INSERT INTO best (board, player, score, seq, run) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT (board, player) DO UPDATE SET score = excluded.score, seq = excluded.seq, run = excluded.run "
            "WHERE excluded.score > best.score");
        m_findRun = std::make_unique<Statement>(m_db, "SELECT player, score FROM runs WHERE id = ?1");
        m_replay = std::make_unique<Statement>(m_db, "SELECT replay FROM runs WHERE id = ?1");
        m_top = std::make_unique<Statement>(m_db, BRIMLET_BOARD_ROWS "LIMIT ?2");
        m_range = std::make_unique<Statement>(m_db, BRIMLET_BOARD_ROWS "LIMIT ?2 OFFSET ?3");
        m_entry = std::make_unique<Statement>(
            m_db,
            "SELECT p.adjective, p.noun, b.score, b.run, b.seq FROM best b JOIN players p ON p.id = b.player "
            "WHERE b.board = ?1 AND b.player = ?2");
        m_rankOf = std::make_unique<Statement>(
            m_db, "SELECT count(*) FROM best WHERE board = ?1 AND (score > ?2 OR (score = ?2 AND seq < ?3))");
        // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and
        // not halfway through the transaction.
        m_begin = std::make_unique<Statement>(m_db, "BEGIN IMMEDIATE");
        m_commit = std::make_unique<Statement>(m_db, "COMMIT");
        m_rollback = std::make_unique<Statement>(m_db, "ROLLBACK");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the cleanup is repeated here.
        // sqlite3_close refuses while a statement is still open, so a new statement has to join
        // this list and the destructor's.
        m_addPlayer.reset(), m_findPlayer.reset(), m_rename.reset(), m_addRun.reset(), m_creditPlayer.reset();
        m_bestOf.reset(), m_findRun.reset(), m_replay.reset(), m_top.reset(), m_range.reset(), m_entry.reset();
        m_rankOf.reset(), m_begin.reset(), m_commit.reset(), m_rollback.reset();
        sqlite3_close(m_db);
        throw;
    }
}

SqliteStorage::~SqliteStorage() {
    // Members are destroyed after this body, which would be too late: the statements have to be
    // finalised before the connection closes.
    m_addPlayer.reset(), m_findPlayer.reset(), m_rename.reset(), m_addRun.reset(), m_creditPlayer.reset();
    m_bestOf.reset(), m_findRun.reset(), m_replay.reset(), m_top.reset(), m_range.reset(), m_entry.reset();
    m_rankOf.reset(), m_begin.reset(), m_commit.reset(), m_rollback.reset();
    sqlite3_close(m_db);
}

void SqliteStorage::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is allocated by SQLite and ours to free, so it is copied before that.
        std::string text = message ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        throw StorageError("sqlite: " + m_file.string() + ": " + text);
    }
}

// The record's goldBanked and runs are not written; a new player starts at the columns' default of
// 0. A taken id inserts no row, so Changes is 0 and the answer is false.
bool SqliteStorage::AddPlayer(const PlayerRecord& player) {
    std::lock_guard lock(m_mutex);
    Using use(*m_addPlayer);
    m_addPlayer->Bind(1, player.id).Bind(2, player.secretHash);
    m_addPlayer->Bind(3, std::int64_t{player.adjective}).Bind(4, std::int64_t{player.noun});
    m_addPlayer->Step();
    return m_addPlayer->Changes() == 1;
}

std::optional<PlayerRecord> SqliteStorage::FindPlayer(const std::string& id) {
    std::lock_guard lock(m_mutex);
    Using use(*m_findPlayer);
    m_findPlayer->Bind(1, id);
    if (!m_findPlayer->Step()) return std::nullopt;
    return PlayerRecord{.id = id,
                        .secretHash = m_findPlayer->Text(0),
                        .adjective = static_cast<int>(m_findPlayer->Int(1)),
                        .noun = static_cast<int>(m_findPlayer->Int(2)),
                        .goldBanked = m_findPlayer->Int(3),
                        .runs = m_findPlayer->Int(4)};
}

bool SqliteStorage::Rename(const std::string& id, int adjective, int noun) {
    std::lock_guard lock(m_mutex);
    Using use(*m_rename);
    m_rename->Bind(1, id).Bind(2, std::int64_t{adjective}).Bind(3, std::int64_t{noun});
    m_rename->Step();
    // SQLite counts matched rows even when the values stay the same, so renaming to the current
    // name still returns true.
    return m_rename->Changes() == 1;
}

bool SqliteStorage::AddRun(const RunRecord& run) {
    std::lock_guard lock(m_mutex);
    {
        // Begun outside the try: if this throws, there is no transaction to undo.
        Using use(*m_begin);
        m_begin->Step();
    }
    try {
        std::int64_t seq = 0;
        {
            Using use(*m_addRun);
            m_addRun->Bind(1, run.id).Bind(2, run.player).Bind(3, run.score).Bind(4, run.goldBanked);
            m_addRun->Bind(5, run.day).Bind(6, std::span<const std::uint8_t>(run.replay));
            // No row means the id was there already. The credit and the boards are skipped, so a
            // repeated upload adds no gold, and the rollback closes the transaction so that the
            // next BEGIN can succeed.
            if (!m_addRun->Step()) {
                // Stored before: nothing to change.
                m_addRun->Reset();
                Using rollback(*m_rollback);
                m_rollback->Step();
                return false;
            }
            seq = m_addRun->Int(0);
            // The sequence number is read first, because stepping on leaves the row. Running to
            // the end completes the insert before later statements build on it.
            while (m_addRun->Step()) {
            }
        }
        {
            Using use(*m_creditPlayer);
            m_creditPlayer->Bind(1, run.player).Bind(2, run.goldBanked);
            m_creditPlayer->Step();
            // An UPDATE that matches nothing is no error to SQLite, so it is checked here; the
            // throw undoes the inserted run as well.
            if (m_creditPlayer->Changes() != 1) throw StorageError("sqlite: a run for an unknown player");
        }
        // The same run competes on the all-time board and on its day's board, each keeping its own
        // best, so it may change both, one or neither.
        for (const std::string& board : {std::string(kAllTime), run.day}) {
            Using use(*m_bestOf);
            m_bestOf->Bind(1, board).Bind(2, run.player).Bind(3, run.score).Bind(4, seq).Bind(5, run.id);
            m_bestOf->Step();
        }
        Using use(*m_commit);
        m_commit->Step();
        return true;
    } catch (...) {
        // Some failures make SQLite roll back by itself. Autocommit is then on again, and a second
        // ROLLBACK would fail and hide the original error. A failed COMMIT can leave the
        // transaction open, and it is undone here.
        if (!sqlite3_get_autocommit(m_db)) {
            Using rollback(*m_rollback);
            m_rollback->Step();
        }
        throw;
    }
}

std::optional<RunSummary> SqliteStorage::FindRun(const std::string& id) {
    std::lock_guard lock(m_mutex);
    Using use(*m_findRun);
    m_findRun->Bind(1, id);
    if (!m_findRun->Step()) return std::nullopt;
    return RunSummary{.player = m_findRun->Text(0), .score = m_findRun->Int(1)};
}

std::optional<std::vector<std::uint8_t>> SqliteStorage::Replay(const std::string& id) {
    std::lock_guard lock(m_mutex);
    Using use(*m_replay);
    m_replay->Bind(1, id);
    if (!m_replay->Step()) return std::nullopt;
    return m_replay->Blob(0);
}

// The caller holds the mutex and the reset guard and has bound the values; locking again here
// would deadlock. Rank comes from position: with firstRank 11 the first row gets 11 + 0 and the
// third 11 + 2 = 13.
std::vector<BoardEntry> SqliteStorage::ReadEntries(Statement& statement, std::int64_t firstRank) {
    std::vector<BoardEntry> entries;
    while (statement.Step()) {
        entries.push_back({.rank = firstRank + static_cast<std::int64_t>(entries.size()),
                           .player = statement.Text(0),
                           .adjective = static_cast<int>(statement.Int(1)),
                           .noun = static_cast<int>(statement.Int(2)),
                           .score = statement.Int(3),
                           .run = statement.Text(4)});
    }
    return entries;
}

std::vector<BoardEntry> SqliteStorage::Top(const BoardKey& board, int count) {
    std::lock_guard lock(m_mutex);
    Using use(*m_top);
    m_top->Bind(1, board).Bind(2, std::int64_t{count});
    return ReadEntries(*m_top, 1);
}

std::vector<BoardEntry> SqliteStorage::Range(const BoardKey& board, std::int64_t first, int count) {
    if (first < 1) first = 1;
    std::lock_guard lock(m_mutex);
    Using use(*m_range);
    // Ranks start at 1 and offsets at 0: first 11 with count 10 skips 10 rows and gives ranks 11
    // to 20. A start beyond the end gives an empty list.
    m_range->Bind(1, board).Bind(2, std::int64_t{count}).Bind(3, first - 1);
    return ReadEntries(*m_range, first);
}

std::optional<BoardEntry> SqliteStorage::Entry(const BoardKey& board, const std::string& player) {
    // The lock spans both queries, so no run stored through this object can shift the board
    // between reading the score and counting the rank.
    std::lock_guard lock(m_mutex);
    BoardEntry entry{.player = player};
    std::int64_t seq = 0;
    {
        Using use(*m_entry);
        m_entry->Bind(1, board).Bind(2, player);
        if (!m_entry->Step()) return std::nullopt;
        entry.adjective = static_cast<int>(m_entry->Int(0));
        entry.noun = static_cast<int>(m_entry->Int(1));
        entry.score = m_entry->Int(2);
        entry.run = m_entry->Text(3);
        seq = m_entry->Int(4);
    }
    Using use(*m_rankOf);
    m_rankOf->Bind(1, board).Bind(2, entry.score).Bind(3, seq);
    m_rankOf->Step();
    // The rank is one more than the number of entries ahead. With 900 at seq 4, 700 at seq 2 and
    // 700 at seq 5, the last has two ahead of it and ranks 3. An aggregate without GROUP BY gives
    // one row, even for a count of 0.
    entry.rank = m_rankOf->Int(0) + 1;
    return entry;
}

}  // namespace board
