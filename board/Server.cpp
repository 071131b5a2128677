/*
 * Answers the board's HTTP requests, both the JSON API under /api/ and the static files of the
 * site. Building a BoardServer wires the routes; Bind must then succeed before Run serves, until
 * Stop. An API request first passes the pre-routing checks (no compressed body, address rate) and
 * then reaches its route. Routes that use the storage run inside Guard, which turns exceptions
 * into 503 or 500, while their handlers parse, authenticate where needed and call the storage or
 * the checker. Request threads share one Impl, so the setup, storage, checker and both rate
 * limiters are used from several threads at once.
 */
#include "board/Server.h"

#include "board/Crypto.h"
#include "board/RateLimit.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace board {
namespace {

using nlohmann::json;

double SystemSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// JSON answers carry secrets, ranks and passing refusals, so no-store keeps caches from replaying
// an old one. The library's dump throws on text that is not UTF-8, so strings put in a body must
// be UTF-8.
void Send(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& reason) { Send(res, status, {{"error", reason}}); }

// A refused run says so in the field the client reads first.
void RefuseRun(httplib::Response& res, int status, const std::string& reason) {
    Send(res, status, {{"accepted", false}, {"error", reason}});
}

// The same pair of indices that ParseNameBody reads, so a client can send back what it was given.
// The words themselves stay out of the answers.
json NameJson(int adjective, int noun) { return json::array({adjective, noun}); }

json EntriesJson(const std::vector<BoardEntry>& entries) {
    // Starting from an explicit array makes an empty board come out as [], where a default json
    // value would come out as null.
    json list = json::array();
    for (const BoardEntry& entry : entries) {
        list.push_back({{"rank", entry.rank},
                        {"player", entry.player},
                        {"name", NameJson(entry.adjective, entry.noun)},
                        {"score", entry.score},
                        {"run", entry.run}});
    }
    return list;
}

struct FileType {
    const char* ending;
    const char* type;
};
// Endings are matched exactly, with the dot and in lower case: "index.html" is found, "INDEX.HTML"
// falls through to the octet-stream default. Files go out with nosniff, so a script or stylesheet
// whose ending is missing here would be refused by browsers.
constexpr FileType kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".ogg", "audio/ogg"},
    {".txt", "text/plain; charset=utf-8"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
};

const char* TypeOf(const std::filesystem::path& file) {
    const std::string ending = file.extension().string();
    for (const FileType& type : kTypes) {
        if (ending == type.ending) return type.type;
    }
    return "application/octet-stream";
}

// Compares whole path components, not characters: with root /srv/site, the file /srv/site2/a
// differs at "site2" and is outside. The root itself also gives false, since nothing of the file
// is left after it. Both paths must already be canonical, because a ".." would be compared as an
// ordinary name.
bool Inside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileAt != file.end();
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file is not a failure: copying nothing sets the fail bit on `out`, not on `in`, so
    // the result is an empty string rather than nullopt.
    if (in.bad()) return std::nullopt;
    return out.str();
}

// The library listens with a queue of 5 connections: when many clients
// connect at once, the rest wait for the kernel to retry (a second or more).
// Its socket is listened on again with the system's largest queue.
class HttpServer : public httplib::Server {
public:
    // The socket is a protected member of the library's server, hence the subclass. It exists only
    // after a successful bind, so Bind calls this once it has a port. Listening again on Linux
    // just changes the queue length, which the kernel still caps at its own setting.
    void WidenQueue() { ::listen(svr_sock_, SOMAXCONN); }
};

}  // namespace

// The route handlers capture `this`, so an Impl must never move; BoardServer keeps it behind a
// pointer for its whole life. Member order matters too: the limiters are built from `setup`, and
// `http`, declared last, is destroyed before the state its handlers use.
struct BoardServer::Impl {
    explicit Impl(ServerSetup given)
        : setup(std::move(given)),
          byAddress(setup.limits.addressPerSecond, setup.limits.addressBurst),
          byPlayer(setup.limits.playerPerSecond, setup.limits.playerBurst) {
        // Handlers call the clock without checking it, and calling an empty std::function throws,
        // so the default has to be in place before any request is served.
        if (!setup.clock) setup.clock = SystemSeconds;
        if (!setup.site.empty()) {
            std::error_code error;
            // Resolves links once, so Inside can compare this root with resolved file paths. A
            // folder that does not exist leaves siteRoot empty: SiteFile then answers 404 and the
            // API works as usual.
            siteRoot = std::filesystem::canonical(setup.site, error);
            if (error) siteRoot.clear();
        }
        Routes();
    }

