// The lobby as the game ships it, drawn by the null renderer: what the first
// frame a player sees would put on the screen, and what lies over what,
// without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/NullRenderer.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "screens/Lobby.h"
#include "tests/common/GameFixture.h"

namespace {

using engine::DrawList;
using engine::QuadRun;
using engine::SceneObject;

class LobbyFrame : public gamefixture::GameFixture {
protected:
    static constexpr engine::Vector2 kScreen{720, 1280};

    static void SetUpTestSuite() {
        std::string error;
        s_faces = new engine::FontFaces(engine::LoadFontFaces(error));
        ASSERT_TRUE(s_faces->regular) << error;
        s_metrics = new engine::FontMetrics(*s_faces);
    }
    static void TearDownTestSuite() {
        delete s_metrics;
        delete s_faces;
        s_metrics = nullptr;
        s_faces = nullptr;
    }
    void SetUp() override {
        // Measured in the real font, as the game lays its texts out.
        engine::Text::SetMetrics(s_metrics);
        GameFixture::SetUp();
        engine->SetScreenSize(kScreen);
        Frames(2);
        m_renderer = std::make_unique<engine::NullRenderer>(*s_faces);
    }
    void TearDown() override {
        m_renderer.reset();
        GameFixture::TearDown();
        engine::Text::SetMetrics(nullptr);
    }

