// The desktop's side of Http.h: one worker thread a client, sending the
// requests one after another with cpp-httplib's blocking client (a keep-alive
// connection to the one service), and a queue of answers the game's thread
// takes in Poll. The game never waits on the network: Send only queues.
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Http.h"

namespace engine {

namespace {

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
        httplib::Client client(m_address.host, m_address.port);
        client.set_connection_timeout(kTimeoutSeconds, 0);
        client.set_read_timeout(kTimeoutSeconds, 0);
        client.set_write_timeout(kTimeoutSeconds, 0);
        client.set_keep_alive(true);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
                if (m_stopping) return;
                job = std::move(m_requests.front());
                m_requests.pop_front();
            }
            HttpResponse response = Exchange(client, job.request);
            std::lock_guard lock(m_mutex);
            m_answers.push_back({std::move(response), std::move(job.done)});
        }
    }

    HttpResponse Exchange(httplib::Client& client, const HttpRequest& request) {
        httplib::Headers headers;
        for (const auto& [name, value] : request.headers) headers.emplace(name, value);
        const std::string path = m_address.prefix + request.path;
        std::string body;
        bool tooLong = false;
        const auto keep = [&](const char* data, std::size_t size) {
            if (body.size() + size > kMaxAnswerBytes) {
                tooLong = true;
                return false;
            }
            body.append(data, size);
            return true;
        };
        httplib::Result result = request.method == "POST"
                                     ? client.Post(path.c_str(), headers, request.body,
                                                   request.contentType.empty() ? "application/octet-stream"
                                                                               : request.contentType.c_str())
                                     : client.Get(path.c_str(), headers, keep);
        HttpResponse out;
        if (!result || tooLong) {
            out.error = tooLong ? "the answer was too long" : httplib::to_string(result.error());
            return out;
        }
        out.status = result->status;
        out.body = request.method == "POST" ? result->body.substr(0, kMaxAnswerBytes) : std::move(body);
        return out;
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
