// Replays end to end: the bot plays runs on the real game (buying upgrades,
// taking continues, the first-run hint up in the first), the game records
// them, and the verifier plays each one again on a fresh game and accepts
// it; a replay edited by one byte in its score, a press or a frame step, or
// played on other content, is refused with a reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "app/Verify.h"
#include "core/GameManager.h"
#include "core/Replay.h"
#include "core/ReplayPlayer.h"
#include "engine/SceneObject.h"
#include "profile/User.h"
#include "shell/GameApplication.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"
#include "engine/GameServices.h"
#include "tests/common/EngineFakes.h"
#include "tests/common/ReplayListener.h"

namespace {

using brimlet::Replay;

struct Played {
    std::vector<brimlet::RunRecord> runs;
    std::vector<std::vector<uint8_t>> submitted;  // what the game services client was handed
};

// `runs` bot runs in one game; the game is gone when this returns (one game a process at a time).
// `course`: the course picked in the profile (0: random ones).
Played PlayRuns(int runs, uint64_t seed, float frame, int course = 0) {
    Played played;
    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.seed = seed;
    config.store = brimlet::kStoreConfig;
    config.screenSize = brimlet::kReferenceScreen;
    engine::Engine engine(config);
    engine.SetGameServices(std::make_unique<enginefakes::ReplayListener>(played.submitted));
    engine.GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
    // Gold to shop with from the first run, so later runs start at other levels.
    engine.GetStore().Set("Gold", 5000);
    if (course > 0) engine.GetStore().Set(brimlet::User::kCourseKey, course);
    brimlet::RegisterScenes(engine);
    engine.LoadScene(brimlet::kSplashScene);
    brimlet::Bot bot(engine, {.reaction = 0.25f, .continueRate = 0.6f, .shop = brimlet::ShopPolicy::Cheapest,
                              .giveUpAfter = 40.0f, .seed = seed});
    bot.SetOnRun([&](const brimlet::RunRecord& r) { played.runs.push_back(r); });
    brimlet::BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = frame});
    for (long long f = 0; bot.RunsFinished() < runs && f < 400000 && driver.Frame(); ++f) {
    }
    return played;
}

const brimlet::VerifyContext& Context() {
    static const brimlet::VerifyContext context(BRIMLET_TEST_CONTENT_DIR);
    return context;
}

TEST(AppVerify, EveryRunTheBotBanksIsRecordedAndVerifies) {
    ASSERT_TRUE(Context().Ok()) << Context().Error();
    // A fixed frame of 1/60 s and an uneven one, whose steps do not add up exactly.
    for (const float frame : {1.0f / 60.0f, 0.0123f}) {
        const Played played = PlayRuns(5, 7, frame);
        ASSERT_EQ(played.runs.size(), 5u);
        ASSERT_EQ(played.submitted.size(), 5u) << "every banked run goes to the game services";
        bool continued = false, levelled = false;
        for (std::size_t i = 0; i < played.runs.size(); ++i) {
            const brimlet::RunRecord& run = played.runs[i];
            EXPECT_EQ(run.replay, played.submitted[i]);
            Replay r;
            std::string why;
            ASSERT_TRUE(brimlet::DecodeReplay(run.replay, r, why)) << why;
            EXPECT_EQ(r.score, run.score);
            EXPECT_EQ(r.goldBanked, run.gold);
            EXPECT_EQ(r.levels, (brimlet::UpgradeLevels{run.totalLevel, run.recoveryLevel, run.goldLevel}));
            EXPECT_EQ(r.hint, i == 0) << "the hint is up in the first run only";
            continued = continued || run.continues > 0;
            levelled = levelled || run.totalLevel + run.recoveryLevel + run.goldLevel > 0;
            const brimlet::Verdict v = brimlet::VerifyReplay(run.replay, Context());
            EXPECT_TRUE(v.accepted) << "run " << i + 1 << " at frame " << frame << ": " << v.reason;
            EXPECT_EQ(v.score, run.score);
            EXPECT_EQ(v.goldBanked, run.gold);
        }
        EXPECT_TRUE(continued) << "some run took a continue";
        EXPECT_TRUE(levelled) << "some run started with upgrades bought";
    }
}