    const DrawList& Draw() {
        m_renderer->Render(engine->GetScene(), kScreen);
        return m_renderer->Frame();
    }
    SceneObject* Find(std::string_view path) {
        SceneObject* o = engine->GetScene().FindWithTag("Canvas");
        std::size_t start = 0;
        while (o && start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            o = o->FindChild(path.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_NE(o, nullptr) << "no widget at " << path;
        return o;
    }
    static bool Under(const SceneObject* o, const SceneObject* ancestor) {
        for (; o; o = o->Parent()) {
            if (o == ancestor) return true;
        }
        return false;
    }
    static bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
        constexpr float e = 0.5f;
        return inner.min.x >= outer.min.x - e && inner.max.x <= outer.max.x + e && inner.min.y >= outer.min.y - e &&
               inner.max.y <= outer.max.y + e;
    }
    // Where a component's run sits in the drawing order (later is on top).
    static std::ptrdiff_t Place(const DrawList& list, const QuadRun* run) { return run - list.runs.data(); }

    static engine::FontFaces* s_faces;
    static engine::FontMetrics* s_metrics;
    std::unique_ptr<engine::NullRenderer> m_renderer;
};
engine::FontFaces* LobbyFrame::s_faces = nullptr;
engine::FontMetrics* LobbyFrame::s_metrics = nullptr;

TEST_F(LobbyFrame, TheBestScoreStandsAboveTheCardsAndEachCardsWordsLieOnIt) {
    ASSERT_EQ(Menu(), brimlet::MenuState::Lobby);
    const DrawList& list = Draw();
    // The course shows behind the lobby.
    EXPECT_TRUE(list.hasCamera);
    EXPECT_GT(list.Meshes(), 0);

    const auto* best = Find("Lobby/Best")->GetComponent<engine::Text>();
    const QuadRun* bestRun = list.RunOf(best);
    ASSERT_NE(bestRun, nullptr);
    EXPECT_EQ(bestRun->text, "0");
    EXPECT_EQ(bestRun->glyphs, 1);
    EXPECT_NEAR((bestRun->bounds.min.x + bestRun->bounds.max.x) / 2, kScreen.x / 2, 4);

    for (const char* name : {"Lobby/UpgradeTotal", "Lobby/UpgradeRecovery", "Lobby/UpgradeGold"}) {
        SCOPED_TRACE(name);
        SceneObject* card = Find(name);
        const QuadRun* cardRun = list.RunOf(card->GetComponent<engine::Image>());
        ASSERT_NE(cardRun, nullptr);
        EXPECT_GT(bestRun->bounds.min.y, cardRun->bounds.max.y) << "the best score stands above the cards";
        // Everything on the card (name, level, price, coin, icon) is drawn
        // after it, over it, and within it.
        int words = 0, pictures = 0;
        for (const QuadRun& run : list.runs) {
            if (&run == cardRun || !Under(&run.source->Object(), card)) continue;
            EXPECT_GT(Place(list, &run), Place(list, cardRun)) << run.source->Object().Name();
            EXPECT_TRUE(Inside(run.bounds, cardRun->bounds)) << run.source->Object().Name();
            (run.kind == QuadRun::Kind::Text ? words : pictures) += 1;
        }
        EXPECT_EQ(words, 4);     // name, level, its label, price
        EXPECT_EQ(pictures, 2);  // the coin and the icon
    }

    // The gold in hand sits on its pill.
    const QuadRun* pill = list.RunOf(Find("Lobby/GoldPill")->GetComponent<engine::Image>());
    const QuadRun* gold = list.RunOf(Find("Lobby/GoldPill/Gold")->GetComponent<engine::Text>());
    ASSERT_NE(pill, nullptr);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->text, "0");
    EXPECT_GT(Place(list, gold), Place(list, pill));
    EXPECT_TRUE(Inside(gold->bounds, pill->bounds));
}

// A lobby whose progress cannot be kept: the store lives in a folder that
// is a file, so the first save fails. The notice comes up at once, in the
// language of the texts, readable, and above the cards (the character
// stands below them), clear of the group above.
class LobbyWithoutSaving : public LobbyFrame {
protected:
    void Configure(engine::EngineConfig& config) override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("brimlet-lobby-notice-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "not-a-folder") << "a file where the data folder should be";
        config.storeFile = m_folder / "not-a-folder" / "store.txt";
        config.store = {.header = "brimlet-store 1", .folderName = "brimlet"};
    }
    void TearDown() override {
        LobbyFrame::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    std::filesystem::path m_folder;
};

// WCAG's relative luminance of an sRGB colour, and the contrast of two.
double Luminance(double r, double g, double b) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

TEST_F(LobbyWithoutSaving, ShowsALocalisedReadableNoticeAboveTheCards) {
    ASSERT_EQ(Menu(), brimlet::MenuState::Lobby);
    SceneObject* notice = Find("Lobby/StorageNotice");
    ASSERT_NE(notice, nullptr);
    Frames(2);
    EXPECT_FALSE(notice->ActiveInHierarchy()) << "nothing has failed yet";

    // A switch the player flips is saved at once; here that fails.
    Find("Lobby")->GetComponent<brimlet::Lobby>()->OnClickBgm();
    Frames(2);
    ASSERT_TRUE(engine->GetStore().LastWriteFailed());
    ASSERT_TRUE(notice->ActiveInHierarchy()) << "the failed save is told in the lobby";

    const DrawList& list = Draw();
    const auto* text = notice->GetComponent<engine::Text>();
    const auto* pill = notice->GetComponent<engine::Image>();
    const QuadRun* words = list.RunOf(text);
    const QuadRun* back = list.RunOf(pill);
    ASSERT_NE(words, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(words->text, "0040") << "the text comes from the texts table";
    EXPECT_NE(words->text.find('\n'), std::string::npos) << "two lines: " << words->text;
    EXPECT_GT(Place(list, words), Place(list, back));
    EXPECT_TRUE(Inside(words->bounds, back->bounds)) << "the words stay on their pill";

    // Readable: the words against the pill's own colour at its middle.
    ASSERT_TRUE(pill->sprite && pill->sprite->texture);
    const engine::Texture& picture = *pill->sprite->texture;
    const std::size_t middle = (static_cast<std::size_t>(picture.height / 2) * static_cast<std::size_t>(picture.width) +
                                static_cast<std::size_t>(picture.width / 2)) * 4;
    const double fill = Luminance(picture.rgba[middle] / 255.0, picture.rgba[middle + 1] / 255.0,
                                  picture.rgba[middle + 2] / 255.0);
    const double ink = Luminance(text->color.r, text->color.g, text->color.b);
    EXPECT_GE(Contrast(fill, ink), 4.5);

    // Clear of the cards (the character stands below them) and of the best score and group above.
    for (const char* name : {"Lobby/UpgradeTotal", "Lobby/UpgradeRecovery", "Lobby/UpgradeGold", "Lobby/UpgradesLabel",
                             "Lobby/GroupPill"}) {
        const engine::Component* part = Find(name)->GetComponent<engine::Image>();
        if (!part) part = Find(name)->GetComponent<engine::Text>();
        const QuadRun* run = list.RunOf(part);
        ASSERT_NE(run, nullptr) << name;
        const bool apart = back->bounds.min.y >= run->bounds.max.y || back->bounds.max.y <= run->bounds.min.y;
        EXPECT_TRUE(apart) << name << " and the notice overlap";
        if (std::string_view(name).rfind("Lobby/Upgrade", 0) == 0) {
            EXPECT_GT(back->bounds.min.y, run->bounds.max.y) << "the notice stands above " << name;
        }
    }
}
}  // namespace
