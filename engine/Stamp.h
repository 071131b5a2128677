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

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

    // The earliest reading of the frame clock (`Time::PreciseNow`) at which
    // `Beyond(time, seconds)` holds, found once, so that a routine can wait
    // for it (`WaitBeyond`) instead of asking every frame. Infinite for a
    // wait that never ends.
    double BeyondFrom(float seconds) const {
        constexpr float kUp = std::numeric_limits<float>::infinity();
        float at = m_start + seconds;
        if (!std::isfinite(at)) return std::numeric_limits<double>::infinity();
        // The smallest float clock reading past the boundary, as `Since`
        // subtracts (rounding keeps the difference in step with the reading).
        while (!(at - m_start > seconds)) at = std::nextafter(at, kUp);
        for (float lower = std::nextafter(at, -kUp); lower - m_start > seconds; lower = std::nextafter(at, -kUp)) at = lower;
        // The clock is a double read as the nearest float: from the midpoint
        // with the float below, which rounds to the even one of the two.
        const float below = std::nextafter(at, -kUp);
        const double mid = (static_cast<double>(below) + static_cast<double>(at)) / 2.0;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &at, sizeof bits);  // (the browser's library has no std::bit_cast)
        const bool even = (bits & 1u) == 0;
        return even ? mid : std::nextafter(mid, std::numeric_limits<double>::infinity());
    }

private:
    float m_start = 0.0f;  // game time when started, seconds
};

}  // namespace engine
