// Voices shared by the effects and the music: each renders one note, tail
// included, as a mono signal that starts at rest.
#pragma once

#include <cmath>
#include <cstdint>

#include "tools/sfx/Dsp.h"

namespace sfx {

// Calls `f(t)` for every sample of `seconds` (t in seconds from 0).
template <class F>
Signal Render(float seconds, F&& f) {
    Signal s(Samples(seconds));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = f(static_cast<float>(i) / static_cast<float>(kRate));
    return s;
}

// The hop voice: a round tone that springs up into its pitch.
Signal Bounce(float hz, float seconds = 0.22f);
// Filtered noise swept up and back down: air rushing past.
Signal Whoosh(float seconds, float lowHz, float highHz, uint32_t seed);
// A bell or chime: a frequency-modulated sine whose brightness fades faster
// than its body. `ratio` 2 sounds clean, 3.5 glassy.
Signal Bell(float hz, float seconds, float ratio, float brightness);
// A plucked string (Karplus-Strong) with a soft sine under it; `seconds`
// is how long it is held before it is damped.
Signal Pluck(float hz, float seconds, float velocity, uint32_t seed);
// A mellow electric piano for chords.
Signal Keys(float hz, float seconds, float velocity);
// A round bass that still speaks on small speakers (a touch of upper harmonics).
Signal Bass(float hz, float seconds, float velocity);
// Drums.
Signal Kick(float velocity);
Signal Clap(float velocity, uint32_t seed);
Signal Hat(float velocity, float decay, uint32_t seed);

}  // namespace sfx
