#pragma once
// Token buckets by key (an address, a player): each key may spend `burst`
// requests at once and earns `perSecond` back, so a phone sending a day's
// outbox gets through while a flood from one address or one stolen player id
// is turned away with 429 before it costs a verification. Time is given by the
// caller (seconds), so tests step it. The table is bounded: past `maxKeys`
// the buckets that have filled up again (idle keys) are dropped.
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimiter {
public:
    RateLimiter(double perSecond, double burst, std::size_t maxKeys = 100000)
        : m_perSecond(perSecond), m_burst(burst), m_maxKeys(maxKeys) {}

    // Spends `cost` from the key's bucket at time `now` (seconds); false,
    // spending nothing, when the bucket holds less.
    bool Take(const std::string& key, double now, double cost = 1) {
        std::lock_guard lock(m_mutex);
        auto [found, added] = m_buckets.try_emplace(key, Bucket{.tokens = m_burst, .at = now});
        Bucket& bucket = found->second;
        if (!added && now > bucket.at) {
            bucket.tokens = std::min(m_burst, bucket.tokens + (now - bucket.at) * m_perSecond);
            bucket.at = now;
        }
        const bool allowed = bucket.tokens >= cost;
        if (allowed) bucket.tokens -= cost;
        if (m_buckets.size() > m_maxKeys) Prune(now);
        return allowed;
    }

private:
    struct Bucket {
        double tokens = 0;
        double at = 0;  // seconds
    };
    void Prune(double now) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const Bucket& bucket = it->second;
            if (bucket.tokens + (now - bucket.at) * m_perSecond >= m_burst) {
                it = m_buckets.erase(it);
            } else {
                ++it;
            }
        }
    }

    double m_perSecond;
    double m_burst;
    std::size_t m_maxKeys;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

}  // namespace board
