// Sound: clips and the sources that play them.
//
// A clip is held one of two ways: whole, as 16-bit samples (the short
// effects, read from WAV files), or streamed, as its Ogg Vorbis bytes, which
// an output decodes a little at a time while it plays (the music: 40 seconds
// of stereo is 7 MB as samples and a few hundred kB as Ogg).
//
// An `AudioSource` holds one clip, plays it once or looped, can be muted and
// says whether it is playing. The engine advances every source's play
// position with game time, so "is playing" behaves the same with a sound
// device or without one; an output back end, when there is one, mixes what
// the sources play. A muted source still plays, silently.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

// A streamed clip's decoder: hands out the clip's frames in order.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Up to `frames` frames, interleaved, into `out` (room for frames times
    // the clip's channels); fewer only at the clip's end (or where its data
    // is damaged), 0 once past it.
    virtual std::size_t Read(int16_t* out, std::size_t frames) = 0;
    // Goes to `frame` frames from the clip's start; false when it cannot.
    virtual bool Seek(std::size_t frame) = 0;
};

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved; empty in a streamed clip
    // A streamed clip: its encoded bytes (Ogg Vorbis) and how many frames they hold.
    std::shared_ptr<const std::vector<unsigned char>> encoded;
    std::size_t streamFrames = 0;

    bool Streamed() const { return encoded != nullptr; }
    std::size_t Frames() const {
        if (Streamed()) return streamFrames;
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    float Length() const {
        if (sampleRate <= 0 || channels <= 0) return 0.0f;
        return static_cast<float>(Frames()) / static_cast<float>(sampleRate);
    }
    // A decoder from the top of a streamed clip; null for a clip held whole,
    // or when its bytes cannot be decoded.
    std::unique_ptr<AudioStream> OpenStream() const;
};

class Resources;

// Reads an Ogg Vorbis file as a streamed clip (the bytes are kept, not
// decoded). On failure returns nullptr and says why in `error` (for example
// "not an Ogg Vorbis stream" or "3 channels; only mono or stereo").
std::shared_ptr<AudioClip> ParseVorbis(std::vector<unsigned char> bytes, std::string name, std::string& error);

// Reads a 16-bit PCM WAV file, with the plain or the extensible format header.
// On failure returns nullptr and says why in `error` (for example "not a
// RIFF/WAVE file" or "24-bit samples; only 16-bit PCM").
std::shared_ptr<AudioClip> ParseWav(const std::vector<unsigned char>& bytes, std::string name, std::string& error);
// The clip at a resource path: "Sounds/001_BGM_Main_1" is Sounds/001_BGM_Main_1.ogg,
// streamed, or else Sounds/001_BGM_Main_1.wav, held whole (each file is
// read by what it holds, whatever its name ends in); nullptr when it is
// missing or unreadable, with the reason in `error`.
std::shared_ptr<const AudioClip> LoadAudioClip(const Resources& resources, const char* path,
                                               std::string* error = nullptr);

class AudioSource : public ComponentOf<AudioSource> {
public:
    bool TakesFrameHooks() const override { return false; }
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool mute = false;
    float volume = 1.0f;  // gain, 0 (silent) to 1 (the clip as recorded); mute silences it whatever it is

    void Play();  // from the beginning
    void Stop();
    bool IsPlaying() const { return m_playing; }
    float PlayTime() const { return m_time; }  // seconds into the clip
    uint64_t PlayCount() const { return m_playCount; }

    // Engine side.
    void Advance(float dt);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    bool m_playing = false;
    float m_time = 0.0f;
    uint64_t m_playCount = 0;
};

}  // namespace engine
