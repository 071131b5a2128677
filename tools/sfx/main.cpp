// brimlet_sfx: renders every sound of the game into a folder.
//
//   brimlet_sfx <folder> [<music.wav>]
//
// The build runs it to fill <build>/content/Sounds with the effects and to
// write the music beside it, for encoding as Ogg Vorbis (the game streams
// the music from that); built the same way, it always writes the same
// bytes. Without <music.wav> the music goes into the folder too.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/sfx/Effects.h"
#include "tools/sfx/Music.h"
#include "tools/sfx/Wav.h"

namespace {

struct Effect {
    const char* file;
    sfx::Signal (*render)();
};

// The file names are the game's clip resources (see profile/SoundManager.cpp).
constexpr Effect kEffects[] = {
    {"001_SFX_Left.wav", sfx::HopLeft},       {"002_SFX_Right.wav", sfx::HopRight},
    {"003_SFX_Jump_1.wav", sfx::JumpTwo},     {"004_SFX_Jump_2.wav", sfx::JumpThree},
    {"005_SFX_Failed.wav", sfx::Failed},      {"006_SFX_Coin.wav", sfx::Coin},
    {"007_SFX_Jewel.wav", sfx::Jewel},        {"008_SFX_Click.wav", sfx::Click},
    {"009_SFX_Goldgain.wav", sfx::GoldGain},  {"011_SFX_Continue.wav", sfx::Continue},
    {"012_SFX_Upgrade.wav", sfx::Upgrade},    {"013_SFX_Gameover.wav", sfx::GameOver},
    {"014_SFX_Countdown.wav", sfx::Countdown},
};
constexpr const char* kMusicFile = "001_BGM_Main_1.wav";
// The music sits well under the effects.
constexpr float kMusicPeak = 0.42f;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: brimlet_sfx <output folder> [<music.wav>]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::filesystem::path music = argc == 3 ? std::filesystem::path(argv[2]) : folder / kMusicFile;
    std::error_code ec;
    for (const std::filesystem::path& dir : {folder, music.parent_path()}) {
        if (dir.empty()) continue;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "brimlet_sfx: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
            return 1;
        }
    }
    // A music WAV an older build left among the effects would only take
    // room (the game reads the Ogg first) and be installed: it goes.
    if (music != folder / kMusicFile) std::filesystem::remove(folder / kMusicFile, ec);
    std::string error;
    for (const Effect& e : kEffects) {
        if (!sfx::WriteWav(folder / e.file, e.render(), error)) {
            std::fprintf(stderr, "brimlet_sfx: %s\n", error.c_str());
            return 1;
        }
    }
    if (!sfx::WriteWav(music, sfx::RenderSong(sfx::MainTheme(), kMusicPeak), error)) {
        std::fprintf(stderr, "brimlet_sfx: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
