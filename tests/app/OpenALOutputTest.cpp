// The OpenAL output, heard through OpenAL Soft's file writer: the game's
// sound manager plays music and an effect, the output is paused and resumed,
// then both switches go off; the written file must carry each tone in its
// time and silence where nothing should sound.
//
// OpenAL Soft reads its configuration once per process, the first time a
// device is opened, so every run here happens in a child process of its own
// with ALSOFT_CONF pointing at a file that sends the sound to a WAV file. No
// sound card is needed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/Identity.h"
#include "engine/Audio.h"
#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/Messages.h"
#include "engine/SceneObject.h"
#include "engine/openal/OpenALOutput.h"
#include "profile/SoundManager.h"
#include "tests/common/EngineFakes.h"

namespace {

using brimlet::SOUND;
using brimlet::SoundManager;

constexpr float kMusicHz = 440.0f;
constexpr float kEffectHz = 1760.0f;
constexpr int kRate = 44100;

// Runs `body` in a child process; its exit code, or -1 if it did not exit.
int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Points OpenAL Soft at our configuration; a driver list in the environment
// would take precedence over the file's, so it goes.
void UseOnly(const std::filesystem::path& conf) {
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::unsetenv("ALSOFT_DRIVERS");
}

// A 16-bit WAV file of a steady sine.
std::string ToneWav(float hz, float seconds, int channels) {
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    const uint32_t data = frames * 2u * static_cast<uint32_t>(channels);
    std::string b = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(kRate);
    u32(kRate * 2u * static_cast<uint32_t>(channels));
    u16(2u * static_cast<uint32_t>(channels));
    u16(16);
    b += "data";
    u32(data);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * hz * i / kRate)));
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(v));
    }
    return b;
}

// Steps the engine with the real time that passed, as a game loop does,
// for `seconds` of wall-clock time.
void RunFor(engine::Engine& e, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = Clock::now();
        e.Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
}

class EngineOpenAL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Valid());
        std::ofstream conf(Conf());
        conf << "[general]\ndrivers=wave\nsample-type=int16\nchannels=stereo\nfrequency=44100\n"
             << "[wave]\nfile=" << Out().string() << "\n";
    }
    std::filesystem::path Conf() const { return folder / "alsoft.conf"; }
    std::filesystem::path Out() const { return folder / "out.wav"; }

    // The game's sound manager, playing through OpenAL into out.wav.
    // `script` plays things; the exit code says what failed.
    // `music`: the music clip's file (a second of the music's tone as WAV unless given).
    int PlayIntoFile(bool switchesOff,
                     const std::function<void(engine::Engine&, engine::openal::OpenALOutput&)>& script,
                     const std::string& music = {}) {
        return InChild([&] {
            UseOnly(Conf());
            engine::Engine e;
            e.GetResources().Put(SoundManager::ClipPath(SOUND::SD_BG_GAME),
                                 music.empty() ? ToneWav(kMusicHz, 1.0f, 2) : music);
            e.GetResources().Put(SoundManager::ClipPath(SOUND::SD_SFX_CLICK), ToneWav(kEffectHz, 0.3f, 1));
            if (switchesOff) {
                e.GetStore().Set(SoundManager::kBgmKey, 1);
                e.GetStore().Set(SoundManager::kSfxKey, 1);
            }
            std::string error;
            auto output = engine::openal::OpenALOutput::Open(nullptr, error);
            if (!output) return 10;
            engine::openal::OpenALOutput& out = *output;
            e.SetAudioOutput(std::move(output));
            if (!SoundManager::get()) return 11;
            script(e, out);
            // The output goes first, so the file ends where the script does:
            // were the scene to go first, its sources would stop their voices
            // and the device write silence until it closed (on a busy machine
            // long enough to be heard as one more gap).
            e.SetAudioOutput(nullptr);
            return 0;
        });
    }

    // The written file, as mono blocks of 20 ms: for each, how strong the
    // music's and the effect's tones are, and the overall level.
    struct Block {
        float music, effect, rms;
    };
    std::vector<Block> Blocks() const {
        std::ifstream in(Out(), std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::string error;
        const auto clip = engine::ParseWav(bytes, "out.wav", error);
        EXPECT_NE(clip, nullptr) << error;
        if (!clip) return {};
        EXPECT_EQ(clip->sampleRate, kRate);
        std::vector<float> mono;
        const auto channels = static_cast<std::size_t>(clip->channels);
        for (std::size_t i = 0; i + channels <= clip->samples.size(); i += channels) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c) sum += clip->samples[i + c];
            mono.push_back(sum / static_cast<float>(channels) / 32768.0f);
        }
        constexpr std::size_t kBlock = kRate / 50;
        std::vector<Block> blocks;
        for (std::size_t at = 0; at + kBlock <= mono.size(); at += kBlock) {
            const float* x = mono.data() + at;
            double energy = 0.0;
            for (std::size_t i = 0; i < kBlock; ++i) energy += x[i] * x[i];
            blocks.push_back({ToneLevel(x, kBlock, kMusicHz), ToneLevel(x, kBlock, kEffectHz),
                              static_cast<float>(std::sqrt(energy / kBlock))});
        }
        return blocks;
    }

    // The amplitude of the `hz` component (Goertzel over a Hann window).
    static float ToneLevel(const float* x, std::size_t n, float hz) {
        const double w = 2.0 * M_PI * hz / kRate;
        double s1 = 0.0, s2 = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
            const double s0 = x[i] * hann + 2.0 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
        return static_cast<float>(4.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n));
    }

    enginefakes::TempFolder folder;
};

