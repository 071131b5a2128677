// The sounds the build renders (brimlet_sfx into <build>/content/Sounds):
// each clip reads, fits its length, neither clips nor sits off zero, starts
// and ends at rest; the music, as the game plays it (its Ogg Vorbis,
// decoded), loops without a seam and keeps the shape of the rendered WAV;
// the hops, jumps and the game-over slide have the shapes the game's feel
// asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "profile/SoundManager.h"

namespace {

using brimlet::SOUND;
using brimlet::SoundManager;

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A streamed clip decoded whole, as its stream hands it out.
std::shared_ptr<engine::AudioClip> DecodeWhole(const engine::AudioClip& streamed) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = streamed.name;
    clip->sampleRate = streamed.sampleRate;
    clip->channels = streamed.channels;
    const auto stream = streamed.OpenStream();
    if (!stream) return nullptr;
    std::vector<int16_t> block(4096 * static_cast<std::size_t>(streamed.channels));
    for (std::size_t n; (n = stream->Read(block.data(), 4096)) > 0;) {
        clip->samples.insert(clip->samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * static_cast<std::size_t>(streamed.channels)));
    }
    return clip;
}

// The clip the game loads (the music is its Ogg file, decoded whole here).
std::shared_ptr<const engine::AudioClip> Load(SOUND key) {
    static std::map<SOUND, std::shared_ptr<const engine::AudioClip>> loaded;
    if (auto it = loaded.find(key); it != loaded.end()) return it->second;
    const std::filesystem::path stem =
        std::filesystem::path(BRIMLET_TEST_SOUNDS_DIR).parent_path() / SoundManager::ClipPath(key);
    std::string error;
    std::shared_ptr<engine::AudioClip> clip;
    if (key == SOUND::SD_BG_GAME) {
        auto streamed = engine::ParseVorbis(ReadBytes(stem.string() + ".ogg"), stem.string() + ".ogg", error);
        EXPECT_NE(streamed, nullptr) << stem << ".ogg: " << error;
        if (streamed) {
            EXPECT_TRUE(streamed->Streamed());
            EXPECT_TRUE(streamed->samples.empty()) << "the game holds the music encoded";
            clip = DecodeWhole(*streamed);
            EXPECT_NE(clip, nullptr);
            if (clip) {
                EXPECT_EQ(clip->Frames(), streamed->Frames()) << "the stream hands out every frame it says it has";
            }
        }
    } else {
        clip = engine::ParseWav(ReadBytes(stem.string() + ".wav"), stem.string() + ".wav", error);
        EXPECT_NE(clip, nullptr) << stem << ".wav: " << error;
    }
    return loaded[key] = clip;
}

// One channel of a clip as floats in -1..1.
std::vector<float> Channel(const engine::AudioClip& clip, int channel) {
    std::vector<float> x;
    for (std::size_t i = static_cast<std::size_t>(channel); i < clip.samples.size(); i += static_cast<std::size_t>(clip.channels)) {
        x.push_back(static_cast<float>(clip.samples[i]) / 32768.0f);
    }
    return x;
}

float Rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

// Upward zero crossings per second between two times: the pitch of a tone
// whose fundamental is its strongest part.
float CrossingRate(const std::vector<float>& x, float fromSeconds, float toSeconds) {
    const auto from = static_cast<std::size_t>(fromSeconds * 44100.0f);
    const auto to = std::min(static_cast<std::size_t>(toSeconds * 44100.0f), x.size());
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) crossings += x[i - 1] < 0.0f && x[i] >= 0.0f;
    return static_cast<float>(crossings) / (static_cast<float>(to - from) / 44100.0f);
}

// How much of a signal's energy is in its sample-to-sample changes: a rough
// measure of brightness (noise and high partials raise it).
float Brightness(const std::vector<float>& x) {
    double change = 0.0, level = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        change += static_cast<double>(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        level += static_cast<double>(x[i]) * x[i];
    }
    return level > 0.0 ? static_cast<float>(change / level) : 0.0f;
}

