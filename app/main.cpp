// The brimlet executable: checks the content, builds the game scene and runs
// frames: in a window (the default), into a screenshot, or headless with the
// bot (tests, benchmarks, balance runs).
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Bot.h"
#include "app/ContentCheck.h"
#include "app/Desktop.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "app/Options.h"
#include "app/Persona.h"
#include "app/ScreensBuilder.h"
#include "app/Sim.h"
#include "app/Version.h"
#include "art/Art.h"
#include "art/Looks.h"
#include "core/Replay.h"
#include "engine/DurableFile.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/FrameDriver.h"
#include "engine/GameServices.h"
#include "engine/Messages.h"
#include "engine/Platform.h"
#ifndef __EMSCRIPTEN__
#include "engine/gl/Window.h"
#endif
#include "profile/User.h"
#include "shell/BoardServices.h"
#include "shell/DisplayNames.h"
#include "shell/Logo.h"

namespace {

// The browser build only plays: the desktop's tools (the balance simulator,
// the bot's headless runs, the content lint, the scene print, screenshots,
// replays to watch or to write) stay out of the page's download, which has a
// budget, and asking for one there is an error. (The tools' functions here
// are marked [[maybe_unused]]: the browser build compiles them, then drops them.)
#ifdef __EMSCRIPTEN__
constexpr bool kTools = false;
#else
constexpr bool kTools = true;
#endif

// The first tool `options` asks for, as its option; null when it only plays.
const char* ToolAsked(const brimlet::Options& o) {
    if (o.sim) return "--sim";
    if (o.lint) return "--lint";
    if (o.headless) return "--headless";
    if (o.autoplay) return "--autoplay";
    if (o.printScene) return "--print-scene";
    if (!o.screenshot.empty()) return "--screenshot";
    if (!o.replay.empty()) return "--replay";
    if (!o.replayOut.empty()) return "--replay-out";
    return nullptr;
}

std::filesystem::path ExePath(const char* argv0) {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(argv0) : p;
}

struct Summary {
    int runs = 0;
    long long scoreSum = 0;
    int32_t scoreMin = 0, scoreMax = 0, groupMax = 0;
    long long gold = 0;
    long long hops = 0;
    double seconds = 0.0;
    std::map<std::string, int> reasons;

    void Add(const brimlet::RunRecord& r) {
        scoreMin = runs == 0 ? r.score : std::min(scoreMin, r.score);
        scoreMax = std::max(scoreMax, r.score);
        groupMax = std::max(groupMax, r.group);
        ++runs;
        scoreSum += r.score;
        gold += r.gold;
        hops += r.hops;
        seconds += r.seconds;
        ++reasons[brimlet::ReasonName(r.reason)];
    }
};

// For the kill test: with BRIMLET_STATE_LOG set to a file, each profile
// action appends "<action> <gold> <gold level> <total level> <recovery level>
// <best score> <best group>" to it just before its write, in one write(2), so
// the test knows the last two profiles the file may hold. Off by default.
void OpenStateLog() {
    const char* path = std::getenv("BRIMLET_STATE_LOG");
    if (!path || !*path) return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cerr << "brimlet: BRIMLET_STATE_LOG: cannot open " << path << " (" << std::strerror(errno) << ")\n";
        return;
    }
    brimlet::User::SetJournal([fd](std::string_view action, const std::array<int32_t, 6>& v) {
        std::string line(action);
        for (int32_t x : v) line += " " + std::to_string(x);
        line += '\n';
        if (::write(fd, line.data(), line.size()) < 0) {
            std::cerr << "brimlet: BRIMLET_STATE_LOG: write failed\n";
        }
    });
}

// The splash's least time on screen, in game seconds from the first frame:
// --splash-hold, else BRIMLET_SPLASH_HOLD, else the player's hold in a
// window, none in a screenshot or headless (their scripted taps keep their
// frames). A player's window counts it from the launch (engine::
// SecondsSinceLaunch: the program's start, or the page's opening in the
// browser), so the time start-up and downloads took is part of it; a
// screenshot counts frames only, so its pictures do not depend on the
// machine's speed.
bool SplashHold(const brimlet::Options& options, bool player, double& holdUntil, std::string& error) {
    double hold = player ? brimlet::kSplashHold : 0.0;
    if (options.splashHold >= 0.0f) {
        hold = options.splashHold;
    } else if (const char* env = std::getenv("BRIMLET_SPLASH_HOLD"); env && *env) {
        char* end = nullptr;
        hold = std::strtod(env, &end);
        if (*end || !(hold >= 0.0 && hold <= 10.0)) {
            error = std::string("BRIMLET_SPLASH_HOLD takes seconds from 0 to 10, not \"") + env + "\"";
            return false;
        }
    }
    if (player) hold -= engine::SecondsSinceLaunch();
    holdUntil = hold > 0.0 ? hold : 0.0;
    return true;
}

