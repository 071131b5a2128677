#pragma once
// A throwaway PostgreSQL server for the storage and service tests: a cluster
// made once per build folder with Debian's initdb (kept as a template), copied
// to a temporary folder for each test process and started there with pg_ctl,
// listening only on a unix socket inside that folder (no TCP port, so test
// processes running side by side never meet). Each test takes a fresh
// database. Run as root, the server runs as the `postgres` user, as
// PostgreSQL insists. Without PostgreSQL installed, Start says why and the
// tests skip saying so.
#include <string>

namespace board_test {

class PgServer {
public:
    // The process's server, started on first use; nullptr and `why` when
    // PostgreSQL is not installed or will not start.
    static PgServer* Shared(std::string& why);

    // A connection string to a new, empty database.
    std::string NewDatabase();

    ~PgServer();

private:
    PgServer() = default;
    bool Start(std::string& why);
    std::string m_bin;     // PostgreSQL's programs
    std::string m_folder;  // the cluster and its socket
    int m_databases = 0;
    bool m_running = false;
};

}  // namespace board_test
