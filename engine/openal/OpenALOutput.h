// Sound through OpenAL: the back end for the desktop and (through
// Emscripten's OpenAL) the browser.
//
// Each clip held whole is uploaded once into an AL buffer, the first time a
// source plays it. A streamed clip (the music) is never decoded whole: its
// voice keeps a few short AL buffers queued, decoding the next stretch into
// each as the device finishes with it, every frame; a looping stream runs
// from its last frame straight into its first, in the same buffer, so the
// seam is never heard. The queue holds about a second: a frame that takes
// longer than that is heard as a gap, and the stream carries on. Each engine source that plays gets an AL source from a small pool, kept
// until the engine source goes. Every frame the voices are brought in line
// with their sources: a new play (the source's play count moved on) starts
// the clip from the top; a stop stops; mute is gain 0; loop is AL's looping;
// a held source (paused game, hidden object) or a paused output pauses the
// voice, which then resumes from where its source is (a stream decodes again
// from there).
//
// Only core OpenAL 1.1 calls are used (devices, contexts, buffers, sources,
// gain), so the same code runs on every OpenAL there is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AudioOutput.h"

namespace engine {

struct AudioClip;
class AudioStream;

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
    // How often a stream ran dry (the device played out its queue before
    // the next frame refilled it), for tests.
    uint64_t StreamUnderruns() const { return m_underruns; }
    // Whether the device has played a playing stream's queue out (it stopped
    // the source, and the next frame will count it), for tests that wait for it.
    bool StreamPlayedOut() const;

    // The most AL sources the pool makes; further engine sources are not heard.
    static constexpr std::size_t kMaxVoices = 32;
    static constexpr float kMasterGain = 0.7f;  // the listener's gain: room for several sounds at once
    // A stream's queue: this many buffers of this many frames each (at
    // 44.1 kHz, 6 x 186 ms: a frame may take a second before it is heard).
    static constexpr std::size_t kStreamBuffers = 6;
    static constexpr std::size_t kStreamFrames = 8192;

private:
    struct Device;  // the ALC device and context; AL's types stay in the source file
    explicit OpenALOutput(std::unique_ptr<Device> device);

    enum class State { Stopped, Playing, Held };
    // A streamed clip's decoder and the AL buffers it keeps queued.
    struct Stream {
        std::unique_ptr<AudioStream> decoder;
        std::array<unsigned, kStreamBuffers> buffers{};  // AL buffers, this voice's own
        std::array<unsigned, kStreamBuffers> spare{};    // those not queued: the first `spares`
        std::size_t spares = 0;
        std::size_t queued = 0;
        std::size_t next = 0;  // the clip frame the decoder reads next
        bool ended = false;    // a clip that does not loop has been decoded to its end
        std::vector<int16_t> scratch;
    };
    struct Voice {
        const AudioSource* source = nullptr;
        unsigned id = 0;  // the AL source
        uint64_t playCount = 0;
        const AudioClip* clip = nullptr;
        State state = State::Stopped;
        float gain = 1.0f;  // as last given to AL: 0 while muted, else the source's volume
        bool looping = false;
        std::unique_ptr<Stream> stream;  // set while a streamed clip is attached
    };
    struct Buffer {
        std::shared_ptr<const AudioClip> clip;  // kept alive so its address names one clip
        unsigned id = 0;
    };

    Voice* NewVoice(const AudioSource* source);  // null when the pool is used up
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void DropUnusedBuffers();
    void Start(Voice& v, const AudioSource& s, bool held);
    // Streams: start `v` at `frame` of its clip; top up its queue.
    bool StartStream(Voice& v, const AudioSource& s, std::size_t frame);
    void Refill(Voice& v, bool looping);
    std::size_t Decode(Stream& stream, const AudioClip& clip, bool looping);
    void DetachStream(Voice& v);

    std::unique_ptr<Device> m_device;
    std::string m_deviceName;
    std::vector<Voice> m_voices;
    std::vector<unsigned> m_freeSources;
    std::size_t m_madeSources = 0;
    std::vector<Buffer> m_buffers;
    bool m_paused = false;
    uint64_t m_underruns = 0;
};

}  // namespace openal
}  // namespace engine