    // Storage and checker are plain pointers that this class does not own or delete; both must be
    // set and outlive the server.
    ServerSetup setup;
    std::filesystem::path siteRoot;
    RateLimiter byAddress;
    RateLimiter byPlayer;
    HttpServer http;

    std::string AddressOf(const httplib::Request& req) const {
        if (setup.trustProxy) {
            // Any client can write this header, so it counts only behind a proxy that sets it.
            // When it is missing or over 64 characters the connection's address is used, which
            // behind a proxy is the proxy's own, so such requests share one allowance.
            std::string forwarded = req.get_header_value("X-Real-IP");
            if (!forwarded.empty() && forwarded.size() <= 64) return forwarded;
        }
        return req.remote_addr;
    }

    // Runs a handler; a failing store answers 503 and the reason goes to the
    // log (the request's headers never do).
    void Guard(httplib::Response& res, const std::function<void()>& handler) {
        // Catch clauses are tried in order, so StorageError has to stay ahead of the general one
        // to get its 503. In both cases the exception's text goes to the log and the client sees a
        // fixed sentence.
        try {
            handler();
        } catch (const StorageError& error) {
            std::cerr << "brimlet-board: " << error.what() << "\n";
            Refuse(res, 503, "the board's storage is unavailable; try again later");
        } catch (const std::exception& error) {
            std::cerr << "brimlet-board: " << error.what() << "\n";
            Refuse(res, 500, "internal error");
        }
    }

    // The player the request's bearer names, when its secret matches; else
    // answers 401 (or 429 for a player over its rate) and gives nothing.
    std::optional<PlayerRecord> Authenticate(const httplib::Request& req, httplib::Response& res, bool forRun) {
        // Checks run in the order parse, look up, compare secret, take a token. On nullopt the
        // answer is already filled in, so the caller must just return. `forRun` picks the refusal
        // shape, adding the "accepted" field that a submitting client reads.
        Credentials credentials;
        std::string why;
        auto refuse = [&](int status, const std::string& reason) {
            forRun ? RefuseRun(res, status, reason) : Refuse(res, status, reason);
            return std::nullopt;
        };
        if (!ParseBearer(req.get_header_value("Authorization"), credentials, why)) return refuse(401, why);
        std::optional<PlayerRecord> player = setup.storage->FindPlayer(credentials.player);
        // The same answer for an unknown player and a wrong secret.
        if (!player || !SameText(player->secretHash, SecretHash(setup.pepper, credentials.player, credentials.secret))) {
            return refuse(401, "unknown player or wrong secret");
        }
        // Charged only after the secret has matched, so someone who merely knows a player's public
        // id cannot use up that player's allowance.
        if (!byPlayer.Take(player->id, setup.clock())) {
            res.set_header("Retry-After", "1");
            return refuse(429, "too many requests for this player; try again later");
        }
        return player;
    }

