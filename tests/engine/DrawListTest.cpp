// What a frame draws, with no GPU: small scenes built here, drawn by the null
// renderer, and the draw list asked what went where, in which pass and over
// what. The pixels themselves (shading, blending, sampling) are for the GL
// tests in tests/gl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/NullRenderer.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "tests/common/EngineFakes.h"

namespace {

using engine::Color;
using engine::DrawItem;
using engine::DrawList;
using engine::QuadRun;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

constexpr float kPi = 3.14159265f;

class NullFrame : public ::testing::Test {
protected:
    static constexpr float kW = 360, kH = 640;

    static void SetUpTestSuite() {
        std::string error;
        s_faces = new engine::FontFaces(engine::LoadFontFaces(error));
        ASSERT_TRUE(s_faces->regular) << error;
    }
    static void TearDownTestSuite() {
        delete s_faces;
        s_faces = nullptr;
    }

    void SetUp() override {
        m_engine.SetScreenSize({kW, kH});
        m_renderer = std::make_unique<engine::NullRenderer>(*s_faces);
    }

    engine::Scene& Scene() { return m_engine.GetScene(); }
    const DrawList& Draw() {
        m_renderer->Render(Scene(), {kW, kH});
        return m_renderer->Frame();
    }
    const engine::RenderStats& Stats() const { return m_renderer->Stats(); }

    // A camera at the origin looking along +z.
    engine::Camera* AddCamera() { return Scene().CreateObject("Camera")->AddComponent<engine::Camera>(); }

    // A square of `half` half-size facing the camera at `position`.
    engine::MeshRenderer* AddSquare(Vector3 position, float half, Color color, const char* name = "Square") {
        SceneObject* o = Scene().CreateObject(name);
        o->GetTransform().SetLocalPosition(position);
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->positions = {{-half, half, 0}, {half, half, 0}, {half, -half, 0}, {-half, -half, 0}};
        mesh->indices = {0, 1, 2, 0, 2, 3};
        o->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
        auto* renderer = o->AddComponent<engine::MeshRenderer>();
        renderer->sharedMaterial = std::make_shared<engine::Material>(engine::Material{.color = color});
        return renderer;
    }

    // A canvas on the 720 x 1280 reference: half a canvas unit a pixel here.
    engine::Canvas* AddCanvas() { return enginefakes::AddCanvas(Scene().CreateObject("Canvas")); }

    // A widget at a canvas rectangle given by its bottom left corner and size.
    template <typename W>
    W* AddWidget(SceneObject* parent, Vector2 min, Vector2 size) {
        W* w = Scene().CreateObject("Widget", parent)->AddComponent<W>();
        w->anchorMin = w->anchorMax = w->pivot = {0, 0};
        w->anchoredPosition = min;
        w->sizeDelta = size;
        return w;
    }

    // The names of the objects a pass draws, in drawing order.
    static std::vector<std::string> Names(const std::vector<DrawItem>& items) {
        std::vector<std::string> names;
        for (const DrawItem& item : items) names.push_back(item.object->Name());
        return names;
    }

    // Where a point lands on the screen through `m`: pixels from the left
    // and from the top, as a window shows them.
    static Vector2 ToPixels(const engine::Matrix4& m, Vector3 p) {
        float clip[4];
        for (int r = 0; r < 4; ++r) clip[r] = m.At(r, 0) * p.x + m.At(r, 1) * p.y + m.At(r, 2) * p.z + m.At(r, 3);
        return {(clip[0] / clip[3] + 1) * 0.5f * kW, (1 - clip[1] / clip[3]) * 0.5f * kH};
    }

