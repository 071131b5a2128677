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
#include "engine/GameServices.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef BRIMLET_BENCH_CONTENT_DIR
#error "the build names the content folder"
#endif

namespace {

class Writer final : public engine::GameServicesClient {
public:
    explicit Writer(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    void Initialize(const Configuration&) override {}
    void Activate() override {}
    bool IsActive() const override { return true; }
    void Authenticate(std::function<void(bool)> done) override { done(false); }
    bool IsAuthenticated() const override { return false; }
    std::string GetIdToken() const override { return {}; }
    void SignOut() override {}
    void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override { done(false); }
    void ShowLeaderboard(const std::string&) override {}
    void SubmitReplay(int64_t, std::vector<uint8_t> replay) override {
        brimlet::Replay decoded;
        std::string why;
        if (brimlet::DecodeReplay(replay, decoded, why)) {
            for (float step : decoded.steps) m_seconds += step;
        }
        char name[32];
        std::snprintf(name, sizeof name, "run-%04d.brr", ++m_written);
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(replay.data()), static_cast<std::streamsize>(replay.size()));
    }
    int Written() const { return m_written; }
    double Seconds() const { return m_seconds; }  // game time of all the runs, lobby to result

private:
    std::filesystem::path m_folder;
    int m_written = 0;
    double m_seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brimlet_board_replays DIR [RUNS] [SECONDS] [SEED]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const float seconds = argc > 3 ? static_cast<float>(std::atof(argv[3])) : 120.0f;
    const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    std::filesystem::create_directories(folder);

    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.seed = seed;
    config.store = brimlet::kStoreConfig;
    config.screenSize = brimlet::kReferenceScreen;
    engine::Engine engine(config);
    auto writer = std::make_unique<Writer>(folder);
    Writer* written = writer.get();
    engine.SetGameServices(std::move(writer));
    engine.GetResources().AddRoot(BRIMLET_BENCH_CONTENT_DIR);
    brimlet::RegisterScenes(engine);
    engine.LoadScene(brimlet::kSplashScene);
    brimlet::Bot bot(engine, {.reaction = 0.25f, .errorRate = 0.0f, .hesitateRate = 0.0f, .continueRate = 1.0f,
                              .giveUpAfter = seconds, .seed = seed});
    brimlet::BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / 60.0f});
    for (long long f = 0; bot.RunsFinished() < runs && driver.Frame(); ++f) {
    }
    std::printf("%d replays in %s, %.1f s of game time each on average\n", written->Written(), folder.c_str(),
                written->Written() ? written->Seconds() / written->Written() : 0.0);
    return 0;
}
