// The allocator interposition behind bench/Allocations.h. glibc gives its own
// allocator under the __libc_ names, so each function here counts and hands on.
#include "Allocations.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// Puts a counter in front of the glibc heap: each allocating entry point below runs Count() and
// then asks a __libc_ function for the memory. The operator new forms call __libc_ directly rather
// than malloc, so one request is counted once. StartCounting and StopCounting switch a shared
// flag; while it is set, the thread that started tallies in a thread-local integer and other
// threads share an atomic. Releasing memory is not counted.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_other{0};
thread_local bool t_counter = false;  // this thread started the count
thread_local std::uint64_t t_mine = 0;

// Runs inside malloc itself, so it must never allocate: that would re-enter malloc and recurse.
inline void Count() {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    if (t_counter) {
        ++t_mine;
    } else {
        g_other.fetch_add(1, std::memory_order_relaxed);
    }
}

void* New(std::size_t size) {
    Count();
    // A zero-byte new must still yield a non-null pointer, so 0 is raised to 1; a null here then
    // means only that memory ran out.
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* NewAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace bench {

void StartCounting() {
    t_mine = 0;
    g_other.store(0, std::memory_order_relaxed);
    t_counter = true;
    g_counting.store(true, std::memory_order_relaxed);
}

// Call it on the thread that called StartCounting: t_counter and t_mine are per thread, so another
// thread would read its own tally and leave the starter marked.
AllocationCount StopCounting() {
    g_counting.store(false, std::memory_order_relaxed);
    t_counter = false;
    return {.thisThread = t_mine, .otherThreads = g_other.load(std::memory_order_relaxed)};
}

}  // namespace bench

extern "C" {
void* malloc(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}
// Each call counts as one, even if the block shrinks or stays in place.
void* realloc(void* p, std::size_t size) noexcept {
    Count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // The alignment must be a power of two and at least a pointer's size: 16 & 15 is 0 and passes,
    // 24 & 23 is 16 and is refused, uncounted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, size);
    // Failure is reported by the return value, and *out keeps its old value.
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}

void* operator new(std::size_t size) { return New(size); }
void* operator new[](std::size_t size) { return New(size); }
void* operator new(std::size_t size, std::align_val_t a) { return NewAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return NewAligned(size, a); }
// Doesn't go through New, whose bad_alloc would end the program at this noexcept; a null is
// returned instead.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return __libc_malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    Count();
    return __libc_memalign(static_cast<std::size_t>(a), size ? size : 1);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    Count();
    return __libc_memalign(static_cast<std::size_t>(a), size ? size : 1);
}
// Size and alignment are ignored in the deletes below, since __libc_free needs only the pointer,
// for memalign blocks too.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
