// Sound: clips and the sources that play them.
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

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved

    float Length() const {
        if (sampleRate <= 0 || channels <= 0) return 0.0f;
        return static_cast<float>(samples.size() / static_cast<std::size_t>(channels)) / static_cast<float>(sampleRate);
    }
};

class Resources;

// Reads a 16-bit PCM WAV file, with the plain or the extensible format header.
// On failure returns nullptr and says why in `error` (for example "not a
// RIFF/WAVE file" or "24-bit samples; only 16-bit PCM").
std::shared_ptr<AudioClip> ParseWav(const std::vector<unsigned char>& bytes, std::string name, std::string& error);
// The clip at a resource path ("Sounds/008_SFX_Click" is Sounds/008_SFX_Click.wav);
// nullptr when it is missing or unreadable, with the reason in `error`.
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
