// Writing clips as 16-bit PCM WAV files.
#pragma once

#include <filesystem>
#include <string>

#include "tools/sfx/Dsp.h"

namespace sfx {

// Write a mono or stereo clip; samples beyond -1..1 are limited (the
// recipes normalise first, so that never happens in practice). False, with
// the reason in `error`, when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, const Signal& mono, std::string& error);
bool WriteWav(const std::filesystem::path& file, const Stereo& stereo, std::string& error);

}  // namespace sfx