    // Whether the triangles of a run cover a point (canvas units).
    static bool Covers(const DrawList& list, const QuadRun& run, Vector2 p) {
        const auto at = [&](uint32_t index) {
            const auto& v = list.quadVertices[list.quadIndices[index]];
            return Vector2{v.position[0], v.position[1]};
        };
        const auto side = [](Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
        for (uint32_t i = run.firstIndex; i + 3 <= run.firstIndex + run.indexCount; i += 3) {
            const Vector2 a = at(i), b = at(i + 1), c = at(i + 2);
            const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
            if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
        }
        return false;
    }

    static engine::FontFaces* s_faces;
    engine::Engine m_engine;
    std::unique_ptr<engine::NullRenderer> m_renderer;
};
engine::FontFaces* NullFrame::s_faces = nullptr;

TEST_F(NullFrame, AnEmptySceneIsOnlyTheSkyAndTheCameraPaintsIt) {
    const DrawList& empty = Draw();
    const engine::Camera defaults;
    EXPECT_FALSE(empty.hasCamera);
    EXPECT_EQ(empty.skyTop, defaults.skyTop);
    EXPECT_EQ(empty.skyHorizon, defaults.skyHorizon);
    EXPECT_EQ(Stats().drawCalls, 1);

    engine::Camera* camera = AddCamera();
    camera->skyTop = Color::Hex(0x102030);
    camera->skyHorizon = Color::Hex(0x405060);
    camera->fogStart = 30;
    camera->fogEnd = 10;  // before the start: the fog still ends past it
    const DrawList& seen = Draw();
    EXPECT_TRUE(seen.hasCamera);
    EXPECT_EQ(seen.skyTop, camera->skyTop);
    EXPECT_EQ(seen.skyHorizon, camera->skyHorizon);
    EXPECT_GT(seen.fogEnd, seen.fogStart);
    EXPECT_EQ(Stats().drawCalls, 1);
}

TEST_F(NullFrame, TheCameraLooksAlongItsZWithXRightAndYUp) {
    AddCamera();
    AddSquare({-1.5f, 1.5f, 10}, 0.5f, Color{1, 0, 0}, "UpLeft");
    AddSquare({1.5f, -1.5f, 10}, 0.5f, Color{0, 0, 1}, "DownRight");
    AddSquare({0, 0, -10}, 3.0f, Color{0, 1, 0}, "Behind");
    const DrawList& list = Draw();
    // What is behind the camera is not drawn.
    EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"UpLeft", "DownRight"}));
    EXPECT_EQ(Stats().meshes, 2);
    EXPECT_EQ(Stats().drawCalls, 3);

    const float pixelsPerUnit = 1.0f / 10.0f / std::tan(20.0f * kPi / 180.0f) * kH / 2;
    const Vector2 upLeft = ToPixels(list.viewProjection, {-1.5f, 1.5f, 10});
    EXPECT_NEAR(upLeft.x, kW / 2 - 1.5f * pixelsPerUnit, 0.5f);
    EXPECT_NEAR(upLeft.y, kH / 2 - 1.5f * pixelsPerUnit, 0.5f);
    const Vector2 downRight = ToPixels(list.viewProjection, {1.5f, -1.5f, 10});
    EXPECT_NEAR(downRight.x, kW / 2 + 1.5f * pixelsPerUnit, 0.5f);
    EXPECT_NEAR(downRight.y, kH / 2 + 1.5f * pixelsPerUnit, 0.5f);

    // Turned round (about y), the camera sees the square behind, in the middle.
    engine::Camera* camera = nullptr;
    for (SceneObject* root : Scene().Roots()) {
        if (auto* c = root->GetComponent<engine::Camera>()) camera = c;
    }
    ASSERT_NE(camera, nullptr);
    camera->Object().GetTransform().SetLocalEulerAngles({0, 180, 0});
    const DrawList& turned = Draw();
    EXPECT_EQ(Names(turned.opaque), (std::vector<std::string>{"Behind"}));
    const Vector2 middle = ToPixels(turned.viewProjection, {0, 0, -10});
    EXPECT_NEAR(middle.x, kW / 2, 0.5f);
    EXPECT_NEAR(middle.y, kH / 2, 0.5f);
}

TEST_F(NullFrame, WhatReachesIntoTheViewIsDrawnWhatLiesOutsideIsNot) {
    engine::Camera* camera = AddCamera();
    camera->farPlane = 700.0f;
    // Centred just outside the left edge, but wide enough to reach in.
    const float edge = 10.0f * std::tan(20.0f * kPi / 180.0f) * kW / kH;
    auto* wide = AddSquare({-edge - 0.5f, 0, 10}, 1.0f, Color{1, 0, 0}, "Wide");
    AddSquare({-edge - 3.0f, 0, 10}, 1.0f, Color{0, 0, 1}, "Outside");
    AddSquare({0, 0, 800}, 1.0f, Color{0, 0, 1}, "PastTheFarPlane");
    AddSquare({0, 0, 0.01f}, 0.01f, Color{0, 0, 1}, "BeforeTheNearPlane");
    EXPECT_EQ(Names(Draw().opaque), (std::vector<std::string>{"Wide"}));
    wide->Object().GetTransform().SetLocalPosition({-edge - 2.0f, 0, 10});
    EXPECT_TRUE(Draw().opaque.empty());
    // Scaled up, the same mesh reaches further.
    wide->Object().GetTransform().SetLocalScale({3, 3, 3});
    EXPECT_EQ(Names(Draw().opaque), (std::vector<std::string>{"Wide"}));
    EXPECT_EQ(Stats().meshes, 1);
}

