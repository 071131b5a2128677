// The one source of random numbers: uniform integers over a half-open range.
//
// A small PCG generator, so a seed gives the same run on every platform and
// every standard library (the browser build included).
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }

    void Seed(uint64_t seed);
    // Uniform integer r with min <= r < max; min when the range is empty.
    int32_t Range(int32_t min, int32_t max);
    uint32_t NextU32();

    // The generator's whole state (state, increment): a replay starts a run
    // from where the generator stood, not from a seed.
    struct State {
        uint64_t state = 0;
        uint64_t inc = 0;
        friend bool operator==(const State&, const State&) = default;
    };
    State Save() const { return {m_state, m_inc}; }
    void Restore(State s) {
        m_state = s.state;
        m_inc = s.inc | 1u;
    }

private:
    uint64_t m_state = 0;
    uint64_t m_inc = 0;
};

}  // namespace engine
