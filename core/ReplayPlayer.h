// Plays a replay (core/Replay.h) on a running game: sets the game up as the
// run found it, then, frame by frame, gives the recorded frame time and
// queues the recorded presses where a player would have made them.
//
// The game must be in the lobby, between frames, with its scene built.
// `Begin` puts the generator back where it stood when the run's course was
// laid and lays the course again, sets the starting levels (in memory only),
// the first-run hint and the game clocks; the run's first frame then starts
// it from the lobby with Return, as a player would, and the last one banks
// it. While a replay plays, the game manager records it as it records any
// run but hands it to nobody (GameManager::SetReplaying), so whoever drives
// the frames can compare what the game recorded with what was played.
//
// The verifier (app/Verify.h) drives the engine itself; a host that draws
// gives `Next`'s frame time through FrameHost::FrameTime.
#pragma once

#include <cstddef>
#include <string>

#include "core/Replay.h"
#include "engine/Math.h"

namespace engine {
class Engine;
class Input;
}  // namespace engine

namespace brimlet {

class GameManager;

class ReplayPlayer {
public:
    ReplayPlayer(engine::Engine& engine, Replay replay);

    // Sets the game up for the run; false, saying why, when it cannot be
    // (no game scene, not in the lobby, other content).
    bool Begin(std::string& why);
    // Whether every recorded frame has been given.
    bool Done() const { return m_frame >= m_replay.steps.size(); }
    std::size_t Frame() const { return m_frame; }  // frames given so far
    const Replay& Played() const { return m_replay; }
    // Before each step: queues the next frame's input and gives its time.
    float Next(engine::Input& input);
    // Ends the playing: the game hands its banked runs on again.
    void End();

private:
    void PressReturnOffTheInterface(engine::Input& input) const;
    void PressContinue(engine::Input& input) const;

    engine::Engine& m_engine;
    Replay m_replay;
    GameManager* m_manager = nullptr;
    std::size_t m_frame = 0;
    std::size_t m_nextPress = 0;
    std::size_t m_nextContinue = 0;
};

// Where a press on a half of the run screen lands (the middle of the lower
// part of that half), for a screen of `screen` pixels.
engine::Vector2 LanePoint(engine::Vector2 screen, RnL side);

}  // namespace brimlet
