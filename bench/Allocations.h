// Counting heap allocations at the allocator itself. The bench program
// replaces every form of operator new (plain, array, aligned, nothrow) and
// interposes the C allocator (malloc, calloc, realloc, aligned_alloc,
// posix_memalign, memalign), so an allocation is seen whoever makes it: the
// game, the standard library, or a driver thread.
#pragma once

#include <cstdint>

namespace bench {

struct AllocationCount {
    std::uint64_t thisThread = 0;    // the thread that started counting (the game's)
    std::uint64_t otherThreads = 0;  // any other (driver worker threads)
};

// Counts from now on, until StopCounting; the count starts at zero.
void StartCounting();
AllocationCount StopCounting();

}  // namespace bench
