// The profile survives being killed at any moment: a child process banks runs
// and buys upgrades in a loop until it is killed with SIGKILL; the store it
// leaves must load cleanly and hold the whole profile from before or after
// the operation that was under way, never some keys of each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/Balance.h"
#include "core/Player.h"
#include "engine/KeyValueStore.h"
#include "profile/User.h"
#include "tests/common/GameScenes.h"

namespace {

namespace fs = std::filesystem;
using brimlet::Balance;
using brimlet::UPGRADE;

std::vector<UPGRADE> Table(const char* name, bool gold) {
    std::ifstream in(fs::path(BRIMLET_TEST_CONTENT_DIR) / (std::string(name) + ".csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Balance::ParseUpgradeList(text.str(), gold).value_or(std::vector<UPGRADE>{});
}

std::string Snapshot(const engine::KeyValueStore& store) {
    std::string out;
    for (const char* k : brimlet::User::kKeys) out += std::string(k) + "=" + std::to_string(store.Get(k, 0)) + " ";
    return out;
}

std::map<std::string, int> ParseSnapshot(const std::string& s) {
    std::map<std::string, int> m;
    std::istringstream in(s);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        m[item.substr(0, eq)] = std::stoi(item.substr(eq + 1));
    }
    return m;
}

// The child: bank and buy forever, telling the parent through `fd` what the
// store holds before and after each operation.
[[noreturn]] void BankAndBuyForever(const fs::path& file, int fd, unsigned seed) {
    engine::KeyValueStore store(file, gamefixture::GameStore());
    brimlet::User user(store);
    Balance balance;
    balance.SetTables(Table(Balance::kTotalFile, false), Table(Balance::kRecoveryFile, false),
                      Table(Balance::kGoldFile, true));
    brimlet::Player player;
    std::mt19937 rng(seed);
    for (;;) {
        // One profile operation at a time: each writes its keys once, in order.
        const unsigned kind = rng() % 5;
        player.SetScore(static_cast<int32_t>(rng() % 2000));
        player.SetGroup(static_cast<int32_t>(rng() % 12));
        player.SetGold(static_cast<int32_t>(rng() % 80));
        player.SetCount(static_cast<int32_t>(rng() % 2));
        auto apply = [&](brimlet::User& u) {
            switch (kind) {
                case 0:
                case 1:
                    u.Calculate(player);
                    u.Update(player);
                    break;
                case 2:
                    if (u.CheckTotal(balance)) u.UpgradeTotal(balance);
                    break;
                case 3:
                    if (u.CheckRecovery(balance)) u.UpgradeRecovery(balance);
                    break;
                default:
                    if (u.CheckGold(balance)) u.UpgradeGold(balance);
                    break;
            }
        };
        // Work out the outcome on a copy in memory, announce it, then do it for real:
        // the kill may come in the middle.
        engine::KeyValueStore rehearsal;
        for (const char* k : brimlet::User::kKeys) {
            if (store.Has(k)) rehearsal.Set(k, store.Get(k));
        }
        brimlet::User copy(rehearsal);
        apply(copy);
        const std::string announce = "B " + Snapshot(store) + "\nA " + Snapshot(rehearsal) + "\n";
        if (::write(fd, announce.data(), announce.size()) < 0) _exit(3);
        apply(user);
    }
}

TEST(ProfileKill, StoreHoldsAWholeStateAfterEveryKill) {
    const fs::path dir = fs::temp_directory_path() / ("brimlet-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "store.txt";
    std::mt19937 rng(20261223);
    constexpr int kRounds = 12;
    int operationsSeen = 0;

    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            BankAndBuyForever(file, fds[1], static_cast<unsigned>(round + 1));
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself (status " << status << ")";

        std::string log;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);

        // The last whole "B" line and the "A" line after it, if any.
        std::istringstream lines(log);
        std::string line, lastBefore, lastAfter;
        while (std::getline(lines, line)) {
            if (lines.eof() && log.back() != '\n') break;  // cut mid-line
            if (line.rfind("B ", 0) == 0) {
                lastBefore = line.substr(2);
                lastAfter.clear();
                ++operationsSeen;
            } else if (line.rfind("A ", 0) == 0) {
                lastAfter = line.substr(2);
            }
        }

        // The file must load without damage...
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        if (fs::exists(file)) {
            ASSERT_TRUE(engine::KeyValueStore::Parse(text.str(), gamefixture::GameStore().header, why)) << "round " << round << ": " << why;
        }
        engine::KeyValueStore reread(file, gamefixture::GameStore());
        ASSERT_TRUE(reread.LoadProblem().empty()) << reread.LoadProblem();
        // ...and hold the whole profile from before or after the operation under way.
        if (lastBefore.empty()) continue;
        const auto before = ParseSnapshot(lastBefore);
        const auto after = lastAfter.empty() ? before : ParseSnapshot(lastAfter);
        const auto now = ParseSnapshot(Snapshot(reread));
        EXPECT_TRUE(now == before || now == after)
            << "round " << round << ": " << Snapshot(reread) << "is neither\n  " << lastBefore << "\nnor\n  "
            << (lastAfter.empty() ? std::string("(operation unfinished)") : lastAfter);
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos) << entry.path();
    }
    EXPECT_GT(operationsSeen, kRounds) << "the children hardly ran; the test proved little";
    fs::remove_all(dir);
}

}  // namespace
