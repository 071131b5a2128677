// Whole sessions through the screens, driven by presses at screen positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/Balance.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/GameServices.h"
#include "engine/Platform.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "screens/Leaderboard.h"
#include "screens/Lobby.h"
#include "screens/Result.h"
#include "shell/GPGSIds.h"
#include "shell/GameApplication.h"
#include "tests/screens/ScreensFixture.h"

namespace {

using brimlet::MenuState;
using brimlet::RnL;
using brimlet::SOUND;

// Plays sessions through the menus: it presses named objects or screen points, lets frames run,
// and reads the menu state, texts, buttons, stored profile and sound counts. ScreensFlow adds two
// shared moves, starting a run by a tap and falling out of it. ScreensShop and its subclasses fill
// the store before the game starts, so that a test begins from a chosen profile. A run goes from
// Lobby to Game to Result, then back to Lobby by a tap or to Game by a continue. Waits between
// presses matter, because the lobby ignores a tap that comes too early.
class ScreensFlow : public screensfixture::ScreensFixture {
protected:
    // Hops into the lane the next tile is not in, and waits for the result screen.
    void Fall() {
        const RnL lane = Manager().NextLane();
        // A fatal assertion ends only this helper, not the calling test, so the test's later
        // checks still run and may fail as well.
        ASSERT_NE(lane, RnL::None);
        HopTo(lane == RnL::Left ? RnL::Right : RnL::Left);
        ASSERT_TRUE(RunUntil([&] { return Menu() == MenuState::Result; }, 10.0f));
    }
    // Needs the lobby to be showing. The 0.6 s wait passes the half second in which the lobby
    // ignores taps.
    void StartByTap() {
        Seconds(0.6f);
        TapEmpty();
        ASSERT_EQ(Menu(), MenuState::Game);
    }
};

TEST_F(ScreensFlow, AFirstSessionFromAnEmptyProfile) {
    ASSERT_EQ(Menu(), MenuState::Lobby);
    EXPECT_EQ(TextAt("Lobby/GoldPill/Gold"), "0");
    EXPECT_EQ(TextAt("Lobby/Best"), "0");
    // A tap in the first half second is ignored.
    TapEmpty();
    EXPECT_EQ(Menu(), MenuState::Lobby);
    StartByTap();

    // The first run puts up the hint; the first tap only takes it away.
    EXPECT_TRUE(Shown("Game/TouchL/HintL"));
    // Taken before the hint goes, so that a hop caused by the dismissing tap would show as a
    // changed tile.
    const int tileBefore = Player().TileID();
    EXPECT_EQ(TextAt("Game/TouchL/HintL/Words"), brimlet::GameApplication::get()->Text("0020"));
    DismissHint();
    EXPECT_FALSE(Shown("Game/TouchL/HintL"));
    EXPECT_EQ(Player().TileID(), tileBefore) << "dismissing the hint must not hop";

    HopRight();
    HopRight();
    EXPECT_EQ(TextAt("Game/Score"), std::to_string(Player().Score()));
    Fall();

    // The result screen counts down from 9 with a full ring.
    EXPECT_EQ(TextAt("Result/ContinueHolder/Continue/Count"), "9");
    // The ring drains from the first frame on: a tenth of each frame.
    EXPECT_NEAR(Get<engine::Image>("Result/ContinueHolder/Continue/Ring").FillAmount(), 1.0f, 0.01f);
    EXPECT_EQ(TextAt("Result/Card/Score"), std::to_string(Player().Score()));
    EXPECT_EQ(TextAt("Result/Card/Gold"), "20");
    EXPECT_TRUE(Shown("Result/Card/Double"));
    // Two and a half seconds pass two whole-second steps, 9 to 8 to 7, and stop midway to the
    // next, so the exact frame lengths do not matter.
    Seconds(2.5f);
    EXPECT_EQ(TextAt("Result/ContinueHolder/Continue/Count"), "7");

    // A tap on empty screen banks the run and goes back to the lobby.
    TapEmpty();
    EXPECT_EQ(Menu(), MenuState::Lobby);
    EXPECT_EQ(Profile().Gold(), 20);
    EXPECT_EQ(TextAt("Lobby/GoldPill/Gold"), "20");
    EXPECT_EQ(TextAt("Lobby/Best"), std::to_string(Profile().Score()));
    // Reads the store itself, to show that banking also saves the gold and does not only change
    // the profile in memory.
    EXPECT_EQ(engine->GetStore().Get(brimlet::User::kGoldKey, 0), 20);
}

TEST_F(ScreensFlow, AContinueWithinTheCountDownAndTheSecondFall) {
    StartByTap();
    DismissHint();
    HopRight();
    Fall();
    // Kept to show that a continue goes on from the old score: one more hop must bring it above
    // this value.
    const int scoreAtFall = Player().Score();
    Seconds(3.0f);
    Click("Result/ContinueHolder/Continue");
    ASSERT_EQ(Menu(), MenuState::Game);
    EXPECT_EQ(Player().Count(), 1);
    EXPECT_FALSE(Shown("Game/TouchL/HintL")) << "the hint is only for the first run";
    EXPECT_EQ(Profile().Gold(), 0) << "a continue banks nothing";

    Seconds(1.0f);
    HopRight();
    EXPECT_GT(Player().Score(), scoreAtFall);
    Fall();
    // Already continued: no count-down, an empty ring, a grey button.
    EXPECT_EQ(TextAt("Result/ContinueHolder/Continue/Count"), "0");
    EXPECT_FLOAT_EQ(Get<engine::Image>("Result/ContinueHolder/Continue/Ring").FillAmount(), 0.0f);
    EXPECT_FALSE(Get<brimlet::AnimatedButton>("Result/ContinueHolder/Continue").interactable);
    EXPECT_EQ(Get<engine::Image>("Result/ContinueHolder/Continue").color, brimlet::AnimatedButton::kTintOff);
    // The 1.5 s wait is longer than one count-down step, so a count-down still running would add
    // at least one sound to this number.
    const uint32_t ticks = brimlet::SoundManager::PlayCount(SOUND::SD_SFX_COUNTDOWN);
    Seconds(1.5f);
    EXPECT_EQ(brimlet::SoundManager::PlayCount(SOUND::SD_SFX_COUNTDOWN), ticks);
    // Pressing the grey button does nothing; restart banks the continued run once.
    Click("Result/ContinueHolder/Continue");
    EXPECT_EQ(Menu(), MenuState::Result);
    // Worked out on the result screen, before the tap that banks it. With Player().Gold() at 0 it
    // is 2 * (0 + 20) = 40. The card and then the profile must both show this figure, so banking
    // twice would give a larger profile value.
    const int expected = 2 * (Player().Gold() + 10 * 2);
    EXPECT_EQ(TextAt("Result/Card/Gold"), std::to_string(expected));
    TapEmpty();
    EXPECT_EQ(Profile().Gold(), expected);
}

TEST_F(ScreensFlow, ContinueIsRefusedOnceTheCountDownHasRunOut) {
    StartByTap();
    DismissHint();
    Fall();
    // Just past the ten seconds the count-down lasts, so both the number and the button have
    // reached their end state.
    Seconds(10.5f);
    EXPECT_EQ(TextAt("Result/ContinueHolder/Continue/Count"), "0");
    // An absolute count, not a difference from an earlier reading, so it holds only if no
    // count-down sound was counted before this fall.
    EXPECT_EQ(brimlet::SoundManager::PlayCount(SOUND::SD_SFX_COUNTDOWN), 10u);
    EXPECT_FALSE(Get<brimlet::AnimatedButton>("Result/ContinueHolder/Continue").interactable);
    Click("Result/ContinueHolder/Continue");
    EXPECT_EQ(Menu(), MenuState::Result);
}

// Profiles made to order: gold and levels in the store before the game starts.
class ScreensShop : public ScreensFlow {
protected:
    // Loads both price tables before calling StoreBefore, because a subclass may work out its
    // starting gold from them.
    void PrepareContent(engine::Resources& resources) override {
        auto table = [&](const char* file, bool gold) {
            return *brimlet::Balance::ParseUpgradeList(*resources.LoadText(file), gold);
        };
        total = table(brimlet::Balance::kTotalFile, false);
        goldTable = table(brimlet::Balance::kGoldFile, true);
        StoreBefore(engine->GetStore());
    }
    // Leaves the store as it is by default; a subclass overrides it to set only the keys its tests
    // depend on.
    virtual void StoreBefore(engine::KeyValueStore& store) { (void)store; }
    // Indexed by level: entry 1 holds the cost of going from level 0 to level 1.
    std::vector<brimlet::UPGRADE> total, goldTable;
};

class ScreensShopNearlyBroke : public ScreensShop {
protected:
    // Enough for the first gauge level or the first gold level, not for both.
    void StoreBefore(engine::KeyValueStore& store) override {
        // This is the sum of the two prices less one. With costs of 100 and 150 it gives 150 + 100
        // - 1 = 249: either can be bought, but buying the first leaves 149, one short of the
        // second.
        gold = std::max(total[1].cost, goldTable[1].cost) + std::min(total[1].cost, goldTable[1].cost) - 1;
        store.Set(brimlet::User::kGoldKey, gold);
    }
    int gold = 0;
};

TEST_F(ScreensShopNearlyBroke, APurchaseTurnsAnotherPanelUnavailable) {
    // Checks the setup itself: if the gold covered both purchases, the panel below would rightly
    // stay available and the test would show nothing.
    ASSERT_LT(gold - total[1].cost, goldTable[1].cost);
    EXPECT_TRUE(Get<brimlet::AnimatedButton>("Lobby/UpgradeGold").interactable);
    EXPECT_EQ(TextAt("Lobby/UpgradeTotal/Level"), "0");
    EXPECT_EQ(TextAt("Lobby/UpgradeTotal/Price"), std::to_string(total[1].cost));
    const uint32_t upgrades = brimlet::SoundManager::PlayCount(SOUND::SD_SFX_UPGRADE);
    // The available look is recorded before the purchase, so the later checks ask only that sprite
    // and ink change, whatever the artwork is.
    const engine::Sprite* availableLook = Get<engine::Image>("Lobby/UpgradeGold").sprite;
    const engine::Color availableInk = Get<engine::Text>("Lobby/UpgradeGold/Name").color;
    Seconds(0.6f);
    Click("Lobby/UpgradeTotal");
    EXPECT_EQ(brimlet::SoundManager::PlayCount(SOUND::SD_SFX_UPGRADE), upgrades + 1);
    EXPECT_EQ(Menu(), MenuState::Lobby) << "a press on a card is not a tap to start";
    EXPECT_EQ(Profile().TotalLevel(), 1);
    // The profile pays at once, while the label in the lobby takes a moment to count down to the
    // same amount.
    EXPECT_EQ(Profile().Gold(), gold - total[1].cost);
    EXPECT_EQ(TextAt("Lobby/UpgradeTotal/Level"), "1");
    EXPECT_EQ(TextAt("Lobby/UpgradeTotal/Price"), std::to_string(total[2].cost));
    // The gold panel now costs more than is left: unavailable at once, with its other look.
    EXPECT_FALSE(Get<brimlet::AnimatedButton>("Lobby/UpgradeGold").interactable);
    EXPECT_EQ(TextAt("Lobby/UpgradeGold/Name").empty(), false);
    EXPECT_NE(Get<engine::Text>("Lobby/UpgradeGold/Name").color, availableInk);
    EXPECT_NE(Get<engine::Image>("Lobby/UpgradeGold").sprite, availableLook);
    // The gold counts down to what is left.
    Seconds(0.7f);
    EXPECT_EQ(TextAt("Lobby/GoldPill/Gold"), std::to_string(gold - total[1].cost));
    EXPECT_EQ(engine->GetStore().Get(brimlet::User::kTotalLevelKey, 0), 1);
}

class ScreensShopAtTheTop : public ScreensShop {
protected:
    void StoreBefore(engine::KeyValueStore& store) override {
        // Plenty of gold, so that a refusal can come only from the level having reached its top.
        store.Set(brimlet::User::kGoldKey, 1000000);
        store.Set(brimlet::User::kTotalLevelKey, 100);
    }
};

TEST_F(ScreensShopAtTheTop, LevelHundredShowsMaxAndCannotBeBought) {
    EXPECT_EQ(TextAt("Lobby/UpgradeTotal/Level"), "100");
    EXPECT_EQ(TextAt("Lobby/UpgradeTotal/Price"), "MAX");
    EXPECT_FALSE(Get<brimlet::AnimatedButton>("Lobby/UpgradeTotal").interactable);
    // The control case: another panel can still be bought with the same gold.
    EXPECT_TRUE(Get<brimlet::AnimatedButton>("Lobby/UpgradeRecovery").interactable);
    Seconds(0.6f);
    Click("Lobby/UpgradeTotal");
    // The click must change neither level nor gold; a purchase that only stopped the level at 100
    // would still show in the gold.
    EXPECT_EQ(Profile().TotalLevel(), 100);
    EXPECT_EQ(Profile().Gold(), 1000000);
}

TEST_F(ScreensFlow, WithNoGoldEveryPanelIsUnavailable) {
    const brimlet::Lobby::Wiring& look = Get<brimlet::Lobby>("Lobby").GetWiring();
    // If both colours were equal, the colour check in the loop would pass for an available panel
    // too.
    ASSERT_NE(look.colors[0], look.colors[1]);
    for (const char* card : {"Lobby/UpgradeTotal", "Lobby/UpgradeRecovery", "Lobby/UpgradeGold"}) {
        EXPECT_FALSE(Get<brimlet::AnimatedButton>(card).interactable) << card;
        // Index 1 is the colour of an unavailable panel.
        EXPECT_EQ(Get<engine::Text>(std::string(card) + "/Level").color, look.colors[1]) << card;
    }
}

TEST_F(ScreensFlow, ExitAsksFirstAndQuitsOnlyOnOk) {
    Seconds(0.6f);
    Click("Lobby/Options");
    ASSERT_TRUE(Shown("Lobby/OptionsPanel/Content/Exit"));
    Click("Lobby/OptionsPanel/Content/Exit");
    ASSERT_TRUE(Shown("MessageBox"));
    EXPECT_EQ(TextAt("MessageBox/Card/Message"), brimlet::GameApplication::get()->Text("0005"));
    // The two buttons mirror each other about the middle of the card, OK at x 139 and Cancel at x
    // -139.
    EXPECT_EQ(Get<engine::Image>("MessageBox/Card/OK").anchoredPosition, (engine::Vector2{139, -153}));
    EXPECT_EQ(Get<engine::Image>("MessageBox/Card/Cancel").anchoredPosition, (engine::Vector2{-139, -153}));
    // The open box takes the taps that would otherwise start a run.
    TapEmpty();
    EXPECT_EQ(Menu(), MenuState::Lobby);
    Click("MessageBox/Card/Cancel");
    EXPECT_FALSE(Shown("MessageBox"));
    EXPECT_FALSE(engine->QuitRequested());

    // The options panel is still open behind the closed box, so Exit can be pressed again without
    // opening it first.
    Click("Lobby/OptionsPanel/Content/Exit");
    Click("MessageBox/Card/OK");
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(ScreensFlow, TheLinkOpensItsAddressOnlyAfterOk) {
    std::vector<std::string> opened;
    // Replaces the opener for the whole process, so that the address is recorded here instead of
    // being opened.
    engine::SetAddressOpener([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    Seconds(0.6f);
    Click("Lobby/Link");
    EXPECT_EQ(TextAt("MessageBox/Card/Message"), brimlet::GameApplication::get()->Text("0018"));
    Click("MessageBox/Card/Cancel");
    EXPECT_TRUE(opened.empty());
    Click("Lobby/Link");
    Click("MessageBox/Card/OK");
    // The opener holds a reference to the local vector, so it has to be taken out before the test
    // returns. Only EXPECT checks come before this line; a fatal assertion among them could return
    // early and leave the reference dangling.
    engine::SetAddressOpener({});
    EXPECT_EQ(opened, std::vector<std::string>{brimlet::GameApplication::get()->Text("0019")});
}

TEST_F(ScreensFlow, TheOptionsControlTogglesAndClosesWhenTheLobbyComesBack) {
    auto& animator = Get<engine::Animator>("Lobby/OptionsPanel");
    Seconds(0.6f);
    Click("Lobby/Options");
    EXPECT_TRUE(animator.GetBool("Open"));
    Click("Lobby/Options");
    EXPECT_FALSE(animator.GetBool("Open"));
    EXPECT_TRUE(Shown("Lobby/OptionsPanel/Content")) << "closing plays out";
    // The flag turns false at once, but the content stays until the clip has ended; one second is
    // the limit for that, not the expected length.
    EXPECT_TRUE(RunUntil([&] { return !Shown("Lobby/OptionsPanel/Content"); }, 1.0f)) << "the closing clip ends";
    Click("Lobby/Options");
    EXPECT_TRUE(animator.GetBool("Open"));
    // Leave and come back: the next press opens again.
    StartByTap();
    DismissHint();
    Fall();
    Seconds(0.6f);
    TapEmpty();
    ASSERT_EQ(Menu(), MenuState::Lobby);
    Seconds(0.6f);
    Click("Lobby/Options");
    // The panel was left open when the run started. Had it kept that state, this press would have
    // closed it and the flag would be false.
    EXPECT_TRUE(animator.GetBool("Open"));
}

TEST_F(ScreensFlow, SoundSwitchesShowTheirMarkersAndPersist) {
    Seconds(0.6f);
    Click("Lobby/Options");
    EXPECT_FALSE(Find("Lobby/OptionsPanel/Content/Music/MusicOff")->ActiveSelf());
    Click("Lobby/OptionsPanel/Content/Music");
    EXPECT_TRUE(Find("Lobby/OptionsPanel/Content/Music/MusicOff")->ActiveSelf());
    // A stored 1 means switched off. The default of 0 passed to Get makes a missing key read as
    // switched on.
    EXPECT_EQ(engine->GetStore().Get(brimlet::SoundManager::kBgmKey, 0), 1);
    EXPECT_TRUE(brimlet::SoundManager::MusicChannel()->mute);
    // The music switch must leave the effects audible, as the two are stored and muted separately.
    EXPECT_FALSE(brimlet::SoundManager::EffectChannel(0)->mute);

    Click("Lobby/OptionsPanel/Content/Sound");
    EXPECT_TRUE(Find("Lobby/OptionsPanel/Content/Sound/SoundOff")->ActiveSelf());
    EXPECT_EQ(engine->GetStore().Get(brimlet::SoundManager::kSfxKey, 0), 1);
    EXPECT_TRUE(brimlet::SoundManager::EffectChannel(0)->mute);
    Click("Lobby/OptionsPanel/Content/Sound");
    // A missing key would also read as 0, but the 1 seen above shows that the second press really
    // brought it back.
    EXPECT_EQ(engine->GetStore().Get(brimlet::SoundManager::kSfxKey, 0), 0);
}

// The store is kept between two games: the switches come back as they were left.
class ScreensSwitchesRestored : public ScreensShop {
protected:
    void StoreBefore(engine::KeyValueStore& store) override { store.Set(brimlet::SoundManager::kBgmKey, 1); }
};

// Nothing is pressed and no time is added, so the markers and the mute must come from the store
// during start-up.
TEST_F(ScreensSwitchesRestored, MarkersFollowTheStoredSwitchesAtTheFirstFrame) {
    EXPECT_TRUE(Find("Lobby/OptionsPanel/Content/Music/MusicOff")->ActiveSelf());
    EXPECT_FALSE(Find("Lobby/OptionsPanel/Content/Sound/SoundOff")->ActiveSelf());
    EXPECT_TRUE(brimlet::SoundManager::MusicChannel()->mute);
}

class ScreensLeaderboard : public ScreensShop {
protected:
    void StoreBefore(engine::KeyValueStore& store) override {
        store.Set(brimlet::User::kBestScoreKey, 321);
        auto client = std::make_unique<engine::LocalGameServices>();
        // The raw pointer is taken before ownership moves to the engine. It serves only to look
        // into the board, and is valid as long as the engine keeps this client.
        services = client.get();
        engine->SetGameServices(std::move(client));
    }
    engine::LocalGameServices* services = nullptr;
};

TEST_F(ScreensLeaderboard, RankingReportsTheBestAndListsTheBoard) {
    Seconds(0.6f);
    EXPECT_FALSE(Shown("Leaderboard/Screen"));
    Click("Lobby/Ranking");
    ASSERT_TRUE(Shown("Leaderboard/Screen"));
    EXPECT_EQ(services->LastShownBoard(), brimlet::GPGSIds::leaderboard_brimlet);
    // The board started empty, so its one row is the stored best of 321, reported by opening the
    // ranking.
    ASSERT_EQ(services->Board(brimlet::GPGSIds::leaderboard_brimlet).size(), 1u);
    EXPECT_EQ(Get<brimlet::Leaderboard>("Leaderboard").Board(), brimlet::GPGSIds::leaderboard_brimlet);
    engine::SceneObject* firstRow = Find("Leaderboard/Screen/Card/Row");
    EXPECT_TRUE(firstRow->ActiveSelf());
    EXPECT_EQ(firstRow->FindChild("Score")->GetComponent<engine::Text>()->GetText(), "321");
    EXPECT_FALSE(Shown("Leaderboard/Screen/Card/Empty"));
    // While it is open a tap does not start a run; its button closes it.
    TapEmpty();
    EXPECT_EQ(Menu(), MenuState::Lobby);
    Click("Leaderboard/Screen/Card/Close");
    EXPECT_FALSE(Shown("Leaderboard/Screen"));
}

// Each opening reports the same best again; the board keeps it once. Each
// banked run after the sign-in is a row of its own.
TEST_F(ScreensLeaderboard, OneRowPerBankedRunHoweverOftenTheBoardIsOpened) {
    const std::string& board = brimlet::GPGSIds::leaderboard_brimlet;
    Seconds(0.6f);
    for (int opening = 0; opening < 3; ++opening) {
        Click("Lobby/Ranking");
        ASSERT_TRUE(Shown("Leaderboard/Screen"));
        EXPECT_EQ(services->Board(board).size(), 1u) << "opening " << opening;
        Click("Leaderboard/Screen/Card/Close");
    }
    std::vector<int32_t> banked;
    for (int run = 0; run < 2; ++run) {
        StartByTap();
        // Only the first run shows the hint. Later runs have none, so there is nothing to dismiss.
        if (run == 0) DismissHint();
        // The first run makes one hop and the second two, so the runs differ in length.
        for (int hop = 0; hop <= run; ++hop) HopRight();
        Fall();
        // Read while the result screen is up, before the tap that banks the run and returns to the
        // lobby.
        banked.push_back(Player().Score());
        Seconds(0.6f);
        TapEmpty();
        ASSERT_EQ(Menu(), MenuState::Lobby);
        // One row for the stored best and one for each run so far: 2 after run 0, 3 after run 1.
        EXPECT_EQ(services->Board(board).size(), 2u + static_cast<std::size_t>(run)) << "run " << run;
    }
    Click("Lobby/Ranking");
    const auto& rows = services->Board(board);
    ASSERT_EQ(rows.size(), 3u) << "the best once, and each banked run";
    EXPECT_EQ(rows[0].score, 321);
    std::vector<int32_t> listed{static_cast<int32_t>(rows[1].score), static_cast<int32_t>(rows[2].score)};
    // The board lists the highest score first, so the banked scores are put in that order too. The
    // stored 321 is expected to stay on top, which needs both short runs to score less.
    std::sort(banked.begin(), banked.end(), std::greater<>());
    EXPECT_EQ(listed, banked);
}

TEST_F(ScreensFlow, MenuPanelsOpenTheShopAndGoBackToTheLobby) {
    Seconds(0.6f);
    Click("Lobby/Options");
    Click("Lobby/OptionsPanel/Content/CharacterButton");
    ASSERT_TRUE(Shown("Lobby/CharacterPanel"));
    Click("Lobby/CharacterPanel/Card/ShopButton");
    ASSERT_TRUE(Shown("Lobby/ShopPanel"));
    // A tap on the shop's card keeps it; a tap on empty screen closes it.
    Press("Lobby/ShopPanel/Card");
    EXPECT_TRUE(Shown("Lobby/ShopPanel"));
    // A point outside the shop's card, queued directly. The press takes effect only in the frame
    // that follows.
    engine->GetInput().QueuePress(ScreenPoint({360.0f, 60.0f}));
    Frames(1);
    EXPECT_FALSE(Shown("Lobby/ShopPanel"));
    Click("Lobby/CharacterPanel/Card/BackButton");
    // Closing the shop led back to the character panel, so that one needs its own way out before
    // the lobby is clear.
    EXPECT_FALSE(Shown("Lobby/CharacterPanel"));
    EXPECT_EQ(Menu(), MenuState::Lobby);
}

}  // namespace

namespace {

TEST_F(ScreensFlow, EscapeInTheLobbyAsksWhetherToLeave) {
    engine->GetInput().QueueKey(engine::Key::Escape);
    // A queued key is handled when a frame runs, so the box cannot be up before this.
    Frames(1);
    ASSERT_TRUE(Shown("MessageBox"));
    EXPECT_EQ(TextAt("MessageBox/Card/Message"), brimlet::GameApplication::get()->Text("0005"));
    // A second Escape while it is open does not stack a second question.
    engine->GetInput().QueueKey(engine::Key::Escape);
    Frames(1);
    Click("MessageBox/Card/Cancel");
    // One Cancel has to be enough; a second question stacked by the second Escape would still be
    // showing here.
    EXPECT_FALSE(Shown("MessageBox"));
    EXPECT_FALSE(engine->QuitRequested());
}

}  // namespace

namespace {

TEST_F(ScreensFlow, CountDownStepsOnWholeSecondsFromTheStepFramesEvenWithLongFrames) {
    StartByTap();
    DismissHint();
    Fall();
    // Read after the fall, so that only sounds played by the later steps are compared.
    const uint32_t ticks = brimlet::SoundManager::PlayCount(SOUND::SD_SFX_COUNTDOWN);
    const std::string count = "Result/ContinueHolder/Continue/Count";
    // Frames of 0.7 s: every step waits two frames (1.4 s) and the next second
    // counts from that frame, so the number steps every 1.4 s.
    std::vector<std::string> shown;
    // Fourteen frames of 0.7 s make 9.8 s, just short of the ten seconds at which the ring is
    // empty.
    for (int frame = 1; frame <= 14; ++frame) {
        Frames(1, 0.7f);
        // Steps fall on every second frame: 0.7 s is still less than a second, 1.4 s is more. The
        // leftover 0.4 s is dropped, not carried over, or the number would step sooner.
        if (frame % 2 == 0) shown.push_back(TextAt(count));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"8", "7", "6", "5", "4", "3", "2"}));
    // The ring drains by frame time and is empty after 10 s, before the number
    // reaches 0: the next step ends the count-down with "2" still shown.
    Frames(1, 0.7f);
    // The fifteenth frame brings the total to 10.5 s, so the ring stops at 0 instead of going
    // below it.
    EXPECT_FLOAT_EQ(Get<engine::Image>("Result/ContinueHolder/Continue/Ring").FillAmount(), 0.0f);
    // This frame is only 0.7 s after the last step, so the end has not been noticed yet and a
    // continue is still offered.
    EXPECT_TRUE(Get<brimlet::AnimatedButton>("Result/ContinueHolder/Continue").interactable);
    Frames(1, 0.7f);
    EXPECT_EQ(TextAt(count), "2");
    EXPECT_FALSE(Get<brimlet::AnimatedButton>("Result/ContinueHolder/Continue").interactable);
    // Seven sounds for the seven numbers from 8 to 2; the step that ends the count-down plays
    // none.
    EXPECT_EQ(brimlet::SoundManager::PlayCount(SOUND::SD_SFX_COUNTDOWN), ticks + 7);
}

}  // namespace

namespace {

TEST_F(ScreensFlow, ATapRightAfterTheContinuePressKeepsTheContinue) {
    StartByTap();
    DismissHint();
    Fall();
    Seconds(1.0f);
    // Press is used here because the tap must land while the button's delayed action is still
    // waiting.
    Press("Result/ContinueHolder/Continue");
    TapEmpty();  // within the button's interval
    // Lets the button's interval run out, so that the continue takes effect if the tap did not
    // cancel it.
    Seconds(0.3f);
    EXPECT_EQ(Menu(), MenuState::Game);
    EXPECT_EQ(Player().Count(), 1);
    // The tap alone would have banked the run and gone to the lobby; no gold shows that it did
    // neither.
    EXPECT_EQ(Profile().Gold(), 0);
}

TEST_F(ScreensFlow, AContinueClickArrivingAfterTheRestartContinuesNothing) {
    StartByTap();
    DismissHint();
    Fall();
    Seconds(1.0f);
    auto& result = Get<brimlet::Result>("Result");
    // The handlers are called directly, without buttons or waiting, to force the order in which a
    // late continue follows a finished restart.
    result.OnClickRestart();
    ASSERT_EQ(Menu(), MenuState::Lobby);
    result.OnClickContinue();
    EXPECT_EQ(Menu(), MenuState::Lobby);
    // The continue must not be counted either, or the next run would start with its one continue
    // already used.
    EXPECT_EQ(Player().Count(), 0);
}

}  // namespace
