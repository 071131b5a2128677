// The OpenGL ES renderer, drawing small scenes built here into an off-screen
// picture on a virtual display, and reading the pixels back: what only a real
// GPU can show (shading, fog, blending, sampling, depth, uploads). What a frame
// draws, where and over what, is tested headless on the draw list
// (tests/engine/DrawListTest.cpp).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"
#include "tests/gl/VirtualDisplay.h"

// The GL driver and the window system keep allocations for the life of the
// process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX\nleak:libGLdispatch\nleak:libGLESv2\nleak:libEGL\nleak:libglfw\nleak:libX11\nleak:libxcb\n"
           "leak:swrast_dri\nleak:libgallium\nleak:libLLVM\nleak:libglapi\nleak:libdrm\n";
}

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

struct Rgb {
    int r, g, b;
};

class GlRenderer : public ::testing::Test {
protected:
    static constexpr int kW = 360, kH = 640;

    void SetUp() override {
        if (!gltest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(m_display.Start(error)) << error;
        engine::gl::WindowConfig config;
        config.visible = false;
        config.samples = 0;
        m_window = engine::gl::Window::Open(config, error);
        ASSERT_TRUE(m_window) << error;
        m_faces = engine::LoadFontFaces(error);
        ASSERT_TRUE(m_faces.regular) << error;
        m_renderer = engine::gl::Renderer::Create(m_faces, error);
        ASSERT_TRUE(m_renderer) << error;
        gltest::KeepLoadedLibraries();
        m_target = engine::gl::OffscreenTarget::Create(kW, kH, 0, error);
        ASSERT_TRUE(m_target) << error;
        m_engine = std::make_unique<engine::Engine>();
        m_engine->SetScreenSize({kW, kH});
    }

    void TearDown() override {
        m_engine.reset();
        m_target.reset();
        m_renderer.reset();
        m_window.reset();
    }

    engine::Scene& Scene() { return m_engine->GetScene(); }

    void Draw() {
        m_target->Bind();
        m_renderer->Render(Scene(), {kW, kH});
        m_target->Read(m_pixels);
    }
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    static Rgb Expect(Color c) {
        return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255))};
    }
    static bool Near(Rgb a, Rgb b, int tolerance = 3) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    // A camera at the origin looking along +z, with fog pushed far away.
    engine::Camera* AddCamera() {
        auto* camera = Scene().CreateObject("Camera")->AddComponent<engine::Camera>();
        camera->fogStart = 500.0f;
        camera->fogEnd = 600.0f;
        camera->farPlane = 700.0f;
        return camera;
    }

    // A square of `half` half-size facing the camera at `position`.
    engine::MeshRenderer* AddSquare(Vector3 position, float half, Color color, const char* name = "Square") {
        SceneObject* o = Scene().CreateObject(name);
        o->GetTransform().SetLocalPosition(position);
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->positions = {{-half, half, 0}, {half, half, 0}, {half, -half, 0}, {-half, -half, 0}};
        mesh->normals.assign(4, Vector3{0, 0, -1});
        mesh->indices = {0, 1, 2, 0, 2, 3};
        o->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
        auto* renderer = o->AddComponent<engine::MeshRenderer>();
        renderer->sharedMaterial = std::make_shared<engine::Material>(engine::Material{.color = color});
        return renderer;
    }

    engine::Canvas* AddCanvas() {
        auto* canvas = Scene().CreateObject("Canvas")->AddComponent<engine::Canvas>();
        canvas->referenceSize = {720, 1280};  // the portrait screen these pictures are laid out on
        return canvas;
    }

    // A widget at a canvas rectangle given by its bottom left corner and size.
    template <typename W>
    W* AddWidget(SceneObject* parent, Vector2 min, Vector2 size) {
        W* w = Scene().CreateObject("Widget", parent)->AddComponent<W>();
        w->anchorMin = w->anchorMax = w->pivot = {0, 0};
        w->anchoredPosition = min;
        w->sizeDelta = size;
        return w;
    }

    // Pixels darker than the sky anywhere in a box of the picture.
    int DarkPixels(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(kH, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) {
                const Rgb p = At(x, y);
                n += (p.r + p.g + p.b) < 300;
            }
        }
        return n;
    }

    gltest::VirtualDisplay m_display;
    std::unique_ptr<engine::gl::Window> m_window;
    engine::FontFaces m_faces;
    std::unique_ptr<engine::gl::Renderer> m_renderer;
    std::unique_ptr<engine::gl::OffscreenTarget> m_target;
    std::unique_ptr<engine::Engine> m_engine;
    std::vector<uint8_t> m_pixels;
};

