// The board client against a board on loopback: the device registers once
// and keeps it, signs in locally until then, and every run goes through the
// outbox in the data folder, which survives a restart and a failing service,
// backs off, and lets a run go only once the service took or refused it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Http.h"
#include "shell/BoardServices.h"
#include "tests/common/FakeBoard.h"
#include "tests/common/PollUntil.h"

namespace {

using brimlet::BoardServices;
using brimlet::BoardView;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Three adjectives and two nouns make six names, so a test can name one by its indices: {2, 1} is
// Tiny Owl. The Korean word is the English one with a k in front, which shows in the composed name
// which language was used.
brimlet::DisplayNames Names() {
    brimlet::DisplayNames names;
    for (const char* w : {"Brave", "Swift", "Tiny"}) names.adjectives.push_back({.ko = std::string("k") + w, .en = w});
    for (const char* w : {"Fox", "Owl"}) names.nouns.push_back({.ko = std::string("k") + w, .en = w});
    return names;
}

// Each test has its own data folder and a clock it moves by hand. Clients made by one test share
// that folder, so making a second client plays a restart of the game: it knows only what the first
// one left on disk.
class BoardClient : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders. Clearing the folder first removes what a run that never reached TearDown may
        // have left under the same name.
        folder = std::filesystem::temp_directory_path() /
                 ("brimlet-board-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::unique_ptr<BoardServices> Make(const std::string& address, bool useAddress = true) {
        // Names, seed and folder are the same for every client, so two clients in a test differ
        // only in their address and in what the folder holds by then. The clock reads now through
        // this, so adding to now also moves time for clients already made.
        auto s = std::make_unique<BoardServices>(BoardServices::Config{
            .address = address,
            .useAddress = useAddress,
            .folder = folder,
            .local = {.file = folder / "leaderboard.txt", .header = "test-leaderboard 1", .playerName = "Ari"},
            .names = Names(),
            .clock = [this] { return now; },
            .seed = 42});
        s->Initialize({.requestIdToken = true});
        s->Activate();
        return s;
    }
    // Runs the client's frames until `done` holds; the board answers on its
    // own threads, so each frame gives it a moment. False if it never holds.
    bool PumpUntil(BoardServices& s, const std::function<bool()>& done) {
        return enginefakes::PollUntil([&s] { s.Poll(); }, done);
    }
    // Lets every request on its way come back.
    void Settle(BoardServices& s) { ASSERT_TRUE(PumpUntil(s, [&] { return !s.Busy(); })); }
    // The callback has to run inside Authenticate: result is a local taken by reference and is
    // read as soon as the call returns, without a Poll in between.
    bool SignIn(BoardServices& s) {
        bool result = false;
        s.Authenticate([&](bool ok) { result = ok; });
        return result;
    }
    std::size_t FilesEnding(const std::string& suffix) const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // The length is compared first because the subtraction is unsigned and would wrap
            // round for a name shorter than the suffix.
            n += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        }
        return n;
    }

    std::filesystem::path folder;
    // In seconds. It moves only when a test adds to it, so waits of minutes cost no real time and
    // a client that is backing off stays so however often it is polled.
    double now = 1000.0;
};