// The game-services client: the board service when an address is set (on
// the command line, else in the data folder's settings), this device's own
// board otherwise. Scores and the board's files stay beside the profile (in
// memory when the profile is).
std::unique_ptr<engine::GameServicesClient> MakeGameServices(const brimlet::Options& options,
                                                             const std::filesystem::path& storeFile,
                                                             const engine::Resources& resources) {
    const std::filesystem::path folder = storeFile.empty() ? std::filesystem::path() : storeFile.parent_path();
    std::string board = options.board;
    bool boardGiven = options.boardGiven;
    if (!boardGiven && !folder.empty()) {
        const std::filesystem::path file = folder / brimlet::kPlayerSettingsFile;
        const engine::SmallFile read = engine::ReadSmallFile(file, 64 * 1024);
        if (read.status == engine::SmallFile::Status::Ok) {
            std::vector<std::string> warnings;
            const brimlet::PlayerSettings settings = brimlet::ParsePlayerSettings(read.text, file.string(), warnings);
            for (const std::string& w : warnings) std::cerr << "brimlet: warning: " << w << "\n";
            board = settings.board;
            boardGiven = settings.boardGiven;
        } else if (read.status != engine::SmallFile::Status::Missing) {
            std::cerr << "brimlet: warning: " << file.string() << ": " << read.why << "; passed over\n";
        }
    }
    brimlet::DisplayNames names;
    if (auto text = resources.LoadText(brimlet::kNamesFile)) {
        engine::TableProblem problem;  // start-up has checked the list
        if (auto parsed = brimlet::ParseDisplayNames(*text, brimlet::kNamesFile, problem)) names = std::move(*parsed);
    }
    const char* user = std::getenv("USER");
    brimlet::BoardServices::Config services{
        .address = board == "/" ? "" : board,
        .useAddress = boardGiven && !board.empty(),
        .folder = folder,
        .local = {.file = folder.empty() ? std::filesystem::path() : folder / brimlet::kLeaderboardFileName,
                  .header = brimlet::kLeaderboardHeader,
                  .playerName = user ? user : "Player"},
        .names = std::move(names)};
    // A run from the board plays in a window of its own (brimlet --replay), so
    // the player's game and profile stay as they are.
    if (engine::CanStartProgramCopy()) {
        services.watch = [content = options.contentDir, language = options.language](std::vector<std::uint8_t> run) {
            static int watched = 0;
            const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                               ("brimlet-watch-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(++watched) + ".brr");
            if (!engine::WriteFileDurably(file, std::string(run.begin(), run.end()))) {
                std::cerr << "brimlet: cannot keep the run to watch in " << file.string() << "\n";
                return;
            }
            std::vector<std::string> arguments{"--replay", file.string()};
            if (!content.empty()) arguments.insert(arguments.end(), {"--content", content});
            if (!language.empty()) arguments.insert(arguments.end(), {"--lang", language});
            if (!engine::StartProgramCopy(arguments)) std::cerr << "brimlet: cannot start a window to watch the run\n";
        };
    }
    return std::make_unique<brimlet::BoardServices>(std::move(services));
}

// Reads a replay file whole, refusing what no replay can be before reading it.
[[maybe_unused]] bool ReadReplayFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = "not a file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > brimlet::Replay::kMaxBytes) {
        why = ec ? ec.message() : "larger than a replay can be (" + std::to_string(size) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        why = "cannot be read";
        return false;
    }
    return true;
}

