// A game-services client for tests that only wants the replays: each banked
// run's bytes are added to a list the test holds; sign-in and reports are
// refused, so the game goes on as it does offline.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameServices.h"

namespace enginefakes {

class ReplayListener final : public engine::GameServicesClient {
public:
    explicit ReplayListener(std::vector<std::vector<std::uint8_t>>& out) : m_out(out) {}
    void Initialize(const Configuration&) override {}
    void Activate() override {}
    bool IsActive() const override { return true; }
    void Authenticate(std::function<void(bool)> done) override { done(false); }
    bool IsAuthenticated() const override { return false; }
    std::string GetIdToken() const override { return {}; }
    void SignOut() override {}
    void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override { done(false); }
    void ShowLeaderboard(const std::string&) override {}
    void SubmitReplay(int64_t, std::vector<std::uint8_t> replay) override { m_out.push_back(std::move(replay)); }

private:
    std::vector<std::vector<std::uint8_t>>& m_out;
};

}  // namespace enginefakes
