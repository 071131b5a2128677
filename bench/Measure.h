// What the frame benchmarks share: per-frame samples summed up as the player
// feels them (median, 99th percentile, the worst frame), a cache flush that
// stands for what drawing and other programs do to the caches between two
// steps of the real loop, and the figure's ratio to a floor measured in the
// same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Frame times in microseconds.
class Samples {
public:
    void Reserve(std::size_t n) { m_values.reserve(n); }
    void Add(double us) { m_values.push_back(us); }
    std::size_t Count() const { return m_values.size(); }
    // The value below which `fraction` of the samples fall (nearest rank).
    double Percentile(double fraction) const {
        if (m_values.empty()) return 0.0;
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(rank, sorted.size() - 1)];
    }
    double Worst() const { return m_values.empty() ? 0.0 : *std::max_element(m_values.begin(), m_values.end()); }
    double Mean() const {
        double sum = 0.0;
        for (double v : m_values) sum += v;
        return m_values.empty() ? 0.0 : sum / static_cast<double>(m_values.size());
    }

private:
    std::vector<double> m_values;
};

// The last-level cache's size, from the kernel's view of CPU 0 (what a
// virtual machine is given, not what the host chip has).
inline std::size_t LastLevelCacheBytes() {
    std::size_t best = 0;
    for (int index = 0; index < 8; ++index) {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        std::string text;
        if (!(in >> text) || text.empty()) continue;
        std::size_t value = std::stoul(text);
        if (text.back() == 'K') value <<= 10;
        if (text.back() == 'M') value <<= 20;
        best = std::max(best, value);
    }
    return best ? best : std::size_t{32} << 20;
}

// Evicts the game's data and code from every cache level by writing a
// buffer twice the size of the last-level cache, one read per line.
class CacheFlush {
public:
    CacheFlush() : m_buffer(2 * LastLevelCacheBytes(), 1) {}
    void operator()() {
        unsigned sum = 0;
        for (std::size_t i = 0; i < m_buffer.size(); i += 64) sum += m_buffer[i];
        m_sink = sum;
    }
    std::size_t Bytes() const { return m_buffer.size(); }

private:
    std::vector<unsigned char> m_buffer;
    volatile unsigned m_sink = 0;
};

// "p50 4.10 us p99 6.2 us worst 31 us (x1.9 of the floor's p50)".
inline std::string Summary(const char* what, const Samples& s, const Samples* floor) {
    char text[200];
    const int n = std::snprintf(text, sizeof text, "%s p50 %.2f us p99 %.2f us worst %.1f us", what, s.Percentile(0.5),
                                s.Percentile(0.99), s.Worst());
    std::string out(text, static_cast<std::size_t>(n));
    if (floor && floor->Percentile(0.5) > 0.0) {
        std::snprintf(text, sizeof text, " (x%.2f the floor's p50 %.2f us)", s.Percentile(0.5) / floor->Percentile(0.5),
                      floor->Percentile(0.5));
        out += text;
    }
    return out;
}

// "target p50 at most 5 us: missed", the way each figure says whether the
// goal it is measured against holds.
inline std::string Target(const char* goal, bool holds) {
    return std::string("target ") + goal + (holds ? ": holds" : ": missed");
}

}  // namespace bench