// The balance simulator (--sim): the persona's careers or runs, written as
// CSV files into --out.
[[maybe_unused]] int RunSimulator(const brimlet::Options& options, const char* argv0) {
    using namespace brimlet;
    std::string error;
    SimConfig sim{.seed = options.seedGiven ? options.seed : 1,
                  .runs = options.runs,
                  .career = options.career,
                  .careers = options.careers,
                  .course = options.course,
                  .levels = options.levels,
                  .grid = options.grid,
                  .workers = options.jobs,
                  .out = options.out};
    if (auto p = FindPersona(options.persona)) {
        sim.persona = p->name;
        sim.settings = p->settings;
    } else if (!LoadPersonaFile(sim.settings, options.persona, error)) {
        std::cerr << "brimlet: --persona: " << options.persona << " is no persona (new, casual, expert, perfect) "
                  << "and as a file: " << error << "\n";
        return 2;
    } else {
        sim.persona = std::filesystem::path(options.persona).stem().string();
    }
    for (const std::string& set : options.personaSets) {
        const std::size_t eq = set.find('=');
        if (!SetPersonaField(sim.settings, set.substr(0, eq), set.substr(eq + 1), error)) {
            std::cerr << "brimlet: --set " << set << ": " << error << "\n";
            return 2;
        }
    }
    if (options.shopGiven) sim.settings.shop = options.shop;
    if (!options.contentDir.empty() && !std::filesystem::is_directory(options.contentDir)) {
        std::cerr << "brimlet: --content: \"" << options.contentDir << "\" is not a folder\n";
        return 2;
    }
    const std::filesystem::path exe = ExePath(argv0);
    const std::string contentDir = options.contentDir;
    const auto roots = [&](engine::Resources& r) {
        if (contentDir.empty()) {
            r.AddDefaultRoots(exe);
        } else {
            r.AddRoot(contentDir);
        }
    };
    const auto wallStart = std::chrono::steady_clock::now();
    if (!RunSim(sim, roots, error)) {
        std::cerr << "brimlet: --sim: " << error << "\n";
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("sim: persona %s, %zu jobs, seed %llu, wrote %s/runs.csv and falls.csv, wall time %.2fs\n",
                sim.persona.c_str(), PlanSimJobs(sim).size(), static_cast<unsigned long long>(sim.seed),
                sim.out.c_str(), wall);
    return 0;
}

// The bot's headless runs (--headless, --autoplay): a line a run and a
// summary; each banked run's replay into --replay-out when given.
[[maybe_unused]] int RunBot(engine::Engine& engine, const brimlet::Options& options,
                            const brimlet::BotSettings& botSettings, uint64_t seed) {
    using namespace brimlet;
    Bot bot(engine, botSettings);
    Summary summary;
    bool replayWriteFailed = false;
    bot.SetOnRun([&](const RunRecord& r) {
        summary.Add(r);
        if (!options.replayOut.empty() && !replayWriteFailed) {
            const std::filesystem::path file =
                std::filesystem::path(options.replayOut) / ("run-" + std::to_string(r.number) + ".brr");
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(r.replay.data()), static_cast<std::streamsize>(r.replay.size()));
            if (!out.flush()) {
                std::cerr << "brimlet: --replay-out: cannot write " << file.string() << "\n";
                replayWriteFailed = true;
            }
        }
        if (options.quiet) return;
        std::printf("run %d: score %d group %d gold %d hops %d continues %d fall %s time %.1fs screens %s\n", r.number,
                    r.score, r.group, r.gold, r.hops, r.continues, ReasonName(r.reason), static_cast<double>(r.seconds),
                    r.screens.c_str());
        if (options.shop != ShopPolicy::None && r.purchases > 0) {
            std::printf("run %d: bought %d upgrades before it\n", r.number, r.purchases);
        }
    });

    BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = 1.0f / options.frameRate});
    // A run that outlasts an hour of game time means the bot is stuck: stop.
    const long long framesPerRunLimit = static_cast<long long>(3600.0f * options.frameRate);
    long long framesThisRun = 0;
    int lastFinished = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    while (bot.RunsFinished() < options.runs && driver.Frame()) {
        if (bot.RunsFinished() != lastFinished) {
            lastFinished = bot.RunsFinished();
            framesThisRun = 0;
        } else if (++framesThisRun > framesPerRunLimit) {
            std::cerr << "brimlet: run " << lastFinished + 1 << " did not end within an hour of game time; stopping\n";
            return 1;
        }
    }
    if (replayWriteFailed) return 1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("summary: %d runs, seed %llu, score mean %.1f min %d max %d, best group %d, gold %lld, hops %lld, "
                "falls wrong %d glass %d stop %d, game time %.0fs, wall time %.2fs\n",
                summary.runs, static_cast<unsigned long long>(seed),
                summary.runs ? static_cast<double>(summary.scoreSum) / summary.runs : 0.0, summary.scoreMin,
                summary.scoreMax, summary.groupMax, summary.gold, summary.hops, summary.reasons["wrong"],
                summary.reasons["glass"], summary.reasons["stop"], summary.seconds, wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brimlet;
#ifdef __GLIBC__
    // Big blocks (the portraits' painting scratch, the largest pictures) go
    // back to the system as soon as they are freed. Left to itself, glibc
    // raises this threshold to the largest block freed so far, and the
    // start's big temporaries then stay in the heap for good (4 MB of the
    // window's peak). Smaller blocks stay in the heap, to be used again:
    // mapping each afresh costs the start its page faults (at 128 KiB, 9 ms).
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    engine::SetProgramName(kProgramName);
    if (const char* trace = std::getenv("BRIMLET_STARTUP_TRACE"); trace && *trace && std::string(trace) != "0") engine::SetStartupTrace(true);
    engine::TraceStartup("main");
    std::string error;
    auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "brimlet: " << error << "\n" << Usage();
        return 2;
    }
    if (options->help) {
        std::cout << Usage();
        return 0;
    }
    if (options->version) {
        std::cout << kProgramName << " " << Version() << " (commit " << BuildCommit() << ")\n";
        return 0;
    }
    if constexpr (!kTools) {
        if (const char* tool = ToolAsked(*options)) {
            std::cerr << "brimlet: " << tool << " is the desktop game's; the browser build only plays\n";
            return 2;
        }
    }
    bool headlessTaps = false;
    Replay replay;
    if constexpr (kTools) {
        // The bot plays headless (or into a screenshot); headless, nobody but
        // the bot can play.
        if (options->autoplay && options->screenshot.empty()) options->headless = true;
        headlessTaps = options->headless && !options->taps.empty() && !options->autoplay;
        if (options->headless && !options->autoplay && !options->printScene && !headlessTaps) {
            std::cout << "brimlet: headless, the autoplay bot plays.\n";
            options->autoplay = true;
        }
        // A replay to watch, read and checked before anything opens.
        if (!options->replay.empty()) {
            std::string why;
            std::vector<uint8_t> bytes;
            if (!ReadReplayFile(options->replay, bytes, why) || !DecodeReplay(bytes, replay, why)) {
                std::cerr << "brimlet: --replay: " << options->replay << ": " << why << "\n";
                return 2;
            }
        }
        if (!options->replayOut.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(options->replayOut, ec);
            if (!std::filesystem::is_directory(options->replayOut, ec)) {
                std::cerr << "brimlet: --replay-out: \"" << options->replayOut
                          << "\" is not a folder and cannot be made\n";
                return 2;
            }
        }
    }
    const bool windowed = !options->headless && !options->printScene;
