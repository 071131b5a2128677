// The store's promises, held against SQLite and PostgreSQL alike: a run counts
// once however often or however simultaneously it arrives, the boards keep
// each player's best in order, and what was stored is there after reopening.
#include "Backends.h"

#include <thread>

namespace board_test {
namespace {

using board::BoardEntry;
using board::PlayerRecord;
using board::RunRecord;

// Each test runs once for every store kind in kStoreKinds, on a store of its own. The address is
// kept beside the open store so that a test can close it and open the same data again.
class StorageTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string skip;
        m_address = NewStore(GetParam(), m_folder, skip);
        // The skip returns from SetUp with m_store still null. GoogleTest then leaves out the test
        // body, so nothing uses the null store.
        if (!skip.empty()) GTEST_SKIP() << skip;
        m_store = OpenStore(m_address);
    }

    void AddPlayer(const std::string& id) {
        // A failed ASSERT leaves only this helper and the calling test goes on. The hash and the
        // words 1 and 2 are the values the tests look for later.
        ASSERT_TRUE(m_store->AddPlayer({.id = id, .secretHash = "hash-" + id, .adjective = 1, .noun = 2}));
    }

    RunRecord Run(const std::string& id, const std::string& player, std::int64_t score, std::int64_t gold,
                  const std::string& day = "2026-12-24") {
        // The replay is just the characters of the id, so runs with different ids also carry
        // different bytes.
        return {.id = id, .player = player, .score = score, .goldBanked = gold, .day = day,
                .replay = std::vector<std::uint8_t>(id.begin(), id.end())};
    }

    std::vector<std::string> Players(const std::vector<BoardEntry>& entries) {
        std::vector<std::string> players;
        // Joining player and score into one string lets a single comparison check order, players
        // and scores together, as in "a:400".
        for (const BoardEntry& entry : entries) players.push_back(entry.player + ":" + std::to_string(entry.score));
        return players;
    }

    TempFolder m_folder;
    StoreAddress m_address;
    // Declared last and so destroyed first: the store closes before the folder that may hold its
    // file goes.
    std::unique_ptr<board::Storage> m_store;
};