TEST_F(GlRenderer, AnEmptySceneIsTheSkyFromTopToHorizon) {
    Draw();
    const engine::Camera defaults;
    EXPECT_TRUE(Near(At(kW / 2, 0), Expect(defaults.skyTop), 4));
    EXPECT_TRUE(Near(At(kW / 2, kH - 1), Expect(defaults.skyHorizon), 4));
    // One gradient across: every row is even.
    EXPECT_TRUE(Near(At(0, kH / 3), At(kW - 1, kH / 3), 1));
    EXPECT_EQ(m_renderer->Stats().drawCalls, 1);
}

TEST_F(GlRenderer, MeshesTakeMaterialAndVertexColoursAndTheLight) {
    AddCamera();
    auto* unlit = AddSquare({-1.0f, 0, 5}, 0.5f, Color{0.8f, 0.4f, 1.0f});
    auto& mesh = *unlit->Object().GetComponent<engine::MeshFilter>()->sharedMesh;
    mesh.colors.assign(4, Color{0.5f, 1.0f, 0.5f, 1.0f});
    // Without a light, colours are drawn as they are.
    Draw();
    const int leftX = kW / 2 - static_cast<int>(1.0f / 5.0f / std::tan(20.0f * 3.14159265f / 180.0f) * kH / 2);
    EXPECT_TRUE(Near(At(leftX, kH / 2), Expect({0.4f, 0.4f, 0.5f})));

    // A light shining straight at the square, plus ambient.
    auto* light = Scene().CreateObject("Light")->AddComponent<engine::Light>();
    light->color = {1, 1, 1, 1};
    light->intensity = 0.5f;
    light->ambient = {0.2f, 0.2f, 0.2f, 1};
    Draw();
    EXPECT_TRUE(Near(At(leftX, kH / 2), Expect({0.4f * 0.7f, 0.4f * 0.7f, 0.5f * 0.7f})));
    // Turned away from the light, only the ambient is left.
    light->Object().GetTransform().SetLocalEulerAngles({0, 180, 0});
    Draw();
    EXPECT_TRUE(Near(At(leftX, kH / 2), Expect({0.4f * 0.2f, 0.4f * 0.2f, 0.5f * 0.2f})));
}

TEST_F(GlRenderer, FarMeshesMeltIntoTheSkyBehindThem) {
    engine::Camera* camera = AddCamera();
    Draw();
    const Rgb sky = At(kW / 2, kH / 2);
    camera->fogStart = 10.0f;
    camera->fogEnd = 40.0f;
    AddSquare({0, 0, 60}, 20.0f, Color{1, 0, 0});
    AddSquare({0, 0, 25}, 0.5f, Color{1, 0, 0}, "Halfway");
    Draw();
    EXPECT_TRUE(Near(At(10, kH / 2), {sky.r, sky.g, sky.b}, 2));  // past the fog's end: only sky
    const Rgb halfway = At(kW / 2, kH / 2);
    EXPECT_GT(halfway.r, sky.r);  // in the fog: between the red and the sky
    EXPECT_LT(halfway.r, 250);
    EXPECT_GT(halfway.b, 40);
}