TEST_F(BoardClient, TheDeviceRegistersOnceAndKeepsItInTheDataFolder) {
    fakeboard::FakeBoard board;
    std::string player;
    {
        auto s = Make(board.Address());
        EXPECT_FALSE(s->Online());
        // The local sign-in answers at once; the registration follows.
        EXPECT_TRUE(SignIn(*s));
        EXPECT_TRUE(s->IsAuthenticated());
        ASSERT_TRUE(PumpUntil(*s, [&] { return s->Online(); }));
        player = s->PlayerId();
        EXPECT_EQ(s->GetIdToken(), player);  // the id, never the secret
    }
    // The first client is gone by now, so this reads what a restarted game would find.
    const std::string kept = [&] {
        std::ifstream in(folder / BoardServices::kDeviceFileName);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(kept.find(player), std::string::npos);
    // Only the bits of group and others are looked at, and all of them must be off: 0600 passes,
    // 0640 does not.
    const auto perms = std::filesystem::status(folder / BoardServices::kDeviceFileName).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    auto again = Make(board.Address());
    // No Poll has run yet, so the registration can only have come from the folder.
    EXPECT_TRUE(again->Online());
    EXPECT_EQ(again->PlayerId(), player);
    EXPECT_TRUE(SignIn(*again));
    Settle(*again);
    EXPECT_EQ(board.registrations, 1);

    // A registration made at another board is not this one's.
    fakeboard::FakeBoard other;
    // This client reads the same folder but has a different address, so the stored registration
    // has to be tied to the address it was made at, while the name is not.
    auto elsewhere = Make(other.Address());
    EXPECT_FALSE(elsewhere->Online());
    EXPECT_EQ(elsewhere->Name(), again->Name()) << "the name stays the device's";
}

TEST_F(BoardClient, UntilTheBoardIsReachedSignInIsLocalAndTheRefusalSettingStillRefuses) {
    fakeboard::FakeBoard board;
    board.failWith = 503;
    auto s = Make(board.Address());
    EXPECT_TRUE(SignIn(*s));
    Settle(*s);
    EXPECT_FALSE(s->Online());
    EXPECT_TRUE(s->IsAuthenticated());
    EXPECT_FALSE(s->GetIdToken().empty());  // the local token
    // The clock has not moved since the failed registration, so no second try could follow it and
    // the count is exactly one.
    EXPECT_EQ(s->Failures(), 1);

    auto refused = Make(board.Address());
    // The board works again before this client signs in, so the zero registrations below come from
    // the refused sign-in and not from a failing board.
    board.failWith = 0;
    refused->SetRefuseSignIn(true);
    EXPECT_FALSE(SignIn(*refused));
    refused->SubmitReplay(5, Bytes("BRR5"));
    refused->Poll();
    EXPECT_FALSE(refused->Busy()) << "a refused sign-in sends nothing";
    EXPECT_EQ(board.registrations, 0);
    EXPECT_EQ(refused->Outbox().size(), 1u) << "the run still waits in the outbox";

    // No address: local only, and nothing is asked of any service.
    auto local = Make("", false);
    EXPECT_FALSE(local->HasService());
    EXPECT_TRUE(SignIn(*local));
    BoardView view;
    // The view is read straight after the call, so without a service FetchBoards has to answer
    // before it returns.
    local->FetchBoards("b", [&](const BoardView& v) { view = v; });
    EXPECT_EQ(view.note, BoardView::Note::LocalOnly);
}

TEST_F(BoardClient, ARunIsKeptAtOnceAndLeavesOnlyWhenTheBoardTookIt) {
    fakeboard::FakeBoard board;
    board.failWith = 503;
    auto s = Make(board.Address());
    ASSERT_TRUE(SignIn(*s));
    // This brings back the failed registration, so the run below is handed in while the client is
    // already backing off.
    Settle(*s);
    s->SubmitReplay(120, Bytes("BRR120"));
    // On disk before any answer could have come.
    EXPECT_EQ(FilesEnding(".brr"), 1u);
    ASSERT_EQ(s->Outbox().size(), 1u);
    EXPECT_EQ(s->Outbox()[0].score, 120);
    Settle(*s);
    // Still one failure: a new run does not cut the wait short with a try of its own.
    EXPECT_EQ(s->Failures(), 1);

    // The board is back, but the client waits out its back-off first.
    board.failWith = 0;
    // Twenty frames pass but no time does, which shows that the wait is counted on the clock and
    // not in frames.
    for (int i = 0; i < 20; ++i) s->Poll();
    EXPECT_FALSE(s->Online());
    EXPECT_EQ(board.registrations, 0);
    now += 1.0;
    for (int i = 0; i < 20; ++i) s->Poll();
    EXPECT_EQ(board.registrations, 0) << "the first wait is at least 2 s";
    // That makes 3 s since the failure, and PumpUntil does not move the clock, so the first wait
    // must be over by then. The same pumping has to register the device first and then send the
    // run.
    now += 2.0;
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));
    EXPECT_EQ(FilesEnding(".brr"), 0u);
    ASSERT_EQ(board.Runs().size(), 1u);
    EXPECT_EQ(board.Runs()[0].score, 120);

    // The same run again (an answer lost on the way): counted once, and gone from the outbox.
    s->SubmitReplay(120, Bytes("BRR120"));
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));
    EXPECT_EQ(board.Runs().size(), 1u);
    // The second sending did reach the board, which knew the run and did not count it again; the
    // client takes that answer as success too.
    EXPECT_EQ(board.submissions, 2);
}