TEST_F(NullFrame, WhatLiesWhollyInTheFogIsNotDrawn) {
    engine::Camera* camera = AddCamera();
    camera->fogStart = 20.0f;
    camera->fogEnd = 40.0f;
    camera->farPlane = 700.0f;
    // The square's corners lie sqrt(2) from its centre.
    AddSquare({0, 0, 41.0f}, 1.0f, Color{1, 0, 0}, "ReachesOutOfTheFog");
    AddSquare({0, 0, 41.2f}, 1.0f, Color{1, 0, 0, 0.5f}, "SeeThroughReachingOut");
    AddSquare({0, 0, 41.5f}, 1.0f, Color{0, 0, 1}, "WhollyInTheFog")->Object().GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    AddSquare({0, 0, 43.0f}, 1.0f, Color{0, 0, 1, 0.5f}, "SeeThroughInTheFog");
    const DrawList& list = Draw();
    EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"ReachesOutOfTheFog"}));
    EXPECT_EQ(Names(list.transparent), (std::vector<std::string>{"SeeThroughReachingOut"}));
}

TEST_F(NullFrame, CopiesOfOneMeshAreOneDrawOpaqueInAnyOrderTransparentOnlySideBySide) {
    AddCamera();
    auto* first = AddSquare({-2, 0, 10}, 0.5f, Color{1, 0, 0}, "CopyA");
    const auto shared = first->Object().GetComponent<engine::MeshFilter>()->sharedMesh;
    AddSquare({0, 0, 10}, 0.5f, Color{0, 1, 0}, "Other");
    const auto copy = [&](Vector3 at, Color color, const char* name) {
        auto* r = AddSquare(at, 0.5f, color, name);
        r->Object().GetComponent<engine::MeshFilter>()->sharedMesh = shared;
        return r;
    };
    copy({2, 0, 10}, Color{0, 0, 1}, "CopyB");  // a colour of its own: still a copy
    copy({0, 2, 10}, Color{1, 1, 0}, "CopyC");
    // Transparent: far to near is kept, so only neighbours share a draw.
    copy({0, -1, 20}, Color{1, 1, 1, 0.5f}, "FarA");
    copy({1, -1, 19}, Color{1, 1, 1, 0.5f}, "FarB");
    AddSquare({0, -1, 15}, 0.5f, Color{1, 1, 1, 0.5f}, "Between");
    copy({0, -1, 12}, Color{1, 1, 1, 0.5f}, "Near");
    const DrawList& list = Draw();
    EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"CopyA", "CopyB", "CopyC", "Other"}));
    EXPECT_EQ(Names(list.transparent), (std::vector<std::string>{"FarA", "FarB", "Between", "Near"}));
    // The sky; the three copies and the other square; FarA with FarB, Between, Near.
    EXPECT_EQ(Stats().drawCalls, 1 + 2 + 3);
    EXPECT_EQ(Stats().meshes, 8);
    EXPECT_EQ(Stats().vertices, 8 * 4) << "each copy reads its square's four corners";
}

TEST_F(NullFrame, TransparentDrawsGoFarToNearAfterTheOpaqueOnes) {
    AddCamera();
    // Made nearest first, so the scene's order would be wrong.
    AddSquare({0, 0, 5}, 0.5f, Color{1, 0, 0, 0.5f}, "Near");
    AddSquare({0, 0, 8}, 1.0f, Color{0, 1, 0, 0.5f}, "Middle");
    AddSquare({0, 0, 12}, 2.0f, Color{0, 0, 1, 1.0f}, "Far");
    AddSquare({0.6f, 0, 20}, 3.0f, Color{1, 1, 0, 0.5f}, "Hidden");  // behind the opaque one, still sent
    // Two at one depth keep the scene's order.
    AddSquare({-0.5f, 0, 6}, 0.2f, Color{1, 1, 1, 0.5f}, "TwinA");
    AddSquare({0.5f, 0, 6}, 0.2f, Color{1, 1, 1, 0.5f}, "TwinB");
    // A see-through picture makes its draw transparent whatever its colour.
    auto* pictured = AddSquare({0, 1, 7}, 0.2f, Color{1, 1, 1, 1}, "SeeThrough");
    auto texture = std::make_shared<engine::Texture>();
    texture->width = texture->height = 1;
    texture->rgba = {255, 255, 255, 128};
    pictured->sharedMaterial->mainTexture = texture;
    const DrawList& list = Draw();
    EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"Far"}));
    EXPECT_EQ(Names(list.transparent),
              (std::vector<std::string>{"Hidden", "Middle", "SeeThrough", "TwinA", "TwinB", "Near"}));
}

