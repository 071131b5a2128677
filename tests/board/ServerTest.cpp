// The board's HTTP API over loopback, against both stores: registration and
// its secret, authentication, submitting runs (verified, affordable, counted
// once however often they are sent), the boards and ranks, replays, rate
// limits; every refusal is a 4xx with a reason and changes nothing.
#include "BoardFixture.h"

#include "board/Crypto.h"

namespace board_test {
namespace {

// Each test runs once per store kind, with the kind as its parameter. Tests call Start themselves,
// because some need their own rate limits.
class ServerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string skip;
        m_address = NewStore(GetParam(), m_folder, skip);
        // A skip raised in SetUp also keeps the test body from running, so no test starts a
        // service on a store that could not be made.
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    // The fixture owns the service; the reference holds until the next Start or the end of the
    // test.
    BoardService& Start(board::Limits limits = {}) {
        m_service = std::make_unique<BoardService>(OpenStore(m_address), limits);
        return *m_service;
    }
    // Reads the player back over HTTP, so the checks for "nothing changed" see what a client would
    // see.
    json Player(BoardService& service, const Registered& player) {
        return Body(service.Client().Get("/api/v1/players/" + player.player));
    }

    // Members are destroyed in reverse order: the service goes first, while the folder its store
    // may lie in still exists.
    TempFolder m_folder;
    StoreAddress m_address;
    std::unique_ptr<BoardService> m_service;
};

TEST_P(ServerTest, RegisteringGivesASecretThatIsKeptOnlyAsAHash) {
    BoardService& service = Start();
    httplib::Client client = service.Client();
    auto res = client.Post("/api/v1/register", R"({"name":[3,2]})", "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    json body = Body(res);
    const std::string player = body["player"], secret = body["secret"];
    EXPECT_TRUE(board::IsHex(player, 16)) << player;
    EXPECT_TRUE(board::IsHex(secret, 32)) << secret;
    EXPECT_EQ(body["name"], json::array({3, 2}));
    // Goes to the store directly, since the point is what is kept there and not what the API
    // answers.
    std::optional<board::PlayerRecord> stored = service.Store().FindPlayer(player);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->secretHash.find(secret), std::string::npos);
    // The pepper has to be the one the fixture's service runs with. Recomputing the hash also
    // shows that the player's id is part of it.
    EXPECT_EQ(stored->secretHash, board::SecretHash("test-pepper-test-pepper-test-pepper", player, secret));
    // Two registrations never share an id or a secret.
    Registered other = service.Register();
    EXPECT_NE(other.player, player);
    EXPECT_NE(other.secret, secret);
    EXPECT_EQ(Body(service.Client().Get("/api/v1/health")), (json{{"ok", true}, {"content", "c0ffee"}}));
}

TEST_P(ServerTest, BadRegistrationsAndRenamesAreRefusedWithAReason) {
    BoardService& service = Start();
    // Starts as [1,1], a name none of the refused bodies carries, so a rename that slipped through
    // would show.
    Registered player = service.Register(1, 1);
    struct Case {
        std::string body;
        int status;
    };
    // Several bodies would turn into valid indexes if converted carelessly: 0.5 cut to 0, or "0"
    // read as a number. 18446744073709551615 is the largest unsigned 64-bit value and would become
    // -1 as a signed one. The last body is valid JSON behind 2000 spaces, so its size alone earns
    // the 413.
    const Case cases[] = {
        {"", 400},
        {"not json", 400},
        {R"([1,2])", 400},
        {R"({"name":[4,0]})", 400},  // four adjectives: 0 to 3
        {R"({"name":[0,3]})", 400},  // three nouns
        {R"({"name":[-1,0]})", 400},
        {R"({"name":[0]})", 400},
        {R"({"name":[0,1,2]})", 400},
        {R"({"name":[0.5,1]})", 400},
        {R"({"name":["0","1"]})", 400},
        {R"({"name":[18446744073709551615,0]})", 400},
        {std::string(2000, ' ') + R"({"name":[0,0]})", 413},
    };
    for (const Case& c : cases) {
        httplib::Client client = service.Client();
        auto registered = client.Post("/api/v1/register", c.body, "application/json");
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->status, c.status) << c.body;
        EXPECT_TRUE(Body(registered).contains("error")) << registered->body;
        auto renamed = client.Post("/api/v1/name", {{"Authorization", player.Bearer()}}, c.body, "application/json");
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->status, c.status) << c.body;
    }
    EXPECT_EQ(Player(service, player)["name"], json::array({1, 1})) << "no refused rename changed the name";
    httplib::Client client = service.Client();
    // [3,2] is the highest valid index of each list, so this also checks the upper ends of both
    // ranges.
    auto renamed = client.Post("/api/v1/name", {{"Authorization", player.Bearer()}}, R"({"name":[3,2]})",
                               "application/json");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200);
    EXPECT_EQ(Player(service, player)["name"], json::array({3, 2}));
}