// How loud a tone of the test clips comes out is up to the mixer; present
// means well above anything leaking, absent means next to nothing.
constexpr float kPresent = 0.05f;
constexpr float kAbsent = 0.01f;

// Where the music is heard and where not, in blocks.
struct Stretch {
    bool on;
    std::size_t first, last;
    std::size_t Blocks() const { return last - first + 1; }
};
template <class Blocks>
std::vector<Stretch> MusicRuns(const Blocks& blocks) {
    std::vector<Stretch> runs;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].music < kPresent && blocks[i].music > kAbsent) continue;  // fading in or out
        const bool on = blocks[i].music >= kPresent;
        if (runs.empty() || runs.back().on != on) runs.push_back({on, i, i});
        runs.back().last = i;
    }
    // Before the music starts there may be a moment of silence.
    if (!runs.empty() && !runs.front().on) runs.erase(runs.begin());
    return runs;
}
// The runs as "on 0-24, off 25-44, ...", for a failure's message.
std::string Describe(const std::vector<Stretch>& runs) {
    std::string text;
    for (const Stretch& r : runs) {
        text += (text.empty() ? "" : ", ") + std::string(r.on ? "on " : "off ") + std::to_string(r.first) + "-" +
                std::to_string(r.last);
    }
    return text;
}

TEST_F(EngineOpenAL, MusicAndEffectReachTheDeviceAndPauseAndSwitchesSilenceThem) {
    const int code = PlayIntoFile(false, [](engine::Engine& e, engine::openal::OpenALOutput& out) {
        SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
        RunFor(e, 0.5);
        SoundManager::Play(SOUND::SD_SFX_CLICK, false);
        RunFor(e, 0.5);
        out.Pause();
        RunFor(e, 0.4);
        out.Resume();
        RunFor(e, 0.4);
        SoundManager::SaveBGM(true);
        SoundManager::SaveSfx(true);
        SoundManager::Play(SOUND::SD_SFX_CLICK, false);  // plays, silently
        RunFor(e, 0.5);
    });
    ASSERT_EQ(code, 0) << "10: no device opened; 11: no sound manager";
    const std::vector<Block> blocks = Blocks();
    ASSERT_GE(blocks.size(), 50u) << "the file holds at least a second";

    const std::vector<Stretch> runs = MusicRuns(blocks);
    ASSERT_EQ(runs.size(), 4u) << "music, paused, music again, switched off: " << Describe(runs);
    EXPECT_GE(runs[1].Blocks(), 12u) << "the pause is heard as a gap";
    EXPECT_GE(runs[3].Blocks(), 15u) << "switched off until the end";

    std::size_t effectFirst = blocks.size(), effectLast = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].effect < kPresent) continue;
        effectFirst = std::min(effectFirst, i);
        effectLast = i;
    }
    ASSERT_LT(effectFirst, blocks.size()) << "the effect was heard";
    EXPECT_GE(effectFirst, runs[0].first + 15) << "the effect starts about half a second into the music";
    EXPECT_LE(effectLast, runs[0].last) << "and is over before the pause (and silent once switched off)";
    // The stretch's first block may still hold the end of the mixer's fade
    // at its edge, where the tone measure's window hardly looks but the
    // level counts it whole: silence is checked from the next block on.
    for (std::size_t i = runs[3].first + 1; i <= runs[3].last; ++i) {
        EXPECT_LT(blocks[i].rms, 0.003f) << "block " << i << " after both switches went off (" << Describe(runs) << ")";
    }
}

