// The lobby as the game ships it, drawn by the null renderer: what the first
// frame a player sees would put on the screen, and what lies over what,
// without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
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

// On every window shape (a 9:16 phone, the 9:20 phones of today at 360x800
// and 390x844, a 3:4 tablet, a landscape window) nothing of the lobby covers
// the character, and nothing of the run's heads-up display covers it or the
// tile it is about to hop to: the cards, labels and pills keep to the room
// the shape leaves them. The character's rectangle is its meshes' bounding
// spheres seen from the camera, the tile's its top, both a bit larger than
// they look.
class Shapes : public LobbyFrame, public ::testing::WithParamInterface<engine::Vector2> {
protected:
    const DrawList& DrawAt(engine::Vector2 screen) {
        m_renderer->Render(engine->GetScene(), screen);
        return m_renderer->Frame();
    }
    // Where a world point lands, in canvas units; nullopt behind the camera.
    static std::optional<engine::Vector2> OnCanvas(const DrawList& list, engine::Vector3 p, const engine::Canvas& canvas,
                                                   engine::Vector2 screen, float* unitsPerWorld = nullptr) {
        const auto& m = list.viewProjection;
        const float x = m.At(0, 0) * p.x + m.At(0, 1) * p.y + m.At(0, 2) * p.z + m.At(0, 3);
        const float y = m.At(1, 0) * p.x + m.At(1, 1) * p.y + m.At(1, 2) * p.z + m.At(1, 3);
        const float w = m.At(3, 0) * p.x + m.At(3, 1) * p.y + m.At(3, 2) * p.z + m.At(3, 3);
        if (w <= 0.0f) return std::nullopt;
        // A world unit across the view at that depth, in canvas units.
        if (unitsPerWorld) *unitsPerWorld = m.At(1, 1) / w * 0.5f * screen.y / canvas.ScaleFor(screen);
        return canvas.ScreenToCanvas({(x / w * 0.5f + 0.5f) * screen.x, (0.5f - y / w * 0.5f) * screen.y}, screen);
    }
    static void Grow(engine::Rect& r, engine::Vector2 p) {
        r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
        r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
    }
    static constexpr engine::Rect kNothing{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    // The screen rectangle, in canvas units, of the meshes at or under
    // `root`: each one's bounding sphere, seen as a disc.
    static engine::Rect Projected(const DrawList& list, const SceneObject& root, const engine::Canvas& canvas,
                                  engine::Vector2 screen) {
        engine::Rect r = kNothing;
        for (const engine::DrawItem& item : list.opaque) {
            if (!Under(item.object, &root)) continue;
            const engine::Vector3 c = item.model.MultiplyPoint(item.shape->centre);
            const engine::Vector3 edge = item.model.MultiplyVector({item.shape->radius, 0, 0});
            const float radius = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
            float scale = 0.0f;
            const auto centre = OnCanvas(list, c, canvas, screen, &scale);
            if (!centre) continue;
            Grow(r, *centre - engine::Vector2{radius, radius} * scale);
            Grow(r, *centre + engine::Vector2{radius, radius} * scale);
        }
        return r;
    }
    // A tile's top, a flat square round its centre, on the canvas.
    static engine::Rect TileTop(const DrawList& list, const SceneObject& tile, const engine::Canvas& canvas,
                                engine::Vector2 screen) {
        engine::Rect r = kNothing;
        for (const engine::DrawItem& item : list.opaque) {
            if (item.object != &tile) continue;
            const engine::Vector3 c = item.model.MultiplyPoint(item.shape->centre);
            const engine::Vector3 edge = item.model.MultiplyVector({item.shape->radius, 0, 0});
            const float half = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z) / std::sqrt(2.0f);
            for (int corner = 0; corner < 4; ++corner) {
                const engine::Vector3 p{c.x + ((corner & 1) ? half : -half), c.y, c.z + ((corner & 2) ? half : -half)};
                if (const auto q = OnCanvas(list, p, canvas, screen)) Grow(r, *q);
            }
        }
        return r;
    }
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    }
    // Every widget drawn under `screenPath` is clear of each rectangle.
    void ExpectClear(const DrawList& list, std::string_view screenPath, const std::vector<std::pair<const char*, engine::Rect>>& keep) {
        const SceneObject* holder = Find(screenPath);
        int widgets = 0;
        for (const QuadRun& run : list.runs) {
            if (run.kind == QuadRun::Kind::SceneText || !Under(&run.source->Object(), holder)) continue;
            // The halves of the screen that take the taps cover it by design.
            const std::string& name = run.source->Object().Name();
            if (name == "TouchL" || name == "TouchR") continue;
            ++widgets;
            for (const auto& [what, rect] : keep) {
                EXPECT_FALSE(Overlap(run.bounds, rect))
                    << name << " (" << run.bounds.min.x << "," << run.bounds.min.y << " to " << run.bounds.max.x << ","
                    << run.bounds.max.y << ") covers " << what << " (" << rect.min.x << "," << rect.min.y << " to "
                    << rect.max.x << "," << rect.max.y << ")";
            }
        }
        EXPECT_GT(widgets, 3) << "the screen draws its widgets";
    }
};

