#include "engine/openal/OpenALOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <utility>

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
        DetachStream(v);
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
    m_voices.push_back(std::move(v));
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

void OpenALOutput::DetachStream(Voice& v) {
    if (!v.stream) return;
    alSourceStop(v.id);
    alSourcei(v.id, AL_BUFFER, 0);  // unqueues every buffer of a stopped source
    alDeleteBuffers(static_cast<ALsizei>(kStreamBuffers), v.stream->buffers.data());
    v.stream.reset();
}

std::size_t OpenALOutput::Decode(Stream& stream, const AudioClip& clip, bool looping) {
    const auto channels = static_cast<std::size_t>(clip.channels);
    stream.scratch.resize(kStreamFrames * channels);
    std::size_t got = 0;
    while (got < kStreamFrames && !stream.ended) {
        const std::size_t n = stream.decoder->Read(stream.scratch.data() + got * channels, kStreamFrames - got);
        got += n;
        stream.next += n;
        if (got == kStreamFrames) break;
        // The clip's end (or where its data gave out): a loop reads on from
        // its top into the same buffer, so nothing between is heard.
        if (!looping || stream.next == 0 || !stream.decoder->Seek(0)) {
            stream.ended = true;
        } else {
            stream.next = 0;
        }
    }
    return got;
}

bool OpenALOutput::StartStream(Voice& v, const AudioSource& s, std::size_t frame) {
    const AudioClip& clip = *s.clip;
    if (v.stream) {
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
    } else {
        auto stream = std::make_unique<Stream>();
        alGetError();
        alGenBuffers(static_cast<ALsizei>(kStreamBuffers), stream->buffers.data());
        if (alGetError() != AL_NO_ERROR) return false;
        v.stream = std::move(stream);
    }
    Stream& stream = *v.stream;
    // A decoder of the clip now attached, from the frame asked for.
    if (v.clip != &clip || !stream.decoder) stream.decoder = clip.OpenStream();
    v.clip = &clip;
    stream.spare = stream.buffers;
    stream.spares = kStreamBuffers;
    stream.queued = 0;
    stream.ended = false;
    stream.next = 0;
    if (!stream.decoder) return false;
    if (frame >= clip.Frames()) frame = 0;
    if (!stream.decoder->Seek(frame)) {
        if (!stream.decoder->Seek(0)) return false;
        frame = 0;
    }
    stream.next = frame;
    Refill(v, s.loop);
    return stream.queued > 0;
}

void OpenALOutput::Refill(Voice& v, bool looping) {
    Stream& stream = *v.stream;
    const AudioClip& clip = *v.clip;
    // Buffers the device has played are unqueued, then the free ones filled.
    ALint done = 0;
    alGetSourcei(v.id, AL_BUFFERS_PROCESSED, &done);
    for (ALint i = 0; i < done && stream.queued > 0; ++i) {
        ALuint id = 0;
        alSourceUnqueueBuffers(v.id, 1, &id);
        --stream.queued;
        stream.spare[stream.spares++] = id;
    }
    const ALenum format = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    while (stream.spares > 0 && !stream.ended) {
        const std::size_t frames = Decode(stream, clip, looping);
        if (frames == 0) break;
        ALuint id = stream.spare[--stream.spares];
        alBufferData(id, format, stream.scratch.data(),
                     static_cast<ALsizei>(frames * static_cast<std::size_t>(clip.channels) * sizeof(int16_t)),
                     clip.sampleRate);
        alSourceQueueBuffers(v.id, 1, &id);
        ++stream.queued;
    }
}

void OpenALOutput::Start(Voice& v, const AudioSource& s, bool held) {
    alSourceStop(v.id);
    // A play begun this frame starts from the top; the engine has already
    // moved it on by one frame, which would cut off its first milliseconds.
    // A source found playing further in (an output set mid-run, a resume)
    // picks up at its position.
    constexpr float kFreshPlay = 0.1f;  // seconds
    const float at = s.PlayTime() < kFreshPlay ? 0.0f : std::min(s.PlayTime(), s.clip->Length());
    if (s.clip->Streamed()) {
        if (v.clip != s.clip.get() && !v.stream) alSourcei(v.id, AL_BUFFER, 0);
        // The stream loops itself: AL's looping would replay the queue.
        alSourcei(v.id, AL_LOOPING, AL_FALSE);
        const auto frame = static_cast<std::size_t>(static_cast<double>(at) * s.clip->sampleRate);
        if (!StartStream(v, s, frame)) {
            v.state = State::Stopped;
            return;
        }
    } else {
        if (v.stream) {
            DetachStream(v);
            v.clip = nullptr;
        }
        if (v.clip != s.clip.get()) {
            const unsigned buffer = BufferFor(s.clip);
            alSourcei(v.id, AL_BUFFER, static_cast<ALint>(buffer));
            v.clip = buffer ? s.clip.get() : nullptr;
            if (!buffer) {
                v.state = State::Stopped;
                return;
            }
        }
        alSourcei(v.id, AL_LOOPING, v.looping ? AL_TRUE : AL_FALSE);
        alSourcef(v.id, AL_SEC_OFFSET, at);
    }
    if (held) {
        v.state = State::Held;
    } else {
        alSourcePlay(v.id);
        v.state = State::Playing;
    }
}

void OpenALOutput::Follow(const std::vector<AudioSource*>& sources, bool held) {
    for (const AudioSource* s : sources) {
        const bool sounding = s->IsPlaying() && s->clip && s->clip->Frames() > 0;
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
            if (!v->stream) alSourcei(v->id, AL_LOOPING, v->looping ? AL_TRUE : AL_FALSE);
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
            if (v->stream) {
                // The source may have moved on meanwhile (an away window):
                // the stream starts again where it is now.
                Start(*v, *s, false);
            } else {
                alSourcef(v->id, AL_SEC_OFFSET, std::min(s->PlayTime(), s->clip->Length()));
                alSourcePlay(v->id);
                v->state = State::Playing;
            }
        }
        if (v->stream && v->state == State::Playing) {
            Refill(*v, s->loop);
            ALint playing = AL_PLAYING;
            alGetSourcei(v->id, AL_SOURCE_STATE, &playing);
            // Played out before this frame came: a gap was heard, and the
            // device stopped the source; it goes on from what is queued now.
            if (playing == AL_STOPPED && v->stream->queued > 0) {
                ++m_underruns;
                alSourcePlay(v->id);
            } else if (playing == AL_STOPPED) {
                v->state = State::Stopped;  // a stream that does not loop has ended
            }
        }
    }
}

bool OpenALOutput::StreamPlayedOut() const {
    for (const Voice& v : m_voices) {
        if (!v.stream || v.state != State::Playing) continue;
        ALint playing = AL_PLAYING;
        alGetSourcei(v.id, AL_SOURCE_STATE, &playing);
        if (playing == AL_STOPPED) return true;
    }
    return false;
}

void OpenALOutput::Forget(const AudioSource* source) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.source == source; });
    if (it == m_voices.end()) return;
    DetachStream(*it);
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
