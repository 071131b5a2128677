/*
 * Turns WAV bytes into clips held whole, finds the clip behind a resource path, and keeps each
 * source's play clock. Loading tries Ogg before WAV, then picks the parser by the bytes
 * themselves. A source registers with the engine on creation and leaves it on destruction. Between
 * the two, Play and Stop set the playing flag and position that Advance moves on; no sound is
 * produced here.
 */
#include "engine/Audio.h"

#include <cmath>
#include <cstring>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Resources.h"

namespace engine {

namespace {
// Little-endian whatever the host: bytes 44 AC 00 00 give 0x44 + 0xAC00 = 44100. Each byte is
// widened before its shift, since a top byte of 0x80 or more would not fit a signed int. The
// caller must ensure four bytes exist at `at`.
uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
constexpr uint16_t kExtensible = 0xFFFE;  // WAVE_FORMAT_EXTENSIBLE
}  // namespace

std::shared_ptr<AudioClip> ParseWav(const std::vector<unsigned char>& b, std::string name, std::string& error) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return nullptr;
    }
    bool haveFormat = false;
    int channels = 0;
    int rate = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        // Subtracting keeps a huge size from wrapping round, as body + size could; the loop
        // condition ensures body is not past the end. Later reads inside the chunk rely on this
        // check.
        if (size > b.size() - body) {
            error = "chunk \"" + std::string(reinterpret_cast<const char*>(b.data() + at), 4) + "\" runs past the end of the file";
            return nullptr;
        }
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "format chunk too short";
                return nullptr;
            }
            uint16_t format = U16(b, body);
            channels = U16(b, body + 2);
            rate = static_cast<int>(U32(b, body + 4));
            const uint16_t bits = U16(b, body + 14);
            if (format == kExtensible) {
                // The extended header (written by OpenAL Soft and many editors)
                // names the real format in the first two bytes of a GUID.
                if (size < 40) {
                    error = "extensible format chunk too short";
                    return nullptr;
                }
                static constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
                const uint16_t sub = U16(b, body + 24);
                if (std::memcmp(b.data() + body + 26, kGuidTail, sizeof kGuidTail) != 0 || sub != 1) {
                    error = "compressed audio (extensible, subformat " + std::to_string(sub) + "); only 16-bit PCM";
                    return nullptr;
                }
                // Lets the extensible form pass the plain PCM test below.
                format = 1;
            }
            if (format != 1) {
                error = "compressed audio (format " + std::to_string(format) + "); only 16-bit PCM";
                return nullptr;
            }
            if (bits != 16) {
                error = std::to_string(bits) + "-bit samples; only 16-bit PCM";
                return nullptr;
            }
            // A rate too large for int turns negative in the cast above and is refused here too.
            if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000) {
                error = "unsupported layout (" + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz)";
                return nullptr;
            }
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The bytes can't be split into frames until the channel count is known.
            if (!haveFormat) {
                error = "sample data before the format chunk";
                return nullptr;
            }
            auto clip = std::make_shared<AudioClip>();
            clip->name = std::move(name);
            clip->channels = channels;
            clip->sampleRate = rate;
            // Rounds down, so a trailing partial frame is dropped: 10 bytes of stereo make 2
            // frames, or 4 samples, and the last 2 bytes are ignored.
            const std::size_t frames = size / (2u * static_cast<std::size_t>(channels));
            clip->samples.resize(frames * static_cast<std::size_t>(channels));
            for (std::size_t i = 0; i < clip->samples.size(); ++i) {
                clip->samples[i] = static_cast<int16_t>(U16(b, body + 2 * i));
            }
            return clip;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a body at 20
        // with size 5 puts the next header at 26.
        at = body + size + (size & 1u);
    }
    error = haveFormat ? "no sample data" : "no format chunk";
    return nullptr;
}

std::shared_ptr<const AudioClip> LoadAudioClip(const Resources& resources, const char* path, std::string* error) {
    // A null path leaves `error` untouched, unlike the other failures.
    if (!path) return nullptr;
    auto bytes = resources.LoadBytes(path, ".ogg");
    if (!bytes) bytes = resources.LoadBytes(path, ".wav");
    if (!bytes) {
        if (error) *error = "missing";
        return nullptr;
    }
    std::string why;
    std::shared_ptr<AudioClip> clip;
    if (bytes->size() >= 4 && std::memcmp(bytes->data(), "OggS", 4) == 0) {
        // The bytes are moved because a streamed clip keeps them; ParseWav only reads them and
        // copies the samples out.
        clip = ParseVorbis(std::move(*bytes), path, why);
    } else {
        clip = ParseWav(*bytes, path, why);
    }
    if (!clip && error) *error = why;
    return clip;
}

void AudioSource::OnCreate() { GetEngine().RegisterAudioSource(this); }

void AudioSource::OnDestroy() { GetEngine().UnregisterAudioSource(this); }

void AudioSource::Play() {
    m_time = 0.0f;
    // Counts every call, even with no clip, so a restart shows although IsPlaying stays true
    // throughout.
    ++m_playCount;
    // An empty clip plays nothing and is over at once.
    m_playing = clip && clip->Length() > 0.0f;
}

void AudioSource::Stop() {
    m_playing = false;
    m_time = 0.0f;
}

ENGINE_FRAME_CODE void AudioSource::Advance(float dt) {
    if (!m_playing) return;
    m_time += dt;
    // Read afresh each step: a source whose clip is taken away while playing gets length 0 and
    // stops here.
    const float length = clip ? clip->Length() : 0.0f;
    if (m_time < length) return;
    if (loop && length > 0.0f) {
        // Keeps the overshoot so the loop stays in time: a 2 s clip at 1.9 s advanced by 0.3 s
        // lands at 0.2 s. A step longer than the clip wraps correctly too.
        m_time = std::fmod(m_time, length);
    } else {
        m_playing = false;
        m_time = 0.0f;
    }
}

}  // namespace engine
