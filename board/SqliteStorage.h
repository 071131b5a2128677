#pragma once
// The embedded store: one SQLite file, the board's default. It runs in WAL
// mode with synchronous=FULL: every commit waits for the write-ahead log to
// reach the disk, so a run the service has answered "accepted" for survives
// not only the process being killed (WAL alone gives that) but the machine
// losing power, which NORMAL would not promise for the last commits. The
// client drops a run from its outbox on that answer, so the answer must hold.
// One connection serves every thread, one statement at a time (SQLite has
// one writer anyway, and the runs' verification, not the store, is the
// board's cost).
#include "board/Storage.h"

#include <filesystem>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace board {

class SqliteStorage final : public Storage {
public:
    // Opens or creates the file (and its folder) and its tables; throws
    // StorageError naming the file when it cannot.
    explicit SqliteStorage(const std::filesystem::path& file);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    bool AddPlayer(const PlayerRecord& player) override;
    std::optional<PlayerRecord> FindPlayer(const std::string& id) override;
    bool Rename(const std::string& id, int adjective, int noun) override;
    bool AddRun(const RunRecord& run) override;
    std::optional<RunSummary> FindRun(const std::string& id) override;
    std::optional<std::vector<std::uint8_t>> Replay(const std::string& id) override;
    std::vector<BoardEntry> Top(const BoardKey& board, int count) override;
    std::optional<BoardEntry> Entry(const BoardKey& board, const std::string& player) override;
    std::vector<BoardEntry> Range(const BoardKey& board, std::int64_t first, int count) override;

private:
    class Statement;
    void Exec(const char* sql);
    [[noreturn]] void Fail(const char* what);
    std::vector<BoardEntry> ReadEntries(Statement& statement, std::int64_t firstRank);

    std::filesystem::path m_file;
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    // The prepared statements, made once at open.
    std::unique_ptr<Statement> m_addPlayer, m_findPlayer, m_rename, m_addRun, m_creditPlayer, m_bestOf, m_findRun,
        m_replay, m_top, m_entry, m_rankOf, m_range, m_begin, m_commit, m_rollback;
};

}  // namespace board
