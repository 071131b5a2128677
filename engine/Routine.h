// Cooperative routines: timed sequences written as straight-line code.
//
//     engine::Routine Fade(Tile& t) {
//         for (int i = 0; i < 3; ++i) {
//             t.Lower();
//             co_await engine::WaitSeconds{0.15f};
//         }
//     }
//
// A routine is started on a component (`Component::StartRoutine`). Its first
// step runs at once, inside the call that starts it; after that the scheduler
// resumes it once per frame, after the per-frame updates. `co_await NextFrame{}`
// waits for the next frame; `co_await WaitSeconds{s}` waits until at least `s`
// seconds of game time have passed, tested once per frame. A routine ends when
// it returns, when it is stopped by its handle, or when its owner's object is
// hidden.
//
// Routine frames come from a recycling pool: after the first few routines of
// each size have run, starting one allocates nothing, which keeps a run free
// of heap allocations.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Stamp.h"

namespace engine {

class Component;
class Time;

// Recycles routine frames by size class (multiples of 64 bytes).
class RoutineFramePool {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* p, std::size_t size);
    // Makes sure at least `count` frames of every size up to `maxSize` bytes
    // exist, so routines started during play never reach the allocator.
    static void Reserve(std::size_t count, std::size_t maxSize);
};

class Routine {
public:
    struct promise_type {
        // What the routine waits for while suspended.
        double waitStart = 0.0;    // game time at which the wait began
        float waitSeconds = -1.0f; // < 0: the next frame is enough
        const Time* time = nullptr;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
        static void operator delete(void* p, std::size_t size) { RoutineFramePool::Release(p, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(m_handle, {}); }
    bool Valid() const { return static_cast<bool>(m_handle); }

private:
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Suspends until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().waitSeconds = -1.0f; }
    void await_resume() const noexcept {}
};

// Suspends until at least `seconds` of game time have passed (checked once per frame).
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Suspends until `stamp.Beyond(time, seconds)` holds, the frame the guard
// `if (stamp.Beyond(...))` polled once a frame would have found it; the
// scheduler tests it without resuming the routine.
struct WaitBeyond {
    const Stamp& stamp;
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitStart = stamp.BeyondFrom(seconds);
        h.promise().waitSeconds = 0.0f;
    }
    void await_resume() const noexcept {}
};

// Identifies a started routine; stays harmless after the routine has ended.
struct RoutineHandle {
    uint32_t id = 0;
    bool Valid() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

// Runs routines and delayed calls. Owned by the engine.
class Scheduler {
public:
    explicit Scheduler(const Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes the routine, runs its first step at once and returns its handle.
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAllOwnedBy(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    std::size_t RunningCount() const;

    // Calls `fn` once `delay` seconds of game time have passed. Delayed calls
    // survive their owner being hidden; they are dropped if it is destroyed.
    void Invoke(Component* owner, float delay, std::function<void()> fn);
    void CancelInvokes(const Component* owner);

    // Engine side, once per frame: delayed calls due, then every routine.
    void RunDelayedCalls();
    void ResumeRoutines();
    // Asks for what those two read (the routines' entries, the calls
    // waiting) without waiting for it; see engine/FrameCode.h.
    void PrefetchStep() const;
    void ForgetOwner(const Component* owner);  // the owner is being destroyed

private:
    struct Entry {
        uint32_t id;
        Component* owner;
        Routine::Handle handle;
        bool done;
        uint64_t startFrame;  // frame count when started: not resumed again in that frame
        // What it waits for, copied from its promise each time it suspends, so
        // that a frame looks at no routine's frame to see which are due.
        double waitStart = 0.0;
        float waitSeconds = -1.0f;
    };
    struct Delayed {
        Component* owner;
        double start;
        float delay;
        std::function<void()> fn;
        bool done;
    };
    bool Resume(Entry& e);
    void Compact();
    void RunDueCalls();

    const Time& m_time;
    std::vector<Entry> m_entries;
    std::vector<Delayed> m_delayed;
    std::vector<Delayed> m_delayedDue;  // scratch, kept to avoid allocations
    uint32_t m_nextId = 1;
    uint32_t m_runningId = 0;  // routine being resumed right now
};

}  // namespace engine
