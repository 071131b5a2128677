// The lobby's menu panels played through presses: the Character panel and its
// looks, the Courses panel and its choice, and the shop that sells the looks.
#include <gtest/gtest.h>

#include <string>

#include "engine/KeyValueStore.h"
#include "engine/Widgets.h"
#include "profile/SoundManager.h"
#include "profile/User.h"
#include "screens/Lobby.h"
#include "shell/MenuPanels.h"
#include "tests/screens/ScreensFixture.h"

namespace {

using brimlet::MenuState;
using brimlet::Shop;
using brimlet::User;

class ScreensPanels : public screensfixture::ScreensFixture {
protected:
    void PrepareContent(engine::Resources&) override {
        if (gold > 0) engine->GetStore().Set(User::kGoldKey, gold);
    }
    void Open(const char* button) {
        Seconds(0.6f);
        Click("Lobby/Options");
        Click((std::string("Lobby/OptionsPanel/Content/") + button).c_str());
    }
    // The widget a press at the centre of `path` reaches.
    engine::Widget* HitAt(std::string_view path) {
        const engine::Rect r = Find(path)->GetComponent<engine::Widget>()->WorldRect();
        const auto& canvas = *engine->GetScene().FindWithTag(brimlet::kCanvasTag)->GetComponent<engine::Canvas>();
        return engine::ui::HitTest(canvas, (r.min + r.max) * 0.5f);
    }
    static bool Under(const engine::SceneObject& o, const engine::SceneObject* root) {
        for (const engine::SceneObject* p = &o; p; p = p->Parent()) {
            if (p == root) return true;
        }
        return false;
    }
    int32_t gold = 0;
};

TEST_F(ScreensPanels, TheShopOpensOverItsPanelAndClosesWithIt) {
    for (const char* panel : {"CharacterPanel", "StagePanel"}) {
        SCOPED_TRACE(panel);
        Open(std::string(panel) == "CharacterPanel" ? "CharacterButton" : "CourseButton");
        const std::string at = std::string("Lobby/") + panel;
        ASSERT_TRUE(Shown(at));
        Click(at + "/Card/ShopButton");
        ASSERT_TRUE(Shown("Lobby/ShopPanel"));
        // Drawn last of the lobby, so over the panel; its card covers the panel's buttons.
        const engine::SceneObject& lobby = *Find("Lobby");
        EXPECT_EQ(lobby.Children().back(), Find("Lobby/ShopPanel"));
        ASSERT_NE(HitAt(at + "/Card/BackButton"), nullptr);
        EXPECT_TRUE(Under(HitAt(at + "/Card/BackButton")->Object(), Find("Lobby/ShopPanel")));
        // A press on the shade round the shop's card closes the shop, not the panel.
        engine->GetInput().QueuePress(ScreenPoint({360.0f, 8.0f}));
        Frames(1);
        EXPECT_FALSE(Shown("Lobby/ShopPanel"));
        EXPECT_TRUE(Shown(at));
        // Back with the shop open closes both and returns to the lobby.
        Click(at + "/Card/ShopButton");
        ASSERT_TRUE(Shown("Lobby/ShopPanel"));
        Get<brimlet::MenuPanel>(at).OnClickBack();
        Frames(1);
        EXPECT_FALSE(Shown("Lobby/ShopPanel"));
        EXPECT_FALSE(Shown(at));
        EXPECT_EQ(Menu(), MenuState::Lobby);
    }
    // The lobby takes its start tap again.
    Seconds(0.6f);
    TapEmpty();
    EXPECT_EQ(Menu(), MenuState::Game);
}

class ScreensPanelsWithGold : public ScreensPanels {
protected:
    void SetUp() override {
        gold = 20000;
        ScreensPanels::SetUp();
    }
};

TEST_F(ScreensPanelsWithGold, APanelKeepsPressesFromTheLobbyUnderIt) {
    Open("CharacterButton");
    ASSERT_TRUE(Get<brimlet::AnimatedButton>("Lobby/UpgradeTotal").interactable);
    // The lobby's buttons that stick out beside the panel's card, under its shade.
    const engine::Rect card = Find("Lobby/CharacterPanel/Card")->GetComponent<engine::Widget>()->WorldRect();
    const bool optionsOpen = Get<brimlet::Lobby>("Lobby").OptionsOpen();
    for (const char* button : {"Lobby/Options", "Lobby/Ranking"}) {
        const engine::Rect r = Find(button)->GetComponent<engine::Widget>()->WorldRect();
        const engine::Vector2 beside{(r.min.x + r.max.x) * 0.5f, r.max.y > card.max.y ? r.max.y - 4.0f : r.min.y + 4.0f};
        ASSERT_FALSE(card.Contains(beside)) << button;
        engine->GetInput().QueuePress(ScreenPoint(beside));
        Seconds(0.5f);
    }
    EXPECT_EQ(Get<brimlet::Lobby>("Lobby").OptionsOpen(), optionsOpen);
    EXPECT_FALSE(Shown("Leaderboard/Screen"));
    EXPECT_TRUE(Shown("Lobby/CharacterPanel"));
}

TEST_F(ScreensPanelsWithGold, TheShopSellsALookOnceAndThePanelWearsIt) {
    Open("CharacterButton");
    Click("Lobby/CharacterPanel/Card/ShopButton");
    EXPECT_EQ(TextAt("Lobby/ShopPanel/Card/Gold"), "20000");
    // What 20000 covers can be bought; what it does not cannot.
    for (int look = 1; look < User::kLooks; ++look) {
        const std::string row = "Lobby/ShopPanel/Card/Row" + std::to_string(look) + "/Buy";
        EXPECT_EQ(Get<brimlet::AnimatedButton>(row).interactable, Shop::kPrices[static_cast<std::size_t>(look)] <= 20000)
            << look;
        EXPECT_EQ(TextAt(row + "/Price"), std::to_string(Shop::kPrices[static_cast<std::size_t>(look)]));
    }
    const uint64_t writes = engine->GetStore().WriteCount();
    const uint32_t sounds = brimlet::SoundManager::PlayCount(brimlet::SOUND::SD_SFX_UPGRADE);
    Click("Lobby/ShopPanel/Card/Row2/Buy");
    EXPECT_EQ(engine->GetStore().WriteCount(), writes + 1);
    EXPECT_EQ(brimlet::SoundManager::PlayCount(brimlet::SOUND::SD_SFX_UPGRADE), sounds + 1);
    EXPECT_EQ(Profile().Gold(), 20000 - Shop::kPrices[2]);
    EXPECT_TRUE(Profile().OwnsLook(2));
    EXPECT_EQ(Profile().Look(), 2);
    EXPECT_EQ(TextAt("Lobby/ShopPanel/Card/Gold"), std::to_string(20000 - Shop::kPrices[2]));
    EXPECT_EQ(TextAt("Lobby/ShopPanel/Card/Row2/Buy/Price"), brimlet::GameApplication::get()->Text("0116"));
    EXPECT_FALSE(Get<brimlet::AnimatedButton>("Lobby/ShopPanel/Card/Row2/Buy").interactable);
    // Bought looks are not bought twice.
    Click("Lobby/ShopPanel/Card/Row2/Buy");
    EXPECT_EQ(engine->GetStore().WriteCount(), writes + 1);
    // The panel under the shop shows the look now worn, and its swatch chosen.
    EXPECT_EQ(Get<brimlet::Character>("Lobby/CharacterPanel").Shown(), 2);
    EXPECT_FALSE(Find("Lobby/CharacterPanel/Card/Swatch2/Lock")->ActiveSelf());
    EXPECT_TRUE(Find("Lobby/CharacterPanel/Card/Swatch3/Lock")->ActiveSelf());
    // Back in the lobby, the gold shown is what is left.
    Get<brimlet::MenuPanel>("Lobby/CharacterPanel").OnClickBack();
    Frames(1);
    EXPECT_EQ(TextAt("Lobby/GoldPill/Gold"), std::to_string(20000 - Shop::kPrices[2]));
}

TEST_F(ScreensPanelsWithGold, ASwatchWearsAnOwnedLookAndOnlyShowsOneNotOwned) {
    ASSERT_TRUE(Profile().BuyLook(1, Shop::kPrices[1]));
    Open("CharacterButton");
    EXPECT_EQ(Get<brimlet::Character>("Lobby/CharacterPanel").Shown(), 1);
    Click("Lobby/CharacterPanel/Card/Swatch0");
    EXPECT_EQ(Profile().Look(), 0);
    EXPECT_EQ(engine->GetStore().Get(User::kLookKey), 0);
    Click("Lobby/CharacterPanel/Card/Swatch4");
    EXPECT_EQ(Get<brimlet::Character>("Lobby/CharacterPanel").Shown(), 4);
    EXPECT_EQ(Profile().Look(), 0) << "a look not owned is shown, not worn";
    EXPECT_EQ(TextAt("Lobby/CharacterPanel/Card/Status"), std::to_string(Shop::kPrices[4]));
}

TEST_F(ScreensPanels, ThePickedCourseIsKeptAndLaidForTheNextRuns) {
    EXPECT_EQ(Profile().Course(), User::kRandomCourse);
    Open("CourseButton");
    EXPECT_TRUE(Find("Lobby/StagePanel/Card/Selected")->ActiveSelf()) << "random is chosen at first";
    Click("Lobby/StagePanel/Card/Course4");
    EXPECT_EQ(Profile().Course(), 4);
    EXPECT_EQ(engine->GetStore().Get(User::kCourseKey), 4);
    EXPECT_FALSE(Find("Lobby/StagePanel/Card/Selected")->ActiveSelf());
    // Back lays the picked course at once: the lobby shows its start.
    Get<brimlet::MenuPanel>("Lobby/StagePanel").OnClickBack();
    Frames(1);
    EXPECT_EQ(Tiles().PatternsIndex(), 3);
    // And every run after it takes it.
    for (int run = 0; run < 3; ++run) {
        Manager().GameInit();
        EXPECT_EQ(Tiles().PatternsIndex(), 3) << run;
    }
}

TEST_F(ScreensPanels, EachCourseShowsTheBestOnIt) {
    // A run on course 2 scoring 40, banked as the result screen banks it.
    Profile().Calculate(Player());
    brimlet::Player run;
    run.SetScore(40);
    Profile().Update(run, 2);
    Open("CourseButton");
    for (int n = 1; n <= User::kCourses; ++n) {
        EXPECT_EQ(TextAt("Lobby/StagePanel/Card/Course" + std::to_string(n) + "/Best"), n == 2 ? "40" : "0") << n;
    }
}

}  // namespace
