/*
 * Runs a board server on a background thread for as long as a BoardService lives, and lets a test
 * talk to it over HTTP. Register yields the credentials that Submit sends, and Body turns either
 * kind of reply into JSON. The server's threads and the test share the store, the checker and the
 * clock.
 */
#pragma once
// A board service for a test, in this process, on a free loopback port: the
// real server with the scripted checker, a store of the given kind, names
// (4 adjectives, 3 nouns) and a clock the test moves. Requests go through a
// real HTTP client.
#include "Backends.h"
#include "FakeChecker.h"

#include "board/Server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace board_test {

using nlohmann::json;

inline constexpr double kChristmasEve = 1798070400;  // 2026-12-24 00:00 UTC, seconds

struct Registered {
    std::string player;
    std::string secret;
    std::string Bearer() const { return "Bearer " + player + "." + secret; }
};

// A checker passed in is not owned, so it must outlive the service.
class BoardService {
public:
    // The scripted checker unless `checker` is given.
    BoardService(std::unique_ptr<board::Storage> store, board::Limits limits = {}, std::filesystem::path site = {},
                 board::RunChecker* checker = nullptr)
        : m_store(std::move(store)) {
        m_server = std::make_unique<board::BoardServer>(board::ServerSetup{
            .storage = m_store.get(),
            .checker = checker ? checker : &m_checker,
            .names = {.adjectives = 4, .nouns = 3},
            .pepper = "test-pepper-test-pepper-test-pepper",
            .site = std::move(site),
            .limits = limits,
            .threads = 8,
            .clock = [this] { return m_now.load(); },
        });
        // Port 0 lets the system pick a free port; binding before the thread starts means m_port
        // is set before a test can use it.
        m_port = m_server->Bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server->Run(); });
    }
    ~BoardService() {
        // Stop has to come first: join waits for Run to return.
        m_server->Stop();
        m_thread.join();
    }
    BoardService(const BoardService&) = delete;
    BoardService& operator=(const BoardService&) = delete;

    int Port() const { return m_port; }
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(30, 0);
        return client;
    }
    void Advance(double seconds) { m_now = m_now.load() + seconds; }
    board::Storage& Store() { return *m_store; }
    FakeChecker& Checker() { return m_checker; }

    // A failed request or any status but 201 gives empty strings, so check `player` when
    // registration matters.
    Registered Register(int adjective = 0, int noun = 0) {
        httplib::Client client = Client();
        auto res = client.Post("/api/v1/register", json{{"name", {adjective, noun}}}.dump(), "application/json");
        if (!res || res->status != 201) return {};
        json body = json::parse(res->body);
        return {.player = body["player"], .secret = body["secret"]};
    }

    httplib::Result Submit(const Registered& player, const std::string& bytes,
                           const std::string& type = "application/octet-stream") {
        httplib::Client client = Client();
        return client.Post("/api/v1/runs", {{"Authorization", player.Bearer()}}, bytes, type.c_str());
    }

private:
    std::unique_ptr<board::Storage> m_store;
    FakeChecker m_checker;
    // Starts at noon, 43200 seconds past midnight, and is atomic because the server reads it while
    // a test advances it. Declared before m_server, like the store and checker, so it is destroyed
    // after it.
    std::atomic<double> m_now{kChristmasEve + 12 * 3600};
    std::unique_ptr<board::BoardServer> m_server;
    int m_port = -1;
    std::thread m_thread;
};

// A body that isn't JSON gives a discarded value instead of throwing.
inline json Body(const httplib::Result& res) {
    if (!res) return json{{"transport error", httplib::to_string(res.error())}};
    return json::parse(res->body, nullptr, false);
}

}  // namespace board_test
