// Screenshots of the game through the brimlet executable on a virtual
// display: the lobby, a run and the result screen in both languages must be
// real pictures, and different from each other where the screens differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/gl/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    // Variance of the brightness over the whole picture.
    double Variance() const {
        double sum = 0, sq = 0;
        const std::size_t n = rgb.size() / 3;
        for (std::size_t i = 0; i < n; ++i) {
            const double l = 0.3 * rgb[3 * i] + 0.59 * rgb[3 * i + 1] + 0.11 * rgb[3 * i + 2];
            sum += l;
            sq += l * l;
        }
        const double mean = sum / static_cast<double>(n);
        return sq / static_cast<double>(n) - mean * mean;
    }
};

// Mean absolute difference per channel between two pictures over a band of
// rows, from `top` to `bottom` as fractions of the height.
double Difference(const Picture& a, const Picture& b, double top, double bottom) {
    const int y0 = static_cast<int>(top * a.height), y1 = static_cast<int>(bottom * a.height);
    double sum = 0;
    std::size_t count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < a.width * 3; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) * 3 + static_cast<std::size_t>(x);
            sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
            ++count;
        }
    }
    return count ? sum / static_cast<double>(count) : 0.0;
}

// The largest difference over eight bands of rows: screens differ somewhere,
// wherever their layout puts it.
double MostDifferentBand(const Picture& a, const Picture& b) {
    double most = 0;
    for (int band = 0; band < 8; ++band) most = std::max(most, Difference(a, b, band / 8.0, (band + 1) / 8.0));
    return most;
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gltest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(m_display.Start(error)) << error;
        m_folder = fs::temp_directory_path() / ("brimlet-shots-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code ec;
        if (!m_folder.empty()) fs::remove_all(m_folder, ec);
    }

    // Runs the game for a screenshot; the arguments are the game's.
    Picture Shoot(const std::string& name, const std::string& arguments, std::string* output = nullptr) {
        const fs::path file = m_folder / (name + ".png");
        const fs::path log = m_folder / (name + ".log");
        // Leaks of the GL driver are not the game's: the child does not
        // look for leaks under the sanitizers.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string env = std::string("ASAN_OPTIONS='") + (asan ? asan : "") + ":detect_leaks=0' ";
        const std::string command = env + "'" BRIMLET_BINARY "' --screenshot '" + file.string() + "' " + arguments +
                                    " >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::string text;
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, f)) text += buf;
            std::fclose(f);
        }
        if (output) *output = text;
        EXPECT_EQ(status, 0) << command << "\n" << text;
        Picture p;
        int channels = 0;
        unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
        EXPECT_NE(data, nullptr) << file << " was not written\n" << text;
        if (data) {
            p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
            stbi_image_free(data);
        }
        return p;
    }

    gltest::VirtualDisplay m_display;
    fs::path m_folder;
};

class GlScreenshot : public Screenshots, public ::testing::WithParamInterface<const char*> {};