// Test clips of the same recorded level: the effect comes out over the music.
// Played alike, the mono effect would be heard about 4.5 dB under the stereo
// music (the mixer spreads a mono voice over both speakers); the music's 6 dB
// cut puts it over. The game's effect clips are recorded hotter still: the
// game's own mix is heard in tests/gl/ScreenshotTest.cpp.
TEST_F(EngineOpenAL, EffectsStandOverTheMusic) {
    const int code = PlayIntoFile(false, [](engine::Engine& e, engine::openal::OpenALOutput&) {
        SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
        RunFor(e, 0.3);
        SoundManager::Play(SOUND::SD_SFX_CLICK, false);
        RunFor(e, 0.5);
    });
    ASSERT_EQ(code, 0) << "10: no device opened; 11: no sound manager";
    float music = 0.0f, effect = 0.0f;
    for (const Block& b : Blocks()) {
        if (b.music < kPresent || b.effect < kPresent) continue;  // both must be sounding
        music = std::max(music, b.music);
        effect = std::max(effect, b.effect);
    }
    ASSERT_GT(music, 0.0f) << "music and effect were heard together";
    EXPECT_GT(20.0f * std::log10(effect / music), 1.0f) << "effect " << effect << ", music " << music;
}

TEST_F(EngineOpenAL, HeldSourcesFallSilentAndEachClipIsUploadedOnce) {
    const int code = PlayIntoFile(false, [](engine::Engine& e, engine::openal::OpenALOutput& out) {
        SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
        SoundManager::Play(SOUND::SD_SFX_CLICK, false);
        RunFor(e, 0.4);
        e.GetTime().SetPaused(true);  // the game holds every source
        RunFor(e, 0.4);
        e.GetTime().SetPaused(false);
        SoundManager::Play(SOUND::SD_SFX_CLICK, false);  // the first click is over: channel 0 again
        RunFor(e, 0.4);
        engine::SceneObject& music = SoundManager::MusicChannel()->Object();
        music.SetActive(false);  // a hidden source holds its place
        RunFor(e, 0.4);
        music.SetActive(true);
        RunFor(e, 0.4);
        if (out.BufferCount() != 2) std::_Exit(13);
        if (out.VoiceCount() != 2) std::_Exit(14);
        // It ends in silence: between the voices stopping and the device
        // closing, a busy machine may write a moment more of it.
        SoundManager::MusicChannel()->Stop();
        RunFor(e, 0.3);
    });
    ASSERT_EQ(code, 0) << "10: no device opened; 11: no sound manager; "
                          "13: not one buffer per clip; 14: not one voice per channel that played";
    const std::vector<Block> blocks = Blocks();
    const std::vector<Stretch> runs = MusicRuns(blocks);
    ASSERT_EQ(runs.size(), 6u) << "music, paused game, music, hidden source, music, stopped: " << Describe(runs)
                               << " of " << blocks.size() << " blocks";
    EXPECT_GE(runs[1].Blocks(), 12u);
    EXPECT_GE(runs[3].Blocks(), 12u);
    EXPECT_GE(runs[4].Blocks(), 10u) << "the music comes back after the source is shown";
    EXPECT_GE(runs[5].Blocks(), 10u) << "and stops when stopped";
}

// The music streamed from Ogg Vorbis (half a second of the music's tone,
// looped over and over): heard without a gap at any of its seams, paused
// and resumed with the output, and never uploaded whole.
TEST_F(EngineOpenAL, StreamedMusicLoopsWithoutAGapAndPausesWithTheOutput) {
    std::ifstream in(BRIMLET_TEST_TONE_OGG, std::ios::binary);
    const std::string ogg{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(ogg.empty()) << BRIMLET_TEST_TONE_OGG;
    const int code = PlayIntoFile(false, [](engine::Engine& e, engine::openal::OpenALOutput& out) {
        SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
        if (!SoundManager::MusicChannel()->clip || !SoundManager::MusicChannel()->clip->Streamed()) std::_Exit(12);
        RunFor(e, 1.8);  // three seams and more
        out.Pause();
        RunFor(e, 0.4);
        out.Resume();
        RunFor(e, 0.6);
        if (out.BufferCount() != 0) std::_Exit(13);
        if (out.VoiceCount() != 1) std::_Exit(14);
        if (out.StreamUnderruns() != 0) std::_Exit(15);
        SoundManager::MusicChannel()->Stop();
        RunFor(e, 0.3);
    }, ogg);
    ASSERT_EQ(code, 0) << "10: no device opened; 11: no sound manager; 12: the music is not streamed; "
                          "13: a clip was uploaded whole; 14: not one voice; 15: the stream ran dry";
    const std::vector<Block> blocks = Blocks();
    const std::vector<Stretch> runs = MusicRuns(blocks);
    ASSERT_GE(runs.size(), 3u) << Describe(runs);
    EXPECT_GE(runs[0].Blocks(), 85u) << "1.8 s of music without a gap: " << Describe(runs);
    EXPECT_GE(runs[1].Blocks(), 15u) << "the pause is heard as a gap: " << Describe(runs);
    EXPECT_GE(runs[2].Blocks(), 25u) << "the music comes back: " << Describe(runs);
    // Steady across the seams: no block of the first stretch dips.
    std::vector<float> levels;
    for (std::size_t i = runs[0].first + 1; i < runs[0].last; ++i) levels.push_back(blocks[i].music);
    ASSERT_FALSE(levels.empty());
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_GT(levels[i], 0.8f * median) << "block " << runs[0].first + 1 + i << " of " << Describe(runs);
    }
}

