// The board killed with SIGKILL while clients are submitting, then started
// again on the same store: every run it answered "accepted" for is there, byte
// for byte, and when the clients send everything again (as their outboxes
// do), each run counts once: the players' run counts and banked gold add up
// exactly. The test waits on the service's own answers and exit, never on a
// clock: the kill comes after a given number of acceptances.
#include "Backends.h"
#include "FakeChecker.h"

#include "board/Crypto.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef BRIMLET_BOARD_TEST_SERVER
#error "the build names the test server"
#endif

namespace board_test {
namespace {

using nlohmann::json;

// The test server as a child process; its port read from its first line.
class Child {
public:
    explicit Child(const StoreAddress& store) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string flag = store.kind == "sqlite" ? "--sqlite" : "--postgres";
            const std::string where = store.kind == "sqlite" ? store.file.string() : store.postgres;
            execl(BRIMLET_BOARD_TEST_SERVER, BRIMLET_BOARD_TEST_SERVER, flag.c_str(), where.c_str(), nullptr);
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        std::sscanf(line.c_str(), "port %d", &m_port);
    }
    ~Child() {
        if (m_pid > 0) Kill();
    }
    int Port() const { return m_port; }
    void Kill() {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

struct PlannedRun {
    std::string bytes;
    long long gold;
    long long score;
};

class KillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KillTest, NoAcceptedRunIsLostAndNoneCountsTwice) {
    TempFolder folder;
    std::string skip;
    const StoreAddress store = NewStore(GetParam(), folder, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    OpenStore(store);  // the tables, before two processes race to make them

    constexpr int kPlayers = 4, kRunsEach = 40, kRounds = 3;
    std::vector<std::pair<std::string, std::string>> players;  // id, bearer
    std::vector<std::vector<PlannedRun>> runs(kPlayers);
    std::vector<std::vector<bool>> acknowledged(kPlayers, std::vector<bool>(kRunsEach, false));
    {
        Child service(store);
        ASSERT_GT(service.Port(), 0);
        httplib::Client client("127.0.0.1", service.Port());
        for (int p = 0; p < kPlayers; ++p) {
            auto res = client.Post("/api/v1/register", R"({"name":[1,1]})", "application/json");
            ASSERT_TRUE(res && res->status == 201);
            json body = json::parse(res->body);
            players.emplace_back(body["player"], "Bearer " + body["player"].get<std::string>() + "." +
                                                     body["secret"].get<std::string>());
            for (int r = 0; r < kRunsEach; ++r) {
                const long long gold = 1 + (r * 7 + p) % 13, score = 100 + (r * 37 + p * 11) % 500;
                runs[p].push_back({FakeRun(score, gold, 0, std::to_string(p) + "/" + std::to_string(r)), gold, score});
            }
        }
    }

    // Each round: the clients send the runs not yet answered, and after
    // `killAt` more acceptances the service is killed mid-stream.
    for (int round = 0; round < kRounds; ++round) {
        Child service(store);
        ASSERT_GT(service.Port(), 0) << "the service restarts on the store it was killed over";
        std::mutex mutex;
        std::condition_variable changed;
        int accepted = 0, finished = 0;
        const int killAt = 10 + round * 7;
        std::vector<std::thread> clients;
        for (int p = 0; p < kPlayers; ++p) {
            clients.emplace_back([&, p] {
                httplib::Client client("127.0.0.1", service.Port());
                for (int r = 0; r < kRunsEach; ++r) {
                    if (acknowledged[p][r]) continue;
                    auto res = client.Post("/api/v1/runs", {{"Authorization", players[p].second}}, runs[p][r].bytes,
                                           "application/octet-stream");
                    if (!res) break;  // the service is gone
                    std::lock_guard lock(mutex);
                    if (res->status == 200) {
                        acknowledged[p][r] = true;
                        ++accepted;
                        changed.notify_all();
                    }
                }
                std::lock_guard lock(mutex);
                ++finished;
                changed.notify_all();
            });
        }
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return accepted >= killAt || finished == kPlayers; });
        }
        service.Kill();
        for (std::thread& client : clients) client.join();
    }

    // After the last kill: every acknowledged run is stored whole, and sending
    // everything again finds those as duplicates and stores the rest once.
    Child service(store);
    ASSERT_GT(service.Port(), 0);
    httplib::Client client("127.0.0.1", service.Port());
    int acknowledgedRuns = 0;
    for (int p = 0; p < kPlayers; ++p) {
        long long gold = 0, best = 0;
        for (int r = 0; r < kRunsEach; ++r) {
            const PlannedRun& run = runs[p][r];
            gold += run.gold;
            best = std::max(best, run.score);
            const std::string id = board::Sha256Hex(run.bytes);
            if (acknowledged[p][r]) {
                ++acknowledgedRuns;
                auto stored = client.Get("/api/v1/runs/" + id);
                ASSERT_TRUE(stored);
                EXPECT_EQ(stored->status, 200) << "an accepted run was lost: player " << p << " run " << r;
                EXPECT_EQ(stored->body, run.bytes);
            }
            auto again = client.Post("/api/v1/runs", {{"Authorization", players[p].second}}, run.bytes,
                                     "application/octet-stream");
            ASSERT_TRUE(again);
            ASSERT_EQ(again->status, 200) << again->body;
            if (acknowledged[p][r]) {
                EXPECT_EQ(json::parse(again->body)["duplicate"], true);
            }
        }
        json player = json::parse(client.Get("/api/v1/players/" + players[p].first)->body);
        EXPECT_EQ(player["runs"], kRunsEach) << "player " << p;
        EXPECT_EQ(player["gold"], gold) << "player " << p << ": banked gold counted once";
        json rank = json::parse(client.Get("/api/v1/rank?player=" + players[p].first + "&around=0")->body);
        EXPECT_EQ(rank["score"], best);
    }
    std::printf("kill test (%s): %d kills under load; %d runs acknowledged before them, none lost; all %d sent "
                "again, each counted once\n",
                GetParam(), kRounds, acknowledgedRuns, kPlayers * kRunsEach);
    EXPECT_GE(acknowledgedRuns, 10 + 17 + 24) << "each round accepted runs before its kill";
    EXPECT_LT(acknowledgedRuns, kPlayers * kRunsEach) << "the kills left runs for the clients to send again";
}

INSTANTIATE_TEST_SUITE_P(Stores, KillTest, ::testing::ValuesIn(kStoreKinds),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
}  // namespace board_test
