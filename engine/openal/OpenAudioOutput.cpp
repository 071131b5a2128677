// The output the game plays through: OpenAL if a device opens, silence if not.
#include <cstdio>

#include "engine/AudioOutput.h"
#include "engine/openal/OpenALOutput.h"

namespace engine {

std::unique_ptr<AudioOutput> OpenAudioOutput() {
    std::string error;
    if (auto output = openal::OpenALOutput::Open(nullptr, error)) return output;
    // No sound card, no sound server: the game still runs, in silence.
    std::fprintf(stderr, "brimlet: no audio device (%s); playing silently\n", error.c_str());
    return std::make_unique<SilentAudioOutput>();
}

}  // namespace engine