TEST_F(NullFrame, BadAndEmptyMeshesAreSkippedAndTouchingSubMeshesAreOneDraw) {
    AddCamera();
    AddSquare({0, 0, 5}, 0.5f, Color{1, 0, 0}, "PastItsVertices")
        ->Object()
        .GetComponent<engine::MeshFilter>()
        ->sharedMesh->indices.push_back(99);
    AddSquare({0, 0, 6}, 0.5f, Color{0, 0, 1}, "Good");
    AddSquare({0, 0, 6}, 0.5f, Color{0, 0, 1}, "Empty")
        ->Object()
        .GetComponent<engine::MeshFilter>()
        ->sharedMesh->positions.clear();
    AddSquare({0, 0, 6}, 0.5f, Color{0, 0, 1, 0}, "Invisible");
    auto* parts = AddSquare({0, 0, 7}, 0.5f, Color{0, 1, 0}, "Parts");
    auto& mesh = *parts->Object().GetComponent<engine::MeshFilter>()->sharedMesh;
    mesh.indices = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3};
    mesh.subMeshes = {{0, 3}, {3, 3}, {9, 3}, {12, 6}};  // the last lies past the indices
    const DrawList& list = Draw();
    EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"Good", "Parts"}));
    // The sky, the good square, and the sub-meshes in two runs.
    EXPECT_EQ(Stats().drawCalls, 4);
    EXPECT_EQ(Stats().meshes, 2);
}

TEST_F(NullFrame, SpritesDrawOnlyWithAPictureAndAColourAndShownObjects) {
    AddCamera();
    const auto addSprite = [&](const char* name, float z) {
        SceneObject* o = Scene().CreateObject(name);
        o->GetTransform().SetLocalPosition({0, 0, z});
        auto* sprite = o->AddComponent<engine::SpriteRenderer>();
        sprite->sprite = std::make_shared<engine::Sprite>();
        sprite->size = {2, 1};
        return sprite;
    };
    addSprite("Plain", 5);
    addSprite("NoPicture", 5)->sprite = nullptr;
    addSprite("Clear", 5)->color.a = 0;
    addSprite("Hidden", 5)->Object().SetActive(false);
    addSprite("Off", 5)->SetEnabled(false);
    auto* half = addSprite("Half", 6);
    half->color.a = 0.5f;
    auto* cut = addSprite("Cut", 7);
    cut->sprite = std::make_shared<engine::Sprite>(engine::Sprite{.uvMin = {0.25f, 0}, .uvMax = {0.75f, 0.5f}});
    const DrawList& list = Draw();
    EXPECT_EQ(Names(list.opaque), (std::vector<std::string>{"Plain", "Cut"}));
    EXPECT_EQ(Names(list.transparent), (std::vector<std::string>{"Half"}));
    const DrawItem& plain = list.opaque[0];
    EXPECT_TRUE(plain.sprite);
    EXPECT_FALSE(plain.lit);
    EXPECT_EQ(plain.texture, nullptr);  // no pixels: drawn white
    // The size folds into the placement: the square's corners land at +-1 by +-0.5.
    const Vector3 corner = plain.model.MultiplyPoint({0.5f, 0.5f, 0});
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 0.5f, 1e-5f);
    const DrawItem& part = list.opaque[1];
    EXPECT_EQ(part.uvOffset, (Vector2{0.25f, 0}));
    EXPECT_EQ(part.uvScale, (Vector2{0.5f, 0.5f}));
}

TEST_F(NullFrame, ImagesSitWhereTheCanvasPutsThemUpright) {
    SceneObject* canvas = &AddCanvas()->Object();
    // 360 x 640 pixels: half a pixel per canvas unit.
    auto* image = AddWidget<engine::Image>(canvas, {100, 200}, {200, 100});
    image->color = {1, 0, 0, 1};
    const DrawList& list = Draw();
    const QuadRun* run = list.RunOf(image);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->bounds.min, (Vector2{100, 200}));
    EXPECT_EQ(run->bounds.max, (Vector2{300, 300}));
    // x 50..150, y 100..150 from the bottom: rows 490..540 from the top.
    const engine::Matrix4& projection = list.projections[static_cast<std::size_t>(run->projection)];
    const Vector2 topLeft = ToPixels(projection, {100, 300, 0}), bottomRight = ToPixels(projection, {300, 200, 0});
    EXPECT_NEAR(topLeft.x, 50, 1e-3f);
    EXPECT_NEAR(topLeft.y, 490, 1e-3f);
    EXPECT_NEAR(bottomRight.x, 150, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 540, 1e-3f);

    // A picture goes upright: its first row (v = 0) at the top.
    auto texture = std::make_shared<engine::Texture>();
    texture->width = texture->height = 2;
    texture->rgba.assign(16, 255);
    const engine::Sprite sprite{.texture = texture};
    image->sprite = &sprite;
    const DrawList& pictured = Draw();
    run = pictured.RunOf(image);
    ASSERT_NE(run, nullptr);
    float topV = 0, bottomV = 0;
    for (uint32_t k = run->firstVertex; k < run->firstVertex + run->vertexCount; ++k) {
        const auto& v = pictured.quadVertices[k];
        (v.position[1] > 250 ? topV : bottomV) = v.uv[1];
    }
    EXPECT_LT(topV, bottomV);
    image->sprite = nullptr;
}

