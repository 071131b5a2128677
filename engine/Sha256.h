// SHA-256, for naming content by what it holds: two builds that read the
// same bytes get the same digest, on the desktop and in the browser alike.
//
// Small and dependency-free; it is not used for secrets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void Add(std::span<const uint8_t> bytes);
    void Add(std::string_view text);
    // The digest of everything added; the hasher is spent afterwards.
    Sha256Digest Finish();

    static Sha256Digest Of(std::string_view text);
    // Lower-case hexadecimal, 64 characters.
    static std::string Hex(const Sha256Digest& digest);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> m_h{};
    std::array<uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    uint64_t m_length = 0;  // bytes added
};

}  // namespace engine
