/*
 * Makes and shapes sound one sample at a time, then finishes whole buffers. Oscillators, noise and
 * filters carry their state from call to call, so each voice or filter stage needs its own object
 * and must be stepped once per sample, in order. Envelopes and glides hold no state and depend on
 * the time passed in alone. The buffer helpers work in place and stop at the shorter buffer when
 * mixing.
 */
#include "tools/sfx/Dsp.h"

#include <algorithm>
#include <cmath>

namespace sfx {

std::size_t Samples(float seconds) {
    // Rounds to the nearest sample: 0.00025 s is 11.025, so 11. Negative times give 0 because they
    // could not convert to an unsigned count.
    return seconds <= 0.0f ? 0 : static_cast<std::size_t>(std::lround(seconds * static_cast<float>(kRate)));
}

float NoteHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

float Noise::Next() {
    // These shifts never turn a nonzero state into zero, where the generator would stick; the
    // constructor keeps zero out.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
}

namespace {
// The polyBLEP correction around a jump of the phase at 0.
float Blep(float t, float dt) {
    // Within one step of the jump the correction runs from -1 at t = 0 back to 0, and mirrors that
    // before the wrap. With dt = 0 neither branch is taken, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}
}  // namespace

float Oscillator::Next(float hz) {
    const float dt = std::clamp(hz / static_cast<float>(kRate), 0.0f, 0.5f);
    float v = 0.0f;
    switch (m_wave) {
        case Wave::Sine: v = std::sin(kTwoPi * m_phase); break;
        case Wave::Triangle: {
            // The quarter-turn shift makes the wave start at 0 and rise, as the sine does: phase 0
            // gives p = 0.25 and v = 0.
            const float p = std::fmod(m_phase + 0.25f, 1.0f);
            v = 1.0f - 4.0f * std::fabs(p - 0.5f);
            break;
        }
        // At phase 0 the raw value -1 less the correction -1 gives 0, the middle of the jump.
        case Wave::Saw: v = 2.0f * m_phase - 1.0f - Blep(m_phase, dt); break;
        case Wave::Square:
            // The second correction is shifted half a turn and subtracted, as the edge at 0.5
            // falls where the one at 0 rises.
            v = (m_phase < 0.5f ? 1.0f : -1.0f) + Blep(m_phase, dt) - Blep(std::fmod(m_phase + 0.5f, 1.0f), dt);
            break;
    }
    m_phase += dt;
    // One subtraction is enough because dt is at most 0.5.
    if (m_phase >= 1.0f) m_phase -= 1.0f;
    return v;
}

float AttackDecay(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    // A zero attack skips this line, so it never divides by zero.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

float AttackRelease(float t, float attack, float length, float release) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    if (t < length) return 1.0f;
    if (t < length + release) return 1.0f - (t - length) / release;
    return 0.0f;
}

// After one tau about 37% of the distance is left: 880 to 440 Hz has reached about 602 Hz.
// Negative times hold the starting value.
float Glide(float t, float from, float to, float tau) { return to + (from - to) * std::exp(-std::max(t, 0.0f) / tau); }

float Line(float t, float from, float to, float length) {
    if (t <= 0.0f) return from;
    if (t >= length) return to;
    return from + (to - from) * t / length;
}

namespace {
float OnePoleCoefficient(float hz) { return 1.0f - std::exp(-kTwoPi * hz / static_cast<float>(kRate)); }
}  // namespace

float OnePole::LowPass(float x, float hz) {
    m_y += OnePoleCoefficient(hz) * (x - m_y);
    return m_y;
}

// Both filters advance the same memory, so one object should serve as only one of them.
float OnePole::HighPass(float x, float hz) { return x - LowPass(x, hz); }

Svf::Out Svf::Process(float x, float hz, float q) {
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 0.45 of
    // the rate, 19845 Hz.
    const float g = std::tan(kPi * std::clamp(hz, 10.0f, 0.45f * static_cast<float>(kRate)) / static_cast<float>(kRate));
    const float k = 1.0f / std::max(q, 0.1f);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float v3 = x - m_ic2;
    const float v1 = a1 * m_ic1 + a2 * v3;
    const float v2 = m_ic2 + a2 * m_ic1 + a3 * v3;
    // The two memories carry the integrators to the next sample; they must be updated after v1 and
    // v2 are computed from the old values.
    m_ic1 = 2.0f * v1 - m_ic1;
    m_ic2 = 2.0f * v2 - m_ic2;
    return {v2, v1, x - k * v1 - v2};
}

// A roomSize of 0 to 1 gives feedback of 0.7 to 0.98; it must stay below 1 for the echoes to die
// away.
Reverb::Reverb(float roomSize, float damping)
    : m_feedback(0.7f + 0.28f * roomSize), m_damping(0.4f * damping) {
    // Mutually prime delay lengths (samples at 44.1 kHz); the right side is a little longer.
    constexpr std::array<std::size_t, 4> kCombs{1116, 1188, 1277, 1356};
    constexpr std::array<std::size_t, 2> kAllpasses{556, 441};
    constexpr std::size_t kSpread = 23;
    for (std::size_t side = 0; side < 2; ++side) {
        for (std::size_t i = 0; i < kCombs.size(); ++i) m_combs[side][i].line.assign(kCombs[i] + side * kSpread, 0.0f);
        for (std::size_t i = 0; i < kAllpasses.size(); ++i) {
            m_allpasses[side][i].line.assign(kAllpasses[i] + side * kSpread, 0.0f);
        }
    }
}

// The tail is not extended past the input, so it needs silence at the end of in to ring out. The
// delay lines persist, so a second call continues the first one's tail.
void Reverb::Process(const Signal& in, Stereo& out, float wet) {
    const std::size_t n = std::min(in.size(), out.Size());
    for (std::size_t i = 0; i < n; ++i) {
        // The combs build up level: at feedback 0.98 a steady input grows 50-fold in each, hence
        // the small input gain.
        const float x = in[i] * 0.03f;
        for (std::size_t side = 0; side < 2; ++side) {
            float y = 0.0f;
            for (Comb& c : m_combs[side]) {
                const float delayed = c.line[c.at];
                c.store = delayed * (1.0f - m_damping) + c.store * m_damping;
                c.line[c.at] = x + c.store * m_feedback;
                c.at = (c.at + 1) % c.line.size();
                y += delayed;
            }
            for (Allpass& a : m_allpasses[side]) {
                const float delayed = a.line[a.at];
                a.line[a.at] = y + delayed * 0.5f;
                a.at = (a.at + 1) % a.line.size();
                y = delayed - y;
            }
            (side == 0 ? out.left : out.right)[i] += y * wet;
        }
    }
}

void AddInto(Signal& out, const Signal& in, std::size_t at, float gain) {
    // Returning here also keeps the unsigned subtraction below from wrapping.
    if (at >= out.size()) return;
    const std::size_t n = std::min(in.size(), out.size() - at);
    for (std::size_t i = 0; i < n; ++i) out[at + i] += in[i] * gain;
}

void AddInto(Stereo& out, const Signal& in, float gain, float pan) {
    // Equal-power panning.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * kPi;
    // The root of 2 makes the centre unity gain on both sides; hard left gives about 1.41 and 0.
    const float l = gain * std::cos(angle) * std::sqrt(2.0f);
    const float r = gain * std::sin(angle) * std::sqrt(2.0f);
    const std::size_t n = std::min(in.size(), out.Size());
    for (std::size_t i = 0; i < n; ++i) {
        out.left[i] += in[i] * l;
        out.right[i] += in[i] * r;
    }
}

void Fade(Signal& s, float inSeconds, float outSeconds) {
    const std::size_t in = std::min(Samples(inSeconds), s.size());
    // The first sample is multiplied by exactly 0. Fades longer than the clip are cut to its
    // length, and where the two overlap both apply.
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
    const std::size_t out = std::min(Samples(outSeconds), s.size());
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void RemoveDc(Signal& s) {
    OnePole hp;
    // The filter starts from zero, so a constant offset dies away over roughly 8 ms instead of
    // vanishing at once.
    for (float& x : s) x = hp.HighPass(x, 20.0f);
}

float Peak(const Signal& s) {
    float peak = 0.0f;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    return peak;
}

void Normalize(Signal& s, float peak) {
    const float p = Peak(s);
    // Silence is left as it is, since there is no peak to divide by.
    if (p <= 0.0f) return;
    for (float& x : s) x *= peak / p;
}

void Normalize(Stereo& s, float peak) {
    // One factor for both sides keeps their balance: peaks 0.5 and 0.25 scaled to 0.8 become 0.8
    // and 0.4.
    const float p = std::max(Peak(s.left), Peak(s.right));
    if (p <= 0.0f) return;
    for (float& x : s.left) x *= peak / p;
    for (float& x : s.right) x *= peak / p;
}

}  // namespace sfx