struct FillCase {
    const char* name;
    engine::Image::FillMethod method;
    float amount;
    bool topLeft, topRight, bottomRight, bottomLeft;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class NullFrameFill : public NullFrame, public ::testing::WithParamInterface<FillCase> {};

TEST_P(NullFrameFill, FillsCoverTheirShare) {
    const FillCase& c = GetParam();
    SceneObject* canvas = &AddCanvas()->Object();
    auto* image = AddWidget<engine::Image>(canvas, {160, 440}, {400, 400});
    image->color = {1, 0, 0, 1};
    image->filled = true;
    image->fillMethod = c.method;
    image->SetFillAmount(c.amount);
    const DrawList& list = Draw();
    const QuadRun* run = list.RunOf(image);
    if (c.amount <= 0.0f) {
        EXPECT_EQ(run, nullptr);  // nothing left to draw
        return;
    }
    ASSERT_NE(run, nullptr);
    // The middles of the quarters of the square.
    EXPECT_EQ(Covers(list, *run, {260, 740}), c.topLeft);
    EXPECT_EQ(Covers(list, *run, {460, 740}), c.topRight);
    EXPECT_EQ(Covers(list, *run, {460, 540}), c.bottomRight);
    EXPECT_EQ(Covers(list, *run, {260, 540}), c.bottomLeft);
    // Nothing strays outside the picture.
    constexpr float e = 1e-3f;
    EXPECT_GE(run->bounds.min.x, 160 - e);
    EXPECT_LE(run->bounds.max.x, 560 + e);
    EXPECT_GE(run->bounds.min.y, 440 - e);
    EXPECT_LE(run->bounds.max.y, 840 + e);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NullFrameFill,
    ::testing::Values(FillCase{"Full", engine::Image::FillMethod::Horizontal, 1.0f, true, true, true, true},
                      FillCase{"LeftHalf", engine::Image::FillMethod::Horizontal, 0.5f, true, false, false, true},
                      FillCase{"Empty", engine::Image::FillMethod::Horizontal, 0.0f, false, false, false, false},
                      FillCase{"RingTenth", engine::Image::FillMethod::Radial360, 0.1f, false, false, false, false},
                      FillCase{"RingQuarter", engine::Image::FillMethod::Radial360, 0.25f, false, true, false, false},
                      FillCase{"RingHalf", engine::Image::FillMethod::Radial360, 0.5f, false, true, true, false},
                      FillCase{"RingThreeQuarters", engine::Image::FillMethod::Radial360, 0.75f, false, true, true,
                               true},
                      FillCase{"RingFull", engine::Image::FillMethod::Radial360, 1.0f, true, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NullFrame, LaterWidgetsAndCanvasesDrawOnTopAndHiddenOnesNotAtAll) {
    SceneObject* canvas = &AddCanvas()->Object();
    auto* under = AddWidget<engine::Image>(canvas, {0, 0}, {720, 1280});
    under->color = {1, 0, 0, 1};
    auto* over = AddWidget<engine::Image>(&under->Object(), {200, 200}, {200, 200});
    over->color = {0, 0, 1, 1};
    auto* clear = AddWidget<engine::Image>(canvas, {0, 0}, {50, 50});
    clear->color = {1, 1, 1, 0};  // takes presses, draws nothing
    SceneObject* popup = &AddCanvas()->Object();
    auto* note = AddWidget<engine::Text>(popup, {0, 0}, {720, 100});
    note->SetText("Paused");
    const auto order = [&] {
        const DrawList& list = Draw();
        std::vector<const engine::Component*> sources;
        for (const QuadRun& run : list.runs) sources.push_back(run.source);
        return sources;
    };
    EXPECT_EQ(order(), (std::vector<const engine::Component*>{under, over, note}));
    EXPECT_EQ(Stats().drawCalls, 3);  // the sky and a batch a canvas
    over->SetEnabled(false);
    EXPECT_EQ(order(), (std::vector<const engine::Component*>{under, note}));
    over->SetEnabled(true);
    under->Object().SetActive(false);  // hides its child too
    EXPECT_EQ(order(), (std::vector<const engine::Component*>{note}));
    popup->GetComponent<engine::Canvas>()->SetEnabled(false);
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(Stats().drawCalls, 1);
}

TEST_F(NullFrame, TextIsLaidOutInsideItsRectangleByItsAlignment) {
    SceneObject* canvas = &AddCanvas()->Object();
    const engine::Rect box{{60, 600}, {660, 720}};
    auto* text = AddWidget<engine::Text>(canvas, box.min, box.Size());
    text->fontSize = 64;
    text->SetText("Best score");
    const auto inside = [&](const engine::Rect& r) {
        return r.min.x >= box.min.x && r.max.x <= box.max.x && r.min.y >= box.min.y && r.max.y <= box.max.y;
    };
    const DrawList& list = Draw();
    const QuadRun* run = list.RunOf(text);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->kind, QuadRun::Kind::Text);
    EXPECT_EQ(run->text, "Best score");
    EXPECT_EQ(run->glyphs, 9);  // the blank draws nothing
    EXPECT_EQ(Stats().glyphs, 9);
    EXPECT_TRUE(inside(run->bounds));
    // Centred both ways.
    EXPECT_NEAR((run->bounds.min.x + run->bounds.max.x) / 2, 360, 8);
    EXPECT_NEAR((run->bounds.min.y + run->bounds.max.y) / 2, 660, 16);
    const float regularU = list.quadVertices[run->firstVertex].uv[0];

    text->bold = true;
    const DrawList& bold = Draw();
    EXPECT_NE(bold.quadVertices[bold.RunOf(text)->firstVertex].uv[0], regularU) << "the bold face's glyphs";

    text->bold = false;
    text->SetText("\xEC\xB5\x9C\xEA\xB3\xA0 \xEC\xA0\x90\xEC\x88\x98");  // 최고 점수
    run = Draw().RunOf(text);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->glyphs, 4);
    EXPECT_TRUE(inside(run->bounds));

    // Left and right alignment put the ink at the rectangle's ends.
    text->SetText("Gold");
    text->align = engine::Text::Align::Left;
    run = Draw().RunOf(text);
    EXPECT_NEAR(run->bounds.min.x, box.min.x, 8);
    EXPECT_LT(run->bounds.max.x, 360);
    text->align = engine::Text::Align::Right;
    run = Draw().RunOf(text);
    EXPECT_NEAR(run->bounds.max.x, box.max.x, 8);
    EXPECT_GT(run->bounds.min.x, 360);

    // Two lines: one above the other, the block still centred.
    text->align = engine::Text::Align::Center;
    text->SetText("Gold\nGold");
    const DrawList& lines = Draw();
    run = lines.RunOf(text);
    EXPECT_EQ(run->glyphs, 8);
    const float firstTop = lines.quadVertices[run->firstVertex].position[1];
    const float secondTop = lines.quadVertices[run->firstVertex + 16].position[1];
    EXPECT_NEAR(firstTop - secondTop, s_faces->regular->LineAdvance() * 64, 2.1f);  // baselines snap to pixels
    EXPECT_NEAR((run->bounds.min.y + run->bounds.max.y) / 2, 660, 16);
}

TEST_F(NullFrame, GlyphsLaidOutBeforeTheAtlasGrewAreLaidOutAgain) {
    SceneObject* canvas = &AddCanvas()->Object();
    auto* first = AddWidget<engine::Text>(canvas, {60, 1000}, {600, 120});
    first->fontSize = 80;
    first->SetText("\xEA\xB0\x80 Ag");  // 가 Ag
    // Then far more syllables than the first atlas holds, laid out after it.
    std::string many;
    for (uint32_t cp = 0xAC00; cp < 0xAC00 + 300; ++cp) {
        many += static_cast<char>(0xE0 | (cp >> 12));
        many += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (cp & 0x3F));
    }
    AddWidget<engine::Text>(canvas, {0, 0}, {720, 200})->SetText(many);
    const DrawList& grown = Draw();
    ASSERT_GT(grown.atlas->Height(), 512) << "the atlas did not grow in the first frame";
    const std::vector<engine::QuadVertex> before = grown.quadVertices;
    const int glyphsBefore = grown.glyphs;
    const DrawList& settled = Draw();
    EXPECT_EQ(settled.glyphs, glyphsBefore);
    ASSERT_EQ(settled.quadVertices.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        ASSERT_EQ(settled.quadVertices[k].uv[1], before[k].uv[1]) << "vertex " << k;
    }
}