#ifndef __EMSCRIPTEN__
    // A thread joined when main returns, whichever way it does.
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) thread.join();
        }
    };
    const bool opensWindow = windowed && !options->sim && !options->lint;
    // The game takes no typed text: its window reads no compose table (set
    // in the environment, so before any thread starts).
    if (opensWindow) engine::gl::SkipComposeTable();
    // The GL driver loads while the start reads its fonts and content and
    // while the window system is asked for a window.
    std::thread driver = opensWindow ? engine::gl::LoadDriverAhead() : std::thread();
    Join joinDriver{driver};
#endif

    engine::EngineConfig config;
    config.systemLanguage = options->language.empty() ? engine::SystemLanguageFromEnvironment() : options->language;
    config.seed = options->seedGiven
                      ? options->seed
                      : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    config.store = kStoreConfig;
    config.screenSize = kReferenceScreen;
    // A replay being watched plays on a profile in memory: its run pays nothing into the player's.
    if (!options->dataDir.empty() && options->replay.empty()) {
        config.storeFile = std::filesystem::path(options->dataDir) / kStoreConfig.fileName;
    } else if (!options->autoplay && options->screenshot.empty() && !headlessTaps && options->replay.empty()) {
        // Only a player's own window keeps the player's profile.
        if (auto file = engine::KeyValueStore::DefaultFile(kStoreConfig)) config.storeFile = *file;
    }
    // The real font measures text in every mode, so layouts are the same
    // with a window or without.
    std::string fontError;
    // A player's window keeps, in the user's cache, which font files have
    // passed the whole check, and a later start checks those more lightly.
    std::optional<engine::FontVerdicts> fontVerdicts;
    if (windowed) {
        if (auto cache = engine::UserCacheFolder(kProgramName)) fontVerdicts.emplace(*cache / "fonts.txt");
    }
    const engine::FontFaces faces = engine::LoadFontFaces(fontError, fontVerdicts ? &*fontVerdicts : nullptr);
    engine::TraceStartup("fonts read");
    const engine::FontMetrics metrics(faces);
    if (faces.regular) {
        engine::Text::SetMetrics(&metrics);
        if (!fontError.empty()) std::cerr << "brimlet: passed over a damaged font: " << fontError << "\n";
    } else {
        std::cerr << "brimlet: " << fontError << "; text is measured by an estimate"
                  << (windowed ? " and not drawn" : "") << "\n";
    }

    if constexpr (kTools) {
        if (options->sim) return RunSimulator(*options, argv[0]);
    }

    engine::Engine engine(config);
    engine::TraceStartup("engine made");
    // In the browser a second tab plays on without saving (there is no
    // process to end) and its lobby says so.
    if (engine.GetStore().HeldElsewhere() && !engine::FilesHeldByAnotherCopy()) {
        // Two copies saving over each other would lose one's gold: only one plays.
        std::cerr << "brimlet: another copy of the game is playing on the profile in "
                  << config.storeFile.parent_path().string() << "; close it first, or give this one --data-dir.\n";
        return 3;
    }
    OpenStateLog();
    engine::Resources& resources = engine.GetResources();
    if (!options->contentDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options->contentDir, ec)) {
            std::cerr << "brimlet: --content: \"" << options->contentDir << "\" is not a folder\n" << Usage();
            return 2;
        }
        resources.AddRoot(options->contentDir);
    } else {
        resources.AddDefaultRoots(ExePath(argv[0]), kInstalledContent);
    }

    const ContentReport report = CheckContent(resources);
    engine::TraceStartup("content checked");
    for (const auto& w : report.warnings) std::cerr << "brimlet: warning: " << w << "\n";
    if (!report.Ok()) {
        std::cerr << "brimlet: bad content: " << report.error << "\n";
        return 1;
    }
    engine.SetGameServices(MakeGameServices(*options, config.storeFile, resources));
    engine::TraceStartup("services made");
    if constexpr (kTools) {
        if (options->lint) {
            for (const auto& l : report.lint) std::cout << "lint: " << l << "\n";
            std::cout << "lint: " << report.lint.size() << " findings\n";
            return 0;
        }
    }

    // The screens' pictures and the scenery's meshes are made while the
    // window opens. The character portraits (the slowest pictures, which
    // only the Character panel and the shop show) are painted ahead too:
    // in a player's window once the lobby is shown, so as not to compete
    // with its start; in the other windows from the start, as before.
