// The game's recording of the run under way, for its replay (core/Replay.h).
//
// The game manager drives it: `Prepare` as each course is laid (where the
// random generator stood), `Start` when the run is started from the lobby,
// `Frame` after every frame of the run, `Press` and `Continue` as the run
// screen's halves and the continue button take their presses, and `Finish`
// when the run is banked. It only writes values down, so recording changes
// nothing in how the game plays. Its lists keep their room from run to run
// and start with room for a long run: a frame of a run allocates nothing.
#pragma once

#include <optional>

#include "core/Replay.h"

namespace brimlet {

class ReplayRecorder {
public:
    ReplayRecorder();

    void Prepare(const engine::Random::State& seed) { m_seed = seed; }
    void Start(const engine::Sha256Digest& content, const engine::Time::Clocks& clock, const UpgradeLevels& levels,
               bool hint);
    bool Recording() const { return m_recording; }
    // One frame of the run, with the game seconds it lasted.
    void Frame(float step) {
        if (m_recording) m_replay.steps.push_back(step);
    }
    void Press(RnL side);
    void Continue();
    // The run is banked in the frame under way (lasting `step`): the replay,
    // or nothing when no run was being recorded.
    std::optional<Replay> Finish(float step, int64_t score, int64_t goldBanked);

private:
    uint32_t FrameIndex() const { return static_cast<uint32_t>(m_replay.steps.size()); }

    engine::Random::State m_seed;
    Replay m_replay;
    bool m_recording = false;
};

}  // namespace brimlet