TEST_P(ServerTest, WrongCredentialsAre401AndChangeNothing) {
    BoardService& service = Start();
    Registered player = service.Register();
    // Both are well formed, so parsing cannot turn them away: one pairs an unknown id with a real
    // secret, the other a real id with a wrong secret.
    Registered stranger{.player = "0123456789abcdef", .secret = player.secret};
    Registered wrongSecret{.player = player.player, .secret = std::string(32, '0')};
    // The first five fail on form: nothing sent, another scheme, no secret, a secret one character
    // short, and upper-case letters. The last two have to be looked up to be refused.
    const std::string headers[] = {
        "",
        "Basic " + player.player + ":" + player.secret,
        "Bearer " + player.player,
        "Bearer " + player.player + "." + player.secret.substr(1),
        "Bearer " + player.player + "." + std::string(32, 'A'),
        stranger.Bearer(),
        wrongSecret.Bearer(),
    };
    for (const std::string& header : headers) {
        httplib::Client client = service.Client();
        httplib::Headers sent;
        // An empty entry means that no Authorization header is sent, which differs from sending
        // one with an empty value.
        if (!header.empty()) sent.emplace("Authorization", header);
        auto run = client.Post("/api/v1/runs", sent, FakeRun(100, 5, 0, header), "application/octet-stream");
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, 401) << header;
        EXPECT_EQ(Body(run)["accepted"], false);
        auto rename = client.Post("/api/v1/name", sent, R"({"name":[2,2]})", "application/json");
        ASSERT_TRUE(rename);
        EXPECT_EQ(rename->status, 401) << header;
    }
    // Credentials must be checked before the replay, so a caller without an account cannot make
    // the service do the costly work.
    EXPECT_EQ(service.Checker().Checks(), 0) << "nothing unauthenticated was verified";
    EXPECT_EQ(Player(service, player)["runs"], 0);
    EXPECT_EQ(Player(service, player)["name"], json::array({0, 0}));
}

TEST_P(ServerTest, ARunIsVerifiedAndCountedOnceHoweverOftenItIsSent) {
    BoardService& service = Start();
    Registered player = service.Register();
    const std::string run = FakeRun(420, 9, 0, "first");
    auto first = service.Submit(player, run);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200) << first->body;
    json accepted = Body(first);
    EXPECT_EQ(accepted["accepted"], true);
    EXPECT_EQ(accepted["duplicate"], false);
    EXPECT_EQ(accepted["score"], 420);
    EXPECT_EQ(accepted["rank"], 1);
    // A run's id is the SHA-256 of its bytes, which is how a resent copy is recognised and how the
    // replay is fetched below.
    EXPECT_EQ(accepted["run"], board::Sha256Hex(run));
    for (int retry = 0; retry < 3; ++retry) {
        auto again = service.Submit(player, run);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200);
        EXPECT_EQ(Body(again)["duplicate"], true);
        EXPECT_EQ(Body(again)["run"], accepted["run"]);
    }
    // Four submissions so far and one check: the three retries were answered without running the
    // checker again.
    EXPECT_EQ(service.Checker().Checks(), 1) << "a retry is answered from the store";
    EXPECT_EQ(Player(service, player)["runs"], 1);
    EXPECT_EQ(Player(service, player)["gold"], 9);
    // The same bytes from another player are not theirs to claim.
    Registered other = service.Register();
    auto stolen = service.Submit(other, run);
    ASSERT_TRUE(stolen);
    // Gets 422 rather than a "duplicate" answer, which would tell the second player that the run
    // counted for them.
    EXPECT_EQ(stolen->status, 422);
    EXPECT_EQ(Player(service, other)["runs"], 0);
    // The replay comes back byte for byte.
    auto download = service.Client().Get("/api/v1/runs/" + accepted["run"].get<std::string>());
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->body, run);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/octet-stream");
    // 64 characters of valid hex, so the 404 means "no such run" and not a malformed id.
    auto unknown = service.Client().Get("/api/v1/runs/" + std::string(64, 'a'));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

