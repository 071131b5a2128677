/*
 * Collects a run's inputs and frame times in one Replay that is reused from run to run; Start
 * clears it, and Press, Continue and Finish do nothing unless a run is being recorded.
 */
#include "core/ReplayRecorder.h"

namespace brimlet {

namespace {
constexpr std::size_t kRoomForFrames = 3 * 60 * 60;  // three minutes at 60 frames a second
constexpr std::size_t kRoomForPresses = 1024;
}  // namespace

ReplayRecorder::ReplayRecorder() {
    m_replay.steps.reserve(kRoomForFrames);
    m_replay.presses.reserve(kRoomForPresses);
    m_replay.continues.reserve(4);
}

void ReplayRecorder::Start(const engine::Sha256Digest& content, const engine::Time::Clocks& clock,
                           const UpgradeLevels& levels, bool hint) {
    m_replay.seed = m_seed;
    m_replay.content = content;
    m_replay.clock = clock;
    m_replay.levels = levels;
    m_replay.hint = hint;
    m_replay.steps.clear();
    m_replay.presses.clear();
    m_replay.continues.clear();
    m_replay.score = m_replay.goldBanked = 0;
    m_recording = true;
}

void ReplayRecorder::Press(RnL side) {
    // The index is the number of frames already stored, which is the frame under way.
    if (m_recording && (side == RnL::Left || side == RnL::Right)) m_replay.presses.push_back({FrameIndex(), side});
}

void ReplayRecorder::Continue() {
    if (m_recording) m_replay.continues.push_back(FrameIndex());
}

std::optional<Replay> ReplayRecorder::Finish(float step, int64_t score, int64_t goldBanked) {
    if (!m_recording) return std::nullopt;
    m_recording = false;
    // Recording is already off, so a Frame call later in this frame cannot store its step twice.
    m_replay.steps.push_back(step);
    m_replay.score = score;
    m_replay.goldBanked = goldBanked;
    // Returned as a copy, so the lists keep their room for the next run.
    return m_replay;
}

}  // namespace brimlet
