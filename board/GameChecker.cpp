#include "board/GameChecker.h"

#include "app/Verify.h"
#include "core/Replay.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace board {
namespace {

class GameChecker final : public RunChecker {
public:
    explicit GameChecker(const std::filesystem::path& content)
        : m_context(content), m_hash(m_context.Ok() ? m_context.HashHex() : std::string()) {
        m_worker = std::thread([this] { Work(); });
    }
    ~GameChecker() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_woken.notify_all();
        m_worker.join();
    }
    GameChecker(const GameChecker&) = delete;
    GameChecker& operator=(const GameChecker&) = delete;

    bool Ok() const { return m_context.Ok(); }
    const std::string& Error() const { return m_context.Error(); }

    // The game keeps process-wide state while it plays, so every replay is
    // played on the one verifying thread; request threads queue and wait.
    CheckedRun Check(std::span<const std::uint8_t> replay) override {
        std::packaged_task<CheckedRun()> task([this, replay] { return Verify(replay); });
        std::future<CheckedRun> verdict = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_woken.notify_one();
        return verdict.get();
    }

    std::string ContentHash() const override { return m_hash; }

private:
    CheckedRun Verify(std::span<const std::uint8_t> bytes) {
        brimlet::Verdict verdict = brimlet::VerifyReplay(bytes, m_context);
        if (!verdict.accepted) return {.accepted = false, .reason = verdict.reason};
        // A verified replay decodes; its starting levels are priced from the tables.
        brimlet::Replay replay;
        std::string why;
        if (!brimlet::DecodeReplay(bytes, replay, why)) return {.accepted = false, .reason = why};
        const std::int64_t cost = brimlet::UpgradeCost(m_context, replay.levels);
        if (cost < 0) return {.accepted = false, .reason = "a starting upgrade level is beyond the upgrade tables"};
        return {.accepted = true, .score = verdict.score, .goldBanked = verdict.goldBanked, .startingCost = cost};
    }

    void Work() {
        while (true) {
            std::packaged_task<CheckedRun()> task;
            {
                std::unique_lock lock(m_mutex);
                m_woken.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            task();
        }
    }

    brimlet::VerifyContext m_context;
    std::string m_hash;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    std::deque<std::packaged_task<CheckedRun()>> m_queue;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace

std::unique_ptr<RunChecker> MakeGameChecker(const std::filesystem::path& content, std::string& why) {
    auto checker = std::make_unique<GameChecker>(content);
    if (!checker->Ok()) {
        why = checker->Error();
        return nullptr;
    }
    return checker;
}

}  // namespace board
