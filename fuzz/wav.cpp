// WAV files (engine/Audio.h): refused with a reason, or read into whole
// frames of 16-bit samples at a rate that plays.
#include "FuzzInput.h"
#include "engine/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    const std::vector<unsigned char> bytes(data, data + size);
    std::string error;
    const auto clip = engine::ParseWav(bytes, "Sounds/Fuzz", error);
    if (!clip) {
        Require(!error.empty(), "a refused WAV says why");
        return 0;
    }
    Require(clip->channels > 0 && clip->sampleRate > 0, "a clip has channels and a rate");
    Require(clip->samples.size() % static_cast<std::size_t>(clip->channels) == 0, "a clip holds whole frames");
    Require(clip->Length() >= 0.0f, "a clip's length is not negative");
    return 0;
}