TEST_F(GlRenderer, TransparentMeshesBlendBackToFrontOverOpaqueOnes) {
    AddCamera();
    // Made nearest first, so drawing in scene order would be wrong.
    AddSquare({0, 0, 5}, 0.5f, Color{1, 0, 0, 0.5f}, "Near");
    AddSquare({0, 0, 8}, 1.0f, Color{0, 1, 0, 0.5f}, "Middle");
    AddSquare({0, 0, 12}, 2.0f, Color{0, 0, 1, 1.0f}, "Far");
    AddSquare({0.6f, 0, 20}, 3.0f, Color{1, 1, 0, 0.5f}, "Hidden");  // behind the opaque square
    Draw();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {128, 64, 64}, 4));
}

TEST_F(GlRenderer, MeshesUploadOnceAndAgainWhenTheirVersionMoves) {
    AddCamera();
    auto* square = AddSquare({0, 0, 5}, 0.5f, Color{1, 0, 0});
    Draw();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 0, 0}));
    EXPECT_EQ(m_renderer->Stats().uploads, 1);
    auto& mesh = *square->Object().GetComponent<engine::MeshFilter>()->sharedMesh;
    for (Vector3& p : mesh.positions) p.x += 2.0f;  // moved off the centre
    Draw();
    EXPECT_EQ(m_renderer->Stats().uploads, 0);
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 0, 0}));
    ++mesh.version;
    Draw();
    EXPECT_EQ(m_renderer->Stats().uploads, 1);
    EXPECT_FALSE(Near(At(kW / 2, kH / 2), {255, 0, 0}, 60));
}

std::shared_ptr<engine::Texture> Quadrants() {
    // Top row red, green; bottom row blue, white.
    auto t = std::make_shared<engine::Texture>();
    t->width = 2;
    t->height = 2;
    t->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return t;
}

TEST_F(GlRenderer, SpritesShowTheirPictureUprightInTheirPlane) {
    AddCamera();
    SceneObject* o = Scene().CreateObject("Sign");
    o->GetTransform().SetLocalPosition({0, 0, 5});
    auto* sprite = o->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = std::make_shared<engine::Sprite>(engine::Sprite{.texture = Quadrants()});
    sprite->size = {2, 2};
    Draw();
    EXPECT_EQ(m_renderer->Stats().uploads, 1);  // the texture, once
    Draw();
    EXPECT_EQ(m_renderer->Stats().uploads, 0);
    const float half = 1.0f / 5.0f / std::tan(20.0f * 3.14159265f / 180.0f) * kH / 2;
    const int q = static_cast<int>(half / 2);
    // Sampled between texel centres the colours blend; near the corners they do not.
    EXPECT_TRUE(Near(At(kW / 2 - q - q / 2, kH / 2 - q - q / 2), {255, 0, 0}, 40));
    EXPECT_TRUE(Near(At(kW / 2 + q + q / 2, kH / 2 - q - q / 2), {0, 255, 0}, 40));
    EXPECT_TRUE(Near(At(kW / 2 - q - q / 2, kH / 2 + q + q / 2), {0, 0, 255}, 40));
    EXPECT_TRUE(Near(At(kW / 2 + q + q / 2, kH / 2 + q + q / 2), {255, 255, 255}, 40));

    // A picture whose texture holds no pixels draws in its colour alone;
    // a renderer without a picture draws nothing.
    sprite->sprite = std::make_shared<engine::Sprite>(engine::Sprite{.texture = std::make_shared<engine::Texture>()});
    sprite->color = {0, 0, 1, 1};
    Draw();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {0, 0, 255}));
    sprite->sprite = nullptr;
    Draw();
    EXPECT_FALSE(Near(At(kW / 2, kH / 2), {0, 0, 255}, 60));
}

