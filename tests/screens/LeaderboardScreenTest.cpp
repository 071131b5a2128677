// The leaderboard screen with the board service, in Korean and in English:
// the board's top with the players' names in the player's language, the
// player's rank among those around it, today's board behind the switch, a new
// name from its button, and this device's scores with a clear note when the
// board cannot be reached.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Localization.h"
#include "profile/User.h"
#include "screens/Leaderboard.h"
#include "shell/BoardServices.h"
#include "shell/GameApplication.h"
#include "tests/common/FakeBoard.h"
#include "tests/screens/ScreensFixture.h"
#include "tests/common/PollUntil.h"

namespace {

struct Language {
    const char* system;
    const char* language;
};

class LeaderboardScreen : public screensfixture::ScreensFixture, public ::testing::WithParamInterface<Language> {
protected:
    void Configure(engine::EngineConfig& config) override { config.systemLanguage = GetParam().system; }
    void PrepareContent(engine::Resources& resources) override {
        folder = std::filesystem::temp_directory_path() /
                 ("brimlet-board-screen-" + std::to_string(::getpid()) + "-" + GetParam().system);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::TableProblem problem;
        auto names = brimlet::ParseDisplayNames(*resources.LoadText(brimlet::kNamesFile), "Names", problem);
        ASSERT_TRUE(names) << problem.Format();
        board.AddRun("00000000000000a1", 900, {0, 0});
        board.AddRun("00000000000000a2", 500, {1, 1}, false);
        board.AddRun("00000000000000a3", 200, {2, 2});
        auto client = std::make_unique<brimlet::BoardServices>(brimlet::BoardServices::Config{
            .address = board.Address(),
            .useAddress = true,
            .folder = folder,
            .local = {.file = folder / "leaderboard.txt", .header = "test-leaderboard 1", .playerName = "Ari"},
            .names = *names,
            .clock = [this] { return now; },
            .seed = 7,
            .watch = [this](std::vector<std::uint8_t> run) { watched = std::move(run); }});
        services = client.get();
        engine->SetGameServices(std::move(client));
        engine->GetStore().Set(brimlet::User::kBestScoreKey, 350);
    }
    void TearDown() override {
        ScreensFixture::TearDown();
        std::filesystem::remove_all(folder);
    }
    // Frames until `done` holds; the board answers on its own threads.
    bool FramesUntil(const std::function<bool()>& done) {
        return enginefakes::PollUntil([this] { Frames(1); }, done);
    }
    brimlet::Leaderboard& Screen() { return Get<brimlet::Leaderboard>("Leaderboard"); }
    const std::string& Say(const char* key) { return brimlet::GameApplication::get()->Text(key); }
    std::string NameOf(brimlet::NameIndices name) {
        return services->Names().Compose(name, std::string(GetParam().language) == "Korean");
    }

    fakeboard::FakeBoard board;
    std::filesystem::path folder;
    brimlet::BoardServices* services = nullptr;
    double now = 0;
    std::vector<std::uint8_t> watched;
};

TEST_P(LeaderboardScreen, ShowsTheBoardTheRankAndToday_OrThisDevicesScoresWithANote) {
    ASSERT_EQ(brimlet::GameApplication::get()->Texts().CurrentLanguage(), GetParam().language);
    Seconds(0.6f);
    // The ranking button signs in, reports the best (on this device) and opens the board.
    Click("Lobby/Ranking");
    ASSERT_TRUE(Shown("Leaderboard/Screen"));
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/Note"), Say("0127")) << "connecting, this device's scores meanwhile";
    ASSERT_TRUE(FramesUntil([&] { return services->Online(); }));
    // A run, as the game hands it over, reaches the board through the outbox.
    services->SubmitReplay(350, {'B', 'R', 'R', '3', '5', '0'});
    ASSERT_TRUE(FramesUntil([&] { return services->Outbox().empty() && !services->Busy(); }))
        << "outbox " << services->Outbox().size() << ", failures " << services->Failures() << ", sent " << board.submissions;

    Click("Leaderboard/Screen/Card/Close");
    Click("Lobby/Ranking");
    ASSERT_TRUE(FramesUntil([&] { return Screen().View().source == brimlet::BoardView::Source::Online; }));
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/Note"), "");
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/Period"), Say("0120"));
    engine::SceneObject* first = Find("Leaderboard/Screen/Card/Row");
    EXPECT_EQ(first->FindChild("Name")->GetComponent<engine::Text>()->GetText(), NameOf({0, 0}));
    EXPECT_EQ(first->FindChild("Score")->GetComponent<engine::Text>()->GetText(), "900");
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/YourRank"), Say("0123") + " 3");
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/Name"), Say("0122") + " " + NameOf(services->Name()));
    // The player's own line among those around it is marked.
    const auto& around = Find("Leaderboard/Screen/Card")->Children();
    int aroundShown = 0, mineShown = 0;
    for (engine::SceneObject* o : around) {
        if (o->Name() != "AroundRow" || !o->ActiveSelf()) continue;
        ++aroundShown;
        mineShown += o->FindChild("Mine")->ActiveSelf();
    }
    EXPECT_EQ(aroundShown, 4);  // two above, none below but the one at 200, and the player's
    EXPECT_EQ(mineShown, 1);

    // The top run can be watched: its bytes, fetched from the board, go to the game's player.
    ASSERT_TRUE(Shown("Leaderboard/Screen/Card/Row/Watch"));
    Click("Leaderboard/Screen/Card/Row/Watch");
    ASSERT_TRUE(FramesUntil([&] { return !watched.empty(); }));
    EXPECT_EQ(std::string(watched.begin(), watched.end()), "BRR90000000000000000a1");
    EXPECT_TRUE(Shown("Leaderboard/Screen")) << "the run plays in a window of its own";

    // Today's board leaves out the run of another day.
    Click("Leaderboard/Screen/Card/PeriodSwitch");
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/Period"), Say("0121"));
    int rows = 0;
    for (engine::SceneObject* o : around) rows += o->Name() == "Row" && o->ActiveSelf();
    EXPECT_EQ(rows, 3);

    // A new name, shown at once and at the board.
    const auto before = services->Name();
    Click("Leaderboard/Screen/Card/Reroll");
    ASSERT_TRUE(FramesUntil([&] { return services->Name() != before && !services->Busy(); }));
    EXPECT_EQ(TextAt("Leaderboard/Screen/Card/Name"), Say("0122") + " " + NameOf(services->Name()));

    // The board goes away: this device's scores, with the note that says so.
    board.failWith = 503;
    Click("Leaderboard/Screen/Card/Close");
    Click("Lobby/Ranking");
    ASSERT_TRUE(FramesUntil([&] { return TextAt("Leaderboard/Screen/Card/Note") == Say("0126"); }));
    EXPECT_EQ(first->FindChild("Score")->GetComponent<engine::Text>()->GetText(), "350");
    EXPECT_FALSE(Shown("Leaderboard/Screen/Card/YourRank"));
    EXPECT_FALSE(Shown("Leaderboard/Screen/Card/PeriodSwitch"));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LeaderboardScreen,
                         ::testing::Values(Language{"ko_KR.UTF-8", "Korean"}, Language{"en_GB.UTF-8", "English"}),
                         [](const auto& param) { return std::string(param.param.language); });

}  // namespace
