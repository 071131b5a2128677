// The real program killed at random moments while it banks runs and buys
// upgrades: after every kill, the profile it left must load cleanly and be
// one of the last two profiles the game set out to write (the one written,
// or the one before it while the write was under way), never a mix of two,
// never with banked gold gone.
//
// The game writes each profile action down before writing it (BRIMLET_STATE_LOG),
// so the test knows what the file may hold. Rounds: BRIMLET_KILL_ROUNDS (CI
// runs a few; scripts/killtest runs any number); BRIMLET_KILL_SEED varies them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Identity.h"
#include "engine/GameServices.h"
#include "engine/KeyValueStore.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "tests/common/EngineFakes.h"

namespace {

namespace fs = std::filesystem;
using Profile = std::array<int32_t, 6>;  // in the order of User::kKeys

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the file holds from `offset` on (the state log grows by a line an action).
std::string ReadFrom(const fs::path& p, std::size_t offset) {
    std::ifstream in(p, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

int EnvNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string Describe(const Profile& p) {
    std::string out;
    for (std::size_t k = 0; k < p.size(); ++k) out += std::string(brimlet::User::kKeys[k]) + "=" + std::to_string(p[k]) + " ";
    return out;
}

// The whole lines of the state log after `offset`: one profile each.
std::vector<std::pair<std::string, Profile>> LoggedProfiles(const std::string& log, std::size_t offset) {
    std::vector<std::pair<std::string, Profile>> out;
    std::size_t pos = offset;
    for (std::size_t nl; (nl = log.find('\n', pos)) != std::string::npos; pos = nl + 1) {
        std::istringstream line(log.substr(pos, nl - pos));
        std::string action;
        Profile p{};
        line >> action;
        for (int32_t& v : p) line >> v;
        if (line.fail()) continue;
        out.emplace_back(action, p);
    }
    return out;
}

std::size_t CountLines(const std::string& text, std::size_t offset) {
    std::size_t n = 0;
    for (std::size_t i = offset; i < text.size(); ++i) n += text[i] == '\n';
    return n;
}

pid_t StartGame(const fs::path& dataDir, const fs::path& log, const fs::path& errors, int seed) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::setenv("BRIMLET_STATE_LOG", log.c_str(), 1);
    const std::string seedText = std::to_string(seed);
    const std::string dir = dataDir.string();
    std::vector<const char*> argv{BRIMLET_BINARY, "--headless", "--autoplay", "--runs", "1000000", "--quiet",
                                  "--shop",       "cheapest",   "--seed",     seedText.c_str(),     "--data-dir",
                                  dir.c_str(),    nullptr};
    if (!freopen("/dev/null", "w", stdout) || !freopen(errors.c_str(), "a", stderr)) _exit(126);
    ::execv(BRIMLET_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
}

TEST(AppKill, EveryKillLeavesTheLastOrTheOneBeforeWholeProfile) {
    enginefakes::TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    const fs::path dataDir = tmp / "data";
    const fs::path log = tmp / "states.log";
    const fs::path errors = tmp / "errors.log";
    const fs::path storeFile = dataDir / brimlet::kStoreConfig.fileName;
    const int rounds = EnvNumber("BRIMLET_KILL_ROUNDS", 12);
    std::mt19937 rng(static_cast<unsigned>(EnvNumber("BRIMLET_KILL_SEED", 20261224)));

    // A player with gold to spend from the start and both sounds off: the
    // switches must come through every kill untouched.
    Profile last{600, 0, 0, 0, 0, 0};
    {
        engine::KeyValueStore store(storeFile, brimlet::kStoreConfig);
        store.SetAll({{brimlet::User::kGoldKey, last[0]},
                      {brimlet::SoundManager::kBgmKey, 1},
                      {brimlet::SoundManager::kSfxKey, 1}});
    }

    int actions = 0, purchases = 0, banks = 0, caughtMidWrite = 0, mixed = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::size_t offset = fs::exists(log) ? fs::file_size(log) : 0;
        const pid_t child = StartGame(dataDir, log, errors, round + 1);
        ASSERT_GT(child, 0);
        // Kill after a random number of the game's own actions, then a random
        // moment more: at start-up, in a run, in the lobby, inside a write.
        const std::size_t actionsFirst = rng() % 6;
        bool exited = false;
        for (;;) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                ADD_FAILURE() << "round " << round << ": the game ended by itself (status " << status << "):\n"
                              << ReadFile(errors);
                break;
            }
            if (CountLines(ReadFrom(log, offset), 0) >= actionsFirst) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (exited) break;
        const int pause = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % 400000);
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the game ended by itself:\n" << ReadFile(errors);

        const auto logged = LoggedProfiles(ReadFrom(log, offset), 0);
        // What the file may hold: the last profile set out to be written, or
        // the one before it (from this round's log or from before the round).
        std::vector<Profile> candidates{last};
        for (const auto& [action, p] : logged) {
            candidates.push_back(p);
            ++actions;
            if (action == "bank") {
                ++banks;
            } else {
                ++purchases;
            }
        }
        const Profile newest = candidates.back();
        const Profile before = candidates.size() > 1 ? candidates[candidates.size() - 2] : last;

        // No torn file, nothing moved aside, nothing left half-made.
        const std::string text = ReadFile(storeFile);
        std::string why;
        const auto values = engine::KeyValueStore::Parse(text, brimlet::kStoreConfig.header, why);
        ASSERT_TRUE(values) << "round " << round << ": the store is torn (" << why << "):\n" << text;
        for (const auto& entry : fs::directory_iterator(dataDir)) {
            ASSERT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos)
                << "round " << round << ": " << entry.path() << "\n" << ReadFile(errors);
        }
        const std::string board = ReadFile(dataDir / brimlet::kLeaderboardFileName);
        if (!board.empty()) {
            std::map<std::string, std::vector<engine::LeaderboardEntry>> boards;
            ASSERT_TRUE(engine::LocalGameServices::Parse(board, brimlet::kLeaderboardHeader, boards, why))
                << "round " << round << ": the leaderboard is torn (" << why << ")";
        }

        // The whole profile is one of the two, never a mix.
        auto get = [&](const char* key) {
            const auto it = values->find(key);
            return it == values->end() ? 0 : it->second;
        };
        Profile now{};
        for (std::size_t k = 0; k < now.size(); ++k) now[k] = get(brimlet::User::kKeys[k]);
        if (now != newest && now != before) {
            ++mixed;
            ADD_FAILURE() << "round " << round << ": the profile is a mix or lost something\n  on disk: "
                          << Describe(now) << "\n  last:    " << Describe(newest) << "\n  before:  " << Describe(before);
        }
        ASSERT_EQ(get(brimlet::SoundManager::kBgmKey), 1) << "round " << round;
        ASSERT_EQ(get(brimlet::SoundManager::kSfxKey), 1) << "round " << round;
        if (now == before && now != newest) ++caughtMidWrite;
        last = now;
    }
    std::printf("kill rounds %d: %d actions written (%d banked runs, %d purchases), %d kills inside a write, "
                "%d mixed or lost\n",
                rounds, actions, banks, purchases, caughtMidWrite, mixed);
    EXPECT_GT(banks, 0) << "no run was banked: the kills proved little";
    EXPECT_GT(purchases, 0) << "nothing was bought: the kills proved little";
}

}  // namespace