TEST_F(NullFrame, TextInTheSceneFacesTheCameraCentredOnItsObject) {
    engine::Camera* camera = AddCamera();
    camera->Object().GetTransform().SetLocalEulerAngles({0, 30, 0});
    SceneObject* label = Scene().CreateObject("Label");
    const Vector3 ahead{5 * std::sin(30.0f * kPi / 180.0f), 0, 5 * std::cos(30.0f * kPi / 180.0f)};
    label->GetTransform().SetLocalPosition(ahead);
    auto* text = label->AddComponent<engine::TextMesh>();
    text->SetText("+12");
    text->size = 0.3f;
    SceneObject* canvas = &AddCanvas()->Object();
    auto* score = AddWidget<engine::Text>(canvas, {0, 0}, {720, 100});
    score->SetText("7");
    const auto extent = [&](const DrawList& list, Vector3 forward) {
        const QuadRun* run = list.RunOf(text);
        EXPECT_NE(run, nullptr);
        EXPECT_EQ(run->kind, QuadRun::Kind::SceneText);
        // Every corner in the plane through the label square to the view.
        for (uint32_t k = run->firstVertex; k < run->firstVertex + run->vertexCount; ++k) {
            const auto& v = list.quadVertices[k];
            const Vector3 p{v.position[0], v.position[1], v.position[2]};
            EXPECT_NEAR(Vector3::Dot(p - label->GetTransform().Position(), forward), 0.0f, 1e-4f);
        }
        // Before the interface, which draws over it.
        EXPECT_LT(run - list.runs.data(), list.RunOf(score) - list.runs.data());
        EXPECT_TRUE(list.batches[0].scene);
        return run->bounds;
    };
    const float turn = 30.0f * kPi / 180.0f;
    const engine::Rect turned = extent(Draw(), {std::sin(turn), 0, std::cos(turn)});
    EXPECT_NEAR((turned.min.x + turned.max.x) / 2, 0.0f, 0.02f);
    EXPECT_EQ(Stats().glyphs, 4);
    EXPECT_EQ(Stats().drawCalls, 3);  // the sky, the label, the canvas
    camera->Object().GetTransform().SetLocalEulerAngles({0, 0, 0});
    label->GetTransform().SetLocalPosition({0, 0, 5});
    const engine::Rect straight = extent(Draw(), {0, 0, 1});
    EXPECT_GT(straight.max.x - straight.min.x, 0.3f);
    EXPECT_NEAR(turned.max.x - turned.min.x, straight.max.x - straight.min.x, 1e-4f);
    // Without a camera no label is drawn.
    camera->Object().SetActive(false);
    EXPECT_EQ(Draw().RunOf(text), nullptr);
}