TEST_P(StorageTest, PlayersAreAddedOnceFoundAndRenamed) {
    AddPlayer("p1");
    // The second player differs in hash and words, so an insert that overwrote the first would
    // show in the checks below.
    EXPECT_FALSE(m_store->AddPlayer({.id = "p1", .secretHash = "other", .adjective = 0, .noun = 0}))
        << "a taken id is refused";
    std::optional<PlayerRecord> found = m_store->FindPlayer("p1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->secretHash, "hash-p1") << "the refused second player changed nothing";
    EXPECT_EQ(found->adjective, 1);
    EXPECT_EQ(found->goldBanked, 0);
    EXPECT_TRUE(m_store->Rename("p1", 5, 6));
    EXPECT_EQ(m_store->FindPlayer("p1")->noun, 6);
    EXPECT_FALSE(m_store->Rename("nobody", 5, 6));
    EXPECT_FALSE(m_store->FindPlayer("nobody"));
}

TEST_P(StorageTest, ARunCountsOnceAndItsBytesComeBackWhole) {
    AddPlayer("p1");
    RunRecord run = Run("r1", "p1", 300, 12);
    // Every byte value, NUL included, must come back as sent.
    run.replay.clear();
    for (int i = 0; i < 256; ++i) run.replay.push_back(static_cast<std::uint8_t>(i));
    EXPECT_TRUE(m_store->AddRun(run));
    EXPECT_FALSE(m_store->AddRun(run));
    // A known id is refused whatever else the run claims. Had this one been counted, the gold
    // would be 1011 instead of 12 and the score 9999 instead of 300.
    RunRecord sameIdOtherClaims = Run("r1", "p1", 9999, 999);
    EXPECT_FALSE(m_store->AddRun(sameIdOtherClaims));
    PlayerRecord player = *m_store->FindPlayer("p1");
    EXPECT_EQ(player.goldBanked, 12);
    EXPECT_EQ(player.runs, 1);
    EXPECT_EQ(m_store->FindRun("r1")->score, 300);
    EXPECT_EQ(m_store->FindRun("r1")->player, "p1");
    EXPECT_EQ(*m_store->Replay("r1"), run.replay);
    EXPECT_FALSE(m_store->Replay("r2"));
    EXPECT_EQ(Players(m_store->Top(board::kAllTime, 10)), std::vector<std::string>{"p1:300"});
}

TEST_P(StorageTest, BoardsKeepEachPlayersBestInOrder) {
    for (const char* id : {"a", "b", "c", "d"}) AddPlayer(id);
    // a: 100 then 400; b: 400 later than a's (a reached it first); c: 250 on
    // another day; d: 50, then a lower 20 that changes nothing.
    ASSERT_TRUE(m_store->AddRun(Run("1", "a", 100, 1)));
    ASSERT_TRUE(m_store->AddRun(Run("2", "c", 250, 1, "2026-12-23")));
    ASSERT_TRUE(m_store->AddRun(Run("3", "a", 400, 1)));
    ASSERT_TRUE(m_store->AddRun(Run("4", "b", 400, 1)));
    ASSERT_TRUE(m_store->AddRun(Run("5", "d", 50, 1)));
    ASSERT_TRUE(m_store->AddRun(Run("6", "d", 20, 1)));

    // Six runs give four entries, one for each player, and the equal scores stay in the order in
    // which they were reached.
    EXPECT_EQ(Players(m_store->Top(board::kAllTime, 10)),
              (std::vector<std::string>{"a:400", "b:400", "c:250", "d:50"}));
    EXPECT_EQ(Players(m_store->Top(board::kAllTime, 2)), (std::vector<std::string>{"a:400", "b:400"}));
    EXPECT_EQ(Players(m_store->Top("2026-12-24", 10)), (std::vector<std::string>{"a:400", "b:400", "d:50"}));
    EXPECT_EQ(Players(m_store->Top("2026-12-23", 10)), (std::vector<std::string>{"c:250"}));
    EXPECT_TRUE(m_store->Top("2026-12-25", 10).empty());

    std::optional<BoardEntry> b = m_store->Entry(board::kAllTime, "b");
    ASSERT_TRUE(b);
    // Equal scores do not share a rank: b has the same 400 as a but stands second.
    EXPECT_EQ(b->rank, 2);
    EXPECT_EQ(b->run, "4");
    EXPECT_EQ(b->adjective, 1);
    EXPECT_EQ(m_store->Entry(board::kAllTime, "d")->rank, 4);
    EXPECT_EQ(m_store->Entry(board::kAllTime, "d")->run, "5") << "the lower run is not the best";
    // Ranks are counted within one board. c's run belongs to the day before, so d is fourth of all
    // time but third on this day.
    EXPECT_EQ(m_store->Entry("2026-12-24", "d")->rank, 3);
    // A player without a run on that day has no entry at all, even with runs on another day.
    EXPECT_FALSE(m_store->Entry("2026-12-23", "a"));

    // The arguments are the first rank and a count, so 2, 2 gives ranks 2 and 3. The call with 4,
    // 5 asks past the end and gets the single entry that is left.
    std::vector<BoardEntry> range = m_store->Range(board::kAllTime, 2, 2);
    EXPECT_EQ(Players(range), (std::vector<std::string>{"b:400", "c:250"}));
    EXPECT_EQ(range.front().rank, 2);
    EXPECT_EQ(Players(m_store->Range(board::kAllTime, 4, 5)), std::vector<std::string>{"d:50"});
}

TEST_P(StorageTest, SimultaneousCopiesOfOneRunCountOnceAndOthersAllCount) {
    AddPlayer("p1");
    AddPlayer("p2");
    constexpr int kThreads = 8;
    std::atomic<int> stored{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run. The rest is captured by
        // reference, which holds because every thread is joined before those variables go.
        threads.emplace_back([&, t] {
            // Every thread sends the same run, then one of its own.
            if (m_store->AddRun(Run("same", "p1", 500, 10))) ++stored;
            if (m_store->AddRun(Run("own" + std::to_string(t), "p2", 100 + t, 1))) ++stored;
        });
    }
    for (std::thread& thread : threads) thread.join();
    // One of the eight copies of the shared run is stored, plus eight runs of the threads' own,
    // which makes nine.
    EXPECT_EQ(stored.load(), 1 + kThreads);
    EXPECT_EQ(m_store->FindPlayer("p1")->goldBanked, 10);
    EXPECT_EQ(m_store->FindPlayer("p1")->runs, 1);
    // Each of p2's runs banks 1 gold, so a total below 8 would mean that two simultaneous updates
    // overwrote each other.
    EXPECT_EQ(m_store->FindPlayer("p2")->goldBanked, kThreads);
    // The threads score 100 to 107, so the best is 107 whichever of them finishes last.
    EXPECT_EQ(m_store->Entry(board::kAllTime, "p2")->score, 100 + kThreads - 1);
}

TEST_P(StorageTest, WhatWasStoredIsThereWhenOpenedAgain) {
    AddPlayer("p1");
    ASSERT_TRUE(m_store->AddRun(Run("r1", "p1", 70, 3)));
    // The old store must be closed first. Assigning directly would open the new one while the old
    // one was still open, and the test would not show that the data outlives a close.
    m_store.reset();
    m_store = OpenStore(m_address);
    EXPECT_EQ(m_store->FindPlayer("p1")->goldBanked, 3);
    EXPECT_FALSE(m_store->AddRun(Run("r1", "p1", 70, 3))) << "the reopened store still knows the run";
    EXPECT_EQ(m_store->Entry(board::kAllTime, "p1")->score, 70);
}

TEST_P(StorageTest, ARunOfAnUnknownPlayerIsRefusedWhole) {
    // An unknown player is an error and throws, unlike a repeated run, for which AddRun returns
    // false.
    EXPECT_THROW(m_store->AddRun(Run("r1", "ghost", 70, 3)), board::StorageError);
    EXPECT_FALSE(m_store->FindRun("r1")) << "the transaction was rolled back";
    EXPECT_TRUE(m_store->Top(board::kAllTime, 10).empty());
    // And the store still works afterwards.
    AddPlayer("p1");
    // The same id is used again on purpose: had the refused attempt left its run behind, this
    // would count as a duplicate.
    EXPECT_TRUE(m_store->AddRun(Run("r1", "p1", 70, 3)));
}

// The last argument names each instance after its store kind instead of a bare index, so a failure
// shows which store it came from.
INSTANTIATE_TEST_SUITE_P(Stores, StorageTest, ::testing::ValuesIn(kStoreKinds),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

TEST(StorageOpen, FailuresNameTheFileButNeverAPassword) {
    try {
        // Folders cannot be created under /proc, even by root, so opening fails whichever user
        // runs the test.
        board::SqliteStorage store("/proc/no-such-folder/board.sqlite");
        ADD_FAILURE() << "a store in /proc opened";
    } catch (const board::StorageError& error) {
        EXPECT_NE(std::string(error.what()).find("/proc/no-such-folder/board.sqlite"), std::string::npos) << error.what();
    }
    try {
        // A host that starts with a slash is a folder of Unix sockets to libpq, so this fails at
        // once without using the network.
        board::PostgresStorage store("host=/nonexistent-socket-folder port=1 user=x password=hunter2 dbname=x", 1);
        ADD_FAILURE() << "a server that is not there connected";
    } catch (const board::StorageError& error) {
        EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace board_test
