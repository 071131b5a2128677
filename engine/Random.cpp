/*
 * Steps a 64-bit linear congruential state and permutes its old value into 32 bits, which Range
 * reduces to an interval; Seed mixes its seed in with two steps.
 */
#include "engine/Random.h"

namespace engine {

void Random::Seed(uint64_t seed) {
    m_state = 0;
    m_inc = (seed << 1u) | 1u;
    NextU32();
    m_state += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_inc;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

int32_t Random::Range(int32_t min, int32_t max) {
    if (max <= min) return min;
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    // Rejection keeps the draw unbiased for spans that do not divide 2^32.
    const uint32_t threshold = static_cast<uint32_t>(-span) % span;
    // A span of 10 has threshold 6, so draws 0 to 5 are thrown away and each remainder is left
    // equally likely.
    uint32_t r = NextU32();
    while (r < threshold) r = NextU32();
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

}  // namespace engine
