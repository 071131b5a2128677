#include "tools/sfx/Effects.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "tools/sfx/Voices.h"

namespace sfx {

namespace {

struct Layer {
    Signal signal;
    float at = 0.0f;  // seconds into the effect
    float gain = 1.0f;
};

// Layers laid over each other into `seconds`; each is normalised first, so
// the gains are their levels relative to one another.
Signal Mix(float seconds, std::initializer_list<Layer> layers) {
    Signal out(Samples(seconds), 0.0f);
    for (const Layer& l : layers) {
        Signal s = l.signal;
        Normalize(s, 1.0f);
        AddInto(out, s, Samples(l.at), l.gain);
    }
    return out;
}

// A little room around chimes and bells; the signal needs silence at its end
// for the tail to ring out in.
void AddRoom(Signal& s, float wet) {
    Stereo room(s.size());
    Reverb(0.5f, 0.5f).Process(s, room, 1.0f);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += wet * 0.5f * (room.left[i] + room.right[i]);
}

// The last touches every effect gets: no DC, its level, and fades of a few
// milliseconds so it neither starts nor stops with a click.
Signal Finish(Signal s, float peak) {
    RemoveDc(s);
    Normalize(s, peak);
    Fade(s, 0.002f, 0.015f);
    return s;
}

// The hop voice's pitches: D5 for the left lane, F#5 (a major third up) for the right.
constexpr float kLeftNote = 74.0f;
constexpr float kRightNote = 78.0f;

}  // namespace

Signal HopLeft() { return Finish(Bounce(NoteHz(kLeftNote)), 0.6f); }

Signal HopRight() { return Finish(Bounce(NoteHz(kRightNote)), 0.6f); }

Signal JumpTwo() {
    return Finish(Mix(0.34f, {{Bounce(NoteHz(kLeftNote - 5.0f), 0.24f), 0.0f, 1.0f},
                              {Whoosh(0.3f, 500.0f, 2800.0f, 21), 0.02f, 0.45f}}),
                  0.65f);
}

Signal JumpThree() {
    return Finish(Mix(0.52f, {{Bounce(NoteHz(kLeftNote - 7.0f), 0.22f), 0.0f, 1.0f},
                              {Bounce(NoteHz(kLeftNote), 0.22f), 0.07f, 0.7f},
                              {Whoosh(0.46f, 350.0f, 4200.0f, 33), 0.03f, 0.65f}}),
                  0.7f);
}

Signal Failed() {
    Oscillator body(Wave::Sine), knock(Wave::Triangle);
    Noise noise(5);
    OnePole dull;
    return Finish(Render(0.36f,
                         [&](float t) {
                             const float f = Glide(t, 120.0f, 42.0f, 0.06f);
                             const float thud = (body.Next(f) + 0.3f * knock.Next(2.0f * f)) * AttackDecay(t, 0.002f, 0.085f);
                             const float dust = 0.5f * dull.LowPass(noise.Next(), 700.0f) * AttackDecay(t, 0.001f, 0.03f);
                             return thud + dust;
                         }),
                  0.75f);
}

Signal Coin() {
    // B5 then E6, the second note rings.
    auto note = [](float midi, float length) {
        Oscillator square(Wave::Square), sine(Wave::Sine);
        OnePole soft;
        const float hz = NoteHz(midi);
        return Render(length, [&, hz, length](float t) {
            const float x = soft.LowPass(0.35f * square.Next(hz), 6000.0f) + sine.Next(hz);
            return x * AttackRelease(t, 0.002f, length - 0.02f, 0.02f) * AttackDecay(t, 0.0f, length * 0.6f);
        });
    };
    Signal s = Mix(0.42f, {{note(83.0f, 0.075f), 0.0f, 0.8f}, {note(88.0f, 0.34f), 0.07f, 1.0f}});
    AddRoom(s, 0.25f);
    return Finish(s, 0.5f);
}

Signal Jewel() {
    // A quick run up an E major pentatonic, glassy bells over a thin shimmer of noise.
    Signal s(Samples(0.75f), 0.0f);
    const float notes[] = {88.0f, 92.0f, 95.0f, 97.0f, 100.0f};
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        Signal bell = Bell(NoteHz(notes[i]), 0.4f, 3.5f, 1.1f);
        Normalize(bell, 1.0f);
        AddInto(s, bell, Samples(0.045f * static_cast<float>(i)), 0.8f - 0.08f * static_cast<float>(i));
    }
    Noise noise(11);
    Svf air;
    Signal sparkle = Render(0.5f, [&](float t) {
        const float flicker = 0.5f + 0.5f * std::sin(kTwoPi * 23.0f * t);
        return air.Process(noise.Next(), 9000.0f, 0.7f).high * flicker * AttackDecay(t, 0.03f, 0.12f);
    });
    Normalize(sparkle, 1.0f);
    AddInto(s, sparkle, 0, 0.18f);
    AddRoom(s, 0.3f);
    return Finish(s, 0.6f);
}

Signal Click() {
    Oscillator tick(Wave::Sine);
    Noise noise(3);
    Svf bright;
    return Finish(Render(0.045f,
                         [&](float t) {
                             const float tone = tick.Next(Glide(t, 2600.0f, 1900.0f, 0.004f)) * AttackDecay(t, 0.0008f, 0.007f);
                             const float snap = bright.Process(noise.Next(), 3500.0f, 0.7f).high * AttackDecay(t, 0.0003f, 0.0025f);
                             return tone + 0.6f * snap;
                         }),
                  0.32f);
}