TEST(AppVerify, ARunOnAPickedCourseVerifiesOnThatCourse) {
    ASSERT_TRUE(Context().Ok()) << Context().Error();
    const Played played = PlayRuns(2, 11, 1.0f / 60.0f, 3);
    ASSERT_EQ(played.submitted.size(), 2u);
    for (const std::vector<uint8_t>& bytes : played.submitted) {
        Replay r;
        std::string why;
        ASSERT_TRUE(brimlet::DecodeReplay(bytes, r, why)) << why;
        EXPECT_EQ(r.course, 3) << "the picked course is in the replay";
        const brimlet::Verdict v = brimlet::VerifyReplay(bytes, Context());
        EXPECT_TRUE(v.accepted) << v.reason;
        // Verified on a course drawn at random, the same presses do not make
        // that run. (Another picked course may: a short run's first rows can
        // come out alike on two courses.)
        Replay random = r;
        random.course = 0;
        EXPECT_FALSE(brimlet::VerifyReplay(brimlet::EncodeReplay(random), Context()).accepted);
    }
}

TEST(AppVerify, EditedReplaysAndOtherContentAreRefused) {
    const Played played = PlayRuns(2, 3, 1.0f / 60.0f);
    ASSERT_EQ(played.runs.size(), 2u);
    const std::vector<uint8_t>& bytes = played.runs[1].replay;  // a run without the hint
    Replay good;
    std::string why;
    ASSERT_TRUE(brimlet::DecodeReplay(bytes, good, why)) << why;
    ASSERT_GE(good.presses.size(), 3u);

    struct Case {
        const char* name;
        Replay replay;
        const char* reason;  // a part of the reason given
    };
    std::vector<Case> cases;
    auto edit = [&](const char* name, const char* reason, auto change) {
        Replay r = good;
        change(r);
        cases.push_back({name, r, reason});
    };
    edit("a higher score", "score", [](Replay& r) { r.score += 1; });
    edit("more gold", "gold", [](Replay& r) { r.goldBanked += 1; });
    edit("a press in the other lane", "", [](Replay& r) {
        r.presses[2].side = r.presses[2].side == brimlet::RnL::Left ? brimlet::RnL::Right : brimlet::RnL::Left;
    });
    edit("a press left out", "", [](Replay& r) { r.presses.erase(r.presses.begin() + 1); });
    edit("every frame twice as long", "", [](Replay& r) {
        for (float& s : r.steps) s *= 2.0f;
    });
    edit("a frame out of range", "out of range", [](Replay& r) { r.steps[3] = 0.5f; });
    edit("a continue not offered", "continue", [](Replay& r) { r.continues.push_back(r.presses[0].frame); });
    edit("presses faster than a thumb", "faster than a person", [](Replay& r) {
        r.presses.insert(r.presses.begin() + 1, {.frame = r.presses[0].frame + 1, .side = r.presses[0].side});
    });
    edit("other content", "other content", [](Replay& r) { r.content[0] ^= 1; });
    edit("levels beyond the tables", "level", [](Replay& r) { r.levels.total = 101; });
    for (const Case& c : cases) {
        const brimlet::Verdict v = brimlet::VerifyReplay(brimlet::EncodeReplay(c.replay), Context());
        EXPECT_FALSE(v.accepted) << c.name;
        EXPECT_FALSE(v.reason.empty()) << c.name;
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.name << ": " << v.reason;
    }
    // One byte of the encoding changed anywhere in its score is refused too.
    std::vector<uint8_t> edited = bytes;
    edited[edited.size() - 2] ^= 0x02;
    EXPECT_FALSE(brimlet::VerifyReplay(edited, Context()).accepted);
    EXPECT_TRUE(brimlet::VerifyReplay(bytes, Context()).accepted) << "the original still verifies";

    // Other content has another hash, and its board refuses the run.
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    std::filesystem::copy(BRIMLET_TEST_CONTENT_DIR, dir.Path(), std::filesystem::copy_options::recursive);
    // A comment line in the tuning record: the same rules, other bytes.
    std::ofstream(dir / "Settings.txt", std::ios::app) << "# tuned again\n";
    const brimlet::VerifyContext other(dir.Path());
    ASSERT_TRUE(other.Ok()) << other.Error();
    EXPECT_NE(other.Hash(), Context().Hash());
    const brimlet::Verdict v = brimlet::VerifyReplay(bytes, other);
    EXPECT_FALSE(v.accepted);
    EXPECT_NE(v.reason.find("other content"), std::string::npos) << v.reason;
}

