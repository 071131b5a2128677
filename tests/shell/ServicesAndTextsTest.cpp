// Sign-in and the leaderboard, the texts in two languages, opening addresses,
// and the splash scene's loading line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/GameServices.h"
#include "engine/Localization.h"
#include "engine/Platform.h"
#include "engine/Widgets.h"
#include "profile/User.h"
#include "shell/GPGSIds.h"
#include "shell/GameApplication.h"
#include "shell/GooglePlay.h"
#include "shell/Logo.h"
#include "tests/common/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using brimlet::GameApplication;
using brimlet::GooglePlay;

// The game scene with a local client the test can look into.
class ServicesScene : public gamefixture::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto client = std::make_unique<engine::LocalGameServices>();
        // The pointer is taken before the move, since the engine owns the client afterwards. It
        // stays good only as long as the engine keeps this client.
        local = client.get();
        engine->SetGameServices(std::move(client));
        Frames(1);
        googlePlay = GameApplication::get()->GetGooglePlay();
        ASSERT_NE(googlePlay, nullptr);
    }
    // The client was set after the first frame; configure it as that frame would have.
    void Configure() {
        local->Initialize({.requestIdToken = true});
        local->Activate();
    }
    engine::LocalGameServices* local = nullptr;
    GooglePlay* googlePlay = nullptr;
};

TEST_F(ServicesScene, RankingWithoutARecordOpensTheBoardWithoutAReport) {
    Configure();
    GameApplication::get()->ShowLeaderboard();
    EXPECT_EQ(local->ShowCalls(), 1);
    EXPECT_EQ(local->LastShownBoard(), brimlet::GPGSIds::leaderboard_brimlet);
    // An empty board shows that a missing record is not reported as a score of zero.
    EXPECT_TRUE(local->Board(brimlet::GPGSIds::leaderboard_brimlet).empty());
}

TEST_F(ServicesScene, ABestScoreIsReportedBeforeTheBoardOpens) {
    Configure();
    // Nobody has signed in yet, and no frame runs before the checks, so this one call has to sign
    // in, report the score and open the board, in that order: a score is taken only from a
    // signed-in player.
    googlePlay->Show(brimlet::GPGSIds::leaderboard_brimlet, 1);
    const auto& board = local->Board(brimlet::GPGSIds::leaderboard_brimlet);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].score, 1);
    EXPECT_EQ(local->ShowCalls(), 1);
}

TEST_F(ServicesScene, ARefusedSignInReportsNothingAndOpensNothing) {
    Configure();
    local->SetRefuseSignIn(true);
    googlePlay->Show(brimlet::GPGSIds::leaderboard_brimlet, 50);
    EXPECT_EQ(local->ShowCalls(), 0);
    EXPECT_TRUE(local->Board(brimlet::GPGSIds::leaderboard_brimlet).empty());
    // Every press tries again.
    local->SetRefuseSignIn(false);
    googlePlay->Show(brimlet::GPGSIds::leaderboard_brimlet, 50);
    EXPECT_EQ(local->ShowCalls(), 1);
    // One call for the refused press and one for the accepted one, so a refusal is not remembered.
    EXPECT_EQ(local->AuthenticateCalls(), 2);
}

TEST_F(ServicesScene, LoginRecordsTheTokenOrTheFailureAndDoesNothingWhenSignedIn) {
    Configure();
    local->SetRefuseSignIn(true);
    googlePlay->Login();
    EXPECT_EQ(googlePlay->Message(), GooglePlay::kLoginFailed);
    EXPECT_FALSE(googlePlay->GetToken().has_value());

    local->SetRefuseSignIn(false);
    googlePlay->Login();
    ASSERT_TRUE(googlePlay->Authenticated());
    const std::string token = googlePlay->Message();
    EXPECT_EQ(token.size(), 32u);
    // After a sign-in the message is the token itself, so the two must agree; after a failure the
    // message is set while the token stays empty.
    EXPECT_EQ(googlePlay->GetToken(), token);
    // Counted before the second Login, to show that a signed-in player is not asked again.
    const int calls = local->AuthenticateCalls();
    googlePlay->Login();
    EXPECT_EQ(local->AuthenticateCalls(), calls);
    EXPECT_EQ(googlePlay->Message(), token);

    googlePlay->Logout();
    EXPECT_FALSE(googlePlay->Authenticated());
    EXPECT_FALSE(googlePlay->GetToken().has_value());
}

