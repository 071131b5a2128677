// Talking to a web service without holding up a frame: a request goes out on
// the platform's own way (a worker thread with a small HTTP client on the
// desktop, the browser's fetch in the page), and its answer comes back on the
// game's thread when the game asks for what has arrived (`Poll`, once a
// frame). No call here blocks.
//
// Only plain http to an address the player chose (or the page's own origin in
// the browser) is spoken; TLS belongs to a proxy in front of the service.
// Headers given here (an Authorization line among them) are never logged.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string path;            // "/api/v1/health", with its query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType;  // of the body, for a POST
};

struct HttpResponse {
    int status = 0;     // 0: the service could not be reached (or answered nothing usable)
    std::string body;   // at most the client's limit
    std::string error;  // for a player, when status is 0
};

class HttpClient {
public:
    // Answers longer than this are cut off and count as unreachable.
    static constexpr std::size_t kMaxAnswerBytes = 1 << 20;
    // A request that has had no answer for this long fails (seconds).
    static constexpr int kTimeoutSeconds = 10;

    virtual ~HttpClient() = default;
    // Sends a request; `done` runs later, inside Poll, exactly once (unless
    // the client is destroyed first, when it never runs).
    virtual void Send(HttpRequest request, std::function<void(const HttpResponse&)> done) = 0;
    // Runs the callbacks of the answers that have arrived, on the caller's thread.
    virtual void Poll() = 0;
    // Requests sent whose callbacks have not run yet.
    virtual int InFlight() const = 0;
};

// Back end. A client for the service at `base` ("http://127.0.0.1:8787"; in the
// browser "" means the page's own origin). nullptr when this platform cannot
// speak to it (an address that is not plain http).
std::unique_ptr<HttpClient> MakeHttpClient(const std::string& base);

// Splits "http://host:port" (a path after it is kept as a prefix) for the
// desktop client; false for anything else.
struct HttpAddress {
    std::string host;
    int port = 80;
    std::string prefix;  // "" or "/board"
};
bool ParseHttpAddress(const std::string& base, HttpAddress& out);

}  // namespace engine
