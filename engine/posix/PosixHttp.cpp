// The desktop's side of Http.h: one worker thread a client, sending the
// requests one after another over one kept-alive HTTP/1.1 connection to the
// one service, and a queue of answers the game's thread takes in Poll. The
// game never waits on the network: Send only queues.
//
// The client is a small one of the game's own over POSIX sockets: plain
// http only (Http.h), which is all the game speaks. (A general library would
// bring TLS with it, and TLS libraries set themselves up as the program
// loads, a few megabytes of every run's memory, headless ones included,
// whether a board is ever spoken to or not.) Each step (connecting, each
// write, each read) fails after kTimeoutSeconds without progress. A kept
// connection the service has closed in the meantime (it closes idle ones
// after a few seconds) is found when the request on it gets no answer at
// all, and the request goes once more on a fresh one.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/Http.h"

namespace engine {

namespace {

// One kept-alive connection to the service, used from the worker thread only.
class Connection {
public:
    explicit Connection(const HttpAddress& address) : m_address(address) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }

    HttpResponse Exchange(const HttpRequest& request) {
        // A line break in the path or a header (a token an answer gave, say)
        // would start a header or a request of its own: such a request is
        // never sent.
        const auto oneLine = [](std::string_view text) {
            return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
        };
        bool clean = oneLine(request.path) && request.path.find(' ') == std::string::npos &&
                     oneLine(request.contentType);
        for (const auto& [name, value] : request.headers) clean = clean && oneLine(name) && oneLine(value);
        if (!clean) return Failure("the request has a line break in its path or a header");
        const std::string head = Head(request);
        for (int attempt = 0;; ++attempt) {
            const bool kept = m_fd >= 0;
            std::string why;
            if (!kept && !Connect(why)) return Failure(why);
            bool answered = false;  // some of the answer came
            HttpResponse out;
            if (SendAll(head, why) && SendAll(request.body, why) && Receive(request, out, answered, why)) return out;
            Close();
            // A kept connection the service had closed: once more, afresh.
            if (kept && !answered && attempt == 0) continue;
            return Failure(why);
        }
    }

private:
    static HttpResponse Failure(std::string why) {
        HttpResponse out;
        out.error = std::move(why);
        return out;
    }

    std::string Head(const HttpRequest& request) const {
        const bool post = request.method == "POST";
        const bool literal6 = m_address.host.find(':') != std::string::npos;
        std::string head = (post ? "POST " : "GET ") + m_address.prefix + request.path + " HTTP/1.1\r\n";
        head += "Host: " + (literal6 ? "[" + m_address.host + "]" : m_address.host) + ":" +
                std::to_string(m_address.port) + "\r\n";
        head += "Connection: keep-alive\r\nAccept: */*\r\n";
        for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
        if (post) {
            head += "Content-Type: " +
                    (request.contentType.empty() ? std::string("application/octet-stream") : request.contentType) +
                    "\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n";
        }
        head += "\r\n";
        return head;
    }

    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_buffer.clear();
    }

    // Waits until the socket can be read (or written); false after the timeout.
    bool Wait(short events) const {
        pollfd p{.fd = m_fd, .events = events, .revents = 0};
        for (;;) {
            const int n = ::poll(&p, 1, HttpClient::kTimeoutSeconds * 1000);
            if (n > 0) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    }

    bool Connect(std::string& why) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string where = m_address.host + ":" + std::to_string(m_address.port);
        if (::getaddrinfo(m_address.host.c_str(), std::to_string(m_address.port).c_str(), &hints, &found) != 0 ||
            !found) {
            why = "could not find " + m_address.host;
            return false;
        }
        why = "could not connect to " + where;
        for (const addrinfo* a = found; a; a = a->ai_next) {
            m_fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (m_fd < 0) continue;
            int error = 0;
            socklen_t size = sizeof error;
            if (::connect(m_fd, a->ai_addr, a->ai_addrlen) == 0 ||
                (errno == EINPROGRESS && Wait(POLLOUT) &&
                 ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)) {
                const int on = 1;
                ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ::freeaddrinfo(found);
                return true;
            }
            Close();
        }
        ::freeaddrinfo(found);
        return false;
    }

