#pragma once
// A scripted checker for the service's tests: a "replay" is a line of text
// that says what verification would find, so the storage and HTTP tests need
// no real runs. `score=120 gold=7 cost=0 n=1` verifies with that score, gold
// and starting cost (n= makes otherwise equal runs differ);
// `refuse=<reason>` is refused with that reason.
#include "board/Checker.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace board_test {

inline std::string FakeRun(long long score, long long gold, long long cost, const std::string& nonce) {
    return "score=" + std::to_string(score) + " gold=" + std::to_string(gold) + " cost=" + std::to_string(cost) +
           " n=" + nonce;
}

class FakeChecker final : public board::RunChecker {
public:
    board::CheckedRun Check(std::span<const std::uint8_t> replay) override {
        ++m_checks;
        std::string text(replay.begin(), replay.end());
        if (text.starts_with("refuse=")) return {.accepted = false, .reason = text.substr(7)};
        long long score = 0, gold = 0, cost = 0;
        if (std::sscanf(text.c_str(), "score=%lld gold=%lld cost=%lld", &score, &gold, &cost) != 3) {
            return {.accepted = false, .reason = "not a replay"};
        }
        return {.accepted = true, .score = score, .goldBanked = gold, .startingCost = cost};
    }
    std::string ContentHash() const override { return "c0ffee"; }
    int Checks() const { return m_checks; }

private:
    std::atomic<int> m_checks{0};
};

}  // namespace board_test
