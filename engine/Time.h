// Game time as plain data.
//
// The engine advances these values once per frame in `Engine::Step`. Game time
// (`Now`, `Delta`) is scaled by `scale` and stops while the game is paused;
// `UnscaledDelta` is the real frame duration. During a fixed physics step
// `Now` reads the fixed clock, which runs in steps of `kFixedStep`.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr float kFixedStep = 0.02f;  // seconds: 50 physics steps a second
    // Longest stretch of game time the physics steps catch up in one frame, so
    // that a stalled frame does not turn into a burst of hundreds of steps.
    static constexpr float kMaxCatchUp = 0.25f;  // seconds

    float Now() const { return static_cast<float>(m_inFixedStep ? m_fixedNow : m_now); }
    float Delta() const { return m_inFixedStep ? kFixedStep : m_delta; }
    float UnscaledDelta() const { return m_unscaledDelta; }
    uint64_t FrameCount() const { return m_frameCount; }
    float Scale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale < 0.0f ? 0.0f : scale; }
    bool Paused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

    // The clocks that carry from frame to frame, as plain values: a replay
    // resumes a recorded run's game time where it stood, so that stamps and
    // waits measure the same differences.
    struct Clocks {
        double now = 0.0;         // seconds
        double fixedNow = 0.0;    // seconds
        float accumulator = 0.0f; // seconds owed to physics steps
        friend bool operator==(const Clocks&, const Clocks&) = default;
    };
    // The clocks as they stood when this frame began, before it advanced them.
    Clocks FrameStart() const { return m_frameStart; }
    // Sets the clocks (between frames): the next frame advances from there.
    void Restore(const Clocks& c) {
        m_now = c.now;
        m_fixedNow = c.fixedNow;
        m_accumulator = c.accumulator;
        m_frameStart = c;
    }

    // Engine side: start a frame of `frameDuration` real seconds.
    void BeginFrame(float frameDuration) {
        m_frameStart = {m_now, m_fixedNow, m_accumulator};
        m_unscaledDelta = frameDuration < 0.0f ? 0.0f : frameDuration;
        m_delta = m_paused ? 0.0f : m_unscaledDelta * m_scale;
        m_now += m_delta;
        ++m_frameCount;
    }
    // Number of fixed steps this frame owes; keeps the remainder for later frames.
    int TakeFixedSteps() {
        m_accumulator += m_delta;
        if (m_accumulator > kMaxCatchUp) m_accumulator = kMaxCatchUp;
        int steps = 0;
        while (m_accumulator >= kFixedStep) {
            m_accumulator -= kFixedStep;
            ++steps;
        }
        return steps;
    }
    void BeginFixedStep() {
        m_fixedNow += kFixedStep;
        m_inFixedStep = true;
    }
    void EndFixedStep() { m_inFixedStep = false; }

private:
    // Waits compare against the clock at full precision: in single precision a
    // difference of two times is rounded and a wait could end a frame late.
    friend class Scheduler;
    friend struct WaitSeconds;
    double PreciseNow() const { return m_inFixedStep ? m_fixedNow : m_now; }

    Clocks m_frameStart;
    double m_now = 0.0;       // seconds of game time since start
    double m_fixedNow = 0.0;  // seconds of physics time since start
    float m_delta = 0.0f;
    float m_unscaledDelta = 0.0f;
    float m_accumulator = 0.0f;
    float m_scale = 1.0f;
    uint64_t m_frameCount = 0;
    bool m_paused = false;
    bool m_inFixedStep = false;
};

}  // namespace engine