struct Budget {
    SOUND key;
    float maxSeconds;
};

// The longest each effect may ring: the often-heard ones are the shortest.
const Budget kEffects[] = {
    {SOUND::SD_SFX_LEFT, 0.3f},      {SOUND::SD_SFX_RIGHT, 0.3f},    {SOUND::SD_SFX_JUMP1, 0.45f},
    {SOUND::SD_SFX_JUMP2, 0.65f},    {SOUND::SD_SFX_FAILED, 0.5f},   {SOUND::SD_SFX_COIN, 0.6f},
    {SOUND::SD_SFX_JEWEL, 0.9f},     {SOUND::SD_SFX_CLICK, 0.08f},   {SOUND::SD_SFX_GOLDGAIN, 1.0f},
    {SOUND::SD_SFX_CONTINUE, 1.3f},  {SOUND::SD_SFX_UPGRADE, 1.3f},  {SOUND::SD_SFX_GAMEOVER, 1.4f},
    {SOUND::SD_SFX_COUNTDOWN, 0.2f},  // ticks come a second apart
};

void PrintTo(const Budget& b, std::ostream* os) { *os << SoundManager::ClipPath(b.key); }

class ToolsSfxEffect : public ::testing::TestWithParam<Budget> {};

TEST_P(ToolsSfxEffect, IsACleanShortMonoClip) {
    const auto clip = Load(GetParam().key);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_GT(clip->Length(), 0.02f);
    EXPECT_LE(clip->Length(), GetParam().maxSeconds);

    const std::vector<float> x = Channel(*clip, 0);
    float peak = 0.0f;
    double sum = 0.0;
    for (float v : x) {
        peak = std::max(peak, std::fabs(v));
        sum += v;
    }
    EXPECT_LT(peak, 0.95f) << "no clipping, with headroom for the mix";
    EXPECT_GT(peak, 0.2f) << "loud enough to be heard over the music";
    EXPECT_LT(std::fabs(sum / static_cast<double>(x.size())), 0.002) << "no DC offset";
    // Starts and ends at rest: no click when it starts or is over.
    EXPECT_LT(std::fabs(x.front()), 0.005f);
    EXPECT_LT(std::fabs(x.back()), 0.005f);
    // A hard onset or cut-off would reach full level within a sample or two.
    const auto loudest = [&](std::size_t from, std::size_t to) {
        float m = 0.0f;
        for (std::size_t i = from; i < to; ++i) m = std::max(m, std::fabs(x[i]));
        return m;
    };
    EXPECT_LT(loudest(0, 11), 0.15f * peak) << "the first quarter millisecond only fades in";
    EXPECT_LT(loudest(x.size() - 44, x.size()), 0.15f * peak) << "the last millisecond has faded out";
}

INSTANTIATE_TEST_SUITE_P(ToolsSfx, ToolsSfxEffect, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<Budget>& p) {
                             std::string name = SoundManager::ClipPath(p.param.key);
                             name = name.substr(name.find('/') + 1);
                             std::erase_if(name, [](char c) { return c == '_'; });
                             return name;
                         });

TEST(ToolsSfx, NoTwoClipsAreTheSame) {
    std::vector<std::pair<SOUND, std::shared_ptr<const engine::AudioClip>>> clips;
    for (const Budget& b : kEffects) clips.emplace_back(b.key, Load(b.key));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        for (std::size_t j = i + 1; j < clips.size(); ++j) {
            ASSERT_TRUE(clips[i].second && clips[j].second);
            EXPECT_NE(clips[i].second->samples, clips[j].second->samples)
                << SoundManager::ClipPath(clips[i].first) << " and " << SoundManager::ClipPath(clips[j].first);
        }
    }
}

