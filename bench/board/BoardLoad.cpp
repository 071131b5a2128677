// The board under load: many clients at once, each a registered player
// submitting real replays over HTTP, as fast as the service answers. Prints
// the submissions a second, how many were accepted, and the latency's median,
// 99th percentile and worst. scripts/boardload starts the service on each
// store and runs this against it.
//
//   brimlet_board_load --port N --replays DIR [--clients N] [--host ADDRESS]
//
// The replays in DIR (one file each) are dealt out in turn, so each client
// sends its share in the order the files sort.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one client records for a submission, or once when its registration fails. A failed
// registration leaves seconds and status at 0, and the tally in main tells it by that pair from a
// submission without an answer, which has status 0 but a measured latency.
struct Outcome {
    double seconds = 0;  // the request's latency
    int status = 0;      // 0: no answer
    bool duplicate = false;
    std::string error;
};

// Sorts its own copy, so the caller's order stays. The index is the fraction of the count rounded
// down: of 10 values, 0.5 takes index 5, the sixth smallest, and 1.0 gives 10, which the min pulls
// back to 9, the largest.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", folder;
    int port = 0, clients = 16;
    // Options come in pairs of name and value. Text that is no number reads as 0, which the port
    // check below answers with the usage line and --clients raises to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--host") host = value;
        else if (option == "--port") port = std::atoi(value.c_str());
        else if (option == "--replays") folder = value;
        else if (option == "--clients") clients = std::max(1, std::atoi(value.c_str()));
        else {
            std::fprintf(stderr, "brimlet_board_load: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (port <= 0 || folder.empty()) {
        std::fprintf(stderr, "usage: brimlet_board_load --port N --replays DIR [--clients N] [--host ADDRESS]\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened gives an empty loop rather
    // than an exception, and ends at the no-replays message.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "brimlet_board_load: no replays in %s\n", folder.c_str());
        return 1;
    }
    std::vector<std::string> replays;
    std::size_t bytes = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        replays.push_back(text.str());
        bytes += replays.back().size();
    }
    // A client past the last replay would register and have nothing to send: with 5 replays, 16
    // clients become 5.
    clients = std::min<int>(clients, static_cast<int>(replays.size()));

    std::mutex mutex;
    std::vector<Outcome> outcomes;
    std::vector<std::thread> threads;
    // The clock also takes in the threads' start and the registrations, so the rates printed below
    // are over the whole run.
    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client(host, port);
            client.set_read_timeout(120, 0);
            auto registered = client.Post("/api/v1/register", R"({"name":[0,0]})", "application/json");
            if (!registered || registered->status != 201) {
                std::lock_guard lock(mutex);
                outcomes.push_back({.error = "registration failed"});
                return;
            }
            const nlohmann::json body = nlohmann::json::parse(registered->body);
            const httplib::Headers auth = {
                {"Authorization", "Bearer " + body["player"].get<std::string>() + "." + body["secret"].get<std::string>()}};
            // Client c starts at replay c and steps by the client count: of 8 replays among 3
            // clients, client 1 sends 1, 4 and 7. No file is sent by two clients.
            for (std::size_t r = static_cast<std::size_t>(c); r < replays.size(); r += static_cast<std::size_t>(clients)) {
                const auto sent = std::chrono::steady_clock::now();
                auto res = client.Post("/api/v1/runs", auth, replays[r], "application/octet-stream");
                Outcome outcome{.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count()};
                if (res) {
                    outcome.status = res->status;
                    // With exceptions off, a body that is no JSON gives a discarded value, which
                    // is no object; a parse error thrown in this thread would end the whole
                    // program.
                    const nlohmann::json answer = nlohmann::json::parse(res->body, nullptr, false);
                    if (answer.is_object()) {
                        outcome.duplicate = answer.value("duplicate", false);
                        outcome.error = answer.value("error", "");
                    }
                } else {
                    outcome.error = "no answer: " + httplib::to_string(res.error());
                }
                // Taken only once the answer is in, so the lock covers the shared list and not the
                // request; held any longer, it would make the clients take turns.
                std::lock_guard lock(mutex);
                outcomes.push_back(outcome);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::vector<double> latencies;
    int accepted = 0, duplicates = 0;
    std::map<std::string, int> refusals;
    for (const Outcome& outcome : outcomes) {
        // Failed registrations are listed among the reasons but are no submissions, so they stay
        // out of the latencies and the refused count.
        if (outcome.status == 0 && outcome.seconds == 0) {
            ++refusals[outcome.error];
            continue;
        }
        latencies.push_back(outcome.seconds);
        if (outcome.status == 200) {
            ++(outcome.duplicate ? duplicates : accepted);
        } else {
            // The status and the first 80 characters of the error make the key, so like refusals
            // add up in one line; an unanswered request is filed under 0.
            ++refusals[std::to_string(outcome.status) + " " + outcome.error.substr(0, 80)];
        }
    }
    std::printf("clients %d, submissions %zu (%.1f KB a replay), accepted %d, duplicates %d, refused %zu\n", clients,
                latencies.size(), bytes / 1024.0 / replays.size(), accepted, duplicates,
                latencies.size() - accepted - duplicates);
    std::printf("%.2f s: %.1f submissions/s, %.1f accepted/s; latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", seconds,
                latencies.size() / seconds, accepted / seconds, 1000 * Percentile(latencies, 0.5),
                1000 * Percentile(latencies, 0.99), 1000 * Percentile(latencies, 1.0));
    for (const auto& [reason, count] : refusals) std::printf("  refused %d: %s\n", count, reason.c_str());
    return 0;
}
