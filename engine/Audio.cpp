#include "engine/Audio.h"

#include <cmath>

#include "engine/Engine.h"

namespace engine {

void AudioSource::OnCreate() { GetEngine().RegisterAudioSource(this); }

void AudioSource::OnDestroy() { GetEngine().UnregisterAudioSource(this); }

void AudioSource::Play() {
    m_time = 0.0f;
    ++m_playCount;
    // An empty clip plays nothing and is over at once.
    m_playing = clip && clip->Length() > 0.0f;
}

void AudioSource::Stop() {
    m_playing = false;
    m_time = 0.0f;
}

void AudioSource::Advance(float dt) {
    if (!m_playing) return;
    m_time += dt;
    const float length = clip ? clip->Length() : 0.0f;
    if (m_time < length) return;
    if (loop && length > 0.0f) {
        m_time = std::fmod(m_time, length);
    } else {
        m_playing = false;
        m_time = 0.0f;
    }
}

}  // namespace engine
