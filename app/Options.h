// The command line of the brimlet executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool help = false;
    int runs = 1;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string contentDir;
    std::string dataDir;
    std::string language;  // "ko" or "en"; empty: the system's
    float reaction = 0.32f;
    float errorRate = 0.02f;
    float continueRate = 0.3f;
    float frameRate = 60.0f;
    bool quiet = false;  // summary line only
    bool printScene = false;  // print the game scene's tree and stop
};

// Parses argv[1..]; on a bad argument returns nullopt and says why in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* Usage();

}  // namespace brimlet