TEST_F(NullFrame, ATextOpeningTheFrameSharesTheBatchOfThePicturesAfterIt) {
    SceneObject* canvas = &AddCanvas()->Object();
    AddWidget<engine::Text>(canvas, {0, 1180}, {720, 100})->SetText("128");
    AddWidget<engine::Image>(canvas, {0, 0}, {720, 100})->color = {0, 0, 0, 0.5f};
    const DrawList& list = Draw();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, (engine::QuadTexture{.page = 0}));
    EXPECT_EQ(Stats().drawCalls, 2);
}

// A first frame of words alone (the splash) has no page made for it; the
// first frame with a picture or a plain rectangle has the page and the white
// patch, and the words drawn with them then read that page.
TEST_F(NullFrame, WordsAloneMakeNoPageTheFirstPictureMakesIt) {
    SceneObject* canvas = &AddCanvas()->Object();
    AddWidget<engine::Text>(canvas, {20, 20}, {300, 40})->SetText("Loading 0%");
    const DrawList& words = Draw();
    EXPECT_EQ(words.pageCount, 0);
    EXPECT_TRUE(words.placements.empty());
    EXPECT_GT(Stats().glyphs, 0);
    Draw();
    EXPECT_EQ(Stats().uploads, 0);

    AddWidget<engine::Image>(canvas, {20, 80}, {300, 28})->color = {1, 1, 1, 0.9f};
    const DrawList& withPicture = Draw();
    EXPECT_EQ(withPicture.pageCount, 1);
    ASSERT_EQ(withPicture.placements.size(), 1u);
    EXPECT_EQ(withPicture.placements[0].texture, nullptr);  // the white patch
    ASSERT_EQ(withPicture.batches.size(), 1u);
    EXPECT_EQ(withPicture.batches[0].texture, (engine::QuadTexture{.page = 0}));
    EXPECT_TRUE(Draw().placements.empty());  // sent once
}

TEST_F(NullFrame, TheInterfaceDrawsInFewBatches) {
    SceneObject* canvas = &AddCanvas()->Object();
    for (int i = 0; i < 40; ++i) {
        auto* panel = AddWidget<engine::Image>(canvas, {20, 20.0f + 30.0f * i}, {300, 28});
        panel->color = {1, 1, 1, 0.9f};
        auto* label = AddWidget<engine::Text>(&panel->Object(), {0, 0}, {300, 28});
        label->fontSize = 24;
        label->SetNumber(1000 + i);
    }
    // Pictures of their own, each with its own small texture, between them.
    std::vector<std::unique_ptr<engine::Sprite>> sprites;
    for (int i = 0; i < 20; ++i) {
        auto texture = std::make_shared<engine::Texture>();
        texture->width = texture->height = 4;
        texture->rgba.assign(4 * 4 * 4, 200);
        sprites.push_back(std::make_unique<engine::Sprite>(engine::Sprite{.texture = texture}));
        AddWidget<engine::Image>(canvas, {340, 20.0f + 60.0f * i}, {40, 40})->sprite = sprites.back().get();
    }
    const DrawList& first = Draw();
    // The sky and one batch: plain pictures, small pictures and glyphs share it.
    EXPECT_EQ(Stats().drawCalls, 2);
    EXPECT_EQ(Stats().glyphs, 40 * 4);
    EXPECT_EQ(Stats().uploads, 20);
    EXPECT_EQ(first.placements.size(), 21u);  // the pictures and, on the first frame, the white patch
    Draw();
    EXPECT_EQ(Stats().uploads, 0);

    // A large picture keeps a texture of its own: one more batch, and one
    // after it for what follows.
    auto big = std::make_shared<engine::Texture>();
    big->width = big->height = 600;
    big->rgba.assign(600 * 600 * 4, 255);
    engine::Sprite bigSprite{.texture = big};
    AddWidget<engine::Image>(canvas, {400, 600}, {300, 300})->sprite = &bigSprite;
    AddWidget<engine::Image>(canvas, {400, 100}, {100, 100})->color = {1, 0, 0, 1};
    const DrawList& list = Draw();
    EXPECT_EQ(Stats().drawCalls, 4);
    EXPECT_EQ(Stats().uploads, 1);
    ASSERT_EQ(list.batches.size(), 3u);
    EXPECT_EQ(list.batches[1].texture.picture->texture, big.get());
    EXPECT_EQ(list.batches[2].texture, list.batches[0].texture);
    for (auto* root : Scene().Roots()) root->SetActive(false);  // before the sprites go
}

