// A moment of game time, kept to ask how long ago it was.
//
// Timed guards ("ignore taps for half a second after showing", "wait a second
// between counts") stamp the game time once and then ask one question a frame.
// The questions come in two pairs that differ only at the boundary: `Before`
// and `After` split at exactly `seconds` (`After` holds there), `Within` and
// `Beyond` split just past it (`Within` holds there). A guard picks the pair
// whose boundary it needs and reads as one line.
//
// The stamp reads the same clock as `Time::Now` (game time: scaled, standing
// still while paused) and subtracts in single precision, as the guards always
// have. A stamp never started counts from game time zero.
#pragma once

#include "engine/Time.h"

namespace engine {

class Stamp {
public:
    void Start(const Time& time) { m_start = time.Now(); }

    // Seconds of game time since the stamp was started.
    float Since(const Time& time) const { return time.Now() - m_start; }
    bool Before(const Time& time, float seconds) const { return Since(time) < seconds; }
    bool After(const Time& time, float seconds) const { return Since(time) >= seconds; }
    bool Within(const Time& time, float seconds) const { return Since(time) <= seconds; }
    bool Beyond(const Time& time, float seconds) const { return Since(time) > seconds; }

private:
    float m_start = 0.0f;  // game time when started, seconds
};

}  // namespace engine
