// The building blocks of Brimlet's sound synthesiser: signals, oscillators,
// envelopes, filters and a small reverb.
//
// Everything is deterministic: noise comes from a seeded generator, so the
// same build renders the same bytes every time. Signals are float samples in
// -1..1 at `kRate`; a clip is written as 16-bit PCM at the end.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sfx {

constexpr int kRate = 44100;  // samples per second
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

using Signal = std::vector<float>;  // mono samples

struct Stereo {
    Signal left, right;
    explicit Stereo(std::size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
    std::size_t Size() const { return left.size(); }
};

// Whole samples in `seconds`.
std::size_t Samples(float seconds);
// The pitch of a MIDI note (69 is A4, 440 Hz).
float NoteHz(float midi);

// White noise in -1..1 from a 32-bit xorshift generator.
class Noise {
public:
    explicit Noise(uint32_t seed = 1) : m_state(seed ? seed : 1) {}
    float Next();

private:
    uint32_t m_state;
};

enum class Wave { Sine, Triangle, Saw, Square };

// A phase-accumulating oscillator; the pitch may change every sample. Saw and
// square are band-limited with polyBLEP so high notes do not alias.
class Oscillator {
public:
    explicit Oscillator(Wave wave = Wave::Sine, float phase = 0.0f) : m_wave(wave), m_phase(phase) {}
    float Next(float hz);

private:
    Wave m_wave;
    float m_phase;  // 0..1
};

// Envelopes, as functions of the time since the note began (seconds).
// Attack-decay: a linear rise over `attack`, then an exponential fall with time
// constant `decay`.
float AttackDecay(float t, float attack, float decay);
// Attack, then hold at 1 until `length`, then a linear release over `release`.
float AttackRelease(float t, float attack, float length, float release);
// A glide from `from` to `to` with time constant `tau` (pitch sweeps).
float Glide(float t, float from, float to, float tau);
// A straight line from `from` at 0 to `to` at `length`, held after.
float Line(float t, float from, float to, float length);

// One-pole filters, for gentle tone shaping and removing DC.
class OnePole {
public:
    float LowPass(float x, float hz);
    float HighPass(float x, float hz);

private:
    float m_y = 0.0f;
};

// A state-variable filter (topology-preserving form); the cutoff may move
// every sample. `q` about 0.7 is flat, higher rings.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out Process(float x, float hz, float q);

private:
    float m_ic1 = 0.0f, m_ic2 = 0.0f;
};

// A small stereo room: parallel damped combs into series all-passes per side,
// with slightly different lengths left and right for width.
class Reverb {
public:
    Reverb(float roomSize, float damping);
    // Adds the reverb of `in` (mono) to `out` at `wet`.
    void Process(const Signal& in, Stereo& out, float wet);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t at = 0;
        float store = 0.0f;
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t at = 0;
    };
    std::array<std::array<Comb, 4>, 2> m_combs;
    std::array<std::array<Allpass, 2>, 2> m_allpasses;
    float m_feedback;
    float m_damping;
};

// Signal helpers.
void AddInto(Signal& out, const Signal& in, std::size_t at, float gain);
void AddInto(Stereo& out, const Signal& in, float gain, float pan);  // pan -1 left .. 1 right
// Short linear fades at both ends so a clip starts and ends at rest.
void Fade(Signal& s, float inSeconds, float outSeconds);
// A 20 Hz high-pass, so the clip has no DC offset.
void RemoveDc(Signal& s);
// Scales so the largest sample has magnitude `peak`.
void Normalize(Signal& s, float peak);
void Normalize(Stereo& s, float peak);
float Peak(const Signal& s);

}  // namespace sfx
