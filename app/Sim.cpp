/*
 * Plans simulated runs as jobs, plays each job in a forked process and gathers the rows into two
 * CSV files. RunSim takes the list from PlanSimJobs and keeps a limited number of children going;
 * a child calls PlaySimJob, which drives an engine and a bot frame by frame and collects the rows
 * as text. Results come back through part files named by job index, since a child's memory is not
 * shared with its parent. The parts are joined only after the waiting loop ends.
 */
#include "app/Sim.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/ContentCheck.h"
#include "app/GameScene.h"
#include "app/Identity.h"
#include "course/Patterns.h"
#include "engine/Engine.h"
#include "engine/FrameDriver.h"
#include "engine/GameServices.h"
#include "profile/User.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {

constexpr int kChunk = 50;             // runs from fixed levels in one job
constexpr float kFrame = 1.0f / 60.0f;  // seconds of game time a frame
constexpr float kRunLimit = 3600.0f;    // a run still going after this much game time means the bot is stuck

// Spreads each input bit over the whole result, so the consecutive numbers PlanSimJobs feeds in
// give seeds with no visible relation. The steps are reversible, so two different inputs cannot
// give the same seed.
uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::string Fixed(double v, int places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}

}  // namespace

std::vector<SimJob> PlanSimJobs(const SimConfig& c) {
    std::vector<SimJob> jobs;
    auto add = [&](int runs, bool career, std::array<int32_t, 3> levels) {
        const int index = static_cast<int>(jobs.size());
        // The seed hangs on the base seed and the job's place in the list alone: base seed 1 and
        // index 2 mix 1000005. The wide factor keeps neighbouring base seeds from sharing job
        // seeds until a plan has over a million jobs.
        jobs.push_back({.index = index, .seed = Mix(c.seed * 1000003ULL + static_cast<uint64_t>(index)), .runs = runs,
                        .career = career, .levels = levels});
    };
    if (c.career) {
        for (int i = 0; i < c.careers; ++i) add(c.runs, true, {});
    } else if (c.grid > 0) {
        // Both levels count up from 0, and the top level is played only when the step divides it.
        // Gold gain stays at levels[2] in every cell.
        for (int32_t t = 0; t <= User::kMaxLevel; t += c.grid) {
            for (int32_t r = 0; r <= User::kMaxLevel; r += c.grid) add(c.runs, false, {t, r, c.levels[2]});
        }
    } else {
        // 120 runs become jobs of 50, 50 and 20; zero or fewer runs plan no job.
        for (int left = c.runs; left > 0; left -= kChunk) add(std::min(left, kChunk), false, c.levels);
    }
    return jobs;
}

SimRows PlaySimJob(const SimConfig& c, const SimJob& job, const std::function<void(engine::Resources&)>& addRoots) {
    SimRows rows;
    engine::EngineConfig config;
    config.systemLanguage = "en";
    config.seed = job.seed;
    config.store = kStoreConfig;
    config.screenSize = kReferenceScreen;
    engine::Engine engine(config);
    engine.SetGameServices(std::make_unique<engine::LocalGameServices>(
        engine::LocalGameServices::Config{.file = {}, .header = kLeaderboardHeader, .playerName = "Sim"}));
    addRoots(engine.GetResources());
    if (c.course > 0) {
        // One course for every run: every pattern file reads as the chosen one.
        const auto text = engine.GetResources().LoadText(Patterns::FileName(c.course));
        if (!text) {
            rows.ok = false;
            rows.error = "course " + std::to_string(c.course) + " cannot be read";
            return rows;
        }
        for (int i = 1; i <= GameDef::PATTERN_MAX; ++i) engine.GetResources().Put(Patterns::FileName(i), *text);
    }
    // Comes after the course swap so that the check sees the files as they will be played.
    const ContentReport report = CheckContent(engine.GetResources());
    if (!report.Ok()) {
        rows.ok = false;
        rows.error = "bad content: " + report.error;
        return rows;
    }
    if (!job.career) {
        engine::KeyValueStore& store = engine.GetStore();
        store.Set(User::kTotalLevelKey, job.levels[0]);
        store.Set(User::kRecoveryLevelKey, job.levels[1]);
        store.Set(User::kGoldLevelKey, job.levels[2]);
    }
    RegisterScenes(engine);
    engine.LoadScene(kSplashScene);

    BotSettings settings = c.settings;
    settings.seed = job.seed;
    if (!job.career) settings.shop = ShopPolicy::None;  // fixed levels stay fixed
    if (settings.giveUpAfter <= 0.0f) settings.giveUpAfter = 1800.0f;
    Bot bot(engine, settings);
    std::ostringstream runs, falls;
    const std::string prefix = std::to_string(job.index) + ",";
    bot.SetOnRun([&](const RunRecord& r) {
        const int32_t inHand = GameApplication::get() ? GameApplication::get()->GetUser().Gold() : 0;
        // The field order must follow kSimRunsHeader, and that of the falls below kSimFallsHeader.
        // Text goes in unquoted, so a comma in the persona would shift the columns after it.
        runs << prefix << r.number << "," << r.course << "," << job.seed << "," << c.persona << "," << r.totalLevel << ","
             << r.recoveryLevel << "," << r.goldLevel << "," << r.score << "," << r.group << "," << r.tileIndex << ","
             << r.hops << "," << r.gold << "," << r.goldBase << "," << r.goldGroups << "," << Fixed(r.seconds, 2)
             << "," << r.continues << "," << r.purchases << "," << ReasonName(r.reason) << "," << (r.capped ? 1 : 0)
             << "," << inHand << "," << r.airPresses << "\n";
        for (const FallRecord& f : r.falls) {
            falls << prefix << r.number << "," << r.course << "," << c.persona << "," << r.totalLevel << ","
                  << r.recoveryLevel << "," << TileKindName(f.kind) << "," << f.type << ","
                  << static_cast<int>(f.effect) << "," << f.group << "," << f.tileIndex << ","
                  << ReasonName(f.reason) << "," << Fixed(f.gauge, 3) << "," << Fixed(f.standing, 3) << "\n";
        }
    });
    BotHost host(bot);
    engine::FrameDriver driver(engine, host, {.fixedFrame = kFrame});
    const long long limit = static_cast<long long>(kRunLimit / kFrame);
    long long frames = 0;
    int last = 0;
    // The frame count restarts whenever a run finishes, so the limit of about 216,000 frames (3600
    // s at 60 a second) applies to one run with the time leading up to it, not to the whole job.
    while (bot.RunsFinished() < job.runs && driver.Frame()) {
        if (bot.RunsFinished() != last) {
            last = bot.RunsFinished();
            frames = 0;
        } else if (++frames > limit) {
            rows.ok = false;
            rows.error = "job " + std::to_string(job.index) + " run " + std::to_string(last + 1) +
                         " did not end within an hour of game time";
            break;
        }
    }
    // A stuck run's break lands here too, so the rows of the runs that did finish are kept.
    rows.runs = runs.str();
    rows.falls = falls.str();
    rows.runCount = bot.RunsFinished();
    return rows;
}