TEST_P(ServerTest, RefusedRunsSayWhyAndChangeNothing) {
    BoardService& service = Start();
    Registered player = service.Register();
    struct Case {
        std::string bytes;
        std::string type;
        int status;
        std::string reason;  // a part of the reason
    };
    // The "refuse=" cases check that the checker's own words reach the client. The oversized body
    // expects no particular reason, so its text is left empty and the search below is skipped.
    const Case cases[] = {
        {"refuse=the score is not reached", "application/octet-stream", 422, "the score is not reached"},
        {"refuse=other content", "application/octet-stream", 422, "other content"},
        {"garbage", "application/octet-stream", 422, "not a replay"},
        {FakeRun(10, 1, 0, "json"), "application/json", 415, "octet-stream"},
        {"", "application/octet-stream", 400, "no replay"},
        {FakeRun(10, 1, 0, "big") + std::string(64 * 1024, ' '), "application/octet-stream", 413, ""},
        // Upgrades worth 50 gold, and no verified run has banked any yet.
        {FakeRun(10, 1, 50, "rich"), "application/octet-stream", 422, "banked 0"},
    };
    for (const Case& c : cases) {
        auto res = service.Submit(player, c.bytes, c.type);
        ASSERT_TRUE(res) << c.bytes.substr(0, 40);
        EXPECT_EQ(res->status, c.status) << c.bytes.substr(0, 40);
        json body = Body(res);
        EXPECT_TRUE(body.contains("error")) << res->body;
        if (!c.reason.empty()) {
            EXPECT_NE(res->body.find(c.reason), std::string::npos) << res->body;
        }
    }
    // Both views are checked, because a refused run could be missing from the player's count and
    // still have left a board entry.
    EXPECT_EQ(Player(service, player)["runs"], 0);
    EXPECT_TRUE(Body(service.Client().Get("/api/v1/board"))["entries"].empty());
}

TEST_P(ServerTest, StartingUpgradesMustBeAffordableFromThisPlayersVerifiedRuns) {
    BoardService& service = Start();
    Registered player = service.Register();
    Registered other = service.Register();
    ASSERT_EQ(service.Submit(other, FakeRun(10, 500, 0, "other rich"))->status, 200);
    // The run starts with upgrades worth 30. This player has banked 0 and the other 500, so a sum
    // taken over all players would wrongly let it in.
    auto early = service.Submit(player, FakeRun(900, 5, 30, "upgraded"));
    EXPECT_EQ(early->status, 422) << "another player's gold does not pay for this one's upgrades";
    ASSERT_EQ(service.Submit(player, FakeRun(100, 20, 0, "a"))->status, 200);
    EXPECT_EQ(service.Submit(player, FakeRun(900, 5, 30, "upgraded"))->status, 422) << "20 of 30 banked";
    ASSERT_EQ(service.Submit(player, FakeRun(100, 10, 0, "b"))->status, 200);
    // Now 20 + 10 = 30 is banked, and exactly enough is enough. The two refusals before it must
    // not count against the same run.
    auto affordable = service.Submit(player, FakeRun(900, 5, 30, "upgraded"));
    ASSERT_TRUE(affordable);
    EXPECT_EQ(affordable->status, 200) << affordable->body;
    // 20 + 10 + 5 = 35: banked gold is the sum of what runs earned, and the 30 spent on upgrades
    // is not taken off.
    EXPECT_EQ(Player(service, player)["gold"], 35);
}

