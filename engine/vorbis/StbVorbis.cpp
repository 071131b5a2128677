// Ogg Vorbis clips on the desktop, decoded with stb_vorbis (Debian's libstb-dev) as they
// play. The clip keeps the file's bytes; each stream opens its own decoder
// over them, which holds a few tens of kB of its own and nothing else.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/Audio.h"

// stb_vorbis is C written for C and C++ compilers alike; our warnings are
// stricter than it is, and only its own code is spared them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// What stb_vorbis's error codes mean to someone looking at a content file.
std::string Reason(int code) {
    switch (code) {
        case VORBIS_outofmem: return "out of memory";
        case VORBIS_unexpected_eof: return "the file ends early";
        case VORBIS_missing_capture_pattern:
        case VORBIS_invalid_first_page: return "not an Ogg Vorbis stream";
        case VORBIS_invalid_stream_structure_version:
        case VORBIS_continued_packet_flag_invalid:
        case VORBIS_incorrect_stream_serial_number:
        case VORBIS_bad_packet_type:
        case VORBIS_cant_find_last_page:
        case VORBIS_seek_failed: return "damaged Ogg pages (error " + std::to_string(code) + ")";
        case VORBIS_ogg_skeleton_not_supported: return "an Ogg Skeleton stream; only plain Vorbis";
        case VORBIS_invalid_setup:
        case VORBIS_invalid_stream: return "damaged or cut Vorbis headers (error " + std::to_string(code) + ")";
        case VORBIS_feature_not_supported:
        case VORBIS_too_many_channels: return "a Vorbis stream this decoder cannot read (error " + std::to_string(code) + ")";
        default: return "undecodable Vorbis data (error " + std::to_string(code) + ")";
    }
}

class VorbisStream final : public AudioStream {
public:
    VorbisStream(std::shared_ptr<const std::vector<unsigned char>> bytes, stb_vorbis* decoder, int channels)
        : m_bytes(std::move(bytes)), m_decoder(decoder), m_channels(channels) {}
    ~VorbisStream() override { stb_vorbis_close(m_decoder); }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    std::size_t Read(int16_t* out, std::size_t frames) override {
        std::size_t got = 0;
        while (got < frames) {
            // The decoder counts in ints; a read is split well below that.
            const std::size_t ask = std::min<std::size_t>(frames - got, 1u << 16);
            const int n = stb_vorbis_get_samples_short_interleaved(
                m_decoder, m_channels, out + got * static_cast<std::size_t>(m_channels), static_cast<int>(ask) * m_channels);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }
    bool Seek(std::size_t frame) override {
        if (frame > UINT_MAX) return false;
        return frame == 0 ? stb_vorbis_seek_start(m_decoder) != 0
                          : stb_vorbis_seek(m_decoder, static_cast<unsigned>(frame)) != 0;
    }

private:
    std::shared_ptr<const std::vector<unsigned char>> m_bytes;  // the decoder reads from these
    stb_vorbis* m_decoder;
    int m_channels;
};

stb_vorbis* Open(const std::vector<unsigned char>& bytes, int& error) {
    error = 0;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = VORBIS_outofmem;
        return nullptr;
    }
    return stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
}

}  // namespace

std::shared_ptr<AudioClip> ParseVorbis(std::vector<unsigned char> bytes, std::string name, std::string& error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
        error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    int code = 0;
    stb_vorbis* decoder = Open(bytes, code);
    if (!decoder) {
        error = Reason(code);
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    const unsigned frames = stb_vorbis_stream_length_in_samples(decoder);
    stb_vorbis_close(decoder);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate < 8000 || info.sample_rate > 192000) {
        error = "unsupported layout (" + std::to_string(info.channels) + " channels at " +
                std::to_string(info.sample_rate) + " Hz)";
        return nullptr;
    }
    if (frames == 0) {
        error = "no sample data (or no last page to say how long it is)";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = static_cast<int>(info.sample_rate);
    clip->channels = info.channels;
    clip->streamFrames = frames;
    clip->encoded = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
    return clip;
}

std::unique_ptr<AudioStream> AudioClip::OpenStream() const {
    if (!encoded) return nullptr;
    int code = 0;
    stb_vorbis* decoder = Open(*encoded, code);
    if (!decoder) return nullptr;
    return std::make_unique<VorbisStream>(encoded, decoder, channels);
}

}  // namespace engine