#ifndef __EMSCRIPTEN__
    std::thread portraits, pictures, blocks;
    const bool playersWindow = windowed && options->screenshot.empty() && options->replay.empty();
    if (windowed) {
        if (!playersWindow) portraits = art::PaintPortraitsAhead();
        pictures = PaintScreensAhead();
        blocks = std::thread(art::MakeBlockPartsAhead);
    }
    Join joinPortraits{portraits}, joinPictures{pictures}, joinBlocks{blocks};
#endif
    RegisterScenes(engine);
    double holdUntil = 0.0;
    if (!SplashHold(*options, windowed && options->screenshot.empty(), holdUntil, error)) {
        std::cerr << "brimlet: " << error << "\n";
        return 2;
    }
    Logo::SetHoldUntil(holdUntil);
    engine::TraceStartup("pictures started");
    engine.LoadScene(options->printScene && !headlessTaps ? kGameScene : kSplashScene);
    engine::TraceStartup("splash scene built");
    if constexpr (kTools) {
        if (headlessTaps) return RunHeadlessTaps(engine, *options);
        if (options->printScene) {
            std::cout << engine.GetScene().Describe();
            return 0;
        }
    }
    BotSettings botSettings{.reaction = options->reaction,
                            .errorRate = options->errorRate,
                            .continueRate = options->continueRate,
                            .shop = options->shop,
                            .seed = config.seed};
    if constexpr (kTools) {
        if (windowed && !options->replay.empty()) return RunReplay(engine, faces, *options, replay);
        if (windowed && !options->screenshot.empty()) return RunScreenshot(engine, faces, *options, botSettings);
    }
#ifndef __EMSCRIPTEN__
    if (windowed) {
        // Quitting stops the painting after the portrait being painted.
        std::atomic<bool> quitting = false;
        const int code = RunWindow(engine, faces, *options,
                                   [&portraits, &quitting] { portraits = art::PaintPortraitsAhead(&quitting); });
        quitting = true;
        if (portraits.joinable()) portraits.join();
        return code;
    }
#else
    if (windowed) return RunWindow(engine, faces, *options);
#endif

    if constexpr (kTools) return RunBot(engine, *options, botSettings, config.seed);
    return 0;
}
