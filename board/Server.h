#pragma once
// The board's HTTP service: the API under /api/v1 (docs/board.md) and, from
// the same address, the browser build's files, so the page and the board
// share an origin. Every request is size-limited and parsed by board/Requests
// before anything is looked up; refusals are 4xx with a JSON reason and
// change nothing; every address and every player has a rate limit; the
// Authorization header is never logged. A submitted run is named by the
// SHA-256 of its bytes, so a retry is recognised and counted once.
#include "board/Checker.h"
#include "board/Requests.h"
#include "board/Storage.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace board {

inline constexpr std::size_t kMaxReplayBytes = 64 * 1024;
inline constexpr std::size_t kMaxJsonBytes = 1024;

// Rates in requests a second, bursts in requests.
struct Limits {
    double addressPerSecond = 20;  // every API call from one address
    double addressBurst = 200;
    double playerPerSecond = 2;  // authenticated calls of one player
    double playerBurst = 60;
    double registerCost = 10;  // a registration spends this many of its address's tokens
};

struct ServerSetup {
    Storage* storage = nullptr;
    RunChecker* checker = nullptr;
    NameCounts names;
    std::string pepper;          // mixed into every secret's hash
    std::filesystem::path site;  // the browser build's folder; empty: none
    Limits limits;
    int threads = 64;         // request threads: each serves one open connection at a time
    bool trustProxy = false;  // take the client's address from X-Real-IP (behind our own proxy only)
    bool accessLog = false;   // one line a request on stdout (never the headers)
    std::function<double()> clock;  // seconds since 1970 (UTC); the system clock when empty
};

class BoardServer {
public:
    explicit BoardServer(ServerSetup setup);
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // Binds host:port (0: any free port); the port bound, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when it could not.
    bool Run();
    // From any thread (a signal's watcher, a test).
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace board
