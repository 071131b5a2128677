// The browser's side of Http.h: each request is the page's fetch, which never
// blocks; the page keeps the answers that have come back until Poll takes
// them. "" as the service's address is the page's own origin (the service
// serves the page too), so no request crosses origins.
#include <emscripten.h>

#include <cstdlib>
#include <map>

#include "engine/Http.h"

namespace engine {

namespace {

// The headers go to the page as a JSON object; names and values here are the
// game's own ASCII (a content type, a bearer of hex digits).
std::string HeadersJson(const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string out = "{";
    for (const auto& [name, value] : headers) {
        if (out.size() > 1) out += ',';
        for (const std::string* s : {&name, &value}) {
            out += '"';
            for (unsigned char c : *s) {
                if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') out += static_cast<char>(c);
            }
            out += '"';
            if (s == &name) out += ':';
        }
    }
    return out + "}";
}

EM_JS(void, HttpSendJs,
      (int id, const char* method, const char* url, const char* headers, const char* body, int size, int limit,
       int timeoutMs),
      {
          var box = Module.brimletHttp || (Module.brimletHttp = {done : []});
          var init = {
              method : UTF8ToString(method),
              headers : JSON.parse(UTF8ToString(headers)),
              credentials : "same-origin",
              cache : "no-store"
          };
          if (init.method === "POST") init.body = HEAPU8.slice(body, body + size);
          var controller = typeof AbortController !== "undefined" ? new AbortController() : null;
          var timer = null;
          if (controller) {
              init.signal = controller.signal;
              timer = setTimeout(function() { controller.abort(); }, timeoutMs);
          }
          var settle = function(status, bytes, error) {
              if (timer !== null) clearTimeout(timer);
              box.done.push({id : id, status : status, body : bytes, error : error});
          };
          fetch(UTF8ToString(url), init)
              .then(function(response) {
                  return response.arrayBuffer().then(function(buffer) {
                      if (buffer.byteLength > limit) {
                          settle(0, new Uint8Array(0), "the answer was too long");
                      } else {
                          settle(response.status, new Uint8Array(buffer), "");
                      }
                  });
              })
              .catch(function(e) { settle(0, new Uint8Array(0), String((e && e.name) || e)); });
      });

// Takes the oldest answer: its id (or -1 when none has come), its status, and
// malloc'ed copies of its body and error for the C++ side to free.
EM_JS(int, HttpTakeJs, (int* status, char** body, int* size, char** error), {
    var box = Module.brimletHttp;
    if (!box || box.done.length === 0) return -1;
    var answer = box.done.shift();
    var bytes = _malloc(answer.body.length + 1);
    HEAPU8.set(answer.body, bytes);
    var errorSize = lengthBytesUTF8(answer.error) + 1;
    var errorCopy = _malloc(errorSize);
    stringToUTF8(answer.error, errorCopy, errorSize);
    setValue(status, answer.status, "i32");
    setValue(body, bytes, "i32");
    setValue(size, answer.body.length, "i32");
    setValue(error, errorCopy, "i32");
    return answer.id;
});

class FetchHttpClient final : public HttpClient {
public:
    explicit FetchHttpClient(std::string base) : m_base(std::move(base)) {}

    void Send(HttpRequest request, std::function<void(const HttpResponse&)> done) override {
        const int id = m_next++;
        m_waiting[id] = std::move(done);
        auto headers = request.headers;
        if (request.method == "POST") {
            headers.emplace_back("Content-Type",
                                 request.contentType.empty() ? "application/octet-stream" : request.contentType);
        }
        const std::string url = m_base + request.path;
        HttpSendJs(id, request.method.c_str(), url.c_str(), HeadersJson(headers).c_str(), request.body.data(),
                   static_cast<int>(request.body.size()), static_cast<int>(kMaxAnswerBytes), kTimeoutSeconds * 1000);
    }

    void Poll() override {
        int status = 0, size = 0;
        char* body = nullptr;
        char* error = nullptr;
        for (int id; (id = HttpTakeJs(&status, &body, &size, &error)) >= 0;) {
            HttpResponse response{.status = status, .body = std::string(body, static_cast<std::size_t>(size)),
                                  .error = error};
            std::free(body);
            std::free(error);
            auto it = m_waiting.find(id);
            if (it == m_waiting.end()) continue;
            auto done = std::move(it->second);
            m_waiting.erase(it);
            if (done) done(response);
        }
    }

    int InFlight() const override { return static_cast<int>(m_waiting.size()); }

private:
    std::string m_base;
    std::map<int, std::function<void(const HttpResponse&)>> m_waiting;
    int m_next = 0;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const std::string& base) {
    HttpAddress address;
    if (!base.empty() && !ParseHttpAddress(base, address)) return nullptr;
    // A page served over https keeps its own origin; another address would be
    // blocked as mixed content, so only "" (the page's origin) serves there.
    std::string prefix = base;
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    return std::make_unique<FetchHttpClient>(std::move(prefix));
}

}  // namespace engine
