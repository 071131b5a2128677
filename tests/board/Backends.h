#pragma once
// The two stores the board runs on, made fresh for a test: a SQLite file in
// a temporary folder, or a new database on the throwaway PostgreSQL server.
// Storage and service tests run once against each.
#include "PgServer.h"

#include "board/PostgresStorage.h"
#include "board/SqliteStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace board_test {

// A temporary folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "brimlet-board-XXXXXX").string();
        if (mkdtemp(name.data())) m_path = name;
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Where a test's store lives, so it can be opened again.
struct StoreAddress {
    std::string kind;  // "sqlite" or "postgres"
    std::filesystem::path file;
    std::string postgres;
};

// A new, empty store of `kind`; the address is filled so OpenStore can reopen
// it. Empty, with `skip` said, when that kind cannot run here.
inline StoreAddress NewStore(const std::string& kind, const TempFolder& folder, std::string& skip) {
    StoreAddress address{.kind = kind};
    if (kind == "sqlite") {
        address.file = folder.Path() / "board.sqlite";
    } else {
        PgServer* server = PgServer::Shared(skip);
        if (!server) {
            skip = "PostgreSQL tests skipped: " + skip;
            return address;
        }
        address.postgres = server->NewDatabase();
    }
    return address;
}

inline std::unique_ptr<board::Storage> OpenStore(const StoreAddress& address) {
    if (address.kind == "sqlite") return std::make_unique<board::SqliteStorage>(address.file);
    return std::make_unique<board::PostgresStorage>(address.postgres, 4);
}

inline const char* kStoreKinds[] = {"sqlite", "postgres"};

}  // namespace board_test
