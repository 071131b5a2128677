// Verification of a replay (core/Replay.h): the run is played again, headless,
// on the real game scene, and its score is accepted only if the game reaches
// it and ends the run where the replay says.
//
// A replay is refused, with a reason, when it cannot be decoded, was played
// on other content, has a frame step out of range (below zero, above the
// longest frame the game ever takes, or a run at more frames a second than a
// display shows), presses faster than a person can, breaks the game's rules
// (a level beyond the tables, a continue not offered, a press that the game
// would not have taken, a run that does not end where it says), or claims a
// score or gold the run does not reach. The game records exactly what it
// plays, so a replay is accepted only when playing it again records the same
// bytes.
//
// The content is read once, into the context; each verification builds a
// fresh game on it. The game keeps process-wide state (the current engine,
// its application object): verify on one thread per process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "core/Replay.h"

namespace brimlet {

class VerifyContext {
public:
    // Reads and checks the content in `contentDir` (the game's content folder).
    explicit VerifyContext(const std::filesystem::path& contentDir);

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }  // why the content cannot serve
    const engine::Sha256Digest& Hash() const { return m_hash; }
    std::string HashHex() const;
    // The content's text files by resource path (without endings).
    const std::map<std::string, std::string>& Files() const { return m_files; }

private:
    std::map<std::string, std::string> m_files;
    engine::Sha256Digest m_hash{};
    std::string m_error;
};

struct Verdict {
    bool accepted = false;
    std::string reason;      // why it was refused; empty when accepted
    int64_t score = 0;       // the score the replay reaches (as claimed, when accepted)
    int64_t goldBanked = 0;  // the gold it pays
};

// The press rules, in game seconds: a thumb taps at most about eight times a
// second and two thumbs about fifteen (see Verify.cpp for the reasoning).
inline constexpr float kMinPressGap = 0.05f;  // seconds between two presses, at least
inline constexpr int kMaxPressesPerSecond = 15;  // in any one second of game time
inline constexpr float kShortestMeanStep = 1.0f / 1000.0f;  // seconds a frame on average, at least

Verdict VerifyReplay(std::span<const uint8_t> bytes, const VerifyContext& context);

// The gold needed to buy `levels` from level 0 by the content's upgrade
// tables; -1 when a level is beyond a table.
int64_t UpgradeCost(const VerifyContext& context, const UpgradeLevels& levels);

}  // namespace brimlet
