// Ogg Vorbis in the browser: the page decodes every Ogg file with the
// browser's own decoder into the WAV files the game reads (engine/web/page.js),
// so the game's code carries no decoder of its own (stb_vorbis would add
// 22 kB to what a phone downloads before the first frame). An Ogg file that
// reaches the game here is one the page did not decode.
#include "engine/Audio.h"

namespace engine {

std::shared_ptr<AudioClip> ParseVorbis(std::vector<unsigned char>, std::string, std::string& error) {
    error = "Ogg Vorbis is decoded by the page, not the game";
    return nullptr;
}

std::unique_ptr<AudioStream> AudioClip::OpenStream() const { return nullptr; }

}  // namespace engine
