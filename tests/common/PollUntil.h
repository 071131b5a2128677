// Waiting on work another thread or process does (a board service, the
// HTTP client's worker): `step` (a frame, or the client's Poll) runs until
// `done` holds, yielding a moment between steps so the others get the cores.
// The bound only keeps a hang from hanging the suite: it is far above what
// a loaded two-core machine takes, and what the test waits for is `done`.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace enginefakes {

inline bool PollUntil(const std::function<void()>& step, const std::function<bool()>& done,
                      std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace enginefakes