TEST_F(NullFrame, APageGrowsWithItsPicturesAndEveryPictureStillReadsItsOwnRoom) {
    using engine::InterfacePages;
    SceneObject* canvas = &AddCanvas()->Object();
    std::vector<std::shared_ptr<engine::Texture>> textures;
    std::vector<std::unique_ptr<engine::Sprite>> sprites;
    std::vector<engine::Image*> images;
    const auto addPicture = [&](int side, Vector2 at) {
        auto texture = std::make_shared<engine::Texture>();
        texture->width = texture->height = side;
        texture->rgba.assign(static_cast<std::size_t>(side * side * 4), 200);
        textures.push_back(texture);
        sprites.push_back(std::make_unique<engine::Sprite>(engine::Sprite{.texture = texture}));
        images.push_back(AddWidget<engine::Image>(canvas, at, {40, 40}));
        images.back()->sprite = sprites.back().get();
    };
    // Where each picture's quad reads, in page pixels: its run's top-left corner.
    const auto readsAt = [&](const DrawList& list, const engine::Image* image) {
        const QuadRun* run = list.RunOf(image);
        EXPECT_NE(run, nullptr);
        if (!run) return Vector2{};
        const auto page = static_cast<std::size_t>(list.batches[0].texture.page);
        const float rows = static_cast<float>(list.pageRows[page]);
        Vector2 least{1e9f, 1e9f};
        for (uint32_t k = run->firstVertex; k < run->firstVertex + run->vertexCount; ++k) {
            least.x = std::min(least.x, list.quadVertices[k].uv[0] * InterfacePages::kSize);
            least.y = std::min(least.y, list.quadVertices[k].uv[1] * rows);
        }
        return least;
    };

    addPicture(100, {10, 10});
    const DrawList& first = Draw();
    ASSERT_EQ(first.pageRows.size(), 1u);
    EXPECT_EQ(first.pageRows[0], InterfacePages::kFirstRows);
    const Vector2 smallAt = readsAt(first, images[0]);

    // Three shelves of pictures 400 pixels across (rooms of 416): the third
    // reaches row 1248, so the page grows in one frame, by more than once
    // its rows, to the most it may have.
    for (int i = 0; i < 12; ++i) addPicture(400, {60.0f + 20.0f * static_cast<float>(i), 300});
    const DrawList& grown = Draw();
    ASSERT_EQ(grown.pageRows.size(), 1u);
    static_assert(InterfacePages::kFirstRows < 1248, "the pictures below must grow the page");
    EXPECT_EQ(grown.pageRows[0], InterfacePages::kSize);
    EXPECT_EQ(grown.batches.size(), 1u);
    // The picture placed before the page grew reads the very same pixels.
    EXPECT_EQ(readsAt(grown, images[0]).x, smallAt.x);
    EXPECT_EQ(readsAt(grown, images[0]).y, smallAt.y);
    // Those placed this frame read where they were put, the ones laid out
    // before the page grew included.
    ASSERT_EQ(grown.placements.size(), 12u);
    for (const engine::PagePlacement& p : grown.placements) {
        std::size_t i = 0;
        while (i < textures.size() && textures[i].get() != p.texture) ++i;
        ASSERT_LT(i, textures.size());
        const Vector2 at = readsAt(grown, images[i]);
        EXPECT_EQ(at.x, static_cast<float>(p.x + InterfacePages::kMargin)) << "picture " << i;
        EXPECT_EQ(at.y, static_cast<float>(p.y + InterfacePages::kMargin)) << "picture " << i;
    }
    for (auto* root : Scene().Roots()) root->SetActive(false);  // before the sprites go
}

}  // namespace