    bool SendAll(std::string_view bytes, std::string& why) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!Wait(POLLOUT)) {
                    why = "the service took no request for " + std::to_string(HttpClient::kTimeoutSeconds) + " s";
                    return false;
                }
            } else {
                why = "the connection was lost";
                return false;
            }
        }
        return true;
    }

    // Reads more of the answer into the buffer; false at its end or on a failure.
    bool ReadMore(std::string& why) {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_buffer.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0) {
                why = "the service closed the connection";
                return false;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                why = "the connection was lost";
                return false;
            }
            if (!Wait(POLLIN)) {
                why = "no answer for " + std::to_string(HttpClient::kTimeoutSeconds) + " s";
                return false;
            }
        }
    }

    // One line of the head or of a chunked body, without its CRLF.
    bool ReadLine(std::string& line, std::string& why) {
        for (;;) {
            if (const std::size_t end = m_buffer.find("\r\n"); end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return true;
            }
            if (m_buffer.size() > kMaxLine) {
                why = "the answer was not HTTP";
                return false;
            }
            if (!ReadMore(why)) return false;
        }
    }

    // Moves `count` bytes of the answer into `body` (those past the room left,
    // `room`, are dropped and `cut` set).
    bool ReadBytes(std::size_t count, std::string& body, bool& cut, std::string& why) {
        while (count > 0) {
            if (cut && m_stopWhenCut) {
                why = "the answer was too long";
                return false;
            }
            if (m_buffer.empty() && !ReadMore(why)) return false;
            const std::size_t take = std::min(count, m_buffer.size());
            const std::size_t room = HttpClient::kMaxAnswerBytes - std::min(body.size(), HttpClient::kMaxAnswerBytes);
            body.append(m_buffer, 0, std::min(take, room));
            cut = cut || take > room;
            m_buffer.erase(0, take);
            count -= take;
        }
        return true;
    }

    static bool SameWord(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    bool Receive(const HttpRequest& request, HttpResponse& out, bool& answered, std::string& why, int interim = 0) {
        // An answer to a GET past the limit fails at once; one to a POST is
        // kept up to the limit.
        m_stopWhenCut = request.method != "POST";
        std::string line;
        if (!ReadLine(line, why)) return false;
        answered = true;
        // "HTTP/1.1 200 OK"
        int status = 0;
        const bool http = line.size() >= 12 && line.compare(0, 7, "HTTP/1.") == 0 && line[8] == ' ';
        if (!http || std::from_chars(line.data() + 9, line.data() + 12, status).ptr != line.data() + 12 ||
            status < 100) {
            why = "the answer was not HTTP";
            return false;
        }
        bool keep = line[7] == '1';
        bool chunked = false, sized = false;
        std::size_t length = 0;
        std::size_t headBytes = 0;
        for (;;) {
            if (!ReadLine(line, why)) return false;
            if (line.empty()) break;
            headBytes += line.size();
            if (headBytes > kMaxHead) {
                why = "the answer was not HTTP";
                return false;
            }
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string_view name = Trim(std::string_view(line).substr(0, colon));
            const std::string_view value = Trim(std::string_view(line).substr(colon + 1));
            if (SameWord(name, "Content-Length")) {
                if (std::from_chars(value.data(), value.data() + value.size(), length).ptr !=
                    value.data() + value.size()) {
                    why = "the answer was not HTTP";
                    return false;
                }
                sized = true;
            } else if (SameWord(name, "Transfer-Encoding")) {
                chunked = value.find("chunked") != std::string_view::npos;
            } else if (SameWord(name, "Connection")) {
                if (SameWord(value, "close")) keep = false;
                if (SameWord(value, "keep-alive")) keep = true;
            }
        }
        if (status < 200) {  // an interim answer (100 Continue): the real one follows
            // A few at most: a peer that sends nothing else is no service.
            if (interim >= kMostInterim) {
                why = "the answer was not HTTP";
                return false;
            }
            return Receive(request, out, answered, why, interim + 1);
        }
        std::string body;
        bool cut = false;
        if (status == 204 || status == 304) {
        } else if (chunked) {
            for (;;) {
                if (!ReadLine(line, why)) return false;
                std::size_t size = 0;
                const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
                if (ec != std::errc() || (end != line.data() + line.size() && *end != ';')) {
                    why = "the answer was not HTTP";
                    return false;
                }
                if (size == 0) break;
                if (!ReadBytes(size, body, cut, why) || !ReadLine(line, why)) return false;
            }
            do {  // the trailers, to the empty line
                if (!ReadLine(line, why)) return false;
            } while (!line.empty());
        } else if (sized) {
            if (!ReadBytes(length, body, cut, why)) return false;
        } else {
            // To the end of the connection.
            std::string ignored;
            while (ReadMore(ignored)) ReadBytes(m_buffer.size(), body, cut, why);
            keep = false;
        }
        if (!keep) Close();
        if (cut && request.method != "POST") {
            why = "the answer was too long";
            return false;
        }
        out.status = status;
        out.body = std::move(body);
        return true;
    }

    static constexpr std::size_t kMaxLine = 16 * 1024;  // bytes of one line of the head
    static constexpr std::size_t kMaxHead = 64 * 1024;  // bytes of the whole head
    static constexpr int kMostInterim = 8;              // 1xx answers before the real one

    const HttpAddress& m_address;
    int m_fd = -1;
    std::string m_buffer;  // read and not yet taken
    bool m_stopWhenCut = true;
};

class ThreadHttpClient final : public HttpClient {
public:
    explicit ThreadHttpClient(HttpAddress address) : m_address(std::move(address)) {
        m_worker = std::thread([this] { Work(); });
    }
    ~ThreadHttpClient() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_worker.join();  // at most one request's timeout
    }

    void Send(HttpRequest request, std::function<void(const HttpResponse&)> done) override {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({std::move(request), std::move(done)});
            ++m_inFlight;
        }
        m_wake.notify_one();
    }

    void Poll() override {
        std::deque<Answer> answers;
        {
            std::lock_guard lock(m_mutex);
            answers.swap(m_answers);
        }
        for (Answer& a : answers) {
            {
                std::lock_guard lock(m_mutex);
                --m_inFlight;
            }
            if (a.done) a.done(a.response);
        }
    }

    int InFlight() const override {
        std::lock_guard lock(m_mutex);
        return m_inFlight;
    }

private:
    struct Job {
        HttpRequest request;
        std::function<void(const HttpResponse&)> done;
    };
    struct Answer {
        HttpResponse response;
        std::function<void(const HttpResponse&)> done;
    };

    void Work() {
        Connection connection(m_address);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
                if (m_stopping) return;
                job = std::move(m_requests.front());
                m_requests.pop_front();
            }
            HttpResponse response = connection.Exchange(job.request);
            std::lock_guard lock(m_mutex);
            m_answers.push_back({std::move(response), std::move(job.done)});
        }
    }

    const HttpAddress m_address;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_requests;
    std::deque<Answer> m_answers;
    int m_inFlight = 0;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const std::string& base) {
    HttpAddress address;
    if (!ParseHttpAddress(base, address)) return nullptr;
    return std::make_unique<ThreadHttpClient>(std::move(address));
}

}  // namespace engine
