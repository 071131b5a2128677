// The numbers the whole game is laid out with, the tuning record, and the
// small enumerations that every folder shares.
//
// Lengths are world units: x across the two lanes (left lane at -0.6, right
// lane at +0.6), y up (the course at y = 0), z forward along the course. Times
// are seconds. Everything is single precision, deliberately: the world shift
// is -TILE_COUNT * TILE_SIZE computed in floats, which is -16.800001f and not
// the float nearest to -16.8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brimlet {

// Motion state of the character, a tile and the starting platform.
enum class State : int32_t { None = 0, Stop = 1, Move = 2, Fall = 3, Finish = 4, Regen = 5 };

// A lane.
enum class RnL : int32_t { None = 0, Left = 1, Right = 2 };

// Why a run failed.
enum class REASON : int32_t { None = 0, Glass = 1, Stop = 2, Wrong = 3 };

// The screen the game manager shows.
enum class MenuState : int32_t { Lobby = 0, Game = 1, Result = 2, Total = 3 };

// The tags the scene's objects are found by.
inline constexpr const char* kGameManagerTag = "Game Manager";
inline constexpr const char* kPlayerTag = "Player";
inline constexpr const char* kCanvasTag = "Canvas";

// The screen's name, for reports and test hooks.
constexpr const char* MenuStateName(MenuState menu) {
    switch (menu) {
        case MenuState::Lobby: return "Lobby";
        case MenuState::Game: return "Game";
        case MenuState::Result: return "Result";
        case MenuState::Total: break;
    }
    return "?";
}

struct GameDef {
    // The store page; read from the content's settings, nothing in play reads it.
    static inline std::string URL;

    static constexpr int32_t PATTERN_MAX = 5;   // pattern files, "Stage/Pattern_01" .. "_05"
    static constexpr int32_t BLOCK_MAX = 8;     // scenery blocks kept alive
    static constexpr float BLOCK_SIZE = 10.0f;  // world units along z per block
    static constexpr int32_t TILE_COUNT = 14;   // rows per world shift
    static constexpr int32_t TILE_MAX = 23;     // tiles in the ring (and dummies in theirs)
    static constexpr float TILE_SIZE = 1.2f;    // world units between rows
    static constexpr float TILE_HALF = 0.6f;    // lane offset from the centre line
    static constexpr float TILE_DUMMY = 1.3f;   // a dummy's starting opacity level
    static constexpr int32_t SCORE_MAX = 3;     // floating score labels in their pool
    static constexpr int32_t STEP_MAX = 4;      // step effects in their pool

    // Count lengths of lane-switching tiles, by tile kind, for a tile laid in
    // the left (WaitL) or the right (WaitR) lane. Kinds 1..9 cover every pair
    // of waits from 1 to 3 exactly once; index 0 (the plain tile) is unused.
    static const std::array<int32_t, 10>& WaitL() {
        static const std::array<int32_t, 10> table{0, 1, 1, 2, 1, 2, 3, 2, 3, 3};
        return table;
    }
    static const std::array<int32_t, 10>& WaitR() {
        static const std::array<int32_t, 10> table{0, 1, 2, 2, 3, 3, 3, 1, 1, 2};
        return table;
    }
};

// The tuning record, filled from content ("Settings"). Only the two drain
// rates affect play; the rest is carried for the content's sake.
struct Settings {
    float BasicBalance = 0.0f;
    float BasicArray = 0.0f;
    float DecreaseBalance = 0.0f;  // gauge units per second in a run's first group
    float DecreaseArray = 0.0f;    // added per further group reached
    float RecoveryBalance = 0.0f;
    float RecoveryArray = 0.0f;
    float ElapsedTime = 0.0f;
    std::array<int32_t, 3> MoneyPercents{};
    std::array<int32_t, 3> MoneyValues{};
    std::array<int32_t, 3> MoneyProbability{};
    std::array<int32_t, 3> CoinPercents{};
    std::array<int32_t, 3> CoinValues{};
    std::array<int32_t, 3> CoinProbability{};
};

}  // namespace brimlet
