// The character's looks as the run and the panels draw them, and the
// courses' previews drawn from their pattern files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "art/Art.h"
#include "art/Looks.h"
#include "course/Patterns.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/User.h"
#include "tests/common/GameFixture.h"

namespace {

class RunLook : public gamefixture::GameFixture {
protected:
    const engine::Mesh* ModelMesh() {
        engine::SceneObject* model = engine->GetScene().FindWithTag(brimlet::kPlayerTag)->FindChild("Model");
        auto* filter = model ? model->GetComponent<engine::MeshFilter>() : nullptr;
        return filter ? filter->sharedMesh.get() : nullptr;
    }
};

TEST_F(RunLook, TheModelDrawsTheLookWornFromTheNextFrame) {
    Frames(1);
    ASSERT_NE(ModelMesh(), nullptr) << "the parts are merged at the first frame";
    // Bought (free here) and worn, then the first look worn again.
    ASSERT_TRUE(Profile().BuyLook(3, 0));
    ASSERT_TRUE(Profile().BuyLook(4, 0));
    const auto* dresser = engine->GetScene().FindWithTag(brimlet::kPlayerTag)->FindChild("Model")
                              ->GetComponent<brimlet::art::CharacterLook>();
    for (int32_t look : {3, 4, 0}) {
        ASSERT_TRUE(Profile().WearLook(look));
        Frames(1);
        EXPECT_EQ(ModelMesh(), brimlet::art::CharacterMesh(look).get()) << look;
        EXPECT_FALSE(dresser->LateUpdating()) << "between changes of look it rests";
    }
}

// The body colour of every look tells it apart from the others; the face stays.
TEST(Looks, EachLookIsItsOwnColouringOfOneCharacter) {
    std::set<uint32_t> bodies;
    const std::size_t vertices = brimlet::art::CharacterMesh(0)->VertexCount();
    for (int look = 0; look < brimlet::art::kLooks; ++look) {
        const brimlet::art::LookInfo& info = brimlet::art::Look(look);
        bodies.insert(static_cast<uint32_t>(info.body.r * 255) << 16 | static_cast<uint32_t>(info.body.g * 255) << 8 |
                      static_cast<uint32_t>(info.body.b * 255));
        const auto mesh = brimlet::art::CharacterMesh(look);
        // The crown adds to the mesh; every other look is the same shape.
        if (info.crown) {
            EXPECT_GT(mesh->VertexCount(), vertices);
        } else {
            EXPECT_EQ(mesh->VertexCount(), vertices) << look;
        }
        // The look's own body colour (give or take the faces' sparkle) is on the mesh it draws.
        std::size_t near = 0;
        for (const engine::Color& c : mesh->colors) {
            near += std::abs(c.r - info.body.r) + std::abs(c.g - info.body.g) + std::abs(c.b - info.body.b) < 0.08f;
        }
        EXPECT_GT(near, vertices / 10) << look;
    }
    EXPECT_EQ(bodies.size(), static_cast<std::size_t>(brimlet::art::kLooks));
}

// The portrait is the look's mesh drawn: opaque in the middle, clear in the
// corners, and different for each look.
TEST(Looks, ThePortraitDrawsTheLooksMesh) {
    std::set<std::vector<uint8_t>> seen;
    for (int look = 0; look < brimlet::art::kLooks; ++look) {
        const engine::Sprite* sprite = brimlet::art::CharacterPortrait(look, 64);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite, brimlet::art::CharacterPortrait(look, 64)) << "made once";
        const engine::Texture& t = *sprite->texture;
        ASSERT_EQ(t.width, 64);
        const auto alpha = [&](int x, int y) { return t.rgba[static_cast<std::size_t>((y * t.width + x) * 4 + 3)]; };
        EXPECT_EQ(alpha(32, 32), 255) << look;
        EXPECT_EQ(alpha(0, 0), 0) << look;
        EXPECT_EQ(alpha(63, 63), 0) << look;
        seen.insert(t.rgba);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(brimlet::art::kLooks));
}

// A thread told to stop begins no portrait; the panels then paint their own
// when they show, the same pictures.
TEST(Looks, PortraitsAheadBeginNoneOnceToldToStop) {
    const engine::Sprite* later = brimlet::art::CharacterPortraitLater(0);
    ASSERT_NE(later, nullptr);
    if (later->texture) GTEST_SKIP() << "painted by an earlier test in this process";
    const std::atomic<bool> stop = true;
    brimlet::art::PaintPortraitsAhead(&stop).join();
    EXPECT_EQ(later->texture, nullptr) << "painted after being told to stop";
    EXPECT_EQ(brimlet::art::CharacterPortrait(0), later);
    ASSERT_NE(later->texture, nullptr);
}