TEST_F(BoardClient, TheWaitsGrowAfterEachFailureAndStopGrowingAtFiveMinutes) {
    fakeboard::FakeBoard board;
    board.failWith = 503;
    auto s = Make(board.Address());
    ASSERT_TRUE(SignIn(*s));
    Settle(*s);
    int previous = board.calls;
    double lastWait = 0;
    for (int failure = 1; failure <= 10; ++failure) {
        // Each round begins after exactly one more failure than the last: the first comes from the
        // Settle above, the others from the try that ended the round before.
        ASSERT_EQ(s->Failures(), failure);
        // Find when the next try goes out, a second at a time.
        double waited = 0;
        // The limit of 400 s lies above the longest wait allowed below, 376 s, so the loop ends
        // even if no try ever goes out.
        while (board.calls == previous && waited < 400) {
            now += 1.0;
            waited += 1.0;
            s->Poll();
            // The answer has to be back before calls is looked at again, or a try still on its way
            // would be missed and the wait measured too long.
            Settle(*s);
        }
        ASSERT_GT(board.calls, previous) << "no try after " << waited << " s";
        previous = board.calls;
        // A wait may not be shorter than the one before it until 300 s is reached. From there
        // waits may vary: after 360 s a wait of 310 s passes, because min(360, 300) is 300.
        EXPECT_GE(waited, std::min(lastWait, 300.0)) << "failure " << failure;
        // A wait may run up to a quarter over the ceiling, 375 s, and the search in whole seconds
        // can add one more.
        EXPECT_LE(waited, 300.0 * 1.25 + 1) << "failure " << failure;
        lastWait = waited;
    }
    EXPECT_GE(lastWait, 300.0);
}

TEST_F(BoardClient, TheOutboxSurvivesARestart) {
    fakeboard::FakeBoard board;
    board.failWith = 503;
    {
        auto s = Make(board.Address());
        ASSERT_TRUE(SignIn(*s));
        // Both runs are handed in without settling first, so they must be kept even while the
        // first registration may still be on its way.
        s->SubmitReplay(7, Bytes("BRR7"));
        s->SubmitReplay(9, Bytes("BRR9"));
        Settle(*s);
        // The game ends here, runs unsent.
    }
    // Temporaries of a write killed half-way, and a stranger's file, are not runs.
    std::ofstream(folder / "Outbox-junk.brr") << "x";
    board.failWith = 0;
    auto s = Make(board.Address());
    // The stranger's file ends in .brr as well, so the ending alone does not make a file a run.
    ASSERT_EQ(s->Outbox().size(), 2u);
    EXPECT_EQ(s->Outbox()[0].score, 7);
    // Neither a sign-in nor a step of the clock comes before this: polling alone has to send the
    // runs a restart found, and the old client's back-off does not hold the new one up.
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));
    const auto runs = board.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].score, 7) << "oldest first";
    EXPECT_EQ(runs[1].score, 9);
    // A new run after the restart does not take an old run's name.
    s->SubmitReplay(11, Bytes("BRR11"));
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));
    EXPECT_EQ(board.Runs().size(), 3u);
}

