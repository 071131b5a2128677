// How fast the board verifies replays: two-minute runs verified a second on
// one core. The bot plays runs of about two minutes first (a strong player
// who stops pressing after 120 s of play), their replays are kept, and each
// iteration verifies one of them on a fresh game, as the board does.
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "app/Verify.h"
#include "core/Replay.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"

namespace {

struct Recorded {
    std::vector<std::vector<uint8_t>> replays;
    std::vector<double> seconds;  // game seconds each replay lasts
};

const Recorded& TwoMinuteRuns() {
    static const Recorded recorded = [] {
        Recorded r;
        // One game at a time in a process: this one is gone before any verification.
        engine::Engine engine(engine::EngineConfig{.seed = 21, .screenSize = brimlet::kReferenceScreen});
        engine.GetResources().AddRoot(BRIMLET_BENCH_CONTENT_DIR);
        brimlet::RegisterScenes(engine);
        engine.LoadScene(brimlet::kSplashScene);
        brimlet::Bot bot(engine, brimlet::BotSettings{.reaction = 0.25f,
                                                      .reactionSpread = 0.3f,
                                                      .errorRate = 0.0f,
                                                      .hesitateRate = 0.0f,
                                                      .continueRate = 0.0f,
                                                      .giveUpAfter = 120.0f,
                                                      .seed = 21});
        bot.SetOnRun([&](const brimlet::RunRecord& run) {
            brimlet::Replay replay;
            std::string why;
            if (!brimlet::DecodeReplay(run.replay, replay, why)) return;
            r.replays.push_back(run.replay);
            r.seconds.push_back(std::accumulate(replay.steps.begin(), replay.steps.end(), 0.0));
        });
        brimlet::BotHost host(bot);
        engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / 60.0f});
        while (bot.RunsFinished() < 6 && driver.Frame()) {
        }
        return r;
    }();
    return recorded;
}

void BM_VerifyReplay(benchmark::State& state) {
    const Recorded& runs = TwoMinuteRuns();
    const brimlet::VerifyContext context(BRIMLET_BENCH_CONTENT_DIR);
    if (!context.Ok() || runs.replays.empty()) {
        state.SkipWithError("no content or no runs to verify");
        return;
    }
    std::size_t next = 0, refused = 0;
    double seconds = 0.0, bytes = 0.0;
    for (auto _ : state) {
        const brimlet::Verdict verdict = brimlet::VerifyReplay(runs.replays[next], context);
        benchmark::DoNotOptimize(verdict.score);
        refused += verdict.accepted ? 0 : 1;
        seconds += runs.seconds[next];
        bytes += static_cast<double>(runs.replays[next].size());
        next = (next + 1) % runs.replays.size();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["game_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["two_minute_runs"] = benchmark::Counter(seconds / 120.0, benchmark::Counter::kIsRate);
    state.counters["run_s"] = seconds / n;
    state.counters["KB_per_2min"] = bytes / seconds * 120.0 / 1024.0;
    state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