TEST_F(GlRenderer, APictureLyingOnASurfaceShowsOverIt) {
    AddCamera()->Object().GetTransform().SetLocalEulerAngles({40, 0, 0});  // looking down
    // A floor at y = -3 and a shadow on it, flush with its top or, rounded
    // the wrong way, a hair inside it.
    SceneObject* floor = &AddSquare({0, -3, 4}, 3.0f, Color{0, 0, 1})->Object();
    floor->GetTransform().SetLocalEulerAngles({90, 0, 0});
    SceneObject* shadow = Scene().CreateObject("Shadow");
    shadow->GetTransform().SetLocalPosition({0, -3.0001f, 4});
    shadow->GetTransform().SetLocalEulerAngles({90, 0, 0});
    auto* sprite = shadow->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = std::make_shared<engine::Sprite>();
    sprite->color = {1, 0, 0, 0.5f};
    sprite->size = {2, 2};
    Draw();
    // Wherever the shadow covers the floor, it is half over the blue.
    int covered = 0, fought = 0;
    for (int y = 0; y < kH; y += 2) {
        for (int x = 0; x < kW; x += 2) {
            const Rgb p = At(x, y);
            if (Near(p, {128, 0, 128}, 6)) ++covered;
            if (Near(p, {0, 0, 255}, 6) && std::abs(x - kW / 2) < 20 && std::abs(y - kH / 2) < 20) ++fought;
        }
    }
    EXPECT_GT(covered, 500);
    EXPECT_EQ(fought, 0);
}

TEST_F(GlRenderer, TextStaysRightWhenTheAtlasGrowsDuringAFrame) {
    SceneObject* canvas = &AddCanvas()->Object();
    auto* first = AddWidget<engine::Text>(canvas, {60, 1000}, {600, 120});  // rows 580..640 from the bottom
    first->fontSize = 80;
    first->color = {0.1f, 0.1f, 0.2f, 1};
    first->SetText("\xEA\xB0\x80 Ag");  // 가 Ag
    // Then far more syllables than the first atlas holds, laid out after it.
    std::string many;
    for (uint32_t cp = 0xAC00; cp < 0xAC00 + 300; ++cp) {
        many += static_cast<char>(0xE0 | (cp >> 12));
        many += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (cp & 0x3F));
    }
    auto* crowd = AddWidget<engine::Text>(canvas, {0, 0}, {720, 200});
    crowd->fontSize = 8;
    crowd->color = {0.1f, 0.1f, 0.2f, 1};
    crowd->SetText(many);
    Draw();  // the atlas grows while this frame is laid out
    const int firstFrame = DarkPixels(0, 0, kW, kH / 2);
    ASSERT_GT(firstFrame, 300);
    const std::vector<uint8_t> before = m_pixels;
    Draw();  // every glyph is in the atlas now
    EXPECT_EQ(DarkPixels(0, 0, kW, kH / 2), firstFrame);
    EXPECT_TRUE(m_pixels == before) << "the two frames differ";
}

