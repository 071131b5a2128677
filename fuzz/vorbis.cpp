// Ogg Vorbis files (engine/Audio.h): refused with a reason, or read as a
// streamed clip whose stream hands out at most the frames it claims, in
// whole frames, and seeks anywhere in it without harm.
#include <algorithm>

#include "FuzzInput.h"
#include "engine/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using brimlet::fuzz::Require;
    std::string error;
    const auto clip = engine::ParseVorbis(std::vector<unsigned char>(data, data + size), "Sounds/Fuzz", error);
    if (!clip) {
        Require(!error.empty(), "a refused Ogg says why");
        return 0;
    }
    Require(clip->Streamed() && clip->samples.empty(), "an Ogg clip is streamed");
    Require(clip->channels >= 1 && clip->channels <= 2 && clip->sampleRate > 0, "a clip has channels and a rate");
    Require(clip->Frames() > 0 && clip->Length() > 0.0f, "a clip that reads has frames");
    const auto stream = clip->OpenStream();
    Require(stream != nullptr, "a clip that parsed opens a stream");
    // A damaged stream may give out fewer frames than it claims, never more
    // (a little slack: the claim is the last page's, the decoder's count its own).
    std::vector<int16_t> block(4096u * static_cast<std::size_t>(clip->channels));
    std::size_t total = 0;
    const std::size_t bound = std::min<std::size_t>(clip->Frames() + 8192u, 1u << 20);
    for (std::size_t n; total <= bound && (n = stream->Read(block.data(), 4096)) > 0;) total += n;
    Require(total <= bound, "a stream gives out no more than its clip's frames");
    for (std::size_t at : {std::size_t{0}, clip->Frames() / 2, clip->Frames() - 1}) {
        if (stream->Seek(at)) stream->Read(block.data(), 64);
    }
    return 0;
}
