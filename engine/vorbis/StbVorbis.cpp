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

// stb_vorbis trusts the lengths in a stream's comment header: one longer
// than its packet (a damaged file) has it write far past what it
// allocated. The comment header is checked here first, from the first two
// packets as Ogg's lacing makes them. Empty when it holds together.
std::string CheckComments(const std::vector<unsigned char>& b) {
    std::vector<unsigned char> packets[2];
    std::size_t at = 0;
    int packet = 0;
    while (packet < 2) {
        if (at + 27 > b.size() || std::memcmp(b.data() + at, "OggS", 4) != 0) return "the file ends early";
        const std::size_t segments = b[at + 26];
        if (at + 27 + segments > b.size()) return "the file ends early";
        std::size_t body = at + 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t length = b[at + 27 + i];
            if (body + length > b.size()) return "the file ends early";
            if (packet < 2) {
                packets[packet].insert(packets[packet].end(), b.begin() + static_cast<std::ptrdiff_t>(body),
                                       b.begin() + static_cast<std::ptrdiff_t>(body + length));
                if (length < 255) ++packet;
            }
            body += length;
        }
        at = body;
    }
    const std::vector<unsigned char>& c = packets[1];
    std::size_t read = 7;  // the packet type (3) and "vorbis"
    const auto u32 = [&](std::size_t& value) {
        if (read + 4 > c.size()) return false;
        value = static_cast<std::size_t>(c[read]) | static_cast<std::size_t>(c[read + 1]) << 8 |
                static_cast<std::size_t>(c[read + 2]) << 16 | static_cast<std::size_t>(c[read + 3]) << 24;
        read += 4;
        return true;
    };
    const std::string damaged = "damaged Vorbis comments (a length runs past its header)";
    std::size_t length = 0, count = 0;
    if (c.size() < 7 || c[0] != 3 || std::memcmp(c.data() + 1, "vorbis", 6) != 0) return "no Vorbis comment header";
    if (!u32(length) || length > c.size() - read) return damaged;
    read += length;
    if (!u32(count) || count > (c.size() - read) / 4) return damaged;
    for (std::size_t i = 0; i < count; ++i) {
        if (!u32(length) || length > c.size() - read) return damaged;
        read += length;
    }
    return {};
}

// A decoder and the memory it works in. stb_vorbis is given one block to
// carve everything from rather than the heap: it leaks some of what it
// allocates on a few of its ways out of a damaged file, which from a block
// of our own cannot happen.
struct Decoder {
    std::vector<unsigned char> arena;
    stb_vorbis* vorbis = nullptr;
};

// Opens `bytes` into `d`; 0 or stb_vorbis's error code.
int Open(const std::vector<unsigned char>& bytes, Decoder& d) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return VORBIS_outofmem;
    int error = 0;
    // Enough for any 44.1 kHz stereo stream libvorbis writes (about 100 kB);
    // more only for a stream that asks for it.
    for (std::size_t size : {std::size_t{256} << 10, std::size_t{4} << 20}) {
        d.arena.assign(size, 0);
        stb_vorbis_alloc block{reinterpret_cast<char*>(d.arena.data()), static_cast<int>(size)};
        d.vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &block);
        if (d.vorbis) return 0;
        if (error != VORBIS_outofmem) break;
    }
    d.arena = {};
    return error ? error : VORBIS_outofmem;
}

class VorbisStream final : public AudioStream {
public:
    VorbisStream(std::shared_ptr<const std::vector<unsigned char>> bytes, Decoder decoder, int channels)
        : m_bytes(std::move(bytes)), m_decoder(std::move(decoder)), m_channels(channels) {}
    // Everything the decoder holds is in its block, which goes with it.
    ~VorbisStream() override { stb_vorbis_close(m_decoder.vorbis); }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    std::size_t Read(int16_t* out, std::size_t frames) override {
        std::size_t got = 0;
        while (got < frames) {
            // The decoder counts in ints; a read is split well below that.
            const std::size_t ask = std::min<std::size_t>(frames - got, 1u << 16);
            const int n = stb_vorbis_get_samples_short_interleaved(m_decoder.vorbis, m_channels,
                                                                   out + got * static_cast<std::size_t>(m_channels),
                                                                   static_cast<int>(ask) * m_channels);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }
    bool Seek(std::size_t frame) override {
        if (frame > UINT_MAX) return false;
        return frame == 0 ? stb_vorbis_seek_start(m_decoder.vorbis) != 0
                          : stb_vorbis_seek(m_decoder.vorbis, static_cast<unsigned>(frame)) != 0;
    }

private:
    std::shared_ptr<const std::vector<unsigned char>> m_bytes;  // the decoder reads from these
    Decoder m_decoder;
    int m_channels;
};

}  // namespace

std::shared_ptr<AudioClip> ParseVorbis(std::vector<unsigned char> bytes, std::string name, std::string& error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
        error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    if (std::string why = CheckComments(bytes); !why.empty()) {
        error = std::move(why);
        return nullptr;
    }
    Decoder decoder;
    if (const int code = Open(bytes, decoder)) {
        error = Reason(code);
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder.vorbis);
    const unsigned frames = stb_vorbis_stream_length_in_samples(decoder.vorbis);
    stb_vorbis_close(decoder.vorbis);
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
    Decoder decoder;
    if (Open(*encoded, decoder) != 0) return nullptr;
    return std::make_unique<VorbisStream>(encoded, std::move(decoder), channels);
}

}  // namespace engine
