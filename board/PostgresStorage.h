#pragma once
// The server store: PostgreSQL through libpq, for a board that outgrows one
// file (several service processes, or a database on its own machine). The
// connection address is a libpq connection string from a setting (a password
// belongs in ~/.pgpass or PGPASSFILE, not on the command line). A small pool
// of connections serves the service's threads; every statement is prepared
// once on each connection and run with bound parameters. A commit returns
// once the server has it on disk (PostgreSQL's default synchronous_commit).
#include "board/Storage.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pg_conn;

namespace board {

class PostgresStorage final : public Storage {
public:
    // Connects `connections` times and makes the tables; throws StorageError
    // (with libpq's message, never the connection string) when it cannot.
    PostgresStorage(const std::string& address, int connections);
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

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
    class Lease;
    pg_conn* Acquire();
    void Release(pg_conn* connection, bool healthy);

    std::string m_address;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<pg_conn*> m_idle;
    std::vector<pg_conn*> m_all;
};

}  // namespace board