TEST_F(BoardClient, ARefusedRunIsKeptAsideWithTheReasonAndNeverSentAgain) {
    fakeboard::FakeBoard board;
    auto s = Make(board.Address());
    ASSERT_TRUE(SignIn(*s));
    // The run to be refused goes in first. If it stayed at the head of the outbox, the run behind
    // it would never be sent.
    s->SubmitReplay(999999, Bytes("BRR999999 forged"));
    s->SubmitReplay(3, Bytes("BRR3"));
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));
    EXPECT_EQ(board.Runs().size(), 1u) << "the run after a refused one still goes";
    const auto refused = s->RefusedRuns();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].reason.find("does not reach its score"), std::string::npos) << refused[0].reason;
    const int sent = board.submissions;
    // The refusal has to be on disk by now, because this client learns of it only from the folder
    // and must not queue the run again.
    auto restarted = Make(board.Address());
    EXPECT_TRUE(restarted->Outbox().empty());
    for (int i = 0; i < 20; ++i) restarted->Poll();
    EXPECT_EQ(board.submissions, sent);

    // Too large for the board: aside at once, without asking it.
    s->SubmitReplay(1, std::vector<std::uint8_t>(BoardServices::kMaxReplayBytes + 1, 'B'));
    // No Poll ran since the call, so the size is checked while the run is handed in. One byte over
    // the limit is the smallest run that must be turned away.
    EXPECT_TRUE(s->Outbox().empty());
    EXPECT_EQ(s->RefusedRuns().size(), 2u);
}

TEST_F(BoardClient, ABoardThatForgotTheDeviceGetsANewRegistrationAndTheRun) {
    fakeboard::FakeBoard board;
    auto s = Make(board.Address());
    ASSERT_TRUE(SignIn(*s));
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Online(); }));
    const std::string first = s->PlayerId();
    // Only the board drops the device; the client still holds the registration and finds out when
    // it next sends something.
    board.Forget(first);
    s->SubmitReplay(4, Bytes("BRR4"));
    Settle(*s);
    // Being told that the player is unknown costs the client its registration but not the run,
    // which waits for the next one.
    EXPECT_FALSE(s->Online());
    EXPECT_EQ(s->Outbox().size(), 1u);
    // Lets the wait after the failed sending run out, so that the polls below can register anew
    // and then send the kept run.
    now += 10;
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));
    EXPECT_NE(s->PlayerId(), first);
    EXPECT_EQ(board.Runs().size(), 1u);
}

TEST_F(BoardClient, TheBoardsComeWithNamesRankAndTodayOrTheLocalBoardWhenUnreachable) {
    fakeboard::FakeBoard board;
    // The scores run from 100 to 600, and the runs with odd i count as today's. The last one, i =
    // 5, scores 600 under the name {2, 1}, the Tiny Owl expected at the top below.
    for (int i = 0; i < 6; ++i) board.AddRun("00000000000000a" + std::to_string(i), 100 * (i + 1), {i % 3, i % 2}, i % 2);
    auto s = Make(board.Address());
    ASSERT_TRUE(SignIn(*s));
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Online(); }));
    // ReportScore fills the local board and SubmitReplay the service's. The local row is what the
    // fallback shows at the end of the test.
    s->ReportScore(350, "b", {});
    s->SubmitReplay(350, Bytes("BRR350"));
    ASSERT_TRUE(PumpUntil(*s, [&] { return s->Outbox().empty() && !s->Busy(); }));

    BoardView view;
    bool answered = false;
    s->FetchBoards("b", [&](const BoardView& v) {
        view = v;
        answered = true;
    });
    ASSERT_TRUE(PumpUntil(*s, [&] { return answered; }));
    EXPECT_EQ(view.source, BoardView::Source::Online);
    ASSERT_EQ(view.top.size(), 7u);
    EXPECT_EQ(view.top[0].score, 600);
    ASSERT_TRUE(view.top[0].name.has_value());
    EXPECT_EQ(s->Names().Compose(*view.top[0].name, false), "Tiny Owl");
    EXPECT_EQ(view.top[0].run.size(), 64u);
    // 600, 500 and 400 lie above 350, so the player is fourth.
    EXPECT_EQ(view.rank, 4);
    // Two rows on either side of the player, 500, 400, 350, 300 and 200, which puts the player's
    // own row at index 2.
    ASSERT_EQ(view.around.size(), 5u);
    EXPECT_TRUE(view.around[2].mine);
    EXPECT_FALSE(view.around[1].mine);
    EXPECT_EQ(view.today.size(), 4u);  // three of the six today, and the player's

    // Watching: the run's bytes come back as they were sent.
    std::vector<std::uint8_t> bytes;
    s->FetchRun(view.around[2].run, [&](std::vector<std::uint8_t> b) { bytes = std::move(b); });
    // An empty result does not end the waiting, so a failed fetch shows as a timeout here.
    ASSERT_TRUE(PumpUntil(*s, [&] { return !bytes.empty(); }));
    EXPECT_EQ(bytes, Bytes("BRR350"));

    // A new name, at the board too.
    const auto before = s->Name();
    bool renamed = false;
    s->Reroll([&](bool ok) { renamed = ok; });
    ASSERT_TRUE(PumpUntil(*s, [&] { return renamed; }));
    EXPECT_NE(s->Name(), before);

    // The client is still registered, so what is tested is the fallback of a single fetch and not
    // the state of a client that never got online.
    board.failWith = 503;
    answered = false;
    s->FetchBoards("b", [&](const BoardView& v) {
        view = v;
        answered = true;
    });
    ASSERT_TRUE(PumpUntil(*s, [&] { return answered; }));
    EXPECT_EQ(view.source, BoardView::Source::Local);
    EXPECT_EQ(view.note, BoardView::Note::Unreachable);
    // Only the score given to ReportScore is here; the rows fetched from the board earlier were
    // not copied into the local one.
    ASSERT_EQ(view.top.size(), 1u);
    EXPECT_EQ(view.top[0].score, 350);
}

