// The command line of the brimlet executable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Shop.h"

namespace brimlet {

// A scripted press for screenshots and headless runs: a half of the screen,
// its centre, a key, a button by its name (app/Buttons.h) or nothing (a pause
// that keeps the spacing of the taps after it).
enum class Tap { Left, Right, Centre, Return, Escape, Button, Wait };
// Tap i (from 0) happens at the start of frame kFirstTapFrame + i * kTapSpacing.
inline constexpr int kFirstTapFrame = 60;
inline constexpr int kTapSpacing = 30;
inline constexpr int TapFrame(std::size_t i) { return kFirstTapFrame + static_cast<int>(i) * kTapSpacing; }

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool help = false;
    bool version = false;  // print the version and stop
    int runs = 1;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string contentDir;
    std::string dataDir;
    std::string language;  // "ko" or "en"; empty: the system's
    float reaction = 0.32f;
    float errorRate = 0.02f;
    float continueRate = 0.3f;
    ShopPolicy shop = ShopPolicy::None;  // what the bot buys in the lobby between runs
    bool shopGiven = false;
    // The balance simulator (--sim); see app/Sim.h.
    bool sim = false;
    bool lint = false;  // print the content lint's findings and stop
    std::string persona = "casual";        // a built-in name or a file of name=value lines
    std::vector<std::string> personaSets;  // --set name=value, applied after the persona, in order
    bool career = false;
    int careers = 8;
    int course = 0;  // 0: random
    std::array<int32_t, 3> levels{};  // gauge size, top-up, gold gain
    int grid = 0;
    int jobs = 0;  // worker processes; 0: one a core
    std::string out;
    float frameRate = 60.0f;
    bool quiet = false;  // summary line only
    bool printScene = false;  // print the game scene's tree and stop
    int windowWidth = 450;    // window size in screen coordinates
    int windowHeight = 800;
    std::string screenshot;   // PNG to write after `frames` frames; empty: play
    int frames = 120;
    bool framesGiven = false;
    std::vector<Tap> taps;
    std::vector<std::string> tapButtons;  // one a tap: the button's name for Tap::Button, else empty
    // Seconds the splash stays at least, counted from the start of the
    // process (loading overlaps it); negative: the mode's own (a player's
    // window holds it, headless runs do not).
    float splashHold = -1.0f;
    bool measure = false;  // draw and time every frame of a screenshot run
    bool sound = false;    // a screenshot run plays its sound, in real time
    bool contrast = false;  // a screenshot run reports how readable each text is
    // The board service (shell/BoardServices.h): its address, "" for this
    // device's scores only; not given: the data folder's settings say.
    std::string board;
    bool boardGiven = false;
    // Replays (core/Replay.h).
    std::string replay;     // a replay file to play in the window (or into the screenshot)
    float speed = 1.0f;     // times normal speed the replay plays at
    bool speedGiven = false;
    std::string replayOut;  // a folder the bot writes each banked run's replay into
};

// The player's own settings, "settings.txt" in the data folder: name=value
// lines, '#' starts a comment. Today one line, board=ADDRESS (as --board).
inline constexpr const char* kPlayerSettingsFile = "settings.txt";
struct PlayerSettings {
    std::string board;
    bool boardGiven = false;
};
// Reads `text` (from `file`); a line it does not know or cannot take goes to
// `warnings` with its file and line, and the rest is read all the same.
PlayerSettings ParsePlayerSettings(const std::string& text, const std::string& file, std::vector<std::string>& warnings);

// Parses argv[1..]; on a bad argument returns nullopt and says why in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
// The --help text, made from the options' table.
const char* Usage();
// How the window is played (the end of --help and of the man page).
const char* ControlsText();

// Each option as --help lists it, in the table's order: the man page is made
// from these, so it and --help cannot drift apart.
struct OptionHelp {
    std::string name;      // "--runs"
    std::string argument;  // "N"; empty for a switch
    std::string help;      // one paragraph
};
std::vector<OptionHelp> OptionHelps();

}  // namespace brimlet
