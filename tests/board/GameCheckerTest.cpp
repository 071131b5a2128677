// The service on the real verifier: runs the bot plays and the game records
// are accepted through HTTP with the score the game reached; an edited score,
// bytes that are no replay, and a run whose starting upgrades were bought
// with gold no verified run banked are refused, each with its reason.
#include "BoardFixture.h"

#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "board/GameChecker.h"
#include "core/Replay.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"
#include "engine/GameServices.h"
#include "tests/common/ReplayListener.h"

#include <signal.h>

#include <algorithm>

namespace board_test {
namespace {

// The bot plays `runs` runs from a profile holding `gold`, buying the cheapest upgrade it can.
std::vector<std::vector<std::uint8_t>> PlayRuns(int runs, std::uint64_t seed, int gold) {
    std::vector<std::vector<std::uint8_t>> replays;
    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.seed = seed;
    config.store = brimlet::kStoreConfig;
    config.screenSize = brimlet::kReferenceScreen;
    engine::Engine engine(config);
    engine.SetGameServices(std::make_unique<enginefakes::ReplayListener>(replays));
    engine.GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
    engine.GetStore().Set("Gold", gold);
    brimlet::RegisterScenes(engine);
    engine.LoadScene(brimlet::kSplashScene);
    brimlet::Bot bot(engine, {.reaction = 0.25f, .continueRate = 0.5f, .shop = brimlet::ShopPolicy::Cheapest,
                              .giveUpAfter = 30.0f, .seed = seed});
    brimlet::BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / 60.0f});
    for (long long f = 0; bot.RunsFinished() < runs && f < 400000 && driver.Frame(); ++f) {
    }
    return replays;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// In a thread of this process (0), or in worker processes of the service's program.
class BoardGameChecker : public ::testing::TestWithParam<int> {
protected:
    std::unique_ptr<board::RunChecker> MakeChecker(std::string& why) {
        return board::MakeGameChecker(
            {.content = BRIMLET_TEST_CONTENT_DIR, .workers = GetParam(), .program = BRIMLET_BOARD_BINARY}, why);
    }
};

TEST_P(BoardGameChecker, RecordedRunsAreAcceptedAndEditedOrUnaffordableOnesRefused) {
    std::string why;
    std::unique_ptr<board::RunChecker> checker = MakeChecker(why);
    ASSERT_TRUE(checker) << why;
    TempFolder folder;
    std::string skip;
    BoardService service(OpenStore(NewStore("sqlite", folder, skip)), board::Limits{}, {}, checker.get());
    auto health = Body(service.Client().Get("/api/v1/health"));
    EXPECT_EQ(health["content"].get<std::string>().size(), 64u) << "the content's SHA-256";

    // A career from nothing: what it buys it bought with gold its own runs banked.
    const std::vector<std::vector<std::uint8_t>> earned = PlayRuns(4, 5, 0);
    ASSERT_EQ(earned.size(), 4u);
    Registered player = service.Register();
    for (const auto& replay : earned) {
        brimlet::Replay decoded;
        ASSERT_TRUE(brimlet::DecodeReplay(replay, decoded, why)) << why;
        auto res = service.Submit(player, Text(replay));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(Body(res)["score"], decoded.score);
    }

    // An edited score.
    brimlet::Replay edited;
    ASSERT_TRUE(brimlet::DecodeReplay(earned.back(), edited, why));
    edited.score += 1000;
    auto forged = service.Submit(player, Text(brimlet::EncodeReplay(edited)));
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 422);
    EXPECT_NE(forged->body.find("score"), std::string::npos) << forged->body;
    auto noise = service.Submit(player, "BRR\x01 this is not a run");
    ASSERT_TRUE(noise);
    EXPECT_EQ(noise->status, 422);

    // A profile that started rich: its upgraded runs verify, but this
    // player's verified runs never banked what those upgrades cost.
    const std::vector<std::vector<std::uint8_t>> bought = PlayRuns(2, 9, 5000);
    ASSERT_EQ(bought.size(), 2u);
    brimlet::Replay upgraded;
    ASSERT_TRUE(brimlet::DecodeReplay(bought.front(), upgraded, why));
    ASSERT_GT(upgraded.levels.total + upgraded.levels.recovery + upgraded.levels.gold, 0) << "the bot bought upgrades";
    Registered rich = service.Register();
    auto unaffordable = service.Submit(rich, Text(bought.front()));
    ASSERT_TRUE(unaffordable);
    EXPECT_EQ(unaffordable->status, 422);
    EXPECT_NE(unaffordable->body.find("banked 0"), std::string::npos) << unaffordable->body;
    EXPECT_EQ(Body(service.Client().Get("/api/v1/players/" + rich.player))["runs"], 0);
    EXPECT_EQ(Body(service.Client().Get("/api/v1/players/" + player.player))["runs"], 4);
}

TEST(BoardGameCheckerWorkers, AWorkerThatDiesIsReplacedAndItsRunStillVerified) {
    constexpr int kWorkers = 2;
    std::string why;
    std::unique_ptr<board::RunChecker> checker = board::MakeGameChecker(
        {.content = BRIMLET_TEST_CONTENT_DIR, .workers = kWorkers, .program = BRIMLET_BOARD_BINARY}, why);
    ASSERT_TRUE(checker) << why;
    const std::vector<std::vector<std::uint8_t>> runs = PlayRuns(3, 11, 0);
    ASSERT_EQ(runs.size(), 3u);
    const std::vector<pid_t> before = board::CheckerWorkers(*checker);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kWorkers));
    // Every worker killed: each next check finds its pipe broken, starts a new one and asks again.
    for (pid_t worker : before) kill(worker, SIGKILL);
    std::vector<std::thread> threads;
    std::atomic<int> accepted{0};
    for (const auto& run : runs) {
        threads.emplace_back([&] { accepted += checker->Check(run).accepted; });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(accepted.load(), 3);
    for (pid_t worker : board::CheckerWorkers(*checker)) {
        EXPECT_EQ(std::count(before.begin(), before.end(), worker), 0) << "a dead worker is still listed";
    }
    brimlet::Replay edited;
    ASSERT_TRUE(brimlet::DecodeReplay(runs[0], edited, why));
    edited.goldBanked += 1;
    const board::CheckedRun refused = checker->Check(brimlet::EncodeReplay(edited));
    EXPECT_FALSE(refused.accepted);
    EXPECT_NE(refused.reason.find("gold"), std::string::npos) << refused.reason;
}

INSTANTIATE_TEST_SUITE_P(Workers, BoardGameChecker, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == 0 ? std::string("InThisProcess") : std::string("InWorkers");
                         });

}  // namespace
}  // namespace board_test
