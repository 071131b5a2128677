/*
 * Turns float samples into 16-bit integers and writes them behind a 44-byte WAV header. Both
 * WriteWav overloads convert through ToPcm and hand Write one interleaved list, which it assembles
 * in memory and writes in one go.
 */
#include "tools/sfx/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace sfx {

namespace {

// WAV stores the low byte first; shifting gives that order on any host.
void Put16(std::vector<char>& b, uint32_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::vector<char>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

int16_t ToPcm(float x) {
    // Clamping first keeps the cast in range. The scale is symmetric: -1 gives -32767, and 0.5
    // gives 16384.
    const float scaled = std::round(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
    return static_cast<int16_t>(scaled);
}

bool Write(const std::filesystem::path& file, const std::vector<int16_t>& interleaved, uint32_t channels,
           std::string& error) {
    const auto dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    std::vector<char> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, channels);
    Put32(b, kRate);
    Put32(b, kRate * channels * 2);
    Put16(b, channels * 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (int16_t s : interleaved) Put16(b, static_cast<uint16_t>(s));

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    // Closing flushes the buffer, so the one check below catches a failed open, write or flush.
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

bool WriteWav(const std::filesystem::path& file, const Signal& mono, std::string& error) {
    std::vector<int16_t> pcm(mono.size());
    std::transform(mono.begin(), mono.end(), pcm.begin(), ToPcm);
    return Write(file, pcm, 1, error);
}

bool WriteWav(const std::filesystem::path& file, const Stereo& stereo, std::string& error) {
    std::vector<int16_t> pcm;
    pcm.reserve(stereo.Size() * 2);
    for (std::size_t i = 0; i < stereo.Size(); ++i) {
        // A stereo frame is left, then right; swapping these would swap the channels.
        pcm.push_back(ToPcm(stereo.left[i]));
        pcm.push_back(ToPcm(stereo.right[i]));
    }
    return Write(file, pcm, 2, error);
}

}  // namespace sfx
