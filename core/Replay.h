// A run's replay: everything it takes to play the run again, frame for
// frame, and the result it claims.
//
// A run is deterministic given where the random generator stood when its
// course was laid, the game clock when it began, the upgrade levels it
// started with, whether the first-run hint was up, the content, every
// frame's time step exactly as the game used it and every press with the
// frame it fell on. The game records each run (core/ReplayRecorder.h) and
// hands the encoded bytes on when the run is banked; the verifier
// (app/Verify.h) plays them again on the real game scene and accepts the
// score only if the run reaches it.
//
// The encoding is compact (a two-minute run is about a kilobyte from a fixed
// frame rate, a few from a real display's clock) and versioned: "BRR", a
// version byte, then the fields in the order of the struct, integers as
// LEB128 varints, the frame steps as a table of the distinct values and one
// bit-packed index a frame, the presses as frame deltas. A decoder refuses
// anything it cannot read exactly, with a reason, and every count before it
// allocates for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/GameDef.h"
#include "engine/Random.h"
#include "engine/Sha256.h"
#include "engine/Time.h"

namespace engine {
class Resources;
}

namespace brimlet {

// The three upgrade levels a run starts with.
struct UpgradeLevels {
    int32_t total = 0;     // gauge size
    int32_t recovery = 0;  // top-up a hop
    int32_t gold = 0;      // gold gain
    friend bool operator==(const UpgradeLevels&, const UpgradeLevels&) = default;
};

// A press on one half of the run screen.
struct ReplayPress {
    uint32_t frame = 0;     // index into Replay::steps of the frame it fell on
    RnL side = RnL::Left;   // Left or Right
    friend bool operator==(const ReplayPress&, const ReplayPress&) = default;
};

struct Replay {
    static constexpr uint8_t kVersion = 1;
    static constexpr std::size_t kMaxBytes = 64 * 1024;  // the largest encoding a decoder reads
    static constexpr uint32_t kMaxFrames = 1u << 20;     // about 4.8 hours at 60 frames a second

    uint8_t version = kVersion;
    engine::Random::State seed;        // the generator just before the run's course was laid
    engine::Sha256Digest content{};    // ContentHash of the content the run was played on
    engine::Time::Clocks clock;        // the game clocks as the run's first frame began
    UpgradeLevels levels;
    bool hint = false;                 // the first-run hint goes up as the run starts
    // Game seconds of each frame, from the frame the run was started in (in
    // the lobby) to the frame it was banked in (on the result screen).
    std::vector<float> steps;
    std::vector<ReplayPress> presses;  // in the order they arrived
    std::vector<uint32_t> continues;   // frames the continue button took its press in
    int64_t score = 0;                 // the run's score
    int64_t goldBanked = 0;            // what the run paid into the profile

    friend bool operator==(const Replay&, const Replay&) = default;
};

std::vector<uint8_t> EncodeReplay(const Replay& replay);
// Reads `bytes` into `replay`; false, with the reason in `why`, when they
// are not a whole replay of a version this build knows.
bool DecodeReplay(std::span<const uint8_t> bytes, Replay& replay, std::string& why);

// The content files whose bytes decide how a run plays (courses, upgrade
// tables, the tuning record), without their file endings.
const std::vector<std::string>& RuleFiles();
// The digest of the rule files as the resources give them (name, length and
// text of each, in RuleFiles order); a missing file counts as empty.
engine::Sha256Digest ContentHash(const engine::Resources& resources);

}  // namespace brimlet