// How many batches the interface takes is the draw list's affair (tests/engine);
// here the pictures packed onto shared pages must each show their own pixels,
// and the GPU must draw exactly what the list asked for.
TEST_F(GlRenderer, PicturesOnSharedPagesShowTheirOwnPixels) {
    SceneObject* canvas = &AddCanvas()->Object();
    for (int i = 0; i < 40; ++i) {
        auto* panel = AddWidget<engine::Image>(canvas, {20, 20.0f + 30.0f * i}, {300, 28});
        panel->color = {1, 1, 1, 0.9f};
        auto* label = AddWidget<engine::Text>(&panel->Object(), {0, 0}, {300, 28});
        label->fontSize = 24;
        label->color = {0.2f, 0.2f, 0.3f, 1};
        label->SetNumber(1000 + i);
    }
    // Pictures of their own, each with its own small texture, between them.
    std::vector<std::unique_ptr<engine::Sprite>> sprites;
    for (int i = 0; i < 20; ++i) {
        auto texture = std::make_shared<engine::Texture>();
        texture->width = texture->height = 4;
        for (int k = 0; k < 16; ++k) {
            const auto level = static_cast<uint8_t>(40 + 10 * i);
            texture->rgba.insert(texture->rgba.end(), {level, level, level, 255});
        }
        sprites.push_back(std::make_unique<engine::Sprite>(engine::Sprite{.texture = texture}));
        auto* icon = AddWidget<engine::Image>(canvas, {340, 20.0f + 60.0f * i}, {40, 40});
        icon->sprite = sprites.back().get();
    }
    // A large picture keeps a texture of its own.
    auto big = std::make_shared<engine::Texture>();
    big->width = big->height = 600;
    for (int k = 0; k < 600 * 600; ++k) big->rgba.insert(big->rgba.end(), {0, 200, 0, 255});
    engine::Sprite bigSprite{.texture = big};
    AddWidget<engine::Image>(canvas, {400, 600}, {300, 300})->sprite = &bigSprite;
    Draw();
    const engine::DrawList& list = m_renderer->Frame();
    EXPECT_EQ(m_renderer->Stats().drawCalls, list.DrawCalls());
    EXPECT_EQ(m_renderer->Stats().uploads, list.uploads);
    EXPECT_EQ(m_renderer->Stats().uploads, 21);
    EXPECT_EQ(m_renderer->Stats().glyphs, 40 * 4);
    // Each icon shows its own picture, and a plain panel stays white.
    for (int i = 0; i < 20; i += 5) {
        const int level = 40 + 10 * i;
        const int row = kH - static_cast<int>((20.0f + 60.0f * i + 20.0f) * 0.5f);
        EXPECT_TRUE(Near(At(180, row), {level, level, level}, 2)) << i;
    }
    EXPECT_TRUE(Near(At(12, kH - 12), {255, 255, 255}, 30));
    EXPECT_TRUE(Near(At(275, kH - 375), {0, 200, 0}, 2));
    Draw();
    EXPECT_EQ(m_renderer->Stats().uploads, 0);
    for (auto* root : Scene().Roots()) root->SetActive(false);  // before the sprites go
}

TEST_F(GlRenderer, PicturesPlacedFromAWorkerShowTheSamePixels) {
    SceneObject* canvas = &AddCanvas()->Object();
    // Pictures for the pages, partly see-through (premultiplied when placed),
    // each drawn at its size and at a quarter of it (read from the smaller
    // levels), over a dark square so their see-through parts show.
    AddWidget<engine::Image>(canvas, {0, 0}, {720, 1280})->color = {0.1f, 0.1f, 0.2f, 1};
    std::vector<std::unique_ptr<engine::Sprite>> sprites;
    for (int i = 0; i < 5; ++i) {
        auto texture = std::make_shared<engine::Texture>();
        texture->width = 90 + 14 * i;
        texture->height = 70 + 9 * i;
        for (int y = 0; y < texture->height; ++y) {
            for (int x = 0; x < texture->width; ++x) {
                texture->rgba.insert(texture->rgba.end(),
                                     {static_cast<uint8_t>(x * 255 / texture->width), static_cast<uint8_t>(y * 255 / texture->height),
                                      static_cast<uint8_t>(50 * i), static_cast<uint8_t>((x / 7 + y / 5) % 3 == 0 ? 0 : 90 + 40 * i)});
            }
        }
        sprites.push_back(std::make_unique<engine::Sprite>(engine::Sprite{.texture = texture}));
        const auto w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
        AddWidget<engine::Image>(canvas, {20, 20.0f + 240.0f * i}, {w * 2, h * 2})->sprite = sprites.back().get();
        AddWidget<engine::Image>(canvas, {500, 20.0f + 240.0f * i}, {w / 2, h / 2})->sprite = sprites.back().get();
    }
    // One renderer makes every room on a worker, one as each is placed.
    std::vector<uint8_t> frames[2];
    for (int k = 0; k < 2; ++k) {
        engine::gl::RendererConfig config;
        config.roomsAheadPixels = k == 0 ? 0 : std::numeric_limits<std::size_t>::max();
        std::string error;
        auto renderer = engine::gl::Renderer::Create(m_faces, config, error);
        ASSERT_TRUE(renderer) << error;
        m_target->Bind();
        renderer->Render(Scene(), {kW, kH});
        m_target->Read(frames[k]);
        EXPECT_EQ(renderer->Stats().uploads, 5) << k;
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i) differing += frames[0][i] != frames[1][i];
    EXPECT_EQ(differing, 0u);
    // The pictures are there: the first's middle is neither the dark square nor the sky.
    m_pixels = frames[0];
    const Rgb middle = At(10 + 45, kH - (10 + 35));
    EXPECT_FALSE(Near(middle, Expect({0.1f, 0.1f, 0.2f, 1}), 10));
    for (auto* root : Scene().Roots()) root->SetActive(false);  // before the sprites go
}

}  // namespace