// The portraits painted ahead on their own thread are the ones the panels
// get, each made once, while the game's thread asks for them (and for the
// meshes they are drawn from) at the same time, in the other order.
TEST(Looks, PortraitsPaintedAheadAreMadeOnceWhileTheGameAsksForThem) {
    std::thread ahead = brimlet::art::PaintPortraitsAhead();
    std::vector<const engine::Sprite*> asked(brimlet::art::kLooks, nullptr);
    for (int look = brimlet::art::kLooks - 1; look >= 0; --look) {
        EXPECT_NE(brimlet::art::CharacterMesh(look), nullptr);
        asked[static_cast<std::size_t>(look)] = brimlet::art::CharacterPortrait(look);
    }
    ahead.join();
    for (int look = 0; look < brimlet::art::kLooks; ++look) {
        const engine::Sprite* sprite = brimlet::art::CharacterPortrait(look);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite, asked[static_cast<std::size_t>(look)]) << "made twice: " << look;
        const engine::Texture& t = *sprite->texture;
        ASSERT_EQ(t.width, 320);
        ASSERT_EQ(t.rgba.size(), 320u * 320u * 4u);
        EXPECT_EQ(t.rgba[(160u * 320u + 160u) * 4u + 3u], 255) << look;
        EXPECT_EQ(t.rgba[3], 0) << look;
    }
}

// The panels' slowest pictures are painted when their panel first shows, not
// when the lobby is built: a game that never opens them (a headless run, a
// browser's first frames) never pays for them. Each panel gets the very
// sprites the painting fills in. (Every test runs in a process of its own,
// so nothing here was painted before.)
TEST_F(RunLook, PortraitsAndPreviewsArePaintedWhenTheirPanelFirstShows) {
    namespace art = brimlet::art;
    engine::Scene& scene = engine->GetScene();
    engine::SceneObject* character = scene.FindByName("CharacterPanel");
    engine::SceneObject* courses = scene.FindByName("StagePanel");
    engine::SceneObject* shop = scene.FindByName("ShopPanel");
    ASSERT_TRUE(character && courses && shop);
    Frames(30);
    for (int look = 0; look < art::kLooks; ++look) {
        EXPECT_EQ(art::CharacterPortraitLater(look)->texture, nullptr) << "portrait " << look << " painted unseen";
    }
    for (int course = 1; course <= brimlet::User::kCourses; ++course) {
        EXPECT_EQ(art::CoursePreviewLater(course)->texture, nullptr) << "preview " << course << " painted unseen";
    }

    courses->SetActive(true);
    for (int course = 1; course <= brimlet::User::kCourses; ++course) {
        const engine::Sprite* preview = art::CoursePreviewLater(course);
        ASSERT_NE(preview->texture, nullptr) << course;
        EXPECT_EQ(preview->texture->width, 256) << course;
        const engine::SceneObject* choice = courses->FindChild("Card")->FindChild("Course" + std::to_string(course));
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->FindChild("Preview")->GetComponent<engine::Image>()->sprite, preview) << course;
    }
    EXPECT_EQ(art::CharacterPortraitLater(0)->texture, nullptr) << "the courses show no portrait";

    courses->SetActive(false);
    shop->SetActive(true);
    EXPECT_EQ(art::CharacterPortraitLater(0)->texture, nullptr) << "the shop sells every look but the first";
    for (int look = 1; look < art::kLooks; ++look) EXPECT_NE(art::CharacterPortraitLater(look)->texture, nullptr) << look;
    shop->SetActive(false);
    character->SetActive(true);
    for (int look = 0; look < art::kLooks; ++look) {
        EXPECT_EQ(art::CharacterPortraitLater(look), art::CharacterPortrait(look)) << look;
        EXPECT_NE(art::CharacterPortraitLater(look)->texture, nullptr) << look;
    }
    Frames(1);
    const auto* portrait = character->FindChild("Card")->FindChild("Portrait")->GetComponent<engine::Image>();
    ASSERT_NE(portrait->sprite, nullptr);
    EXPECT_NE(portrait->sprite->texture, nullptr);
}

// A preview shows the tiles of its own file: a course of glass tiles only
// shows glass, one of counts only shows counts.
TEST(CoursePreviews, ShowTheTilesTheirPatternsLay) {
    engine::Random random;
    const auto has = [](const engine::Texture& t, engine::Color c) {
        const auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
        for (std::size_t i = 0; i + 3 < t.rgba.size(); i += 4) {
            if (t.rgba[i + 3] == 255 && std::abs(t.rgba[i] - byte(c.r)) <= 2 && std::abs(t.rgba[i + 1] - byte(c.g)) <= 2 &&
                std::abs(t.rgba[i + 2] - byte(c.b)) <= 2) {
                return true;
            }
        }
        return false;
    };
    const auto preview = [&](int number, const std::string& file) {
        brimlet::Patterns patterns(*brimlet::Patterns::LoadPatterns(file), random);
        return brimlet::art::CoursePreview(patterns, number)->texture;
    };
    const auto glass = preview(101, gamefixture::OneGroup(0, 3));
    const auto counts = preview(102, gamefixture::OneGroup(2, 0));
    EXPECT_TRUE(has(*glass, brimlet::art::palette::Glass));
    EXPECT_FALSE(has(*glass, brimlet::art::palette::LaneSwitch));
    EXPECT_TRUE(has(*counts, brimlet::art::palette::LaneSwitch));
    EXPECT_FALSE(has(*counts, brimlet::art::palette::Glass));
}

}  // namespace
