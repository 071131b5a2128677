// What a game frame costs while the bot plays, measured the way a player
// feels it. Each benchmark plays a fixed number of frames after a short
// warm-up (two seconds: the lobby and the first press), so first sights -
// pools filling, a picture seen for the first time, an upload - fall inside
// what is measured. Every figure is the median, 99th percentile and worst
// frame of the frames of a run under way, printed beside a floor measured in
// the same run, frame for frame, under the same conditions:
//
//   BM_Step/cold    one engine step with every cache flushed before it (as the
//                   window loop sees it: drawing and other programs evict the
//                   game between steps); floor: a step of an empty engine,
//                   flushed the same way.
//   BM_Step/hot     the same with warm caches.
//   BM_RenderedFrame  poll, step, draw, swap and wait for the GPU, in a window
//                   (needs a display: a real one or Xvfb); floor: the same
//                   poll, draw and swap of an empty scene in the same window.
//
// The bot's decision (what to press) is timed apart: it is the test player,
// not the game. Allocations are counted at the allocator (bench/Allocations.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "Allocations.h"
#include "Measure.h"
#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Widgets.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Window.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;

// The goals the figures answer to. A cold step is what the window loop pays;
// the hot one is to stay at least twice as fast as this benchmark measured it
// on the engine that still scanned every component each walk (2.35 us).
constexpr double kColdStepGoalUs = 5.0;
constexpr double kHotStepBeforeUs = 2.35;
constexpr int kDrawCallGoal = 40;  // in every frame of a run

struct Game {
    explicit Game(uint64_t seed, engine::Vector2 screen = brimlet::kReferenceScreen)
        : engine(engine::EngineConfig{.seed = seed, .screenSize = screen}) {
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
    }
    // The whole frame as the frame driver runs it for the bot's host.
    void Frame() {
        bot->BeforeFrame();
        engine.Step(kFrame);
        bot->AfterFrame();
    }
    // A run in progress: on the course, not falling or waiting to fall.
    bool RunUnderWay() const {
        const brimlet::State s = manager->GetPlayer().GetState();
        return manager->GetMenuState() == brimlet::MenuState::Game &&
               (s == brimlet::State::Stop || s == brimlet::State::Move) && manager->GetPlayer().GameStarted();
    }

    engine::Engine engine;
    std::unique_ptr<brimlet::Bot> bot;
    brimlet::GameManager* manager = nullptr;
};

// Allocations over the frames of runs, and in how many frames they fell.
struct AllocationTally {
    unsigned long long game = 0;    // on the game's thread
    unsigned long long other = 0;   // on other threads (the driver's)
    long long framesWith = 0;
    void Add(const bench::AllocationCount& c) {
        game += c.thisThread;
        other += c.otherThreads;
        if (c.thisThread) ++framesWith;
    }
};

void Report(benchmark::State& state, const char* what, const bench::Samples& frames, const bench::Samples& floor,
            double worstAny, const AllocationTally& allocs, const std::string& target) {
    state.counters["p50_us"] = frames.Percentile(0.5);
    state.counters["p99_us"] = frames.Percentile(0.99);
    state.counters["worst_us"] = frames.Worst();
    state.counters["worst_any_us"] = worstAny;  // menus and falls too
    state.counters["floor_p50_us"] = floor.Percentile(0.5);
    state.counters["x_floor_p50"] = floor.Percentile(0.5) > 0.0 ? frames.Percentile(0.5) / floor.Percentile(0.5) : 0.0;
    state.counters["run_frames"] = static_cast<double>(frames.Count());
    const double perThousand = frames.Count() ? 1000.0 / static_cast<double>(frames.Count()) : 0.0;
    state.counters["allocs_per_1000"] = static_cast<double>(allocs.game) * perThousand;
    state.counters["allocs_other_threads_per_1000"] = static_cast<double>(allocs.other) * perThousand;
    state.counters["frames_allocating"] = static_cast<double>(allocs.framesWith);
    std::string label = bench::Summary(what, frames, &floor);
    label += "; " + std::to_string(allocs.game) + " allocations in " + std::to_string(frames.Count()) + " run frames";
    if (!target.empty()) label += "; " + target;
    state.SetLabel(label);
}

// One engine step of the game beside one of an empty engine.
void BM_Step(benchmark::State& state, bool cold) {
    // The floor is made first: the game's engine must be the current one.
    engine::Engine floor(engine::EngineConfig{.seed = 1, .screenSize = brimlet::kReferenceScreen});
    Game game(1);
    for (int i = 0; i < kWarmUpFrames; ++i) game.Frame();
    bench::CacheFlush flush;
    bench::Samples steps, floors, bot;
    const auto frames = static_cast<std::size_t>(state.max_iterations);
    steps.Reserve(frames);
    floors.Reserve(frames);
    bot.Reserve(frames);
    AllocationTally allocs;
    double worstAny = 0.0;
    for (auto _ : state) {
        const bool underWay = game.RunUnderWay();
        auto start = bench::Clock::now();
        game.bot->BeforeFrame();
        double botUs = bench::MicrosecondsSince(start);

        if (cold) flush();
        bench::StartCounting();
        start = bench::Clock::now();
        game.engine.Step(kFrame);
        const double stepUs = bench::MicrosecondsSince(start);
        const bench::AllocationCount counted = bench::StopCounting();

        start = bench::Clock::now();
        game.bot->AfterFrame();
        botUs += bench::MicrosecondsSince(start);

        if (cold) flush();
        start = bench::Clock::now();
        floor.Step(kFrame);
        floors.Add(bench::MicrosecondsSince(start));

        state.SetIterationTime(stepUs * 1e-6);
        bot.Add(botUs);
        worstAny = std::max(worstAny, stepUs);
        if (underWay) {
            steps.Add(stepUs);
            allocs.Add(counted);
        }
    }
    const double p50 = steps.Percentile(0.5);
    char goal[80];
    if (cold) {
        std::snprintf(goal, sizeof goal, "p50 at most %.1f us", kColdStepGoalUs);
    } else {
        std::snprintf(goal, sizeof goal, "p50 at most %.2f us, half the %.2f us before", kHotStepBeforeUs / 2,
                      kHotStepBeforeUs);
    }
    Report(state, cold ? "cold step" : "hot step", steps, floors, worstAny, allocs,
           bench::Target(goal, p50 <= (cold ? kColdStepGoalUs : kHotStepBeforeUs / 2)));
    state.counters["bot_p50_us"] = bot.Percentile(0.5);
    state.counters["bot_p99_us"] = bot.Percentile(0.99);
}
BENCHMARK_CAPTURE(BM_Step, cold, true)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(4000);
BENCHMARK_CAPTURE(BM_Step, hot, false)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(30000);

