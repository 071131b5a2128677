#include "tools/sfx/Voices.h"

#include <algorithm>
#include <cmath>

namespace sfx {

namespace {
constexpr float kStep = 1.0f / static_cast<float>(kRate);
// Decaying voices still fade out over their last moments, so a note cut at
// its end does not click where it stops inside a longer effect.
constexpr float kTail = 0.03f;  // seconds

// Advances a phase (in cycles, kept in 0..1) by one sample of `hz`.
float Advance(float& phase, float hz) {
    phase += hz * kStep;
    phase -= std::floor(phase);
    return phase;
}
}  // namespace

Signal Bounce(float hz, float seconds) {
    Oscillator body(Wave::Sine), edge(Wave::Triangle), overtone(Wave::Sine);
    return Render(seconds, [&](float t) {
        // Springs up from below the note and on a little past it, with a
        // small wobble as it settles: a hop you can hear leave the ground.
        const float wobble = 1.0f + 0.025f * std::exp(-t / 0.06f) * std::sin(kTwoPi * 16.0f * t);
        const float f = hz * Glide(t, 0.7f, 1.12f, 0.03f) * wobble;
        const float tone = 0.72f * body.Next(f) + 0.22f * edge.Next(f) + 0.25f * std::exp(-t / 0.02f) * overtone.Next(2.0f * f);
        return tone * AttackDecay(t, 0.003f, 0.05f) * AttackRelease(t, 0.0f, seconds - kTail, kTail);
    });
}

Signal Whoosh(float seconds, float lowHz, float highHz, uint32_t seed) {
    Noise noise(seed);
    Svf first, second;
    return Render(seconds, [&](float t) {
        const float u = std::clamp(t / seconds, 0.0f, 1.0f);
        const float arc = std::sin(kPi * u);
        // The band rises fast and falls slowly, as something flies past.
        const float sweep = std::sin(kPi * std::pow(u, 0.6f));
        const float hz = lowHz * std::pow(highHz / lowHz, sweep);
        const float x = first.Process(noise.Next(), hz, 1.4f).band;
        return second.Process(x, hz, 1.0f).band * arc * arc;
    });
}

Signal Bell(float hz, float seconds, float ratio, float brightness) {
    float carrier = 0.0f, modulator = 0.0f, octave = 0.0f;
    return Render(seconds, [&](float t) {
        const float index = brightness * std::exp(-t / 0.07f);
        const float m = std::sin(kTwoPi * Advance(modulator, hz * ratio));
        const float v = std::sin(kTwoPi * Advance(carrier, hz) + index * m);
        const float shimmer = 0.18f * std::exp(-t / 0.09f) * std::sin(kTwoPi * Advance(octave, 2.0f * hz));
        return (v + shimmer) * AttackDecay(t, 0.0015f, seconds * 0.28f) * AttackRelease(t, 0.0f, seconds - kTail, kTail);
    });
}

Signal Pluck(float hz, float seconds, float velocity, uint32_t seed) {
    const float period = static_cast<float>(kRate) / hz;
    const float delay = period - 0.5f;  // the averaging below adds half a sample
    std::vector<float> line(static_cast<std::size_t>(period) + 4, 0.0f);
    const float sustain = std::pow(0.12f, 1.0f / (hz * 0.7f));  // loses ~18 dB in 0.7 s
    const float damped = std::pow(0.05f, 1.0f / (hz * 0.08f));
    Noise noise(seed);
    OnePole pick, tone;
    Oscillator sine(Wave::Sine);
    OnePole dc;  // the noise burst's average would otherwise circle in the string
    const std::size_t excite = static_cast<std::size_t>(period);
    std::size_t n = 0;
    return Render(seconds + 0.3f, [&](float t) {
        const float x = n < excite ? pick.LowPass(noise.Next(), 1500.0f + 3500.0f * velocity) : 0.0f;
        // Read the line `delay` samples back, linearly between two samples.
        const float back = static_cast<float>(n) - delay;
        float y = x;
        if (back >= 1.0f) {
            const auto i = static_cast<std::size_t>(back);
            const float frac = back - static_cast<float>(i);
            const float a = line[(i - 1) % line.size()], b = line[i % line.size()], c = line[(i + 1) % line.size()];
            const float here = b + (c - b) * frac, before = a + (b - a) * frac;
            y += (t < seconds ? sustain : damped) * 0.5f * (here + before);
        }
        line[n % line.size()] = y;
        ++n;
        const float body = 0.45f * sine.Next(hz) * AttackDecay(t, 0.004f, 0.22f);
        const float out = dc.HighPass(tone.LowPass(y, 4200.0f), 40.0f) + body;
        return velocity * out * AttackRelease(t, 0.002f, seconds, 0.3f);
    });
}

Signal Keys(float hz, float seconds, float velocity) {
    float carrier = 0.0f, modulator = 0.0f;
    return Render(seconds + 0.25f, [&](float t) {
        const float index = 0.15f + 1.1f * velocity * std::exp(-t / 0.25f);
        const float v = std::sin(kTwoPi * Advance(carrier, hz) + index * std::sin(kTwoPi * Advance(modulator, hz)));
        return velocity * v * AttackDecay(t, 0.008f, 1.1f) * AttackRelease(t, 0.0f, seconds, 0.25f);
    });
}

Signal Bass(float hz, float seconds, float velocity) {
    Oscillator fundamental(Wave::Sine), second(Wave::Sine), edge(Wave::Triangle);
    Svf filter;
    return Render(seconds + 0.06f, [&](float t) {
        const float x = fundamental.Next(hz) + 0.35f * second.Next(2.0f * hz) + 0.25f * edge.Next(hz);
        const float y = filter.Process(x, 900.0f, 0.7f).low;
        return velocity * y * (0.6f + 0.4f * std::exp(-t / 0.25f)) * AttackRelease(t, 0.008f, seconds, 0.06f);
    });
}

Signal Kick(float velocity) {
    Oscillator body(Wave::Sine);
    Noise noise(7);
    OnePole click;
    return Render(0.35f, [&](float t) {
        const float thump = body.Next(Glide(t, 150.0f, 48.0f, 0.035f)) * AttackDecay(t, 0.002f, 0.12f);
        const float snap = 0.15f * click.LowPass(noise.Next(), 3000.0f) * std::exp(-t / 0.003f);
        return velocity * (thump + snap) * AttackRelease(t, 0.0f, 0.3f, 0.05f);
    });
}

Signal Clap(float velocity, uint32_t seed) {
    Noise noise(seed);
    Svf band;
    Oscillator body(Wave::Sine);
    return Render(0.3f, [&](float t) {
        // Three quick bursts, then the room's tail: hands that do not quite meet at once.
        float env = 0.35f * std::exp(-t / 0.09f);
        for (float at : {0.0f, 0.011f, 0.022f}) env += t >= at ? std::exp(-(t - at) / 0.004f) : 0.0f;
        const float x = band.Process(noise.Next(), 1400.0f, 1.0f).band * env;
        const float tone = 0.3f * body.Next(190.0f) * AttackDecay(t, 0.001f, 0.04f);
        return velocity * (x + tone) * AttackRelease(t, 0.0005f, 0.25f, 0.05f);
    });
}

Signal Hat(float velocity, float decay, uint32_t seed) {
    Noise noise(seed);
    Svf filter;
    return Render(decay * 6.0f, [&](float t) {
        const float x = filter.Process(noise.Next(), 7500.0f, 0.8f).high;
        return velocity * x * AttackDecay(t, 0.001f, decay) * AttackRelease(t, 0.0f, decay * 5.0f, decay);
    });
}

}  // namespace sfx