TEST_P(ServerTest, BoardsAndRanksShowEachPlayersBest) {
    BoardService& service = Start();
    std::vector<Registered> players;
    for (int i = 0; i < 6; ++i) {
        // The remainders keep the name within four adjectives and three nouns. Scores run from 100
        // for player 0 to 600 for player 5.
        players.push_back(service.Register(i % 4, i % 3));
        ASSERT_EQ(service.Submit(players.back(), FakeRun(100 * (i + 1), 1, 0, "day1"))->status, 200);
    }
    // Player 0 betters its score the next day: first on neither board's top
    // yesterday, first on today's.
    service.Advance(24 * 3600);
    // The low score comes first, so the day already has an entry of 50 that 650 must replace,
    // while 50 must not replace the 100 of the day before.
    ASSERT_EQ(service.Submit(players[0], FakeRun(50, 1, 0, "day2 low"))->status, 200);
    ASSERT_EQ(service.Submit(players[0], FakeRun(650, 1, 0, "day2"))->status, 200);

    json all = Body(service.Client().Get("/api/v1/board?period=all&top=3"));
    EXPECT_EQ(all["period"], "all");
    EXPECT_EQ(all["day"], "2026-12-25");
    ASSERT_EQ(all["entries"].size(), 3u);
    EXPECT_EQ(all["entries"][0]["player"], players[0].player);
    EXPECT_EQ(all["entries"][0]["score"], 650);
    EXPECT_EQ(all["entries"][0]["rank"], 1);
    EXPECT_EQ(all["entries"][0]["name"], json::array({0, 0}));
    EXPECT_EQ(all["entries"][1]["score"], 600);
    EXPECT_EQ(all["entries"][2]["score"], 500);
    // Eight runs were accepted from six players, and player 0's three make a single entry.
    EXPECT_EQ(Body(service.Client().Get("/api/v1/board"))["entries"].size(), 6u) << "one entry a player";

    // Nobody but player 0 sent runs after the clock moved, so yesterday's 600 and 500 must not
    // appear.
    json today = Body(service.Client().Get("/api/v1/board?period=today"));
    ASSERT_EQ(today["entries"].size(), 1u);
    EXPECT_EQ(today["entries"][0]["score"], 650);

    // One neighbour on each side of rank 5 gives ranks 4, 5 and 6, with scores 400, 300 and 200.
    json rank = Body(service.Client().Get("/api/v1/rank?player=" + players[2].player + "&around=1"));
    EXPECT_EQ(rank["rank"], 5);  // 650, 600, 500, 400, then 300
    EXPECT_EQ(rank["score"], 300);
    ASSERT_EQ(rank["entries"].size(), 3u);
    EXPECT_EQ(rank["entries"][0]["rank"], 4);
    EXPECT_EQ(rank["entries"][1]["player"], players[2].player);
    EXPECT_EQ(rank["entries"][2]["score"], 200);
    // Two neighbours each way would be five entries, but nothing stands above rank 1, leaving
    // ranks 1 to 3.
    json top = Body(service.Client().Get("/api/v1/rank?player=" + players[0].player + "&around=2"));
    EXPECT_EQ(top["rank"], 1);
    EXPECT_EQ(top["entries"].size(), 3u) << "nothing above the first";
    // A player with no run in the period gets rank 0 and an empty list, not an error.
    json absent = Body(service.Client().Get("/api/v1/rank?player=" + players[2].player + "&period=today"));
    EXPECT_EQ(absent["rank"], 0);
    EXPECT_TRUE(absent["entries"].empty());

    // Covers unknown words, values just past the range, trailing characters and a missing player.
    // "5x" must not be read as 5.
    for (const char* query : {"/api/v1/board?period=week", "/api/v1/board?top=0", "/api/v1/board?top=101",
                              "/api/v1/board?top=ten", "/api/v1/board?top=5x", "/api/v1/rank?player=xyz",
                              "/api/v1/rank", "/api/v1/rank?player=0123456789abcdef&around=11"}) {
        auto res = service.Client().Get(query);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << query;
        EXPECT_TRUE(Body(res).contains("error")) << query;
    }
    auto unknown = service.Client().Get("/api/v1/nothing");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

TEST_P(ServerTest, RateLimitsTurnAwayFloodsAndChangeNothing) {
    BoardService& service = Start({.addressPerSecond = 1, .addressBurst = 30, .playerPerSecond = 1, .playerBurst = 3,
                                   .registerCost = 10});
    Registered player = service.Register();  // 10 of the address's 30
    // Three submissions use up the player's burst of 3. Each has its own score and label, so none
    // is answered as a duplicate.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(service.Submit(player, FakeRun(10 + i, 1, 0, std::to_string(i)))->status, 200);
    auto limited = service.Submit(player, FakeRun(999, 1, 0, "flood"));
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(Body(limited)["accepted"], false);
    EXPECT_EQ(Player(service, player)["runs"], 3);
    service.Advance(1);
    // One token a second has come back, enough for one run. The answer also shows that the earlier
    // 429 left nothing behind for this run.
    EXPECT_EQ(service.Submit(player, FakeRun(999, 1, 0, "flood"))->status, 200) << "a second later it may send again";

    // The address: 30 tokens, 10 a registration; about 13 were spent above.
    int registered = 0;
    // A refused registration comes back with an empty id. Of 30 tokens about 17 are left, which
    // pays for one registration at 10 but not for two.
    for (int i = 0; i < 3; ++i) registered += !service.Register().player.empty();
    EXPECT_EQ(registered, 1);
    auto board = service.Client().Get("/api/v1/board");
    ASSERT_TRUE(board);
    int refused = 0;
    // Twenty reads are more than the few tokens left can pay for, and the clock is not advanced in
    // between. The exact number refused is left open.
    for (int i = 0; i < 20; ++i) refused += service.Client().Get("/api/v1/board")->status == 429;
    EXPECT_GT(refused, 0);
}

TEST_P(ServerTest, SimultaneousCopiesOfARunOverHttpCountOnce) {
    // The limits are far above eight requests, so no copy is lost to a 429 and the counts below
    // depend on the store alone.
    BoardService& service = Start({.addressPerSecond = 1000, .addressBurst = 1000, .playerPerSecond = 1000,
                                   .playerBurst = 1000});
    Registered player = service.Register();
    const std::string run = FakeRun(777, 5, 0, "together");
    std::atomic<int> fresh{0}, duplicates{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            auto res = service.Submit(player, run);
            // The conditional picks the counter itself, and the increment then applies to it. An
            // answer other than 200 adds to neither, so it shows as a total below 8.
            if (res && res->status == 200) ++(Body(res)["duplicate"] == true ? duplicates : fresh);
        });
    }
    for (std::thread& thread : threads) thread.join();
    // One fresh and seven duplicates account for all eight threads: losing the race must give a
    // duplicate answer, not an error.
    EXPECT_EQ(fresh.load(), 1);
    EXPECT_EQ(duplicates.load(), 7);
    EXPECT_EQ(Player(service, player)["runs"], 1);
    // 5 and not 40, so the gold was added once along with the single stored run.
    EXPECT_EQ(Player(service, player)["gold"], 5);
}

// The parameter's own text becomes the test name's suffix, so a failure names the store it
// happened on.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::ValuesIn(kStoreKinds),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

TEST(ServerRequests, CompressedBodiesAreRefused) {
    TempFolder folder;
    std::string skip;
    // The folder is declared before the service and so outlives it, as the store needs.
    BoardService service(OpenStore(NewStore("sqlite", folder, skip)));
    httplib::Client client = service.Client();
    // The body is plain, valid JSON that would otherwise register a player, so the header alone
    // has to cause the 415.
    auto res = client.Post("/api/v1/register", {{"Content-Encoding", "gzip"}}, R"({"name":[0,0]})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 415);
}

}  // namespace
}  // namespace board_test