// A frame of a run as the window plays it: poll, step, draw, swap, and the
// GPU finished, so the time is the whole frame. Needs a display; without one
// it says so and measures nothing.
void BM_RenderedFrame(benchmark::State& state) {
    std::string error;
    auto window = engine::gl::Window::Open(engine::gl::WindowConfig{.vsync = false}, error);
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
    const engine::Vector2 size = window->FramebufferSize();
    engine::Engine floor(engine::EngineConfig{.seed = 1, .screenSize = size});
    Game game(3, size);
    const auto drawn = [&] {
        window->Poll();
        game.Frame();
        renderer->Render(game.engine.GetScene(), size);
        window->SwapBuffers();
        renderer->Finish();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) drawn();

    bench::Samples frames, floors;
    AllocationTally allocs;  // the game step and building the draw list, on the game's thread
    unsigned long long driverAllocs = 0, floorAllocs = 0;  // inside GL calls, poll and swap
    double worstAny = 0.0;
    long long drawCalls = 0, maxDrawCalls = 0, uploadFrames = 0;
    for (auto _ : state) {
        const bool underWay = game.RunUnderWay();
        auto start = bench::Clock::now();
        bench::StartCounting();
        window->Poll();
        bench::AllocationCount present = bench::StopCounting();
        const auto botStart = bench::Clock::now();
        game.bot->BeforeFrame();
        const double botUs = bench::MicrosecondsSince(botStart);
        bench::StartCounting();
        game.engine.Step(kFrame);
        bench::AllocationCount counted = bench::StopCounting();
        const auto afterStart = bench::Clock::now();
        game.bot->AfterFrame();
        const double afterUs = bench::MicrosecondsSince(afterStart);
        // Drawing is counted apart from the step: most of what it allocates
        // is the GL driver's own (the floor shows how much); the draw list
        // builder's alone is counted by BM_DrawListBuild.
        bench::StartCounting();
        renderer->Render(game.engine.GetScene(), size);
        window->SwapBuffers();
        renderer->Finish();
        const bench::AllocationCount drawing = bench::StopCounting();
        const double frameUs = bench::MicrosecondsSince(start) - botUs - afterUs;
        const engine::gl::RenderStats stats = renderer->Stats();
        driverAllocs += present.thisThread + drawing.thisThread;
        counted.otherThreads += present.otherThreads + drawing.otherThreads;

        start = bench::Clock::now();
        bench::StartCounting();
        window->Poll();
        floor.Step(kFrame);
        renderer->Render(floor.GetScene(), size);
        window->SwapBuffers();
        renderer->Finish();
        floorAllocs += bench::StopCounting().thisThread;
        floors.Add(bench::MicrosecondsSince(start));

        state.SetIterationTime(frameUs * 1e-6);
        worstAny = std::max(worstAny, frameUs);
        if (stats.uploads) ++uploadFrames;
        if (!underWay) continue;
        frames.Add(frameUs);
        allocs.Add(counted);
        drawCalls += stats.drawCalls;
        maxDrawCalls = std::max<long long>(maxDrawCalls, stats.drawCalls);
    }
    const double perFrame = 1.0 / static_cast<double>(std::max<long long>(1, state.iterations()));
    state.counters["draw_allocs_per_frame"] = static_cast<double>(driverAllocs) * perFrame;
    state.counters["floor_allocs_per_frame"] = static_cast<double>(floorAllocs) * perFrame;
    engine::Text::SetMetrics(nullptr);
    const std::string goal = "at most " + std::to_string(kDrawCallGoal) + " draw calls in every run frame (" +
                             std::to_string(maxDrawCalls) + " at most)";
    Report(state, "rendered frame", frames, floors, worstAny, allocs,
           bench::Target(goal.c_str(), maxDrawCalls <= kDrawCallGoal));
    state.counters["draw_calls_mean"] =
        frames.Count() ? static_cast<double>(drawCalls) / static_cast<double>(frames.Count()) : 0.0;
    state.counters["draw_calls_max"] = static_cast<double>(maxDrawCalls);
    state.counters["frames_uploading"] = static_cast<double>(uploadFrames);
}
BENCHMARK(BM_RenderedFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2400);

}  // namespace

BENCHMARK_MAIN();