Signal GoldGain() {
    // E6 then A6: a fourth up, bright and happy.
    Signal s = Mix(0.85f, {{Bell(NoteHz(88.0f), 0.45f, 2.0f, 1.2f), 0.0f, 0.8f},
                           {Bell(NoteHz(93.0f), 0.7f, 2.0f, 1.2f), 0.1f, 1.0f}});
    AddRoom(s, 0.35f);
    return Finish(s, 0.7f);
}

Signal Continue() {
    // A soft saw rises two octaves through an opening filter, and bells climb with it.
    Oscillator saw(Wave::Saw), sub(Wave::Sine);
    Svf filter;
    Signal rise = Render(0.7f, [&](float t) {
        const float hz = NoteHz(60.0f) * std::exp2(2.0f * std::pow(t / 0.7f, 1.5f));
        const float x = filter.Process(saw.Next(hz), 300.0f + 5000.0f * (t / 0.7f), 1.2f).low + 0.4f * sub.Next(hz);
        return x * AttackRelease(t, 0.25f, 0.55f, 0.15f);
    });
    Signal s(Samples(1.05f), 0.0f);
    Normalize(rise, 1.0f);
    AddInto(s, rise, 0, 0.55f);
    const float notes[] = {72.0f, 76.0f, 79.0f, 84.0f};
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        Signal bell = Bell(NoteHz(notes[i]), 0.45f, 2.0f, 1.0f);
        Normalize(bell, 1.0f);
        AddInto(s, bell, Samples(0.15f + 0.13f * static_cast<float>(i)), 0.45f + 0.1f * static_cast<float>(i));
    }
    AddRoom(s, 0.35f);
    return Finish(s, 0.7f);
}

Signal Upgrade() {
    // C5 E5 G5 C6 in quick steps on a bright brass-like voice, landing on the chord.
    auto brass = [](float midi, float length) {
        Oscillator saw(Wave::Saw), square(Wave::Square);
        Svf filter;
        const float hz = NoteHz(midi);
        return Render(length + 0.15f, [&, hz, length](float t) {
            const float vibrato = 1.0f + 0.004f * std::sin(kTwoPi * 5.5f * t) * std::min(t / 0.2f, 1.0f);
            const float x = saw.Next(hz * vibrato) + 0.4f * square.Next(hz * 0.5f * vibrato);
            const float open = 600.0f + 3800.0f * AttackDecay(t, 0.02f, 0.15f);
            return filter.Process(x, open, 0.9f).low * AttackRelease(t, 0.008f, length, 0.15f);
        });
    };
    Signal s(Samples(1.1f), 0.0f);
    const float steps[] = {72.0f, 76.0f, 79.0f};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        Signal n = brass(steps[i], 0.07f);
        Normalize(n, 1.0f);
        AddInto(s, n, Samples(0.075f * static_cast<float>(i)), 0.7f);
    }
    for (float midi : {72.0f, 76.0f, 79.0f, 84.0f}) {
        Signal n = brass(midi, 0.45f);
        Normalize(n, 1.0f);
        AddInto(s, n, Samples(0.225f), midi == 84.0f ? 0.6f : 0.35f);
    }
    Signal sparkle = Bell(NoteHz(96.0f), 0.5f, 3.5f, 1.0f);
    Normalize(sparkle, 1.0f);
    AddInto(s, sparkle, Samples(0.225f), 0.3f);
    AddRoom(s, 0.3f);
    return Finish(s, 0.7f);
}

Signal GameOver() {
    // Slides down two octaves, G5 to G3, wobbling more as it sinks.
    Oscillator voice(Wave::Triangle), edge(Wave::Square);
    OnePole soft, edgeSoft;
    const float length = 1.0f;
    Signal s = Render(length + 0.15f, [&](float t) {
        const float u = std::min(t / length, 1.0f);
        const float wobble = 1.0f + 0.02f * u * std::sin(kTwoPi * 6.0f * t);
        const float hz = NoteHz(79.0f - 24.0f * std::pow(u, 0.8f)) * wobble;
        const float x = voice.Next(hz) + 0.25f * edgeSoft.LowPass(edge.Next(hz), 2500.0f);
        // Darker and quieter as it falls.
        return soft.LowPass(x, 3500.0f) * AttackRelease(t, 0.01f, length - 0.15f, 0.3f) * (1.0f - 0.4f * u);
    });
    AddRoom(s, 0.25f);
    return Finish(s, 0.5f);
}

Signal Countdown() {
    Oscillator low(Wave::Sine), high(Wave::Sine);
    Noise noise(9);
    Svf knock;
    return Finish(Render(0.12f,
                         [&](float t) {
                             const float wood = low.Next(1050.0f) * AttackDecay(t, 0.001f, 0.022f) +
                                                0.3f * high.Next(2520.0f) * AttackDecay(t, 0.001f, 0.01f);
                             const float tap = knock.Process(noise.Next(), 2000.0f, 1.5f).band * AttackDecay(t, 0.0005f, 0.003f);
                             return wood + 0.5f * tap;
                         }),
                  0.42f);
}

}  // namespace sfx
