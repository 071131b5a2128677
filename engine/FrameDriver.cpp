#include "engine/FrameDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"

namespace engine {

FrameDriver::FrameDriver(Engine& engine, FrameHost& host, FrameDriverConfig config)
    : m_engine(engine), m_host(host), m_config(config) {
    if (m_config.fixedFrame <= 0.0f) m_last = m_host.Seconds();
}

bool FrameDriver::Frame() {
    if (m_engine.QuitRequested()) return false;
    const HostState state = m_host.Poll();
    const Vector2 size = state.framebuffer;
    if (size.x > 0.0f && size.y > 0.0f && (size.x != m_engine.ScreenSize().x || size.y != m_engine.ScreenSize().y)) {
        m_engine.SetScreenSize(size);
    }
    if (state.away != m_away) SetAway(state.away);
    m_host.QueueInput(m_engine.GetInput(), m_engine.ScreenSize());

    float dt = m_config.fixedFrame;
    if (dt <= 0.0f) {
        const double now = m_host.Seconds();
        const double elapsed = now - m_last;
        if (elapsed >= 0.0 && elapsed <= kLongestFrame) {
            const double whole = std::floor(elapsed / kClockStep) * kClockStep;
            dt = static_cast<float>(whole);
            m_last += whole;  // the part of a step left over counts in the next frame
        } else {
            // A clock that went back counts as no time at all; a stall as the
            // longest frame, the rest of it dropped.
            dt = elapsed < 0.0 ? 0.0f : static_cast<float>(std::floor(kLongestFrame / kClockStep) * kClockStep);
            m_last = now;
        }
    }
    m_engine.Step(m_host.FrameTime(dt));
    ++m_frames;
    m_host.AfterStep();
    if (state.draw) m_host.Draw(m_engine.GetScene(), size);
    return true;
}

void FrameDriver::SetAway(bool away) {
    m_away = away;
    m_engine.GetTime().SetPaused(away);
    if (AudioOutput* sound = m_engine.GetAudioOutput()) {
        if (away) {
            sound->Pause();
        } else {
            sound->Resume();
        }
    }
}

}  // namespace engine
