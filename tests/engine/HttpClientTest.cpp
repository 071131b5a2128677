// The desktop's HTTP client (engine/posix/PosixHttp.cpp) against a service on
// loopback (cpp-httplib's server, as the board's): what it sends, and how it
// reads the answers a service may give: sized, chunked, too long, on a kept
// connection the service has since closed, none at all, or interim ones
// without end; and a request whose header would break into lines of its own
// is never sent.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/Http.h"
#include "tests/common/PollUntil.h"

namespace {

class Service {
public:
    Service() {
        m_server.Get("/board/api/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hello " + req.get_header_value("X-Player"), "text/plain");
        });
        m_server.Post("/board/api/runs", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.get_header_value("Content-Type") + " " + std::to_string(req.body.size()) + " " +
                                req.body.substr(0, 4),
                            "text/plain");
        });
        m_server.Get("/board/api/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset < 30000) {
                    const std::string part(10000, static_cast<char>('a' + offset / 10000));
                    sink.write(part.data(), part.size());
                } else {
                    sink.done();
                }
                return true;
            });
        });
        m_server.Get("/board/api/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(engine::HttpClient::kMaxAnswerBytes + 1, 'x'), "text/plain");
        });
        m_server.Get("/board/api/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~Service() {
        m_server.stop();
        m_thread.join();
    }
    // The service closes each connection once it has answered, without
    // saying so: the client's kept one goes stale, as an idle one does.
    void CloseAfterEachAnswer() { m_server.set_keep_alive_timeout(0); }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/board"; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

engine::HttpResponse Ask(engine::HttpClient& client, engine::HttpRequest request) {
    engine::HttpResponse answer;
    bool came = false;
    client.Send(std::move(request), [&](const engine::HttpResponse& r) {
        answer = r;
        came = true;
    });
    EXPECT_TRUE(enginefakes::PollUntil([&] { client.Poll(); }, [&] { return came; }));
    return answer;
}

TEST(HttpClient, SendsAndReadsWhatAServiceAnswers) {
    Service service;
    struct Case {
        const char* what;
        engine::HttpRequest request;
        int status;
        std::string body;
    };
    const std::string posted(70000, 'r');
    const Case cases[] = {
        {"a GET under the prefix, with its headers", {.path = "/api/hello", .headers = {{"X-Player", "Ari"}}}, 200,
         "hello Ari"},
        {"a POST with its body and type",
         {.method = "POST", .path = "/api/runs", .body = "BRR1" + posted, .contentType = "application/x-brimlet"}, 201,
         "application/x-brimlet 70004 BRR1"},
        {"a chunked answer, joined", {.path = "/api/chunked"}, 200,
         std::string(10000, 'a') + std::string(10000, 'b') + std::string(10000, 'c')},
        {"a status with no body", {.path = "/api/missing"}, 404, ""},
    };
    for (bool stale : {false, true}) {
        if (stale) service.CloseAfterEachAnswer();
        // One client for all: every request after the first goes on the kept
        // connection, which in the second round the service has closed.
        auto client = engine::MakeHttpClient(service.Address());
        ASSERT_NE(client, nullptr);
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                const engine::HttpResponse r = Ask(*client, c.request);
                EXPECT_EQ(r.status, c.status) << c.what << (stale ? ", closed after each" : "") << ": " << r.error;
                EXPECT_EQ(r.body, c.body) << c.what;
                EXPECT_TRUE(r.error.empty()) << c.what << ": " << r.error;
            }
        }
    }
}

TEST(HttpClient, AnAnswerTooLongARequestThatWouldBreakItsLinesOrNoServiceIsAFailureWithAReason) {
    Service service;
    auto client = engine::MakeHttpClient(service.Address());
    ASSERT_NE(client, nullptr);
    const engine::HttpResponse huge = Ask(*client, {.path = "/api/huge"});
    EXPECT_EQ(huge.status, 0);
    EXPECT_TRUE(huge.body.empty());
    EXPECT_NE(huge.error.find("too long"), std::string::npos) << huge.error;
    // The connection given up on is not used again.
    EXPECT_EQ(Ask(*client, {.path = "/api/hello"}).status, 200);

    // A header or a path that would break into lines of its own is never sent.
    for (const engine::HttpRequest& broken :
         {engine::HttpRequest{.path = "/api/hello", .headers = {{"X-Player", "Ari\r\nX-Admin: yes"}}},
          engine::HttpRequest{.path = "/api/hello HTTP/1.1\r\nX-Admin: yes\r\n\r\nGET /api/hello"}}) {
        const engine::HttpResponse r = Ask(*client, broken);
        EXPECT_EQ(r.status, 0) << broken.path;
        EXPECT_NE(r.error.find("line break"), std::string::npos) << r.error;
    }
    EXPECT_EQ(Ask(*client, {.path = "/api/hello"}).status, 200);

    std::string closed;
    {
        Service gone;
        closed = gone.Address();
    }
    auto nobody = engine::MakeHttpClient(closed);
    ASSERT_NE(nobody, nullptr);
    const engine::HttpResponse none = Ask(*nobody, {.path = "/api/hello"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.error.find("could not connect"), std::string::npos) << none.error;
}

// A peer that answers every request with interim answers only ("100
// Continue", endlessly) is no service: the client gives up with a reason
// instead of following them until its stack runs out.
TEST(HttpClient, APeerThatOnlySaysContinueIsAFailure) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof at;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
    std::thread peer([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        char request[4096];
        (void)::recv(c, request, sizeof request, 0);
        std::string flood;
        for (int i = 0; i < 4096; ++i) flood += "HTTP/1.1 100 Continue\r\n\r\n";
        // Until the client hangs up: far more than any stack would follow.
        for (int i = 0; i < 2000; ++i) {
            if (::send(c, flood.data(), flood.size(), MSG_NOSIGNAL) < 0) break;
        }
        ::close(c);
    });
    {
        auto client = engine::MakeHttpClient("http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)));
        ASSERT_NE(client, nullptr);
        const engine::HttpResponse r = Ask(*client, {.path = "/api/hello"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error.find("not HTTP"), std::string::npos) << r.error;
    }
    peer.join();
    ::close(listener);
}

}  // namespace
