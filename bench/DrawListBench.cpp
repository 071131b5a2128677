// The renderer's own share of a frame, with no GPU: building the draw list
// of the game scene while the bot plays (walking the scene, culling, sorting,
// laying out text and widgets). Only the build is timed, and its heap
// allocations counted; the game frame that moves the scene between builds is
// not. Needs no display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Allocations.h"
#include "Measure.h"
#include "app/Bot.h"
#include "app/GameScene.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/NullRenderer.h"
#include "engine/Widgets.h"

namespace {

// What the frames are held to: at most 40 draw calls in any frame, and at most
// half the vertices a frame sent before the meshes shared their vertices and
// the blocks in the fog were culled (54,540 on average).
constexpr int kDrawCallGoal = 40;
constexpr double kVerticesBefore = 54540.0;

void BM_DrawListBuild(benchmark::State& state) {
    static const engine::FontFaces faces = [] {
        std::string why;
        return engine::LoadFontFaces(why);
    }();
    const engine::FontMetrics metrics(faces);
    engine::Text::SetMetrics(&metrics);
    engine::Engine engine(engine::EngineConfig{.seed = 4});
    engine.GetResources().AddRoot(BRIMLET_BENCH_CONTENT_DIR);
    brimlet::RegisterScenes(engine);
    engine.LoadScene(brimlet::kGameScene);
    const engine::Vector2 size{720, 1280};
    engine.SetScreenSize(size);
    brimlet::Bot bot(engine, brimlet::BotSettings{.reaction = 0.25f, .reactionSpread = 0.3f, .errorRate = 0.002f,
                                                  .hesitateRate = 0.01f, .continueRate = 0.5f, .seed = 4});
    engine::NullRenderer renderer(faces);
    const auto frame = [&] {
        bot.BeforeFrame();
        engine.Step(1.0f / 60.0f);
        bot.AfterFrame();
    };
    // A short warm-up (the lobby and the first press): what is seen for the
    // first time later in a run is measured, as the player meets it.
    for (int i = 0; i < 120; ++i) {
        frame();
        renderer.Render(engine.GetScene(), size);
    }
    long long drawCalls = 0, glyphs = 0, vertices = 0, frames = 0;
    int mostDrawCalls = 0, mostVertices = 0;
    unsigned long long allocations = 0;
    for (auto _ : state) {
        frame();
        bench::StartCounting();
        const auto start = std::chrono::steady_clock::now();
        renderer.Render(engine.GetScene(), size);
        const auto stop = std::chrono::steady_clock::now();
        allocations += bench::StopCounting().thisThread;
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        drawCalls += renderer.Stats().drawCalls;
        glyphs += renderer.Stats().glyphs;
        vertices += renderer.Stats().vertices;
        mostDrawCalls = std::max(mostDrawCalls, renderer.Stats().drawCalls);
        mostVertices = std::max(mostVertices, renderer.Stats().vertices);
        ++frames;
    }
    engine::Text::SetMetrics(nullptr);
    state.counters["draw_calls_mean"] = frames ? static_cast<double>(drawCalls) / static_cast<double>(frames) : 0.0;
    state.counters["allocs_per_1000"] = frames ? 1000.0 * static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["glyphs_mean"] = frames ? static_cast<double>(glyphs) / static_cast<double>(frames) : 0.0;
    state.counters["draw_calls_max"] = mostDrawCalls;
    state.counters["vertices_mean"] = frames ? static_cast<double>(vertices) / static_cast<double>(frames) : 0.0;
    state.counters["vertices_max"] = mostVertices;
    const double meanVertices = frames ? static_cast<double>(vertices) / static_cast<double>(frames) : 0.0;
    const std::string drawGoal = "at most " + std::to_string(kDrawCallGoal) + " draw calls";
    char label[240];
    std::snprintf(label, sizeof label, "%d draw calls at most in %lld frames; %s; %.0f vertices a frame, x%.2f the %.0f before; %s",
                  mostDrawCalls, frames, bench::Target(drawGoal.c_str(), mostDrawCalls <= kDrawCallGoal).c_str(),
                  meanVertices, meanVertices / kVerticesBefore, kVerticesBefore,
                  bench::Target("at most half", meanVertices <= kVerticesBefore / 2).c_str());
    state.SetLabel(label);
}
BENCHMARK(BM_DrawListBuild)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(2.0);

}  // namespace