    // The library tries patterns in the order they are registered, so exact routes come first,
    // then the catch-all for /api/, then the one for site files. A new GET route must go above
    // both catch-alls.
    void Routes() {
        // A setting of zero or less still gives one thread. The library takes ownership of the
        // pool returned here.
        http.new_task_queue = [threads = std::max(1, setup.threads)] { return new httplib::ThreadPool(threads); };
        // The library enforces this one limit on all routes, so it has to fit the largest body, a
        // replay. Register and Rename apply the smaller JSON limit themselves.
        http.set_payload_max_length(kMaxReplayBytes);
        // Each open connection holds a request thread while it lasts, so an
        // idle or slow one is let go soon.
        http.set_read_timeout(5, 0);
        http.set_write_timeout(5, 0);
        http.set_keep_alive_timeout(2);
        http.set_keep_alive_max_count(1000);

        // Runs before the library picks a route or reads the body, so a refusal here costs little.
        // Handled ends the request with the answer set; Unhandled lets routing go on. Site files
        // leave at the first line and are not charged to the address.
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (!req.path.starts_with("/api/")) return httplib::Server::HandlerResponse::Unhandled;
            // A compressed body could unpack to far more than its limit.
            if (req.has_header("Content-Encoding")) {
                Refuse(res, 415, "request bodies are sent uncompressed");
                return httplib::Server::HandlerResponse::Handled;
            }
            // With the default limits a registration costs 10 tokens, so a burst of 200 covers 20
            // registrations and the refill of 20 a second allows 2 more each second. The path
            // alone decides the cost, whatever the method, and a request that is refused later has
            // still paid.
            const double cost = req.path == "/api/v1/register" ? setup.limits.registerCost : 1;
            if (!byAddress.Take(AddressOf(req), setup.clock(), cost)) {
                res.set_header("Retry-After", "1");
                Refuse(res, 429, "too many requests from this address; try again later");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The library's own refusals (a body over the limit, an unknown route) get a reason too.
        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                       httplib::Response& res) {
            // The library also calls this for refusals the handlers made themselves. Those already
            // have a body, which must be kept.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const char* reason = res.status == 413   ? "the request is too large"
                                 : res.status == 404 ? "not found"
                                 : res.status == 405 ? "method not allowed"
                                                     : "bad request";
            // A body over the limit gets the JSON form on any path; other failures outside /api/
            // get a line of plain text.
            if (req.path.starts_with("/api/") || res.status == 413) {
                Refuse(res, res.status, reason);
            } else {
                res.set_content(std::string(reason) + "\n", "text/plain; charset=utf-8");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
        if (setup.accessLog) {
            http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
                // The path without its query, the status and the address: no header, no body.
                std::printf("%s %s %d %s\n", req.method.c_str(), req.path.c_str(), res.status, AddressOf(req).c_str());
                // Output to a pipe or file is buffered in blocks, so without the flush lines would
                // appear late or be lost if the process is killed.
                std::fflush(stdout);
            });
        }

        // Uses no storage, so it still answers 200 while the store is failing and other routes
        // give 503.
        http.Get("/api/v1/health", [this](const httplib::Request&, httplib::Response& res) {
            Send(res, 200, {{"ok", true}, {"content", setup.checker->ContentHash()}});
        });
        http.Post("/api/v1/register", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Register(req, res); });
        });
        http.Post("/api/v1/name", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Rename(req, res); });
        });
        http.Post("/api/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Submit(req, res); });
        });
        http.Get("/api/v1/board", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Board(req, res); });
        });
        http.Get("/api/v1/rank", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Rank(req, res); });
        });
        // The pattern must match the whole path, so Download gets exactly 64 lower-case hex digits
        // and checks nothing itself. The number repeats kRunIdDigits, as the 16 in the players
        // route repeats kPlayerIdDigits, and must change with it.
        http.Get(R"(/api/v1/runs/([0-9a-f]{64}))", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Download(req.matches[1], res); });
        });
        http.Get(R"(/api/v1/players/([0-9a-f]{16}))", [this](const httplib::Request& req, httplib::Response& res) {
            Guard(res, [&] { Player(req.matches[1], res); });
        });
        // Without this an unknown API path would fall through to SiteFile and be looked up in the
        // site folder.
        http.Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) { Refuse(res, 404, "not found"); });
        http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { SiteFile(req, res); });
    }

    void Register(const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > kMaxJsonBytes) return Refuse(res, 413, "the request is too large");
        Name name;
        std::string why;
        if (!ParseNameBody(req.body, setup.names, name, why)) return Refuse(res, 400, why);
        // RandomHex takes a count of bytes, each giving two digits: 32 / 2 = 16 bytes make the 32
        // digits ParseBearer expects.
        const std::string secret = RandomHex(kSecretDigits / 2);
        // 64 random bits: a clash is all but impossible, and one is drawn again.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::string id = RandomHex(kPlayerIdDigits / 2);
            // The hash covers the id as well as the secret, so it has to be computed anew for each
            // id drawn.
            PlayerRecord player{.id = id,
                                .secretHash = SecretHash(setup.pepper, id, secret),
                                .adjective = name.adjective,
                                .noun = name.noun};
            if (setup.storage->AddPlayer(player)) {
                // The one answer that contains the secret. The store gets only its hash, so a
                // client that loses the secret cannot ask for it again.
                return Send(res, 201, {{"player", id}, {"secret", secret}, {"name", NameJson(name.adjective, name.noun)}});
            }
        }
        Refuse(res, 503, "no free player id; try again");
    }

    void Rename(const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > kMaxJsonBytes) return Refuse(res, 413, "the request is too large");
        std::optional<PlayerRecord> player = Authenticate(req, res, false);
        if (!player) return;
        Name name;
        std::string why;
        if (!ParseNameBody(req.body, setup.names, name, why)) return Refuse(res, 400, why);
        // The player to rename comes from the verified bearer; the body holds nothing but the new
        // name.
        setup.storage->Rename(player->id, name.adjective, name.noun);
        Send(res, 200, {{"name", NameJson(name.adjective, name.noun)}});
    }

    // The answer for a run that is stored, now or before.
    void SendStored(httplib::Response& res, const std::string& run, const std::string& player, std::int64_t score,
                    bool duplicate) {
        // The rank is the player's place on the all-time board, looked up after the run is stored,
        // while the score is that of this run. A rank of 0 means the player has no entry.
        std::optional<BoardEntry> entry = setup.storage->Entry(kAllTime, player);
        Send(res, 200,
             {{"accepted", true}, {"run", run}, {"score", score}, {"rank", entry ? entry->rank : 0},
              {"duplicate", duplicate}});
    }

    // Cheap checks come first and the replay check last: bearer, content type, size, hash, lookup,
    // then the checker. The score and gold that are stored come from the checker, never from a
    // claim by the client.
    void Submit(const httplib::Request& req, httplib::Response& res) {
        std::optional<PlayerRecord> player = Authenticate(req, res, true);
        if (!player) return;
        const std::string type = req.get_header_value("Content-Type");
        // An exact comparison: the same type with a parameter after it, such as a charset, is
        // refused too.
        if (type != "application/octet-stream") {
            return RefuseRun(res, 415, "a run is sent as application/octet-stream");
        }
        if (req.body.empty()) return RefuseRun(res, 400, "the body holds no replay");
        if (req.body.size() > kMaxReplayBytes) return RefuseRun(res, 413, "the replay is over 64 KiB");
        // A view into the request's body, not a copy; it is valid while the request is, and the
        // record below makes its own copy.
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(req.body.data()), req.body.size());
        const std::string run = Sha256Hex(bytes);

        // A retry of a stored run is answered from the store, not verified again.
        auto answerStored = [&](const RunSummary& stored) {
            // Anyone can download a stored replay, so the same bytes sent by a second player are
            // refused instead of counted for them.
            if (stored.player != player->id) {
                return RefuseRun(res, 422, "this run was submitted by another player");
            }
            SendStored(res, run, player->id, stored.score, true);
        };
        if (std::optional<RunSummary> stored = setup.storage->FindRun(run)) return answerStored(*stored);

        CheckedRun checked = setup.checker->Check(bytes);
        if (!checked.accepted) return RefuseRun(res, 422, checked.reason);
        // A cost equal to the banked gold passes: with 300 banked, 300 is accepted and 301
        // refused. The banked sum is the one read when the player was authenticated.
        if (checked.startingCost > player->goldBanked) {
            return RefuseRun(res, 422,
                             "the run starts with upgrades worth " + std::to_string(checked.startingCost) +
                                 " gold, and this player's verified runs banked " +
                                 std::to_string(player->goldBanked));
        }
        // The day is the server's UTC day once verification has ended, so a run sent just before
        // midnight and verified after it belongs to the new day.
        RunRecord record{.id = run,
                         .player = player->id,
                         .score = checked.score,
                         .goldBanked = checked.goldBanked,
                         .day = DayOf(static_cast<std::int64_t>(setup.clock())),
                         .replay = std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
        if (setup.storage->AddRun(record)) return SendStored(res, run, player->id, checked.score, false);
        // Another copy of the same bytes was stored while this one was verified.
        if (std::optional<RunSummary> stored = setup.storage->FindRun(run)) return answerStored(*stored);
        // Guard turns this into a 503, which tells the client that trying again later makes sense.
        throw StorageError("a run neither stored nor found");
    }

    // On false the refusal is already sent and the caller must return; on true all three results
    // are filled. An absent parameter reads as empty text, which ParsePeriod takes as `all`.
    bool ReadPeriod(const httplib::Request& req, httplib::Response& res, Period& period, BoardKey& board,
                    std::string& day) {
        std::string why;
        if (!ParsePeriod(req.get_param_value("period"), period, why)) {
            Refuse(res, 400, why);
            return false;
        }
        // Set for both periods because the answers report it either way. Submit makes a run's day
        // with the same DayOf, so today's board key matches the day stored with the runs.
        day = DayOf(static_cast<std::int64_t>(setup.clock()));
        board = period == Period::All ? std::string(kAllTime) : day;
        return true;
    }

    void Board(const httplib::Request& req, httplib::Response& res) {
        Period period;
        BoardKey board;
        std::string day, why;
        if (!ReadPeriod(req, res, period, board, day)) return;
        int top = 0;
        if (!ParseCount(req.get_param_value("top"), "top", 10, 1, 100, top, why)) return Refuse(res, 400, why);
        Send(res, 200,
             {{"period", PeriodName(period)}, {"day", day}, {"entries", EntriesJson(setup.storage->Top(board, top))}});
    }

    void Rank(const httplib::Request& req, httplib::Response& res) {
        Period period;
        BoardKey board;
        std::string day, why;
        const std::string player = req.get_param_value("player");
        // This id comes from the query, with no route pattern to vouch for its shape, so it is
        // checked here.
        if (!IsHex(player, kPlayerIdDigits)) return Refuse(res, 400, "player is 16 hex digits");
        if (!ReadPeriod(req, res, period, board, day)) return;
        int around = 0;
        if (!ParseCount(req.get_param_value("around"), "around", 3, 0, 10, around, why)) return Refuse(res, 400, why);
        std::optional<BoardEntry> entry = setup.storage->Entry(board, player);
        if (!entry) {
            // Having no entry is a normal answer with rank 0, not a 404; an id that no player has
            // looks the same.
            return Send(res, 200, {{"period", PeriodName(period)}, {"day", day}, {"rank", 0}, {"score", 0},
                                   {"entries", json::array()}});
        }
        // Rank 10 with around 3 starts at 7 and counts 3 + 1 + 3 = 7 entries, ranks 7 to 13. Near
        // the top the window is cut, not shifted: rank 2 starts at 1 and counts 1 + 1 + 3 = 5,
        // ranks 1 to 5.
        const std::int64_t first = std::max<std::int64_t>(1, entry->rank - around);
        const int count = static_cast<int>(entry->rank - first) + 1 + around;
        Send(res, 200,
             {{"period", PeriodName(period)}, {"day", day}, {"rank", entry->rank}, {"score", entry->score},
              {"entries", EntriesJson(setup.storage->Range(board, first, count))}});
    }

    void Download(const std::string& run, httplib::Response& res) {
        std::optional<std::vector<std::uint8_t>> bytes = setup.storage->Replay(run);
        if (!bytes) return Refuse(res, 404, "no such run");
        // A run is named by the hash of its bytes, so what this address returns can never change
        // and may be cached for a year. The 404 above goes out as no-store, so a run stored later
        // is not hidden by it.
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
    }

    void Player(const std::string& id, httplib::Response& res) {
        std::optional<PlayerRecord> player = setup.storage->FindPlayer(id);
        if (!player) return Refuse(res, 404, "no such player");
        // Open to anyone without a bearer, so fields are picked one by one; the record also holds
        // the secret's hash, which must not be added.
        Send(res, 200, {{"player", id}, {"name", NameJson(player->adjective, player->noun)}, {"runs", player->runs},
                        {"gold", player->goldBanked}});
    }

    // A site file as a careful static host sends it: only from inside the
    // folder (links resolved), the copy compressed ahead when the browser
    // takes it, the right type, and caching by what the file is.
    void SiteFile(const httplib::Request& req, httplib::Response& res) {
        if (siteRoot.empty()) return Refuse(res, 404, "this board serves no site (--site)");
        std::optional<std::string> relative = SiteRelativePath(req.path);
        if (!relative) return Refuse(res, 404, "not found");
        std::error_code error;
        const std::filesystem::path file = std::filesystem::canonical(siteRoot / *relative, error);
        // Checked after links are resolved, so a link inside the folder that points out of it gets
        // the same 404 as a missing file.
        if (error || !Inside(siteRoot, file) || !std::filesystem::is_regular_file(file, error)) {
            return Refuse(res, 404, "not found");
        }
        std::filesystem::path sent = file;
        const char* encoding = nullptr;
        const Encodings accepted = AcceptedEncodings(req.get_header_value("Accept-Encoding"));
        // Brotli is tried first and wins when both are accepted: app.js is looked for as
        // app.js.br, then app.js.gz. The copy's path is resolved and checked like the file's own,
        // and if neither copy exists the plain file is sent.
        for (auto [allowed, name, ending] : {std::tuple{accepted.brotli, "br", ".br"}, {accepted.gzip, "gzip", ".gz"}}) {
            if (!allowed) continue;
            std::filesystem::path packed = std::filesystem::canonical(file.string() + ending, error);
            if (!error && Inside(siteRoot, packed) && std::filesystem::is_regular_file(packed, error)) {
                sent = packed;
                encoding = name;
                break;
            }
        }
        std::optional<std::string> body = ReadWhole(sent);
        if (!body) return Refuse(res, 404, "not found");
        const auto size = std::filesystem::file_size(file, error);
        const auto written = std::filesystem::last_write_time(file, error).time_since_epoch().count();
        // Size and time are those of the plain file even when a packed copy is sent; the suffix
        // gives each encoding its own tag, since the bytes differ.
        const std::string etag = "\"" + std::to_string(size) + "-" + std::to_string(written) +
                                 (encoding ? std::string("-") + encoding : "") + "\"";
        // An address with a `v` parameter is kept for a year, so its value must change whenever
        // the file does. Without one, no-cache lets the browser keep a copy but makes it ask each
        // time, which the ETag can answer with a short 304.
        res.set_header("Cache-Control", req.has_param("v") ? "public, max-age=31536000, immutable" : "no-cache");
        res.set_header("ETag", etag);
        // Tells shared caches to keep the encodings apart, so a Brotli copy is not handed to a
        // browser that did not accept it.
        res.set_header("Vary", "Accept-Encoding");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (encoding) res.set_header("Content-Encoding", encoding);
        if (req.get_header_value("If-None-Match") == etag) {
            res.status = 304;
            return;
        }
        // Given as a provider of known length, which the library sends as it
        // is: it would otherwise compress a text body over the stored copy.
        auto shared = std::make_shared<std::string>(std::move(*body));
        // The library calls the provider after SiteFile has returned, so the lambda shares
        // ownership of the bytes. The type is taken from `file`, not `sent`, because a .br or .gz
        // ending would give the octet-stream default.
        res.set_content_provider(shared->size(), TypeOf(file),
                                 [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     sink.write(shared->data() + offset, length);
                                     return true;
                                 });
    }
};

BoardServer::BoardServer(ServerSetup setup) : m_impl(std::make_unique<Impl>(std::move(setup))) {}

// Defined here because destroying the pointer needs the complete Impl, which the header only
// declares.
BoardServer::~BoardServer() = default;

int BoardServer::Bind(const std::string& host, int port) {
    // Port 0 gives the port the system picked or -1; a fixed port gives itself, or -1 when the
    // bind fails.
    const int bound = port == 0 ? m_impl->http.bind_to_any_port(host) : m_impl->http.bind_to_port(host, port) ? port : -1;
    if (bound > 0) m_impl->http.WidenQueue();
    return bound;
}

bool BoardServer::Run() { return m_impl->http.listen_after_bind(); }

void BoardServer::Stop() { m_impl->http.stop(); }

}  // namespace board
