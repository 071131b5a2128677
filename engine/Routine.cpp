#include "engine/Routine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "engine/FrameCode.h"
#include "engine/Time.h"

namespace engine {

namespace {
constexpr std::size_t kSizeClass = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled

struct FreeBlock {
    FreeBlock* next;
};
// One free list per size class. Main thread only, like everything in the game.
std::array<FreeBlock*, kClasses> g_freeLists{};
// Frames made so far per size class, in use or free.
std::array<std::size_t, kClasses> g_made{};
}  // namespace

void* RoutineFramePool::Allocate(std::size_t size) {
    const std::size_t cls = (size + kSizeClass - 1) / kSizeClass;
    if (cls >= kClasses) return ::operator new(size);
    if (FreeBlock* b = g_freeLists[cls]) {
        g_freeLists[cls] = b->next;
        return b;
    }
    ++g_made[cls];
    return ::operator new(cls * kSizeClass);
}

void RoutineFramePool::Reserve(std::size_t count, std::size_t maxSize) {
    const std::size_t top = std::min(kClasses - 1, (maxSize + kSizeClass - 1) / kSizeClass);
    for (std::size_t cls = 1; cls <= top; ++cls) {
        while (g_made[cls] < count) {
            ++g_made[cls];
            auto* b = static_cast<FreeBlock*>(::operator new(cls * kSizeClass));
            b->next = g_freeLists[cls];
            g_freeLists[cls] = b;
        }
    }
}

void RoutineFramePool::Release(void* p, std::size_t size) {
    const std::size_t cls = (size + kSizeClass - 1) / kSizeClass;
    if (cls >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = g_freeLists[cls];
    g_freeLists[cls] = b;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.waitStart = p.time ? p.time->PreciseNow() : 0.0;
    p.waitSeconds = seconds < 0.0f ? 0.0f : seconds;
}

Scheduler::Scheduler(const Time& time) : m_time(time) {
    // Enough frames for a busy scene's routines (a course's worth of tiles
    // fading at once), made up front rather than during play.
    RoutineFramePool::Reserve(64, 1024);
    m_entries.reserve(64);
    m_delayed.reserve(16);
    m_delayedDue.reserve(16);
}

Scheduler::~Scheduler() {
    for (auto& e : m_entries) {
        if (e.handle) e.handle.destroy();
    }
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    h.promise().time = &m_time;
    const uint32_t id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;
    m_entries.push_back(Entry{.id = id, .owner = owner, .handle = h, .done = false, .startFrame = m_time.FrameCount()});
    // Resume by id: the first step may start further routines, which can move
    // the entry in the vector.
    Entry copy = m_entries.back();
    const bool finished = Resume(copy);
    for (auto& e : m_entries) {
        if (e.id == id) {
            if (finished) e.done = true;
            e.waitStart = copy.waitStart;
            e.waitSeconds = copy.waitSeconds;
            break;
        }
    }
    return RoutineHandle{id};
}

ENGINE_FRAME_CODE bool Scheduler::Resume(Entry& e) {
    const uint32_t previous = m_runningId;
    m_runningId = e.id;
    e.handle.resume();
    m_runningId = previous;
    const Routine::promise_type& p = e.handle.promise();
    e.waitStart = p.waitStart;
    e.waitSeconds = p.waitSeconds;
    return e.handle.done();
}

void Scheduler::Stop(RoutineHandle handle) {
    if (!handle.Valid()) return;
    for (auto& e : m_entries) {
        if (e.id == handle.id) e.done = true;
    }
}

void Scheduler::StopAllOwnedBy(const Component* owner) {
    for (auto& e : m_entries) {
        if (e.owner == owner) e.done = true;
    }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    if (!handle.Valid()) return false;
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.id == handle.id && !e.done; });
}

std::size_t Scheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.done; }));
}

void Scheduler::Invoke(Component* owner, float delay, std::function<void()> fn) {
    m_delayed.push_back(Delayed{owner, m_time.PreciseNow(), delay, std::move(fn), false});
}

void Scheduler::CancelInvokes(const Component* owner) {
    for (auto& d : m_delayed) {
        if (d.owner == owner) d.done = true;
    }
}

void Scheduler::ForgetOwner(const Component* owner) {
    StopAllOwnedBy(owner);
    CancelInvokes(owner);
}

ENGINE_FRAME_CODE void Scheduler::RunDelayedCalls() {
    if (m_delayed.empty()) return;
    RunDueCalls();
}

void Scheduler::RunDueCalls() {
    // Take the due calls out first: a call may schedule further calls.
    m_delayedDue.clear();
    const double now = m_time.PreciseNow();
    for (auto& d : m_delayed) {
        if (!d.done && now - d.start >= d.delay) {
            m_delayedDue.push_back(std::move(d));
            d.done = true;
        }
    }
    std::erase_if(m_delayed, [](const Delayed& d) { return d.done; });
    for (auto& d : m_delayedDue) d.fn();
    m_delayedDue.clear();
}

ENGINE_FRAME_CODE void Scheduler::PrefetchStep() const {
    const auto* entries = reinterpret_cast<const char*>(m_entries.data());
    const std::size_t bytes = m_entries.size() * sizeof(Entry);
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(entries + at);
    __builtin_prefetch(m_delayed.data());
}

ENGINE_FRAME_CODE void Scheduler::ResumeRoutines() {
    // Routines started during this frame (in an update, a press, or this walk)
    // have already run their first step and wait for the next frame; the walk
    // covers only those present at its start.
    const std::size_t count = m_entries.size();
    const double now = m_time.PreciseNow();
    const uint64_t frame = m_time.FrameCount();
    bool anyDone = false;  // only then is there anything to compact
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        if (e.done) anyDone = true;
        if (e.done || e.startFrame == frame) continue;
        if (e.waitSeconds >= 0.0f && now - e.waitStart < e.waitSeconds) continue;
        Entry copy = e;
        const bool finished = Resume(copy);
        if (finished) m_entries[i].done = true;
        anyDone = anyDone || m_entries[i].done;
        m_entries[i].waitStart = copy.waitStart;
        m_entries[i].waitSeconds = copy.waitSeconds;
    }
    // Entries taken in during the walk (beyond `count`) are done only if
    // stopped, and stopping one comes here too.
    for (std::size_t i = count; i < m_entries.size() && !anyDone; ++i) anyDone = m_entries[i].done;
    if (anyDone) Compact();
}

void Scheduler::Compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (e.done && e.id != m_runningId) {
            e.handle.destroy();
            continue;
        }
        m_entries[out++] = e;
    }
    m_entries.resize(out);
}

}  // namespace engine