TEST(ToolsSfx, MusicIsAWholeNumberOfBarsAndLoopsWithoutASeam) {
    const auto music = Load(SOUND::SD_BG_GAME);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->sampleRate, 44100);
    EXPECT_GE(music->Length(), 30.0f);
    EXPECT_LE(music->Length(), 60.0f);

    // Some whole tempo from 110 to 125 beats a minute makes it whole bars of four beats.
    const std::size_t frames = music->Frames();
    bool wholeBars = false;
    for (std::size_t bpm = 110; bpm <= 125; ++bpm) wholeBars |= frames * bpm % (4u * 60u * 44100u) == 0;
    EXPECT_TRUE(wholeBars) << frames << " frames";

    for (int c = 0; c < music->channels; ++c) {
        const std::vector<float> x = Channel(*music, c);
        double sum = 0.0;
        float peak = 0.0f;
        std::vector<float> steps;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sum += x[i];
            peak = std::max(peak, std::fabs(x[i]));
            if (i > 0) steps.push_back(std::fabs(x[i] - x[i - 1]));
        }
        EXPECT_LT(peak, 0.6f) << "channel " << c << ": music sits under the effects";
        EXPECT_LT(std::fabs(sum / static_cast<double>(x.size())), 0.001) << "channel " << c << ": no DC offset";
        // The jump from the last sample back to the first is an ordinary step.
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 9 / 10), steps.end());
        const float typical = steps[steps.size() * 9 / 10];
        EXPECT_LE(std::fabs(x.front() - x.back()), typical) << "channel " << c;
        // And the level does not drop or jump across the seam (no fade at either end).
        const float head = Rms(x, 0, 4410), tail = Rms(x, x.size() - 4410);
        EXPECT_GT(head, 0.2f * Rms(x)) << "channel " << c << ": the loop does not fade in";
        EXPECT_GT(tail, 0.2f * Rms(x)) << "channel " << c << ": the loop does not fade out";
    }
}

// The Ogg is a lossy copy of the rendered music: it must keep its exact
// length (the loop's timing), and sound like it, stretch by stretch and in
// the bass, the middle and the top (the hats and the claps' sparkle are the
// first a low bit rate loses).
TEST(ToolsSfx, MusicAsEncodedKeepsTheRenderedLoopsLengthLevelAndColour) {
    const auto played = Load(SOUND::SD_BG_GAME);
    std::string error;
    const auto rendered = engine::ParseWav(ReadBytes(BRIMLET_TEST_MUSIC_WAV), BRIMLET_TEST_MUSIC_WAV, error);
    ASSERT_TRUE(played && rendered) << error;
    EXPECT_EQ(played->sampleRate, rendered->sampleRate);
    ASSERT_EQ(played->channels, rendered->channels);
    ASSERT_EQ(played->Frames(), rendered->Frames()) << "not one frame more or less";

    // Three bands by one-pole filters: below about 300 Hz, the rest, above about 4 kHz.
    struct Bands {
        std::vector<float> low, mid, high;
    };
    const auto split = [](const std::vector<float>& x) {
        Bands b;
        const float aLow = 1.0f - std::exp(-2.0f * 3.14159265f * 300.0f / 44100.0f);
        const float aHigh = 1.0f - std::exp(-2.0f * 3.14159265f * 4000.0f / 44100.0f);
        float low = 0.0f, belowHigh = 0.0f;
        for (float v : x) {
            low += aLow * (v - low);
            belowHigh += aHigh * (v - belowHigh);
            b.low.push_back(low);
            b.mid.push_back(belowHigh - low);
            b.high.push_back(v - belowHigh);
        }
        return b;
    };
    const auto db = [](float a, float b) { return 20.0f * std::log10(std::max(a, 1e-6f) / std::max(b, 1e-6f)); };
    for (int c = 0; c < played->channels; ++c) {
        const std::vector<float> p = Channel(*played, c), r = Channel(*rendered, c);
        // Half-second stretches: each as loud as rendered, within 1 dB.
        constexpr std::size_t kStretch = 22050;
        float worst = 0.0f;
        std::size_t worstAt = 0;
        for (std::size_t at = 0; at + kStretch <= r.size(); at += kStretch) {
            const float d = std::fabs(db(Rms(p, at, at + kStretch), Rms(r, at, at + kStretch)));
            if (d > worst) worst = d, worstAt = at;
        }
        EXPECT_LT(worst, 1.0f) << "channel " << c << ": the stretch at " << worstAt / 44100.0 << " s";
        // Each band over the whole loop: within 1.5 dB of the rendered one.
        const Bands bp = split(p), br = split(r);
        EXPECT_LT(std::fabs(db(Rms(bp.low), Rms(br.low))), 1.5f) << "channel " << c << ": the bass";
        EXPECT_LT(std::fabs(db(Rms(bp.mid), Rms(br.mid))), 1.5f) << "channel " << c << ": the middle";
        EXPECT_LT(std::fabs(db(Rms(bp.high), Rms(br.high))), 1.5f) << "channel " << c << ": the top";
        // And what coding added is well under the music (about 20 dB or more).
        std::vector<float> noise(p.size());
        for (std::size_t i = 0; i < p.size(); ++i) noise[i] = p[i] - r[i];
        EXPECT_LT(db(Rms(noise), Rms(r)), -14.0f) << "channel " << c << ": the coding noise";
    }
}