TEST(AppVerify, AReplayWatchedInAGameLeavesThePlayersProfileAsItWas) {
    std::vector<std::vector<uint8_t>> submitted;
    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.seed = 11;
    config.store = brimlet::kStoreConfig;
    config.screenSize = brimlet::kReferenceScreen;
    engine::Engine engine(config);
    engine.SetGameServices(std::make_unique<enginefakes::ReplayListener>(submitted));
    engine.GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
    engine.GetStore().Set("Gold", 5000);
    brimlet::RegisterScenes(engine);
    engine.LoadScene(brimlet::kSplashScene);
    brimlet::Bot bot(engine, {.reaction = 0.25f, .shop = brimlet::ShopPolicy::Cheapest, .giveUpAfter = 30.0f, .seed = 11});
    std::vector<brimlet::RunRecord> runs;
    bot.SetOnRun([&](const brimlet::RunRecord& r) { runs.push_back(r); });
    brimlet::BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / 60.0f});
    for (long long f = 0; runs.size() < 2 && f < 200000 && driver.Frame(); ++f) {
    }
    ASSERT_EQ(runs.size(), 2u);
    auto* manager = engine.GetScene().FindWithTag(brimlet::kGameManagerTag)->GetComponent<brimlet::GameManager>();
    ASSERT_EQ(manager->GetMenuState(), brimlet::MenuState::Lobby);
    const brimlet::User& user = brimlet::GameApplication::get()->GetUser();
    const auto before = user.Values();

    // The first run, watched after the second, with its own levels and hint.
    Replay first;
    std::string why;
    ASSERT_TRUE(brimlet::DecodeReplay(runs[0].replay, first, why)) << why;
    brimlet::ReplayPlayer player(engine, first);
    ASSERT_TRUE(player.Begin(why)) << why;
    while (!player.Done()) engine.Step(player.Next(engine.GetInput()));
    player.End();
    EXPECT_EQ(manager->LastReplay(), runs[0].replay) << "the game played the first run again, exactly";
    EXPECT_EQ(user.Values(), before) << "gold, levels and records as they were";
    EXPECT_EQ(submitted.size(), 2u) << "a watched run is not handed to the game services";
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AppVerify, TheBotWritesItsRunsReplaysFromTheCommandLine) {
    enginefakes::TempFolder dir;
    ASSERT_TRUE(dir.Valid());
    const std::string command = std::string(BRIMLET_BINARY) + " --autoplay --runs 3 --seed 5 --continue-rate 1 --quiet" +
                                " --replay-out '" + (dir / "out").string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int n = 1; n <= 3; ++n) {
        const std::vector<uint8_t> bytes = ReadBytes(dir / "out" / ("run-" + std::to_string(n) + ".brr"));
        ASSERT_FALSE(bytes.empty()) << "run " << n;
        const brimlet::Verdict v = brimlet::VerifyReplay(bytes, Context());
        EXPECT_TRUE(v.accepted) << "run " << n << ": " << v.reason;
    }
    // A damaged file is refused before a window opens.
    std::ofstream(dir / "bad.brr", std::ios::binary) << "BRR?";
    const std::string watch = std::string(BRIMLET_BINARY) + " --replay '" + (dir / "bad.brr").string() + "' 2> '" +
                              (dir / "err.txt").string() + "'";
    EXPECT_EQ(WEXITSTATUS(std::system(watch.c_str())), 2);
    const std::vector<uint8_t> err = ReadBytes(dir / "err.txt");
    EXPECT_NE(std::string(err.begin(), err.end()).find("version 63"), std::string::npos);
}

TEST(AppVerify, UpgradeCostAddsTheTablesPricesFromZero) {
    EXPECT_EQ(brimlet::UpgradeCost(Context(), {}), 0);
    const int64_t one = brimlet::UpgradeCost(Context(), {.total = 1});
    const int64_t two = brimlet::UpgradeCost(Context(), {.total = 2});
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    EXPECT_EQ(brimlet::UpgradeCost(Context(), {.total = 1, .recovery = 1, .gold = 1}),
              one + brimlet::UpgradeCost(Context(), {.recovery = 1}) + brimlet::UpgradeCost(Context(), {.gold = 1}));
    EXPECT_EQ(brimlet::UpgradeCost(Context(), {.gold = 101}), -1);
}

}  // namespace
