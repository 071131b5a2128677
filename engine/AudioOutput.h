// Where sound goes: an output that plays what the engine's audio sources play.
//
// The engine owns at most one output. Once per frame, after the sources have
// advanced, it hands the output the live list of sources; the output starts,
// stops, loops and mutes its own voices to match them. The sources stay the
// truth: with no output, or with the silent one, they still advance and end
// exactly as with sound, so the game behaves the same on a machine without a
// sound card, in tests and in the bot.
//
// Back ends live in their own folders (engine/openal/) and are the only code
// that includes a sound library's headers.
#pragma once

#include <memory>
#include <vector>

namespace engine {

class AudioSource;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // A short name for messages ("silent", "OpenAL Soft").
    virtual const char* Name() const = 0;

    // Called by the engine once per frame, after the sources advanced. `held`
    // is true while game time stands still (a paused game): playing sources
    // hold their place then, and so must their sound.
    virtual void Follow(const std::vector<AudioSource*>& sources, bool held) = 0;
    // Called when a source leaves the engine (its object is destroyed), so the
    // output lets go of its voice before the source's memory goes.
    virtual void Forget(const AudioSource* source) = 0;

    // The frame driver pauses sound while the host is away (a minimised
    // window, lost focus, a hidden tab) and resumes it after; the sources
    // carry on meanwhile, so on resuming every voice picks up where its
    // source now is.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool Paused() const = 0;
};

// Plays nothing. The headless default and what the game falls back to when no
// sound device opens.
class SilentAudioOutput final : public AudioOutput {
public:
    const char* Name() const override { return "silent"; }
    void Follow(const std::vector<AudioSource*>&, bool) override {}
    void Forget(const AudioSource*) override {}
    void Pause() override { m_paused = true; }
    void Resume() override { m_paused = false; }
    bool Paused() const override { return m_paused; }

private:
    bool m_paused = false;
};

// The best output this machine has: the OpenAL back end on the default
// device, or, if no device opens, the silent output after one line on stderr
// ("<program>: no audio device (<why>); playing silently", see Messages.h).
// Never fails.
// Defined by the OpenAL back end (library brimlet_audio_openal).
std::unique_ptr<AudioOutput> OpenAudioOutput();

}  // namespace engine