TEST(ToolsSfx, MusicIsMixedQuieterThanTheHops) {
    const auto music = Load(SOUND::SD_BG_GAME);
    const auto hop = Load(SOUND::SD_SFX_LEFT);
    ASSERT_TRUE(music && hop);
    const std::vector<float> h = Channel(*hop, 0);
    EXPECT_LT(Rms(Channel(*music, 0)), 0.8f * Rms(h, 0, h.size() / 2));
}

TEST(ToolsSfx, RightHopIsTheLeftHopAThirdHigher) {
    const auto left = Load(SOUND::SD_SFX_LEFT), right = Load(SOUND::SD_SFX_RIGHT);
    ASSERT_TRUE(left && right);
    const float l = CrossingRate(Channel(*left, 0), 0.03f, 0.15f);
    const float r = CrossingRate(Channel(*right, 0), 0.03f, 0.15f);
    // A minor third is 1.19, a major third 1.26.
    EXPECT_GT(r / l, 1.15f) << l << " Hz and " << r << " Hz";
    EXPECT_LT(r / l, 1.30f) << l << " Hz and " << r << " Hz";
    EXPECT_NEAR(left->Length(), right->Length(), 0.01f) << "the same voice";
}

TEST(ToolsSfx, LongerHopsWhooshAndTheThreeRowHopMost) {
    const auto hop = Load(SOUND::SD_SFX_LEFT), two = Load(SOUND::SD_SFX_JUMP1), three = Load(SOUND::SD_SFX_JUMP2);
    ASSERT_TRUE(hop && two && three);
    EXPECT_LT(hop->Length(), two->Length());
    EXPECT_LT(two->Length(), three->Length());
    const float plain = Brightness(Channel(*hop, 0));
    EXPECT_GT(Brightness(Channel(*two, 0)), 2.0f * plain) << "the whoosh is noise, brighter than the hop";
    EXPECT_GT(Brightness(Channel(*three, 0)), Brightness(Channel(*two, 0)));
}

TEST(ToolsSfx, GameOverFallsInPitch) {
    const auto over = Load(SOUND::SD_SFX_GAMEOVER);
    ASSERT_NE(over, nullptr);
    const std::vector<float> x = Channel(*over, 0);
    const float length = over->Length();
    const float start = CrossingRate(x, 0.02f, 0.25f * length);
    const float end = CrossingRate(x, 0.6f * length, 0.8f * length);
    EXPECT_GT(start, 1.8f * end) << start << " Hz falling to " << end << " Hz";
}

}  // namespace
