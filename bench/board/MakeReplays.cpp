// Replays for the board's load measurement: the bot plays RUNS runs headless
// on the real game at 60 frames a second, from a fresh profile buying nothing,
// playing without mistakes until it gives up at SECONDS of game time (so
// each run lasts about that long), and each banked run's replay is written
// to DIR as run-NNNN.brr.
//
//   brimlet_board_replays DIR [RUNS (20)] [SECONDS (120)] [SEED (1)]
#include "app/Bot.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "core/Replay.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef BRIMLET_BENCH_CONTENT_DIR
#error "the build names the content folder"
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brimlet_board_replays DIR [RUNS] [SECONDS] [SEED]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const float giveUpAfter = argc > 3 ? static_cast<float>(std::atof(argv[3])) : 120.0f;
    const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    std::filesystem::create_directories(folder);

    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.seed = seed;
    config.store = brimlet::kStoreConfig;
    config.screenSize = brimlet::kReferenceScreen;
    engine::Engine engine(config);
    engine.GetResources().AddRoot(BRIMLET_BENCH_CONTENT_DIR);
    brimlet::RegisterScenes(engine);
    engine.LoadScene(brimlet::kSplashScene);
    brimlet::Bot bot(engine, {.reaction = 0.25f, .errorRate = 0.0f, .hesitateRate = 0.0f, .continueRate = 1.0f,
                              .giveUpAfter = giveUpAfter, .seed = seed});
    // Each banked run's replay, as the game hands it to the leaderboard.
    int written = 0;
    double gameSeconds = 0.0;  // of all the runs, lobby to result
    bot.SetOnRun([&](const brimlet::RunRecord& run) {
        brimlet::Replay decoded;
        std::string why;
        if (brimlet::DecodeReplay(run.replay, decoded, why)) {
            for (float step : decoded.steps) gameSeconds += step;
        }
        char name[32];
        std::snprintf(name, sizeof name, "run-%04d.brr", ++written);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(run.replay.data()), static_cast<std::streamsize>(run.replay.size()));
    });
    brimlet::BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / 60.0f});
    for (long long f = 0; bot.RunsFinished() < runs && driver.Frame(); ++f) {
    }
    std::printf("%d replays in %s, %.1f s of game time each on average\n", written, folder.c_str(),
                written ? gameSeconds / written : 0.0);
    return 0;
}