namespace {

// One worker a core this process may run on: on Linux taskset narrows that
// set; elsewhere (the browser build, which never runs the simulator) every core.
int UsableCores() {
#if defined(__linux__)
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
#endif
    // hardware_concurrency may return 0 when the count is unknown, and a worker count of 0 would
    // start no job.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

bool RunSim(const SimConfig& c, const std::function<void(engine::Resources&)>& addRoots, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(c.out, ec);
    if (!fs::is_directory(c.out)) {
        error = "--out: \"" + c.out + "\" is not a folder and cannot be made";
        return false;
    }
    const std::vector<SimJob> jobs = PlanSimJobs(c);
    const int workers = c.workers > 0 ? c.workers : UsableCores();
    auto part = [&](int index, const char* what) {
        return fs::path(c.out) / (".part-" + std::to_string(index) + "." + what);
    };
    // Output still buffered would be copied into each child by fork and printed again by the
    // child's own flush.
    std::fflush(nullptr);
    // Each job in a fresh process: the game's application, tiles and buttons
    // keep process-wide state, which one engine a process keeps apart.
    std::map<pid_t, int> running;
    std::size_t next = 0;
    bool ok = true;
    while (next < jobs.size() || !running.empty()) {
        // With 4 workers and 10 jobs this starts 4, then one more after each wait. Once ok is
        // false no new job starts, but the outer loop still waits for the running ones.
        while (ok && next < jobs.size() && static_cast<int>(running.size()) < workers) {
            const SimJob& job = jobs[next++];
            const pid_t pid = fork();
            if (pid < 0) {
                error = "cannot start a worker process";
                ok = false;
                break;
            }
            if (pid == 0) {
                const SimRows rows = PlaySimJob(c, job, addRoots);
                // The temporary stream closes at the end of its statement. _exit runs no
                // destructors, so a named stream still open there would lose what it buffers.
                std::ofstream(part(job.index, "runs"), std::ios::binary) << rows.runs;
                std::ofstream(part(job.index, "falls"), std::ios::binary) << rows.falls;
                if (!rows.ok) std::fprintf(stderr, "brimlet: --sim: %s\n", rows.error.c_str());
                std::fflush(nullptr);
                _exit(rows.ok ? 0 : 1);
            }
            running[pid] = job.index;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t done = wait(&status);
        if (done < 0) break;
        const auto it = running.find(done);
        // wait reports any child of this process, including one that was not started here.
        if (it == running.end()) continue;
        // A child killed by a signal did not exit normally and counts as failed; its status has no
        // exit code to read.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (ok) error = "job " + std::to_string(it->second) + " failed";
            ok = false;
        }
        running.erase(it);
    }
    std::ofstream runs(fs::path(c.out) / "runs.csv", std::ios::binary);
    std::ofstream falls(fs::path(c.out) / "falls.csv", std::ios::binary);
    runs << kSimRunsHeader;
    falls << kSimFallsHeader;
    // Goes by the plan, not by which job ended first, so the row order does not hang on the worker
    // count.
    for (const SimJob& job : jobs) {
        for (const char* what : {"runs", "falls"}) {
            const fs::path p = part(job.index, what);
            std::ifstream in(p, std::ios::binary);
            if (in) (std::string(what) == "runs" ? runs : falls) << in.rdbuf();
            fs::remove(p, ec);
        }
    }
    if (!runs || !falls) {
        error = "cannot write the CSV files under \"" + c.out + "\"";
        return false;
    }
    // The CSV files are opened even after a failed job, so their presence does not show that the
    // jobs succeeded; this result does.
    return ok;
}

}  // namespace brimlet
