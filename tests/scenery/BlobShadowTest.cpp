// The character's shadow stays on the course under the character, shrinks
// and fades as the model rises, and goes when the character falls below the
// course.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "scenery/BlobShadow.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Drives a small scene, a player with a model and a shadow as its children, one frame at a time,
// and reads the shadow's place, size and alpha back from its transform and sprite. Fixture tests
// go through Pose, which moves the character, sets the model's height and steps the engine, so
// every check sees the state after a frame. The expected values are built from the component's own
// fields, so they follow when those are tuned. The last test builds its own scene to leave the
// model out.
constexpr float kFrame = 1.0f / 60.0f;

class SceneryBlobShadow : public ::testing::Test {
protected:
    engine::Engine eng;
    SceneObject* player = nullptr;
    SceneObject* model = nullptr;
    SceneObject* shadow = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
    brimlet::BlobShadow* blob = nullptr;

    void SetUp() override {
        engine::Scene& s = eng.GetScene();
        player = s.CreateObject("Player");
        // Model and shadow are siblings, so moving the player carries both, while raising the
        // model alone leaves the shadow's parent on the ground.
        model = s.CreateObject("Model", player);
        shadow = s.CreateObject("Shadow", player);
        shadow->GetTransform().SetLocalEulerAngles({90, 0, 0});
        sprite = shadow->AddComponent<engine::SpriteRenderer>();
        blob = shadow->AddComponent<brimlet::BlobShadow>();
    }
    // Puts the character at `at` and its model `height` above it, and lets a frame run.
    void Pose(Vector3 at, float height) {
        player->GetTransform().SetPosition(at);
        model->GetTransform().SetLocalPosition({0, height, 0});
        eng.Step(kFrame);
    }
};

TEST_F(SceneryBlobShadow, LiesOnTheCourseUnderTheCharacterAtFullSizeWhenStanding) {
    Pose({-0.6f, 0.0f, 7.2f}, 0.0f);
    const Vector3 p = shadow->GetTransform().Position();
    EXPECT_FLOAT_EQ(p.x, -0.6f);
    EXPECT_FLOAT_EQ(p.y, blob->m_lift);
    EXPECT_FLOAT_EQ(p.z, 7.2f);
    EXPECT_FLOAT_EQ(sprite->size.x, blob->m_size);
    EXPECT_FLOAT_EQ(sprite->size.y, blob->m_size);
    EXPECT_FLOAT_EQ(sprite->color.a, blob->m_alpha);
}

TEST_F(SceneryBlobShadow, ShrinksAndFadesAsTheModelRisesAndComesBackOnLanding) {
    // The huge start values let the first pose pass the strict comparison. After that each height
    // must give less than the one before, so a lower limit reached before 0.9 would fail here.
    float lastSize = 1e9f, lastAlpha = 1e9f;
    for (float h : {0.0f, 0.2f, 0.45f, 0.7f, 0.9f}) {
        Pose({0.6f, 0.0f, 2.4f}, h);
        EXPECT_LT(sprite->size.x, lastSize) << "height " << h;
        EXPECT_LT(sprite->color.a, lastAlpha) << "height " << h;
        EXPECT_NEAR(shadow->GetTransform().Position().y, blob->m_lift, 1e-6f) << "stays on the ground at height " << h;
        lastSize = sprite->size.x;
        lastAlpha = sprite->color.a;
    }
    // The factor 0.99 leaves room for rounding when the size ends right at its lower bound.
    EXPECT_GT(lastSize, blob->m_size * blob->m_minScale * 0.99f) << "never shrinks to nothing";
    Pose({0.6f, 0.0f, 3.6f}, 0.0f);
    EXPECT_FLOAT_EQ(sprite->size.x, blob->m_size);
    EXPECT_FLOAT_EQ(sprite->color.a, blob->m_alpha);
}

TEST_F(SceneryBlobShadow, ADropBackOntoTheCourseCountsTheCharactersOwnHeight) {
    // After a continue the character is put back half a unit above the course.
    Pose({0.6f, 0.5f, 12.0f}, 0.0f);
    // The model sits at height 0 here, so only the player's own y of 0.5 can make the shadow
    // smaller.
    const float dropping = sprite->size.x;
    EXPECT_LT(dropping, blob->m_size);
    EXPECT_NEAR(shadow->GetTransform().Position().y, blob->m_lift, 1e-6f) << "on the course, not under the character's feet";
    Pose({0.6f, 0.25f, 12.0f}, 0.0f);
    EXPECT_GT(sprite->size.x, dropping);
}

TEST_F(SceneryBlobShadow, FadesAwayAsTheCharacterFallsBelowTheCourse) {
    Pose({-0.6f, -0.05f, 4.8f}, 0.0f);
    EXPECT_GT(sprite->color.a, 0.0f);
    EXPECT_LT(sprite->color.a, blob->m_alpha);
    Pose({-0.6f, -0.5f, 4.8f}, 0.0f);
    // Compared exactly: half a unit down the alpha must be zero, not merely small, while 0.05 down
    // it is still partly visible.
    EXPECT_EQ(sprite->color.a, 0.0f) << "nothing under a falling character";
    Pose({-0.6f, 0.0f, 0.0f}, 0.0f);
    EXPECT_FLOAT_EQ(sprite->color.a, blob->m_alpha) << "back for the next run";
}

TEST(SceneryBlobShadowAlone, WithoutAModelItTakesTheCharactersHeightOnly) {
    engine::Engine eng;
    SceneObject* player = eng.GetScene().CreateObject("Player");
    SceneObject* shadow = eng.GetScene().CreateObject("Shadow", player);
    auto* sprite = shadow->AddComponent<engine::SpriteRenderer>();
    auto* blob = shadow->AddComponent<brimlet::BlobShadow>();
    eng.Step(kFrame);
    EXPECT_FLOAT_EQ(sprite->size.x, blob->m_size);
    player->GetTransform().SetPosition({0, 1.0f, 0});
    eng.Step(kFrame);
    EXPECT_LT(sprite->size.x, blob->m_size);
}

}  // namespace
