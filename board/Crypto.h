#pragma once
// The board's few cryptographic needs, from OpenSSL's libcrypto: a run is
// named by the SHA-256 of its bytes (so a retried upload is known for the
// same run), a player's secret is drawn from the system's random source and
// kept only as a salted hash, and secrets are compared in constant time so
// the time an answer takes tells nothing about how much of a guess was right.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace board {

// Lower-case hex of the SHA-256 of `bytes` (64 characters).
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view text);

// `bytes` random bytes from the system's generator, as lower-case hex; throws
// std::runtime_error when the generator cannot deliver (never a weak fallback).
std::string RandomHex(std::size_t bytes);

// What the store keeps of a player's secret: SHA-256 over the server's
// pepper, the player id and the secret. The pepper lives in a setting, never
// in the store, so a copy of the database alone cannot test guesses.
std::string SecretHash(std::string_view pepper, std::string_view player, std::string_view secret);

// Equal texts, in time that depends on the lengths only.
bool SameText(std::string_view a, std::string_view b);

}  // namespace board