TEST_P(Shapes, NothingCoversTheCharacterOrTheTileAhead) {
    const engine::Vector2 screen = GetParam();
    engine->SetScreenSize(screen);
    Frames(2);
    ASSERT_EQ(Menu(), brimlet::MenuState::Lobby);
    const SceneObject* player = engine->GetScene().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    const SceneObject* model = player->FindChild("Model");  // not its shadow on the ground
    ASSERT_NE(model, nullptr);
    const auto* canvas = engine->GetScene().FindWithTag("Canvas")->GetComponent<engine::Canvas>();
    {
        const DrawList& list = DrawAt(screen);
        const engine::Rect chick = Projected(list, *model, *canvas, screen);
        ASSERT_LT(chick.min.x, chick.max.x) << "the character is drawn";
        ExpectClear(list, "Lobby", {{"the character", chick}});
    }
    // Into a run: the hint is put away by the first tap, then the character
    // stands with the next tile ahead of it.
    Manager().GameStart();
    Manager().SwitchMenuState(brimlet::MenuState::Game);
    Frames(30);
    ASSERT_EQ(Menu(), brimlet::MenuState::Game);
    const DrawList& list = DrawAt(screen);
    const engine::Rect chick = Projected(list, *model, *canvas, screen);
    std::vector<std::pair<const char*, engine::Rect>> keep{{"the character", chick}};
    // The nearest tiles ahead of it: what the player reads next.
    const SceneObject* course = engine->GetScene().FindByName("Course");
    ASSERT_NE(course, nullptr);
    std::vector<std::pair<float, engine::Rect>> tiles;
    for (const SceneObject* tile : course->Children()) {
        if (!tile->ActiveInHierarchy()) continue;
        const engine::Rect r = TileTop(list, *tile, *canvas, screen);
        if (r.min.x < r.max.x && r.min.y > chick.min.y) tiles.push_back({r.min.y, r});
    }
    std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_FALSE(tiles.empty()) << "tiles lie ahead";
    keep.push_back({"the next tile", tiles.front().second});
    ExpectClear(list, "Game", keep);
}

INSTANTIATE_TEST_SUITE_P(Windows, Shapes,
                         ::testing::Values(engine::Vector2{450, 800}, engine::Vector2{360, 800}, engine::Vector2{390, 844},
                                           engine::Vector2{600, 800}, engine::Vector2{1280, 720}),
                         [](const ::testing::TestParamInfo<engine::Vector2>& shape) {
                             return std::to_string(static_cast<int>(shape.param.x)) + "x" +
                                    std::to_string(static_cast<int>(shape.param.y));
                         });
}  // namespace
