/*
 * Checks a replay by playing it again, on one thread of this process or in a pool of worker
 * processes, as the setup's worker count decides. Both ways end in VerifyHere, which turns the
 * bytes into a CheckedRun. In the pool, Check takes an idle worker, sends it the replay over one
 * pipe and reads the verdict from another, with RunVerifyWorker as the loop at the far end. Start
 * must succeed before the pool's first Check, as it fills the idle list that Check waits on.
 * Requests block until their verdict is in.
 */
#include "board/GameChecker.h"

#include "app/Verify.h"
#include "core/Replay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <mutex>
#include <thread>

extern char** environ;

namespace board {
namespace {

CheckedRun VerifyHere(const brimlet::VerifyContext& context, std::span<const std::uint8_t> bytes) {
    brimlet::Verdict verdict = brimlet::VerifyReplay(bytes, context);
    if (!verdict.accepted) return {.accepted = false, .reason = verdict.reason};
    // A verified replay decodes; its starting levels are priced from the tables.
    brimlet::Replay replay;
    std::string why;
    if (!brimlet::DecodeReplay(bytes, replay, why)) return {.accepted = false, .reason = why};
    const std::int64_t cost = brimlet::UpgradeCost(context, replay.levels);
    if (cost < 0) return {.accepted = false, .reason = "a starting upgrade level is beyond the upgrade tables"};
    return {.accepted = true, .score = verdict.score, .goldBanked = verdict.goldBanked, .startingCost = cost};
}

// Whole reads and writes on a pipe; false when it broke or ended.
bool WriteAll(int fd, const void* data, std::size_t size) {
    auto* at = static_cast<const char*>(data);
    while (size > 0) {
        // A pipe may take only part of a large replay; the rest goes out from where this write
        // stopped.
        ssize_t wrote = ::write(fd, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        // Zero is the pipe's end, the other side being closed. A read of size 0 never gets here
        // and succeeds, as for a verdict with no reason.
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The verdict on the pipe: accepted, score, gold, cost, then the reason's length and bytes.
struct WireVerdict {
    // The struct crosses the pipe as raw memory, so the service and the worker program must agree
    // on its fields, their order and their sizes.
    std::int64_t accepted;
    std::int64_t score;
    std::int64_t gold;
    std::int64_t cost;
    std::uint32_t reasonBytes;
};

// 1,048,576 bytes. The pool refuses a larger replay before taking a worker, and the worker exits
// on a larger size, which keeps a garbled length from sizing its buffer.
constexpr std::uint32_t kMaxRequest = 1u << 20;
constexpr int kRequests = 3;  // a worker's descriptor for replays in
constexpr int kVerdicts = 4;  // ... and for verdicts out

// One thread of this process plays every replay; request threads queue and wait.
class ThreadChecker final : public RunChecker {
public:
    explicit ThreadChecker(const std::filesystem::path& content)
        : m_context(content), m_hash(m_context.Ok() ? m_context.HashHex() : std::string()) {
        // Started last, when the queue, mutex and flag that Work uses have been built. In the same
        // way m_hash relies on m_context being declared before it.
        m_worker = std::thread([this] { Work(); });
    }
    ~ThreadChecker() override {
        {
            // Set under the mutex so that the flag cannot change between the worker's test of it
            // and its going to sleep, which would lose the wake-up and hang the join.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_woken.notify_all();
        m_worker.join();
    }
    ThreadChecker(const ThreadChecker&) = delete;
    ThreadChecker& operator=(const ThreadChecker&) = delete;

    bool Ok() const { return m_context.Ok(); }
    const std::string& Error() const { return m_context.Error(); }

    CheckedRun Check(std::span<const std::uint8_t> replay) override {
        // The task holds only a view of the replay's bytes; they stay valid because Check waits
        // for the verdict before it returns. An exception in the check travels through the future
        // to this caller and does not end the worker thread.
        std::packaged_task<CheckedRun()> task([this, replay] { return VerifyHere(m_context, replay); });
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
    void Work() {
        while (true) {
            std::packaged_task<CheckedRun()> task;
            {
                std::unique_lock lock(m_mutex);
                m_woken.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                // Empty here means stopping: tasks already queued are still played first, so no
                // waiting request is left without its verdict.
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

// Worker processes, each verifying one replay at a time over a pair of pipes.
class GameCheckerPool final : public RunChecker {
public:
    explicit GameCheckerPool(const CheckerSetup& setup)
        : m_setup(setup), m_context(setup.content), m_hash(m_context.Ok() ? m_context.HashHex() : std::string()) {}
    ~GameCheckerPool() override {
        for (Worker& worker : m_workers) Stop(worker);
    }
    GameCheckerPool(const GameCheckerPool&) = delete;
    GameCheckerPool& operator=(const GameCheckerPool&) = delete;

    bool Start(std::string& why) {
        // A worker that died leaves a broken pipe: the write fails, not the service.
        std::signal(SIGPIPE, SIG_IGN);
        if (!m_context.Ok()) {
            why = m_context.Error();
            return false;
        }
        // Sized once, before any request: Check uses references into this list, which a later
        // resize could invalidate.
        m_workers.resize(static_cast<std::size_t>(m_setup.workers));
        for (std::size_t i = 0; i < m_workers.size(); ++i) {
            if (!Spawn(m_workers[i])) {
                why = "cannot start a verifying process (" + m_setup.program.string() + ")";
                // Workers already started are left to the destructor, which stops them.
                return false;
            }
            m_idle.push_back(i);
        }
        return true;
    }

    CheckedRun Check(std::span<const std::uint8_t> replay) override {
        if (replay.size() > kMaxRequest) return {.accepted = false, .reason = "the replay is too large"};
        // From here to Release the worker serves this request alone, so the messages of two
        // replays cannot mix on its pipes.
        std::size_t index = Acquire();
        // A worker that died (of an earlier replay, or killed) is replaced and
        // the run tried once more; a replay that fails twice is refused.
        std::optional<CheckedRun> verdict = Ask(m_workers[index], replay);
        if (!verdict) {
            Restart(m_workers[index]);
            verdict = Ask(m_workers[index], replay);
            // After a second failure the worker is replaced again, so the next request gets a
            // fresh process with empty pipes. If the replacement cannot be spawned, the slot goes
            // back with pid -1, and the next Check to draw it tries to spawn once more.
            if (!verdict) Restart(m_workers[index]);
        }
        Release(index);
        return verdict ? *verdict : CheckedRun{.accepted = false, .reason = "the replay could not be played again"};
    }
    std::string ContentHash() const override { return m_hash; }

    std::vector<pid_t> Workers() {
        std::lock_guard lock(m_mutex);
        std::vector<pid_t> ids;
        for (const Worker& worker : m_workers) ids.push_back(worker.pid);
        return ids;
    }

private:
    struct Worker {
        pid_t pid = -1;
        int toWorker = -1;
        int fromWorker = -1;
    };

    // posix_spawn, not fork: the service has threads by now.
    bool Spawn(Worker& worker) {
        int in[2], out[2];
        // Close-on-exec keeps these ends out of workers spawned later. If another worker held a
        // copy of this one's input, closing it in Stop would not end the input, and waitpid would
        // hang.
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]), ::close(in[1]);
            return false;
        }
        // The worker talks on descriptors 3 and 4 (its standard output may
        // carry the game's log lines, which go to the service's error output).
        // The ends are moved above them first, so placing one cannot close the other.
        for (int* end : {&in[0], &out[1]}) {
            const int moved = fcntl(*end, F_DUPFD_CLOEXEC, 10);
            ::close(*end);
            *end = moved;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made by dup2 do not carry close-on-exec, so 3 and 4 stay open in the worker
        // while the originals close.
        posix_spawn_file_actions_adddup2(&actions, in[0], kRequests);
        posix_spawn_file_actions_adddup2(&actions, out[1], kVerdicts);
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
        const std::string program = m_setup.program.string(), content = m_setup.content.string();
        char flag[] = "--verify-worker";
        std::vector<char*> argv{const_cast<char*>(program.c_str()), flag, const_cast<char*>(content.c_str()), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        // The worker has its own copies now. Were the service to keep the verdict pipe's write
        // end, reading from a dead worker would wait forever and not see the end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (failed != 0) {
            ::close(in[1]), ::close(out[0]);
            return false;
        }
        worker = {.pid = pid, .toWorker = in[1], .fromWorker = out[0]};
        return true;
    }

    void Stop(Worker& worker) {
        if (worker.pid <= 0) return;
        ::close(worker.toWorker);  // its input ends: it exits
        ::close(worker.fromWorker);
        int status = 0;
        // Reaps the process. The closes have to come first, since an idle worker leaves only when
        // its input ends. Clearing the slot afterwards makes a second Stop do nothing.
        waitpid(worker.pid, &status, 0);
        worker = {};
    }

    void Restart(Worker& worker) {
        // A worker still busy with a replay would not notice its closed input, and Stop would wait
        // for it; the kill cuts that wait short.
        if (worker.pid > 0) kill(worker.pid, SIGKILL);
        Stop(worker);
        Spawn(worker);
    }

    // One request and its answer. An empty result may leave a message half sent or half read, so
    // the caller must restart the worker before asking it again.
    std::optional<CheckedRun> Ask(Worker& worker, std::span<const std::uint8_t> replay) {
        if (worker.pid <= 0) return std::nullopt;
        const auto size = static_cast<std::uint32_t>(replay.size());
        if (!WriteAll(worker.toWorker, &size, sizeof size) || !WriteAll(worker.toWorker, replay.data(), replay.size())) {
            return std::nullopt;
        }
        WireVerdict wire{};
        // The worker cuts its reason to 4096 bytes, so a larger length means a garbled verdict.
        if (!ReadAll(worker.fromWorker, &wire, sizeof wire) || wire.reasonBytes > 4096) return std::nullopt;
        std::string reason(wire.reasonBytes, '\0');
        if (!ReadAll(worker.fromWorker, reason.data(), reason.size())) return std::nullopt;
        return CheckedRun{.accepted = wire.accepted != 0,
                          .reason = std::move(reason),
                          .score = wire.score,
                          .goldBanked = wire.gold,
                          .startingCost = wire.cost};
    }

    std::size_t Acquire() {
        std::unique_lock lock(m_mutex);
        // When all workers are busy, requests wait here, so no more replays play at once than
        // there are workers.
        m_returned.wait(lock, [this] { return !m_idle.empty(); });
        std::size_t index = m_idle.back();
        m_idle.pop_back();
        return index;
    }
    void Release(std::size_t index) {
        {
            std::lock_guard lock(m_mutex);
            m_idle.push_back(index);
        }
        m_returned.notify_one();
    }

    CheckerSetup m_setup;
    brimlet::VerifyContext m_context;  // for the content's hash; the workers load their own
    std::string m_hash;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<Worker> m_workers;
    std::vector<std::size_t> m_idle;
};

std::unique_ptr<RunChecker> MakeGameChecker(const CheckerSetup& setup, std::string& why) {
    if (setup.workers <= 0) {
        auto checker = std::make_unique<ThreadChecker>(setup.content);
        if (!checker->Ok()) {
            why = checker->Error();
            return nullptr;
        }
        return checker;
    }
    auto pool = std::make_unique<GameCheckerPool>(setup);
    if (!pool->Start(why)) return nullptr;
    return pool;
}

std::vector<pid_t> CheckerWorkers(RunChecker& checker) {
    // A ThreadChecker has no processes, so it gives an empty list.
    auto* pool = dynamic_cast<GameCheckerPool*>(&checker);
    return pool ? pool->Workers() : std::vector<pid_t>{};
}

int RunVerifyWorker(const std::filesystem::path& content) {
    const brimlet::VerifyContext context(content);
    if (!context.Ok()) return 1;
    std::vector<std::uint8_t> replay;
    std::uint32_t size = 0;
    // When Stop closes the pipe, the read of the next size fails and the worker exits with 0.
    while (ReadAll(kRequests, &size, sizeof size)) {
        if (size > kMaxRequest) return 1;
        replay.resize(size);
        if (!ReadAll(kRequests, replay.data(), replay.size())) return 1;
        const CheckedRun verdict = VerifyHere(context, replay);
        // Cut to the length Ask accepts; a longer reason would count as a failed worker.
        const std::string reason = verdict.reason.substr(0, 4096);
        const WireVerdict wire{.accepted = verdict.accepted ? 1 : 0,
                               .score = verdict.score,
                               .gold = verdict.goldBanked,
                               .cost = verdict.startingCost,
                               .reasonBytes = static_cast<std::uint32_t>(reason.size())};
        if (!WriteAll(kVerdicts, &wire, sizeof wire) || !WriteAll(kVerdicts, reason.data(), reason.size())) return 1;
    }
    return 0;
}

}  // namespace board
