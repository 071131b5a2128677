// The game's board client against the real board service, brimlet-board on
// loopback with the game's content: the device registers, the bot's recorded
// runs go through the outbox and are accepted, verified, onto the board with
// the player's rank and name, and a run with an edited score is refused by the
// verifier and kept aside with its reason.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/Replay.h"
#include "shell/BoardServices.h"
#include "tests/common/EngineFakes.h"
#include "tests/common/PollUntil.h"

// POSIX leaves it to the program to declare environ. It is handed to posix_spawn below so that the
// service runs with the test's own environment.
extern char** environ;

#ifdef BRIMLET_BOARD_BINARY
namespace {

using brimlet::BoardServices;
using brimlet::BoardView;

// brimlet-board on a port of its own, stopped (SIGTERM) when the test ends.
class BoardProcess {
public:
    // Returns once the service has printed its address or closed its output, so the test can
    // connect straight away. If the pipe or the spawn fails the address stays empty, which the
    // test must check before using it.
    explicit BoardProcess(const std::filesystem::path& data) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string dataDir = data.string();
        // Port 0 lets the system pick a free port, so the number is known only from the line the
        // service prints.
        const char* argv[] = {BRIMLET_BOARD_BINARY, "--port", "0", "--data", dataDir.c_str(), "--verifiers", "1",
                              nullptr};
        if (posix_spawn(&m_pid, BRIMLET_BOARD_BINARY, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            m_pid = -1;
        }
        // The parent must give up its own write end before it reads: with that end open, a service
        // that exits without printing would never give end of file, and fgets would wait for ever.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // "brimlet-board: listening on http://127.0.0.1:PORT/ (...)"
        FILE* in = ::fdopen(out[0], "r");
        char line[512];
        while (m_pid > 0 && in && std::fgets(line, sizeof line, in)) {
            const std::string text = line;
            const std::size_t at = text.find("http://");
            if (at == std::string::npos) continue;
            // The search starts after the seven characters of the scheme, so it finds the slash
            // behind the port, and substr leaves that slash out.
            const std::size_t end = text.find('/', at + 7);
            m_address = text.substr(at, end - at);
            break;
        }
        // Kept open while the service runs: with no reader on the pipe, a later line it printed
        // would raise SIGPIPE in it.
        m_out = in;
    }
    ~BoardProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out) std::fclose(m_out);
    }
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_address;
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Nothing else in the test calls Poll, so each wait for the service has to go through here.
bool PumpUntil(BoardServices& s, const std::function<bool()>& done) {
    return enginefakes::PollUntil([&s] { s.Poll(); }, done);
}

TEST(AppBoardClient, TheBotsRunsAreVerifiedOntoTheBoardAndAnEditedOneIsKeptAsideWithTheReason) {
    // Declared before board and services, so it is destroyed after them, when the service has
    // exited and no longer uses its data folder.
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    const std::string command = std::string(BRIMLET_BINARY) + " --autoplay --runs 2 --seed 5 --quiet --replay-out '" +
                                (dir / "runs").string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::vector<std::uint8_t>> runs;
    for (int n = 1; n <= 2; ++n) runs.push_back(ReadBytes(dir / "runs" / ("run-" + std::to_string(n) + ".brr")));

    BoardProcess board(dir / "board");
    ASSERT_FALSE(board.Address().empty()) << "brimlet-board did not start";
    brimlet::DisplayNames names;
    names.adjectives = {{.ko = "작은", .en = "Tiny"}, {.ko = "행복한", .en = "Happy"}};
    names.nouns = {{.ko = "오리", .en = "Duck"}, {.ko = "여우", .en = "Fox"}};
    std::filesystem::create_directories(dir / "player");
    BoardServices services({.address = board.Address(),
                            .useAddress = true,
                            .folder = dir / "player",
                            .local = {.file = dir / "player" / "leaderboard.txt", .header = "test-leaderboard 1"},
                            .names = names,
                            .seed = 3});
    services.Initialize({.requestIdToken = true});
    services.Activate();
    bool signedIn = false;
    // The flag is checked with no Poll in between, so the callback has to run before Authenticate
    // returns. Registration with the service is a separate step, awaited through Online.
    services.Authenticate([&](bool ok) { signedIn = ok; });
    EXPECT_TRUE(signedIn);
    ASSERT_TRUE(PumpUntil(services, [&] { return services.Online(); })) << "no registration at " << board.Address();

    int64_t best = 0;
    for (const auto& run : runs) {
        brimlet::Replay replay;
        std::string why;
        ASSERT_TRUE(brimlet::DecodeReplay(run, replay, why)) << why;
        best = std::max(best, replay.score);
        services.SubmitReplay(replay.score, run);
    }
    brimlet::Replay edited;
    std::string why;
    ASSERT_TRUE(brimlet::DecodeReplay(runs[0], edited, why));
    // Only the score changes. The run is encoded again and submitted with the same raised score,
    // so the two claims agree and only playing the run back can show the 1000 points too many.
    edited.score += 1000;
    services.SubmitReplay(edited.score, brimlet::EncodeReplay(edited));
    // Both conditions are needed before counting refusals: no run left to send and no request
    // still under way.
    ASSERT_TRUE(PumpUntil(services, [&] { return services.Outbox().empty() && !services.Busy(); }));
    const auto refused = services.RefusedRuns();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].reason.empty());

    BoardView view;
    bool answered = false;
    services.FetchBoards("b", [&](const BoardView& v) {
        view = v;
        answered = true;
    });
    ASSERT_TRUE(PumpUntil(services, [&] { return answered; }));
    ASSERT_EQ(view.source, BoardView::Source::Online);
    ASSERT_EQ(view.top.size(), 1u) << "one entry a player: the best";
    EXPECT_EQ(view.top[0].score, best);
    EXPECT_TRUE(view.top[0].mine);
    ASSERT_TRUE(view.top[0].name.has_value());
    EXPECT_EQ(*view.top[0].name, services.Name());
    // The service started on this test's own data folder, so this player has no rivals.
    EXPECT_EQ(view.rank, 1);
    EXPECT_EQ(view.today.size(), 1u);

    // The run on the board can be had back to watch, byte for byte one of the runs sent.
    std::vector<std::uint8_t> watched;
    services.FetchRun(view.top[0].run, [&](std::vector<std::uint8_t> bytes) { watched = std::move(bytes); });
    ASSERT_TRUE(PumpUntil(services, [&] { return !watched.empty(); }));
    // Either run may be the better one, and the test keeps only the best score, not which run made
    // it.
    EXPECT_TRUE(watched == runs[0] || watched == runs[1]);
}

}  // namespace
#endif  // the build has the board service
