// The kill test's board service: the real server and store with the scripted
// checker, on the SQLite file or PostgreSQL database it is given. It prints
// "port N" once it listens and runs until it is killed.
#include "FakeChecker.h"

#include "board/PostgresStorage.h"
#include "board/Server.h"
#include "board/SqliteStorage.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--sqlite") != 0 && std::strcmp(argv[1], "--postgres") != 0)) {
        std::fprintf(stderr, "usage: %s --sqlite FILE | --postgres CONNINFO\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<board::Storage> store;
    if (std::strcmp(argv[1], "--sqlite") == 0) {
        store = std::make_unique<board::SqliteStorage>(argv[2]);
    } else {
        store = std::make_unique<board::PostgresStorage>(argv[2], 4);
    }
    board_test::FakeChecker checker;
    board::BoardServer server({
        .storage = store.get(),
        .checker = &checker,
        .names = {.adjectives = 4, .nouns = 3},
        .pepper = "kill-test-pepper-kill-test-pepper",
        .limits = {.addressPerSecond = 1e6, .addressBurst = 1e6, .playerPerSecond = 1e6, .playerBurst = 1e6},
        .threads = 8,
    });
    const int port = server.Bind("127.0.0.1", 0);
    if (port < 0) return 1;
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return server.Run() ? 0 : 1;
}