TEST_P(GlScreenshot, LobbyRunAndResultAreDrawnAndDiffer) {
    const std::string lang = GetParam();
    const std::string common = " --seed 7 --lang " + lang;
    const Picture lobby = Shoot("lobby", "--frames 90" + common);
    // Start with Return, put the first-run hint away, hop once. Standing
    // still after that empties the gauge, so the run ends by itself and the
    // result screen shows (within its count-down: nothing taps it).
    const Picture run = Shoot("run", "--frames 170 --taps Return,L,L" + common);
    const Picture result = Shoot("result", "--frames 600 --taps Return,L,L" + common);
    for (const Picture* p : {&lobby, &run, &result}) {
        ASSERT_EQ(p->width, 450);
        ASSERT_EQ(p->height, 800);
        EXPECT_GT(p->Variance(), 50.0) << "a blank picture";
    }
    EXPECT_GT(MostDifferentBand(lobby, run), 8.0);
    EXPECT_GT(MostDifferentBand(run, result), 8.0);
    EXPECT_GT(MostDifferentBand(lobby, result), 8.0);
    // The same frames with the same seed make the same picture.
    const Picture again = Shoot("lobby-again", "--frames 90" + common);
    EXPECT_EQ(MostDifferentBand(lobby, again), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Languages, GlScreenshot, ::testing::Values("en", "ko"));

using GlScreenshots = Screenshots;

TEST_F(GlScreenshots, LanguagesChangeTheTexts) {
    const Picture korean = Shoot("lobby-ko", "--frames 90 --seed 7 --lang ko");
    const Picture english = Shoot("lobby-en", "--frames 90 --seed 7 --lang en");
    EXPECT_GT(MostDifferentBand(korean, english), 0.5);
}

// The 16-bit samples of a WAV file (all channels interleaved).
std::vector<int16_t> ReadSamples(const fs::path& file) {
    std::vector<int16_t> samples;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return samples;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // Chunks after the 12-byte RIFF header: find "data".
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | static_cast<uint32_t>(bytes[at + 7]) << 24;
        if (std::string(reinterpret_cast<const char*>(&bytes[at]), 4) == "data") {
            const std::size_t end = std::min(bytes.size(), at + 8 + static_cast<std::size_t>(size));
            for (std::size_t i = at + 8; i + 1 < end; i += 2) {
                samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

// Root mean square of stereo 44.1 kHz samples between two times (seconds).
double Loudness(const std::vector<int16_t>& samples, double from, double to) {
    const std::size_t a = static_cast<std::size_t>(from * 44100) * 2;
    const std::size_t b = std::min(samples.size(), static_cast<std::size_t>(to * 44100) * 2);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

TEST_F(GlScreenshots, ARunInTheWindowIsHeard) {
    // OpenAL Soft writes what it plays into a file instead of a device.
    const fs::path conf = m_folder / "alsoft.conf";
    {
        FILE* f = std::fopen(conf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "[general]\ndrivers=wave\nsample-type=int16\nchannels=stereo\nfrequency=44100\n[wave]\nfile=%s\n",
                     (m_folder / "heard.wav").c_str());
        std::fclose(f);
    }
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::unsetenv("ALSOFT_DRIVERS");
    // Start at frame 60, put the hint away at 90, hop at 120;
    // the same without the hop.
    Shoot("hop", "--sound --frames 240 --seed 7 --taps Return,L,L");
    const std::vector<int16_t> hop = ReadSamples(m_folder / "heard.wav");
    Shoot("still", "--sound --frames 240 --seed 7 --taps Return,L,-");
    const std::vector<int16_t> still = ReadSamples(m_folder / "heard.wav");
    ::unsetenv("ALSOFT_CONF");
    ASSERT_GT(hop.size(), 44100u * 2 * 3) << "less than three seconds of sound";
    ASSERT_GT(still.size(), 44100u * 2 * 3);
    // Frames keep to real time once the game scene is built; how long that
    // takes varies (much longer under the sanitizers), so the sound is looked
    // at in quarter seconds wherever they fall rather than at fixed times.
    // Whole quarters only: the last few samples of a capture alone are no level.
    const auto loudest = [](const std::vector<int16_t>& samples) {
        double most = 0;
        for (double t = 0; (t + 0.25) * 44100 * 2 <= static_cast<double>(samples.size()); t += 0.125) {
            most = std::max(most, Loudness(samples, t, t + 0.25));
        }
        return most;
    };
    const auto quarters = [](const std::vector<int16_t>& samples, double threshold) {
        int n = 0;
        for (double t = 0; t * 44100 * 2 < static_cast<double>(samples.size()); t += 0.25) {
            n += Loudness(samples, t, t + 0.25) > threshold;
        }
        return n;
    };
    // The music plays from the lobby on: a second at least is heard.
    EXPECT_GE(quarters(still, 100.0), 4);
    EXPECT_GE(quarters(hop, 100.0), 4);
    // The hop's sound stands clearly over the music: three times the music's
    // level with the music under it, about 9 dB of the hop alone over it.
    EXPECT_GT(loudest(hop), loudest(still) * 3.0) << "hop " << loudest(hop) << ", music " << loudest(still);
}

TEST_F(GlScreenshots, ABadPictureFileIsAnErrorNamingIt) {
    const fs::path file = m_folder / "no-such-folder" / "shot.png";
    const fs::path log = m_folder / "bad.log";
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" BRIMLET_BINARY "' --screenshot '" + file.string() +
                                "' --frames 2 >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string text;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) text += buf;
        std::fclose(f);
    }
    EXPECT_NE(text.find(file.string()), std::string::npos) << text;
}

// Every text on a screen stands out from what lies behind its glyphs
// (--contrast draws the frame again without the texts and compares): a few
// of the screens, on the phone shapes where their layouts are tightest.
struct Readable {
    const char* name;
    const char* arguments;
    const char* someText;  // a text the report must have measured
};

class GlReadable : public Screenshots, public ::testing::WithParamInterface<Readable> {};

TEST_P(GlReadable, EveryTextOnTheScreenIsReadable) {
    const Readable& r = GetParam();
    std::string report;
    Shoot(r.name, std::string(r.arguments) + " --seed 7 --lang en --contrast", &report);
    EXPECT_NE(report.find(std::string(") ") + r.someText + " \""), std::string::npos)
        << r.someText << " was not measured:\n" << report;
    EXPECT_NE(report.find(", 0 below their least"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GlReadable,
    ::testing::Values(Readable{"splash", "--frames 20 --splash-hold 1 --size 450x800", "Loading"},
                      Readable{"lobby-9x20", "--frames 90 --size 360x800", "Lobby/UpgradeGold/Price"},
                      Readable{"lobby-390x844", "--frames 90 --size 390x844", "Lobby/TapToStart/Words"},
                      Readable{"options-3x4", "--frames 100 --taps gear --size 600x800", "Lobby/BestLabel"},
                      Readable{"hint-9x20", "--frames 100 --taps Return --size 360x800", "Game/TouchR/HintR/Words"},
                      Readable{"result-landscape", "--frames 420 --taps Return,L,R,R --size 1280x720",
                               "Result/Card/NewRecord"}),
    [](const ::testing::TestParamInfo<Readable>& shot) {
        std::string name = shot.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