TEST_F(ServicesScene, TheFirstFrameConfiguresAndActivatesTheClient) {
    // Set before the scene's first frame this time.
    auto client = std::make_unique<engine::LocalGameServices>();
    engine::LocalGameServices* fresh = client.get();
    engine->SetGameServices(std::move(client));
    engine->LoadScene(brimlet::kGameScene);
    // Loading the scene only makes it. The client is set up by the scene's first frame, so it must
    // still be inactive here.
    EXPECT_FALSE(fresh->IsActive());
    Frames(1);
    EXPECT_TRUE(fresh->IsActive());
}

TEST(AppLeaderboardFile, KeepsTheBestHundredWithDatesAcrossRestarts) {
    const fs::path dir = fs::temp_directory_path() / ("brimlet-board-" + std::to_string(::getpid()));
    // The folder is removed and not made again, so the service has to create it when it first
    // writes the board.
    fs::remove_all(dir);
    const fs::path file = dir / "leaderboard.txt";
    // This has no player name, so the Ari found after rereading can only have come from the file.
    const engine::LocalGameServices::Config config{.file = file, .header = "mygame-leaderboard 1"};
    {
        engine::LocalGameServices services({.file = file, .header = config.header, .playerName = "Ari"});
        services.SetClock([] { return std::time_t{1798000000}; });
        services.Initialize({});
        services.Activate();
        services.Authenticate(nullptr);
        // The scores 10 to 1200 come in rising order, so each new one is a best and gets a row.
        // With a hundred kept, the lowest twenty, 10 to 200, drop out and 210 is last.
        for (int s = 1; s <= 120; ++s) services.ReportScore(s * 10, "board", nullptr);
    }
    std::ifstream written(file);
    std::string firstLine;
    std::getline(written, firstLine);
    EXPECT_EQ(firstLine, "mygame-leaderboard 1") << "the board is written with the header it was given";
    engine::LocalGameServices reread(config);
    const auto& board = reread.Board("board");
    ASSERT_EQ(board.size(), engine::LocalGameServices::kKeep);
    EXPECT_EQ(board.front().score, 1200);
    EXPECT_EQ(board.back().score, 210);
    EXPECT_EQ(board.front().player, "Ari");
    EXPECT_EQ(board.front().date.size(), 10u);  // YYYY-MM-DD

    // Another game's board, or a damaged file, is kept aside and a new board starts.
    engine::LocalGameServices other({.file = file, .header = "othergame-leaderboard 1"});
    EXPECT_TRUE(other.Board("board").empty());
    // A header that does not match is treated like damage: the old file is moved aside under a
    // number, not overwritten.
    EXPECT_TRUE(fs::exists(dir / "leaderboard.txt.damaged-1"));
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next service reads it.
    std::ofstream(file, std::ios::trunc) << "garbage\n";
    engine::LocalGameServices damaged(config);
    EXPECT_TRUE(damaged.Board("board").empty());
    // The number goes up, so the file set aside earlier is still there.
    EXPECT_TRUE(fs::exists(dir / "leaderboard.txt.damaged-2"));
    fs::remove_all(dir);
}