// A frame that takes longer than the stream's queue (a second and more):
// the device plays the queue out and stops the source; the next frame counts
// it and the music goes on, after a gap.
TEST_F(EngineOpenAL, AStreamThatRanDryGoesOnAfterTheGap) {
    std::ifstream in(BRIMLET_TEST_TONE_OGG, std::ios::binary);
    const std::string ogg{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(ogg.empty()) << BRIMLET_TEST_TONE_OGG;
    const int code = PlayIntoFile(false, [](engine::Engine& e, engine::openal::OpenALOutput& out) {
        SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
        RunFor(e, 0.5);
        // No frame until the device has played the queue out (a second and
        // more; waited for, so a slow mixer only makes it later), then the
        // gap to hear: the frame's real time is what this test is about.
        for (int i = 0; i < 1000 && !out.StreamPlayedOut(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        e.Step(0.0f);
        if (out.StreamUnderruns() != 1) std::_Exit(12);
        RunFor(e, 0.6);
        if (out.StreamUnderruns() != 1) std::_Exit(13);
        SoundManager::MusicChannel()->Stop();
        RunFor(e, 0.2);
    }, ogg);
    ASSERT_EQ(code, 0) << "10: no device opened; 11: no sound manager; 12: the dry stream was not noticed; "
                          "13: it ran dry again";
    const std::vector<Block> blocks = Blocks();
    const std::vector<Stretch> runs = MusicRuns(blocks);
    ASSERT_GE(runs.size(), 3u) << Describe(runs);
    EXPECT_GE(runs[1].Blocks(), 20u) << "the gap: " << Describe(runs);
    EXPECT_GE(runs[2].Blocks(), 25u) << "the music goes on after it: " << Describe(runs);
}

TEST_F(EngineOpenAL, WithBothSwitchesOffNothingIsHeard) {
    const int code = PlayIntoFile(true, [](engine::Engine& e, engine::openal::OpenALOutput&) {
        SoundManager::PlayBGM(SOUND::SD_BG_GAME, true);
        SoundManager::Play(SOUND::SD_SFX_CLICK, false);
        RunFor(e, 0.6);
        if (!SoundManager::MusicChannel()->IsPlaying()) std::_Exit(12);
    });
    ASSERT_EQ(code, 0) << "10: no device opened; 11: no sound manager; 12: the muted music stopped";
    const std::vector<Block> blocks = Blocks();
    ASSERT_GE(blocks.size(), 20u) << "the device wrote its file";
    float loudest = 0.0f;
    for (const Block& b : blocks) loudest = std::max(loudest, b.rms);
    EXPECT_LT(loudest, 0.003f);
}

TEST_F(EngineOpenAL, WithoutADeviceTheGamePlaysSilentlyAndSaysSoOnce) {
    // Only back ends that do not exist: no device can open.
    {
        std::ofstream conf(Conf());
        conf << "[general]\ndrivers=no-such-backend\n";
    }
    const std::filesystem::path log = folder / "stderr.txt";
    const int code = InChild([&] {
        UseOnly(Conf());
        engine::SetProgramName(brimlet::kProgramName);
        if (!std::freopen(log.c_str(), "w", stderr)) return 20;
        const auto output = engine::OpenAudioOutput();
        if (!output) return 21;
        if (std::string(output->Name()) != "silent") return 22;
        return 0;
    });
    ASSERT_EQ(code, 0) << "20: no log file; 21: no output at all; 22: not the silent output";
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "brimlet: no audio device (cannot open the default sound device); playing silently"});
}

}  // namespace
