/*
 * Turns bytes into lower-case hex, whether they come from a SHA-256 digest or from libcrypto's
 * random generator, and compares texts without stopping at the first difference. A digest or
 * random call that fails throws, so no caller gets a partial or empty result.
 */
#include "board/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace board {
namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0x2f comes out as 2 and then f.
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
    return out;
}

std::string DigestHex(const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed in libcrypto");
    }
    return Hex(digest, length);
}

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes) { return DigestHex(bytes.data(), bytes.size()); }

std::string Sha256Hex(std::string_view text) { return DigestHex(text.data(), text.size()); }

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("the system's random generator gave no bytes");
    }
    return Hex(buffer.data(), buffer.size());
}

std::string SecretHash(std::string_view pepper, std::string_view player, std::string_view secret) {
    // Lengths go in first so that no two (player, secret) pairs hash the same text.
    std::string text;
    text.reserve(pepper.size() + player.size() + secret.size() + 32);
    // With pepper p, player ab and secret c the text ends in 1:p2:ab1:c, while player a and secret
    // bc give 1:p1:a2:bc. Changing this layout, the prefix included, changes the hashes, and those
    // already stored no longer match.
    text += "brimlet-board/1 ";
    text += std::to_string(pepper.size()) + ":" + std::string(pepper);
    text += std::to_string(player.size()) + ":" + std::string(player);
    text += std::to_string(secret.size()) + ":" + std::string(secret);
    return Sha256Hex(text);
}

bool SameText(std::string_view a, std::string_view b) {
    // Only a difference in length ends early; texts of equal length are compared to the last byte.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace board
