// Sound through OpenAL: the back end for the desktop and (through
// Emscripten's OpenAL) the browser.
//
// Each clip is uploaded once into an AL buffer, the first time a source plays
// it. Each engine source that plays gets an AL source from a small pool, kept
// until the engine source goes. Every frame the voices are brought in line
// with their sources: a new play (the source's play count moved on) starts
// the clip from the top; a stop stops; mute is gain 0; loop is AL's looping;
// a held source (paused game, hidden object) or a paused output pauses the
// voice, which then resumes from where its source is.
//
// Only core OpenAL 1.1 calls are used (devices, contexts, buffers, sources,
// gain), so the same code runs on every OpenAL there is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AudioOutput.h"

namespace engine {

struct AudioClip;

namespace openal {

class OpenALOutput final : public AudioOutput {
public:
    // Opens `deviceName` (nullptr: the system's default device) and makes
    // its context current. Null, with the reason in `error`, when that fails.
    static std::unique_ptr<OpenALOutput> Open(const char* deviceName, std::string& error);
    ~OpenALOutput() override;
    OpenALOutput(const OpenALOutput&) = delete;
    OpenALOutput& operator=(const OpenALOutput&) = delete;

    const char* Name() const override { return "OpenAL"; }
    void Follow(const std::vector<AudioSource*>& sources, bool held) override;
    void Forget(const AudioSource* source) override;
    void Pause() override;
    void Resume() override;
    bool Paused() const override { return m_paused; }

    // What the device calls itself ("OpenAL Soft" and the like).
    const std::string& DeviceName() const { return m_deviceName; }
    // How many clips have been uploaded and are kept, and how many voices
    // are in use (for tests).
    std::size_t BufferCount() const { return m_buffers.size(); }
    std::size_t VoiceCount() const { return m_voices.size(); }

    // The most AL sources the pool makes; further engine sources are not heard.
    static constexpr std::size_t kMaxVoices = 32;
    static constexpr float kMasterGain = 0.7f;  // the listener's gain: room for several sounds at once

private:
    struct Device;  // the ALC device and context; AL's types stay in the source file
    explicit OpenALOutput(std::unique_ptr<Device> device);

    enum class State { Stopped, Playing, Held };
    struct Voice {
        const AudioSource* source = nullptr;
        unsigned id = 0;  // the AL source
        uint64_t playCount = 0;
        const AudioClip* clip = nullptr;
        State state = State::Stopped;
        float gain = 1.0f;  // as last given to AL: 0 while muted, else the source's volume
        bool looping = false;
    };
    struct Buffer {
        std::shared_ptr<const AudioClip> clip;  // kept alive so its address names one clip
        unsigned id = 0;
    };

    Voice* NewVoice(const AudioSource* source);  // null when the pool is used up
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void DropUnusedBuffers();
    void Start(Voice& v, const AudioSource& s, bool held);

    std::unique_ptr<Device> m_device;
    std::string m_deviceName;
    std::vector<Voice> m_voices;
    std::vector<unsigned> m_freeSources;
    std::size_t m_madeSources = 0;
    std::vector<Buffer> m_buffers;
    bool m_paused = false;
};

}  // namespace openal
}  // namespace engine