TEST(AppLeaderboardFile, ScoresNeedASignedInPlayer) {
    engine::LocalGameServices services;
    // Starts as true so that the false below must have come from the callback.
    bool result = true;
    services.ReportScore(5, "board", [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    EXPECT_TRUE(services.Board("board").empty());
}

// The player's standing best, reported again, is not a second row; any other
// score is a row of its own, an equal lower score included.
TEST(AppLeaderboardFile, TheStandingBestIsKeptOnce) {
    engine::LocalGameServices services;
    services.Initialize({});
    services.Activate();
    services.Authenticate(nullptr);
    struct Case {
        int64_t score;
        std::size_t rows;
    };
    // Only a score equal to the best so far adds no row. The second 50 equals the best and is
    // skipped, while 30 is below it and gets a row both times. The third 50 is still the best, but
    // after 70 it no longer is, so the last 50 becomes the fifth row.
    for (const Case& c : {Case{50, 1}, Case{50, 1}, Case{30, 2}, Case{30, 3}, Case{50, 3}, Case{70, 4}, Case{70, 4},
                          Case{50, 5}}) {
        bool ok = false;
        services.ReportScore(c.score, "board", [&](bool done) { ok = done; });
        // A repeated best adds no row but still counts as reported, so the caller sees no failure.
        EXPECT_TRUE(ok) << c.score;
        EXPECT_EQ(services.Board("board").size(), c.rows) << "after " << c.score;
    }
}

TEST(AppTexts, TheGameTextsExistInBothLanguages) {
    // Binary mode hands the table the file's own bytes, with no change to line ends on platforms
    // that would convert them.
    std::ifstream in(fs::path(BRIMLET_TEST_CONTENT_DIR) / "Localization.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    engine::LocalizationTable table;
    engine::TableProblem problem;
    ASSERT_TRUE(table.Load(text.str(), "Localization.txt", problem)) << problem.Format();
    ASSERT_TRUE(table.SetCurrentLanguage("Korean"));
    const std::string koreanQuit = table.Get("0005");
    ASSERT_TRUE(table.SetCurrentLanguage("English"));
    EXPECT_EQ(table.Get("0005"), "Do you really want to quit?");
    // An empty Korean text would fall back to the English one, so a difference shows that the
    // Korean column is filled in.
    EXPECT_NE(koreanQuit, table.Get("0005"));
    EXPECT_TRUE(engine::IsOpenableAddress(table.Get("0019")));
}

TEST(AppTexts, LanguageFollowsTheSystem) {
    struct Case {
        const char* system;
        const char* language;
    };
    // The language is Korean with or without a region behind ko; any other system language here,
    // an empty one and C included, gives English.
    for (const Case& c : {Case{"ko_KR.UTF-8", "Korean"}, Case{"ko", "Korean"}, Case{"en_US.UTF-8", "English"},
                          Case{"ja_JP.UTF-8", "English"}, Case{"", "English"}, Case{"C", "English"}}) {
        EXPECT_STREQ(GameApplication::LanguageFor(c.system), c.language) << c.system;
    }
}


TEST(AppTexts, TheApplicationObjectPicksKoreanForAKoreanSystem) {
    for (const char* system : {"ko_KR.UTF-8", "en_GB.UTF-8"}) {
        engine::Engine e(engine::EngineConfig{.seed = 1, .systemLanguage = system});
        e.GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
        gamefixture::RegisterGameScenes(e);
        // The content root and the scenes have to be registered first, because loading the scene
        // makes the application object, which reads the texts.
        e.LoadScene(brimlet::kGameScene);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the name begins with ko.
        const bool korean = std::string(system).rfind("ko", 0) == 0;
        EXPECT_EQ(GameApplication::get()->Texts().CurrentLanguage(), korean ? "Korean" : "English");
        EXPECT_EQ(GameApplication::get()->Text("0023"), korean ? "점수" : "Score");
    }
}

TEST(AppTexts, TableErrorsNameTheLineAndKey) {
    engine::LocalizationTable table;
    engine::TableProblem problem;
    EXPECT_FALSE(table.Load("key\tKorean\tEnglish\n0001\tonly one\n", "L.txt", problem));
    EXPECT_EQ(problem.Format(), "L.txt:2: field '0001': expected 2 texts, found 1");
    EXPECT_FALSE(table.Load("key\tKorean\tEnglish\na\t1\t2\na\t3\t4\n", "L.txt", problem));
    EXPECT_EQ(problem.line, 3);
    EXPECT_FALSE(table.Load("", "L.txt", problem));
    // A missing key shows the key; an empty text falls back to another language.
    ASSERT_TRUE(table.Load("key\tKorean\tEnglish\nhello\t\tHello\n", "L.txt", problem));
    table.SetCurrentLanguage("Korean");
    // The two tabs in a row leave the Korean text empty, so the English one is shown instead.
    EXPECT_EQ(table.Get("hello"), "Hello");
    EXPECT_EQ(table.Get("nope"), "nope");
}

TEST(AppAddresses, OnlyHttpAndHttpsAddressesOpen) {
    struct Case {
        const char* address;
        bool openable;
    };
    // The scheme alone is not enough: an https address is still refused when it has no host, or
    // when it holds a space, a quote or a line break.
    for (const Case& c : {Case{"https://example.com/brimlet", true}, Case{"http://example.com", true},
                          Case{"ftp://example.com", false}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"https://", false},
                          Case{"https://-n example.com", false}, Case{"https://a.com/ b", false},
                          Case{"https://a.com/\"$(reboot)\"", false}, Case{"https://a.com/\nx", false},
                          Case{"", false}, Case{"example.com", false}}) {
        EXPECT_EQ(engine::IsOpenableAddress(c.address), c.openable) << c.address;
    }
    std::vector<std::string> opened;
    // Stands in for the system's opener, so the test starts no browser and can see which addresses
    // get through.
    engine::SetAddressOpener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    EXPECT_TRUE(engine::OpenAddress("https://example.com/brimlet"));
    EXPECT_FALSE(engine::OpenAddress("file:///etc/passwd"));
    // The opener refers to the local list, so it is taken out again before that list goes away.
    engine::SetAddressOpener(nullptr);
    // The file address is missing from the list, so it was refused before the opener was called.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/brimlet"});
}

TEST(AppSplash, TheLoadingLineUsesTheGeneralFormat) {
    // The general format drops trailing zeros, so whole percentages show no decimal point while
    // 12.5 keeps its digit.
    EXPECT_EQ(brimlet::Logo::ProgressLine(0.9f), "Loading 90%");
    EXPECT_EQ(brimlet::Logo::ProgressLine(0.0f), "Loading 0%");
    EXPECT_EQ(brimlet::Logo::ProgressLine(1.0f), "Loading 100%");
    EXPECT_EQ(brimlet::Logo::ProgressLine(0.125f), "Loading 12.5%");
    // Shares of the load as the engine works them out in floats.
    EXPECT_EQ(brimlet::Logo::ProgressLine(0.9f * 3.0f / 4.0f), "Loading 67.5%");
    // 0.9 has no exact value in binary, so the product is slightly off; rounding to six
    // significant digits, the general format's default, still gives 89.1.
    EXPECT_EQ(brimlet::Logo::ProgressLine(0.9f * 99.0f / 100.0f), "Loading 89.1%");
    EXPECT_EQ(brimlet::Logo::ProgressLine(0.9f * 1.0f / 3.0f), "Loading 30%");
}

TEST(AppSplash, TheSplashLoadsTheGameSceneInStepsAndShowsProgress) {
    engine::Engine e(engine::EngineConfig{.seed = 1});
    e.GetResources().AddRoot(BRIMLET_TEST_CONTENT_DIR);
    gamefixture::RegisterGameScenes(e);
    e.LoadScene(brimlet::kSplashScene);
    // This points into the splash scene and is good only while that scene is loaded.
    engine::Text* line = e.GetScene().FindByName("Loading")->GetComponent<engine::Text>();
    std::vector<std::string> lines;
    int frames = 0;
    // The limit ends the loop if the game scene never comes; the check after it then fails.
    while (e.CurrentSceneName() != brimlet::kGameScene && frames < 200) {
        e.Step(1.0f / 60.0f);
        ++frames;
        // Step may have changed the scene, and the text goes with the splash, so the scene's name
        // is checked again before the line is read.
        if (e.CurrentSceneName() == brimlet::kSplashScene) lines.push_back(line->GetText());
    }
    ASSERT_EQ(e.CurrentSceneName(), brimlet::kGameScene);
    // The content's files are small: the splash's first frame reads nothing,
    // the next reads them all and makes the game scene.
    EXPECT_GE(frames, 2) << "the splash should show before the game scene is made";
    ASSERT_FALSE(lines.empty());
    // The line is already filled in on the first frame, before any file has been read.
    EXPECT_EQ(lines.front(), "Loading 0%");
    for (const auto& l : lines) EXPECT_EQ(l.rfind("Loading ", 0), 0u) << l;
    // The game scene took over, with the profile and sound manager made once.
    EXPECT_NE(e.GetScene().FindWithTag(brimlet::kGameManagerTag), nullptr);
    // The splash's objects must be gone, so the new scene replaced it and was not added beside it.
    EXPECT_EQ(e.GetScene().FindByName("Loading"), nullptr);
    EXPECT_EQ(e.GetResources().CacheSize(), 0u) << "the preloaded files are let go once the scene is made";
}

}  // namespace
