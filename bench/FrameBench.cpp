// What one game frame costs while the bot plays, and whether a run under way
// allocates: the global allocation functions are replaced to count every heap
// allocation made during frames of a run in progress. With a display (a real
// one or Xvfb) the rendered frame is measured too: update plus drawing, its
// draw calls and its allocations.
#include <benchmark/benchmark.h>

// The replacement allocation functions below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <memory>
#include <new>

#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/FrameDriver.h"
#include "engine/Widgets.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"

namespace {
// Allocations seen while `g_counting` is set.
long long g_allocations = 0;
bool g_counting = false;
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Draws every frame into the hidden window, as the window host would.
class DrawingHost : public brimlet::BotHost {
public:
    DrawingHost(brimlet::Bot& bot, engine::gl::Renderer& renderer, engine::Vector2 size)
        : BotHost(bot), m_renderer(renderer), m_size(size) {}
    engine::HostState Poll() override { return {.framebuffer = m_size, .away = false, .draw = true}; }
    void Draw(engine::Scene& scene, engine::Vector2 framebuffer) override { m_renderer.Render(scene, framebuffer); }

private:
    engine::gl::Renderer& m_renderer;
    engine::Vector2 m_size;
};

struct Game {
    explicit Game(uint64_t seed)
        : engine(engine::EngineConfig{.seed = seed, .screenSize = brimlet::kReferenceScreen}) {
        engine.GetResources().AddRoot(BRIMLET_BENCH_CONTENT_DIR);
        brimlet::RegisterScenes(engine);
        engine.LoadScene(brimlet::kGameScene);
        // A strong player, so runs last and most frames are frames of a run.
        bot = std::make_unique<brimlet::Bot>(engine, brimlet::BotSettings{.reaction = 0.25f,
                                                                          .reactionSpread = 0.3f,
                                                                          .errorRate = 0.002f,
                                                                          .hesitateRate = 0.01f,
                                                                          .continueRate = 0.5f,
                                                                          .seed = seed});
        manager = engine.GetScene().FindWithTag(brimlet::kGameManagerTag)->GetComponent<brimlet::GameManager>();
        host = std::make_unique<brimlet::BotHost>(*bot);
        driver = std::make_unique<engine::FrameDriver>(engine, *host, engine::FrameDriverConfig{.fixedFrame = kFrame});
    }
    // From here on every frame is drawn too.
    void DrawInto(engine::gl::Renderer& renderer, engine::Vector2 size) {
        host = std::make_unique<DrawingHost>(*bot, renderer, size);
        driver = std::make_unique<engine::FrameDriver>(engine, *host, engine::FrameDriverConfig{.fixedFrame = kFrame});
    }
    void Frame() { driver->Frame(); }
    // A run in progress: on the course, not falling or waiting to fall.
    bool RunUnderWay() const {
        const brimlet::State s = manager->GetPlayer().GetState();
        return manager->GetMenuState() == brimlet::MenuState::Game &&
               (s == brimlet::State::Stop || s == brimlet::State::Move) && manager->GetPlayer().GameStarted();
    }

    engine::Engine engine;
    std::unique_ptr<brimlet::Bot> bot;
    std::unique_ptr<brimlet::BotHost> host;
    std::unique_ptr<engine::FrameDriver> driver;
    brimlet::GameManager* manager = nullptr;
};

void BM_GameFrame(benchmark::State& state) {
    Game game(1);
    // Warm up: several whole runs, so pools, routine frames and repeated
    // pattern groups have all been made once.
    for (int i = 0; i < 60 * 600; ++i) game.Frame();
    long long runFrames = 0;
    long long runAllocations = 0;
    for (auto _ : state) {
        const bool underWay = game.RunUnderWay();
        g_allocations = 0;
        g_counting = underWay;
        game.Frame();
        g_counting = false;
        if (underWay) {
            ++runFrames;
            runAllocations += g_allocations;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_second_simulated"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["run_frames"] = static_cast<double>(runFrames);
    state.counters["allocs_per_1000_run_frames"] =
        runFrames ? 1000.0 * static_cast<double>(runAllocations) / static_cast<double>(runFrames) : 0.0;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One frame with the character standing and nothing requested: the floor cost
// of the scene walk.
void BM_IdleFrame(benchmark::State& state) {
    Game game(2);
    engine::FrameHost nobody;  // no input, nothing drawn
    engine::FrameDriver driver(game.engine, nobody, {.fixedFrame = kFrame});
    for (int i = 0; i < 10; ++i) driver.Frame();
    for (auto _ : state) driver.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// A frame of a run as the window plays it: the game frame, then drawing it
// into a hidden window (with the GPU finished, so the time is the whole frame).
// Needs a display; without one it says so and measures nothing.
void BM_RenderedFrame(benchmark::State& state) {
    std::string error;
    auto window = engine::gl::Window::Open(engine::gl::WindowConfig{.visible = false, .vsync = false}, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    static const engine::FontFaces faces = [] {
        std::string why;
        return engine::LoadFontFaces(why);
    }();
    const engine::FontMetrics metrics(faces);
    engine::Text::SetMetrics(&metrics);
    auto renderer = engine::gl::Renderer::Create(faces, error);
    if (!renderer) {
        state.SkipWithError(("no renderer: " + error).c_str());
        return;
    }
    Game game(3);
    game.DrawInto(*renderer, window->FramebufferSize());
    // Warm up: runs played and drawn, so every mesh, texture and glyph is on the GPU.
    for (int i = 0; i < 60 * 120; ++i) game.Frame();
    long long runFrames = 0, runAllocations = 0, drawCalls = 0, maxDrawCalls = 0;
    for (auto _ : state) {
        const bool underWay = game.RunUnderWay();
        g_allocations = 0;
        g_counting = underWay;
        game.Frame();
        g_counting = false;
        renderer->Finish();
        if (underWay) {
            ++runFrames;
            runAllocations += g_allocations;
            const long long calls = renderer->Stats().drawCalls;
            drawCalls += calls;
            maxDrawCalls = std::max(maxDrawCalls, calls);
        }
    }
    engine::Text::SetMetrics(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["run_frames"] = static_cast<double>(runFrames);
    state.counters["draw_calls_mean"] = runFrames ? static_cast<double>(drawCalls) / static_cast<double>(runFrames) : 0.0;
    state.counters["draw_calls_max"] = static_cast<double>(maxDrawCalls);
    state.counters["allocs_per_1000_run_frames"] =
        runFrames ? 1000.0 * static_cast<double>(runAllocations) / static_cast<double>(runFrames) : 0.0;
}
BENCHMARK(BM_RenderedFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
