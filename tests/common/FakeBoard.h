// A small board service for the client's tests, on loopback: it speaks the
// board's HTTP protocol (register, runs, board, rank, name, a run's bytes)
// over cpp-httplib's server on a port of its own, keeps everything in memory,
// and can be told to refuse, to fail with 503 or to stop answering. A run is
// "accepted" when its bytes start with "BRR" and its score line is not
// "forged"; anything else is refused with a reason, as the real service
// refuses a replay that does not reach its score.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace fakeboard {

// The handlers run on the server's threads while the test calls the public methods from its own,
// so the maps and the run list are used only under m_mutex. The switch and the counters are atomic
// and need no lock. A usual request passes Trouble, then Who if it needs a player, and only then
// takes the lock.
class FakeBoard {
public:
    struct Run {
        std::string player;
        std::string bytes;
        int64_t score = 0;
        std::string id;
        bool today = true;
    };

    FakeBoard() {
        using Json = nlohmann::json;
        // Health does not go through Trouble, so it answers even while failWith is set and is not
        // counted.
        m_server.Get("/api/v1/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok":true,"content":"00"})", "application/json");
        });
        m_server.Post("/api/v1/register", [this](const httplib::Request& req, httplib::Response& res) {
            if (Trouble(res)) return;
            // With false as the third argument a bad body gives a discarded value instead of an
            // exception. That value is not an object, so it ends in the 400 below.
            const Json body = Json::parse(req.body, nullptr, false);
            if (!body.is_object() || !body.contains("name") || !body["name"].is_array() || body["name"].size() != 2) {
                return Error(res, 400, "name");
            }
            std::lock_guard lock(m_mutex);
            // Room for 16 and 32 hex digits and the closing NUL.
            char player[17], secret[33];
            // The counter goes up first, so the first player is 0000000000000001. Ids and secrets
            // follow from it and are the same in each run of the tests.
            std::snprintf(player, sizeof player, "%016x", ++m_players);
            std::snprintf(secret, sizeof secret, "%032x", m_players * 7919u);
            m_secrets[player] = secret;
            m_names[player] = {body["name"][0].get<int>(), body["name"][1].get<int>()};
            ++registrations;
            res.status = 201;
            res.set_content(Json{{"player", player}, {"secret", secret}, {"name", body["name"]}}.dump(),
                            "application/json");
        });
        m_server.Post("/api/v1/name", [this](const httplib::Request& req, httplib::Response& res) {
            if (Trouble(res)) return;
            // Who takes m_mutex itself, and a std::mutex cannot be locked twice by one thread, so
            // this call has to stay above the lock. The runs handler keeps the same order.
            const std::string player = Who(req);
            if (player.empty()) return Error(res, 401, "auth");
            const Json body = Json::parse(req.body, nullptr, false);
            if (!body.is_object() || !body.contains("name")) return Error(res, 400, "name");
            std::lock_guard lock(m_mutex);
            m_names[player] = {body["name"][0].get<int>(), body["name"][1].get<int>()};
            res.set_content(Json{{"name", body["name"]}}.dump(), "application/json");
        });
        m_server.Post("/api/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
            if (Trouble(res)) return;
            const std::string player = Who(req);
            if (player.empty()) return Error(res, 401, "auth");
            // A body of exactly 65536 bytes still passes, and one more byte is refused before it
            // counts as a submission.
            if (req.body.size() > 64 * 1024) return Error(res, 413, "too large");
            std::lock_guard lock(m_mutex);
            // Counts repeated and refused runs too, but not calls that ended above in trouble, a
            // missing player or an oversized body.
            ++submissions;
            const std::string id = Id(req.body);
            // Known bytes are answered before their content is looked at, with the stored score.
            // The run stays with the player who sent it first, whoever sends it again.
            for (const Run& r : m_runs) {
                if (r.id == id) {
                    res.set_content(Json{{"accepted", true}, {"run", id}, {"score", r.score}, {"rank", 1},
                                         {"duplicate", true}}.dump(),
                                    "application/json");
                    return;
                }
            }
            // rfind with position 0 tests the start of the body only, while forged is looked for
            // anywhere in it.
            if (req.body.rfind("BRR", 0) != 0 || req.body.find("forged") != std::string::npos) {
                res.status = 422;
                res.set_content(R"({"accepted":false,"error":"the replay does not reach its score"})",
                                "application/json");
                return;
            }
            // Reading starts behind the three letters and stops at the first character that is not
            // a digit: "BRR1200" followed by a line break scores 1200. Without digits the score is
            // 0.
            const int64_t score = static_cast<int64_t>(std::strtoll(req.body.c_str() + 3, nullptr, 10));
            m_runs.push_back(Run{.player = player, .bytes = req.body, .score = score, .id = id});
            res.set_content(
                Json{{"accepted", true}, {"run", id}, {"score", score}, {"rank", 1}, {"duplicate", false}}.dump(),
                "application/json");
        });
        // The pattern takes exactly the 64 lowercase hex digits that Id makes. There is no call to
        // Trouble, so a run's bytes can be fetched while other calls fail.
        m_server.Get(R"(/api/v1/runs/([0-9a-f]{64}))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            for (const Run& r : m_runs) {
                if (r.id == req.matches[1].str()) return res.set_content(r.bytes, "application/octet-stream");
            }
            Error(res, 404, "unknown run");
        });
        m_server.Get("/api/v1/board", [this](const httplib::Request& req, httplib::Response& res) {
            if (Trouble(res)) return;
            std::lock_guard lock(m_mutex);
            // Any period other than "today", a missing one included, gives the board of all time.
            const auto best = Best(req.get_param_value("period") == "today");
            Json entries = Json::array();
            for (std::size_t i = 0; i < best.size() && i < 10; ++i) entries.push_back(Entry(best[i], i + 1));
            res.set_content(Json{{"period", req.get_param_value("period")}, {"day", "2026-12-24"}, {"entries", entries}}
                                .dump(),
                            "application/json");
        });
        m_server.Get("/api/v1/rank", [this](const httplib::Request& req, httplib::Response& res) {
            if (Trouble(res)) return;
            std::lock_guard lock(m_mutex);
            const auto best = Best(false);
            const int around = std::stoi(req.get_param_value("around"));
            // These values stand if the loop finds no run of the player: rank 0 with no entries
            // means not on the board.
            Json out{{"rank", 0}, {"score", 0}, {"entries", Json::array()}};
            for (std::size_t i = 0; i < best.size(); ++i) {
                if (best[i].player != req.get_param_value("player")) continue;
                out["rank"] = i + 1;
                out["score"] = best[i].score;
                // i is unsigned, so subtracting more than i would wrap to a huge index. With
                // around 2, index 5 starts at 3 and ends at 7, giving ranks 4 to 8, while index 1
                // starts at 0.
                const std::size_t from = i >= static_cast<std::size_t>(around) ? i - around : 0;
                for (std::size_t k = from; k < best.size() && k <= i + around; ++k) {
                    out["entries"].push_back(Entry(best[k], k + 1));
                }
            }
            res.set_content(out.dump(), "application/json");
        });
        // Binding here, before the thread starts, means m_port is set by the time Address can be
        // called. A free port lets several boards run side by side.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop before the server runs would be lost and leave it listening for ever.
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~FakeBoard() {
        // stop makes listen_after_bind return, which ends the thread. The join must follow, since
        // destroying a thread that can still be joined terminates the program.
        m_server.stop();
        m_thread.join();
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // A board entry of another player, straight into the boards.
    void AddRun(const std::string& player, int64_t score, std::array<int, 2> name, bool today = true) {
        std::lock_guard lock(m_mutex);
        m_names[player] = name;
        // The id comes from the same bytes that are stored, so a client posting them later gets a
        // duplicate. The player is part of the bytes, which keeps equal scores of two players
        // apart.
        m_runs.push_back(Run{.player = player, .bytes = "BRR" + std::to_string(score) + player, .score = score,
                             .id = Id("BRR" + std::to_string(score) + player), .today = today});
    }
    std::vector<Run> Runs() const {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the test can read it while the server goes on
        // adding runs.
        return m_runs;
    }
    void Forget(const std::string& player) {
        std::lock_guard lock(m_mutex);
        // Only the secret goes: the player's next signed call gets 401, while the name and the
        // runs stay on the boards.
        m_secrets.erase(player);
    }

    std::atomic<int> failWith{0};  // answer every call with this status (503, 429...); 0: answer
    std::atomic<int> calls{0};  // requests of every kind but a run's bytes, answered or failed
    std::atomic<int> registrations{0};
    std::atomic<int> submissions{0};

private:
    // 64 hex digits from the bytes (not SHA-256: the tests only need the same bytes to give the same id).
    static std::string Id(const std::string& bytes) {
        std::string out;
        uint64_t h = 1469598103934665603ull;
        // h carries over from round to round, so each one adds 16 further digits and four make the
        // 64 that the runs route expects.
        for (int round = 0; round < 4; ++round) {
            for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
            char part[17];
            std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(h));
            out += part;
        }
        return out;
    }
    // Returns true when the answer has already been written, and the handler must then return at
    // once. The call is counted either way.
    bool Trouble(httplib::Response& res) {
        ++calls;
        if (failWith == 0) return false;
        Error(res, failWith, "busy");
        return true;
    }
    static void Error(httplib::Response& res, int status, const std::string& why) {
        res.status = status;
        res.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
    }
    // Expects "Bearer player.secret" and splits at the first dot. A missing header, a missing dot,
    // an unknown player and a wrong secret all give an empty string, which callers answer with
    // 401.
    std::string Who(const httplib::Request& req) {
        const std::string auth = req.get_header_value("Authorization");
        if (auth.rfind("Bearer ", 0) != 0) return {};
        const std::string token = auth.substr(7);
        const std::size_t dot = token.find('.');
        if (dot == std::string::npos) return {};
        std::lock_guard lock(m_mutex);
        auto it = m_secrets.find(token.substr(0, dot));
        return it != m_secrets.end() && it->second == token.substr(dot + 1) ? it->first : std::string();
    }
    // The caller must hold m_mutex: this reads m_runs without locking, and locking here would
    // block callers that already do.
    std::vector<Run> Best(bool today) const {
        std::map<std::string, Run> best;
        for (const Run& r : m_runs) {
            if (today && !r.today) continue;
            auto it = best.find(r.player);
            // Only a higher score replaces a run, so among a player's equal scores the earliest
            // stays.
            if (it == best.end() || it->second.score < r.score) best[r.player] = r;
        }
        std::vector<Run> out;
        for (auto& [player, run] : best) out.push_back(run);
        // The map hands the runs over by player id and the stable sort keeps that order among
        // equal scores, so ties go by id and not by arrival.
        std::stable_sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.score > b.score; });
        return out;
    }
    nlohmann::json Entry(const Run& r, std::size_t rank) const {
        // Needs m_mutex held, like Best. A player without a stored name gets 0, 0, since at would
        // throw.
        const auto name = m_names.count(r.player) ? m_names.at(r.player) : std::array<int, 2>{0, 0};
        return {{"rank", rank}, {"player", r.player}, {"name", {name[0], name[1]}}, {"score", r.score}, {"run", r.id}};
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Mutable so that Runs can lock it although it is const.
    mutable std::mutex m_mutex;
    unsigned m_players = 0;
    std::map<std::string, std::string> m_secrets;
    std::map<std::string, std::array<int, 2>> m_names;
    std::vector<Run> m_runs;
};

}  // namespace fakeboard
