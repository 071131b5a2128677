// The balance simulator: many seeded runs of one persona, spread over the
// machine's cores, written as two CSV files for the report.
//
// The work is cut into jobs whose number and seeds depend only on the
// settings, never on how many run at once: a career (one profile that banks
// every run and buys in the lobby, through the game's own profile and
// buttons), a chunk of runs from fixed upgrade levels, or a cell of the
// gauge-size x top-up grid. Each job plays in its own worker process with its
// own headless engine (the game keeps one application per process), and the
// rows are joined in job order, so a seed gives the same files on 1 core or 64.
//
// runs.csv: one row a run. falls.csv: one row a fall (a run that continues
// falls twice).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Bot.h"

namespace engine {
class Resources;
}

namespace brimlet {

struct SimConfig {
    std::string persona = "casual";  // the name written in every row
    BotSettings settings;            // the persona's settings (its seed is unused: each job has its own)
    uint64_t seed = 1;
    int runs = 100;          // a career's runs; or all runs from fixed levels; or each grid cell's runs
    bool career = false;
    int careers = 8;         // careers played side by side
    int course = 0;          // 1..5: every run on that pattern file; 0: the game's own random pick
    std::array<int32_t, 3> levels{};  // gauge size, top-up, gold gain for runs that are not a career
    int grid = 0;            // > 0: every gauge-size x top-up pair in steps of this many levels
    int workers = 0;         // processes at once; 0: one a core
    std::string out;         // folder for runs.csv and falls.csv
};

struct SimJob {
    int index = 0;
    uint64_t seed = 0;
    int runs = 0;
    bool career = false;
    std::array<int32_t, 3> levels{};
};

// The jobs for a configuration, in the order their rows are written.
std::vector<SimJob> PlanSimJobs(const SimConfig& config);
// The rows of one job played in this process with its own engine, as CSV
// text without headers. `addRoots` puts the content roots on the engine's resources.
struct SimRows {
    std::string runs, falls;
    int runCount = 0;
    bool ok = true;
    std::string error;
};
SimRows PlaySimJob(const SimConfig& config, const SimJob& job,
                   const std::function<void(engine::Resources&)>& addRoots);

inline constexpr const char* kSimRunsHeader =
    "job,run,course,seed,persona,total_level,recovery_level,gold_level,score,group,tile_index,hops,gold,gold_base,"
    "gold_groups,seconds,continues,purchases,reason,capped,gold_in_hand,air_presses\n";
inline constexpr const char* kSimFallsHeader =
    "job,run,course,persona,total_level,recovery_level,tile_kind,type,effect,group,tile_index,reason,gauge,standing\n";

// Plays every job over worker processes and writes runs.csv and falls.csv
// under config.out. Returns false with a reason in `error`.
bool RunSim(const SimConfig& config, const std::function<void(engine::Resources&)>& addRoots, std::string& error);

}  // namespace brimlet