TEST(BoardAddress, OnlyPlainHttpAddressesAreSpoken) {
    // Without a port 80 is taken, the closing slash of a path is dropped from the prefix, and the
    // brackets round an IPv6 address are not part of the host. Ports must lie within 1 to 65535
    // and be digits to the end.
    const struct {
        const char* address;
        bool ok;
        const char* host;
        int port;
        const char* prefix;
    } cases[] = {
        {"http://127.0.0.1:8787", true, "127.0.0.1", 8787, ""},
        {"http://board.example/brimlet/", true, "board.example", 80, "/brimlet"},
        {"http://[::1]:9000", true, "::1", 9000, ""},
        {"https://board.example", false, "", 0, ""},
        {"http://", false, "", 0, ""},
        {"http://host:0", false, "", 0, ""},
        {"http://host:99999", false, "", 0, ""},
        {"http://host:80x", false, "", 0, ""},
        {"http://user@host", false, "", 0, ""},
        {"http://host/a b", false, "", 0, ""},
        {"ftp://host", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        engine::HttpAddress a;
        ASSERT_EQ(engine::ParseHttpAddress(c.address, a), c.ok) << c.address;
        // The host, port and prefix in the refused rows are only fillers and are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(a.host, c.host) << c.address;
        EXPECT_EQ(a.port, c.port) << c.address;
        EXPECT_EQ(a.prefix, c.prefix) << c.address;
    }
}

TEST(DisplayNamesDraw, AReRollAlwaysChangesTheNameAndStaysInRange) {
    const brimlet::DisplayNames names = Names();
    brimlet::NameIndices name = names.Draw(1);
    for (uint64_t r = 0; r < 200; ++r) {
        // The product wraps at 64 bits and spreads the small r over the high bits too. Passing the
        // current name tells Draw which one to avoid; with six names, draws that ignored it would
        // soon repeat one within 200 rounds.
        const brimlet::NameIndices next = names.Draw(r * 0x9E3779B97F4A7C15ull, name);
        EXPECT_TRUE(names.Valid(next));
        EXPECT_NE(next, name);
        name = next;
    }
    EXPECT_EQ(names.Compose({2, 1}, false), "Tiny Owl");
    EXPECT_EQ(names.Compose({2, 1}, true), "kTiny kOwl");
    // There are only three adjectives, so index 5 shows a question mark instead of reading past
    // the list.
    EXPECT_EQ(names.Compose({5, 1}, false), "? Owl");
}

}  // namespace