namespace {

// Software GL by the names drivers give it; a GPU's name that merely
// mentions LLVM (Mesa's AMD driver compiles with it) is not software.
TEST(GlRendererKind, SoftwareRenderersAreKnownByTheirNames) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"Software Rasterizer", true},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Apple M1", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::gl::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

}  // namespace

// Asked for multisampling, the renderer keeps it off on software GL, and
// frames into the window still draw.
TEST_F(GlRenderer, SoftwareGlDrawsIntoTheWindowWithoutMultisampling) {
    std::string error;
    auto renderer = engine::gl::Renderer::Create(m_faces, engine::gl::RendererConfig{.samples = 4}, error);
    ASSERT_TRUE(renderer) << error;
    if (!engine::gl::IsSoftwareRenderer(m_window->Describe())) GTEST_SKIP() << "not software GL: " << m_window->Describe();
    EXPECT_EQ(renderer->Samples(), 0);
    AddCamera();
    AddSquare({0, 0, 10}, 2.0f, Color{1, 0, 0, 1});
    renderer->Render(Scene(), m_window->FramebufferSize());
    EXPECT_GT(renderer->Stats().drawCalls, 1);
}

// The linked programs are kept in the cache file and taken back on the next
// start; a damaged file is compiled past, and written again.
TEST_F(GlRenderer, LinkedProgramsAreKeptAndADamagedCacheIsMadeAgain) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "brimlet-programs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const fs::path file = fs::path(folder) / "cache" / "shaders.bin";
    const auto read = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto write = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    std::string error;
    m_renderer = engine::gl::Renderer::Create(m_faces, engine::gl::RendererConfig{.programCache = file}, error);
    ASSERT_TRUE(m_renderer) << error;
    if (!fs::exists(file)) {
        fs::remove_all(folder);
        GTEST_SKIP() << "the driver hands out no programs";
    }
    const std::string kept = read();
    std::string flipped = kept;
    flipped[flipped.size() / 2] ^= 0x10;
    const struct {
        const char* what;
        std::string bytes;
        bool same;  // the file is taken as it is
    } cases[] = {
        {"as written", kept, true},
        {"a byte changed", flipped, false},
        {"cut short", kept.substr(0, kept.size() / 2), false},
        {"not a cache at all", "not a cache", false},
    };
    const engine::Camera defaults;
    for (const auto& c : cases) {
        write(c.bytes);
        m_renderer = engine::gl::Renderer::Create(m_faces, engine::gl::RendererConfig{.programCache = file}, error);
        ASSERT_TRUE(m_renderer) << c.what << ": " << error;
        Draw();
        EXPECT_TRUE(Near(At(kW / 2, 0), Expect(defaults.skyTop), 4)) << c.what;
        const std::string now = read();
        if (c.same) {
            EXPECT_EQ(now, kept) << c.what;
        } else {
            EXPECT_NE(now, c.bytes) << c.what << ": written again";
            EXPECT_EQ(now.size(), kept.size()) << c.what;
        }
    }
    fs::remove_all(folder);
}
