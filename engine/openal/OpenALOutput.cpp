#include "engine/openal/OpenALOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "engine/Audio.h"

namespace engine::openal {

struct OpenALOutput::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALCcontext* before = nullptr;  // made current again once this context is gone
    ~Device() {
        if (context) {
            // Another output may have been opened before this one goes.
            alcMakeContextCurrent(before);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

std::unique_ptr<OpenALOutput> OpenALOutput::Open(const char* deviceName, std::string& error) {
    auto d = std::make_unique<Device>();
    d->device = alcOpenDevice(deviceName);
    if (!d->device) {
        error = deviceName ? std::string("cannot open the sound device \"") + deviceName + "\""
                           : "cannot open the default sound device";
        return nullptr;
    }
    d->before = alcGetCurrentContext();
    d->context = alcCreateContext(d->device, nullptr);
    if (!d->context || alcMakeContextCurrent(d->context) != ALC_TRUE) {
        error = "the sound device opened but gave no context";
        return nullptr;
    }
    return std::unique_ptr<OpenALOutput>(new OpenALOutput(std::move(d)));
}

OpenALOutput::OpenALOutput(std::unique_ptr<Device> device) : m_device(std::move(device)) {
    const ALCchar* name = alcGetString(m_device->device, ALC_DEVICE_SPECIFIER);
    m_deviceName = name ? name : "";
    m_voices.reserve(kMaxVoices);
    m_freeSources.reserve(kMaxVoices);
    // Headroom: the clips are mixed loud on their own, and music under a hop
    // and a chime would otherwise sum past full scale.
    alListenerf(AL_GAIN, kMasterGain);
    alGetError();  // start with a clean error state
}

OpenALOutput::~OpenALOutput() {
    // AL calls go to the current context: make it this output's own.
    ALCcontext* current = alcGetCurrentContext();
    m_device->before = current == m_device->context ? nullptr : current;
    alcMakeContextCurrent(m_device->context);
    for (Voice& v : m_voices) {
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
        m_freeSources.push_back(v.id);
    }
    if (!m_freeSources.empty()) alDeleteSources(static_cast<ALsizei>(m_freeSources.size()), m_freeSources.data());
    for (const Buffer& b : m_buffers) alDeleteBuffers(1, &b.id);
}

OpenALOutput::Voice* OpenALOutput::NewVoice(const AudioSource* source) {
    unsigned id = 0;
    if (!m_freeSources.empty()) {
        id = m_freeSources.back();
        m_freeSources.pop_back();
    } else {
        if (m_madeSources >= kMaxVoices) return nullptr;
        alGetError();
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return nullptr;
        ++m_madeSources;
        // Sounds are not placed in space: every voice plays at the listener.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
    }
    Voice v;
    v.source = source;
    v.id = id;
    alSourcei(id, AL_LOOPING, AL_FALSE);
    alSourcef(id, AL_GAIN, 1.0f);
    m_voices.push_back(v);
    return &m_voices.back();
}

unsigned OpenALOutput::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    for (const Buffer& b : m_buffers) {
        if (b.clip == clip) return b.id;
    }
    DropUnusedBuffers();
    const ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(id, format, clip->samples.data(), static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)),
                 clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    m_buffers.push_back({clip, id});
    return id;
}

void OpenALOutput::DropUnusedBuffers() {
    // A clip nobody but this cache holds will never be played again.
    std::erase_if(m_buffers, [this](const Buffer& b) {
        if (b.clip.use_count() > 1) return false;
        const bool attached = std::any_of(m_voices.begin(), m_voices.end(),
                                          [&](const Voice& v) { return v.clip == b.clip.get(); });
        if (attached) return false;
        alDeleteBuffers(1, &b.id);
        return true;
    });
}

void OpenALOutput::Start(Voice& v, const AudioSource& s, bool held) {
    alSourceStop(v.id);
    if (v.clip != s.clip.get()) {
        const unsigned buffer = BufferFor(s.clip);
        alSourcei(v.id, AL_BUFFER, static_cast<ALint>(buffer));
        v.clip = buffer ? s.clip.get() : nullptr;
        if (!buffer) {
            v.state = State::Stopped;
            return;
        }
    }
    // A play begun this frame starts from the top; the engine has already
    // moved it on by one frame, which would cut off its first milliseconds.
    // A source found playing further in (an output set mid-run, a resume)
    // picks up at its position.
    constexpr float kFreshPlay = 0.1f;  // seconds
    const float at = s.PlayTime() < kFreshPlay ? 0.0f : std::min(s.PlayTime(), s.clip->Length());
    alSourcef(v.id, AL_SEC_OFFSET, at);
    if (held) {
        v.state = State::Held;
    } else {
        alSourcePlay(v.id);
        v.state = State::Playing;
    }
}

void OpenALOutput::Follow(const std::vector<AudioSource*>& sources, bool held) {
    for (const AudioSource* s : sources) {
        const bool sounding = s->IsPlaying() && s->clip && !s->clip->samples.empty();
        Voice* found = nullptr;
        for (Voice& v : m_voices) {
            if (v.source == s) found = &v;
        }
        // A source that has never sounded needs no voice yet.
        if (!found && !sounding) continue;
        Voice* v = found ? found : NewVoice(s);
        if (!v) continue;

        const float gain = s->mute ? 0.0f : std::clamp(s->volume, 0.0f, 1.0f);
        if (v->gain != gain) {
            v->gain = gain;
            alSourcef(v->id, AL_GAIN, gain);
        }
        if (v->looping != s->loop) {
            v->looping = s->loop;
            alSourcei(v->id, AL_LOOPING, v->looping ? AL_TRUE : AL_FALSE);
        }

        const bool hold = held || m_paused || !s->IsLive();
        const bool newPlay = v->playCount != s->PlayCount();
        v->playCount = s->PlayCount();
        if (!sounding) {
            if (v->state != State::Stopped) alSourceStop(v->id);
            v->state = State::Stopped;
        } else if (newPlay || v->state == State::Stopped || v->clip != s->clip.get()) {
            Start(*v, *s, hold);
        } else if (hold && v->state == State::Playing) {
            alSourcePause(v->id);
            v->state = State::Held;
        } else if (!hold && v->state == State::Held) {
            alSourcef(v->id, AL_SEC_OFFSET, std::min(s->PlayTime(), s->clip->Length()));
            alSourcePlay(v->id);
            v->state = State::Playing;
        }
    }
}

void OpenALOutput::Forget(const AudioSource* source) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.source == source; });
    if (it == m_voices.end()) return;
    alSourceStop(it->id);
    alSourcei(it->id, AL_BUFFER, 0);
    m_freeSources.push_back(it->id);
    m_voices.erase(it);
}

void OpenALOutput::Pause() {
    m_paused = true;
    for (Voice& v : m_voices) {
        if (v.state != State::Playing) continue;
        alSourcePause(v.id);
        v.state = State::Held;
    }
}

void OpenALOutput::Resume() { m_paused = false; }

}  // namespace engine::openal
