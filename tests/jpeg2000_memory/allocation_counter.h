#pragma once

// Counts the heap bytes in use in this process, as the allocator itself reports them (malloc_usable_size
// in a plain build, the sanitizer allocator's own sizes under ASan/TSan), with the peak since a reset.
// Every allocation on every thread is counted, OpenJPEG's included.

#include <cstdint>

namespace tarn::test {

class AllocationCounter {
public:
    /// Starts a measurement: the peak becomes the bytes in use now.
    static void resetPeak();
    /// Heap bytes in use.
    static int64_t current();
    /// The most heap bytes in use since resetPeak().
    static int64_t peak();
    /// False where the counter is known to miss allocations, so that no bound measured there would mean
    /// anything: under ThreadSanitizer its hooks saw 2.3 MB of a 1024 x 1024 decode that takes over 6 MB,
    /// and under Valgrind the allocator is Valgrind's own.
    static bool seesEveryAllocation();
};

/// The peak heap growth while `work` runs.
template <typename Work>
int64_t peakGrowthDuring(Work&& work)
{
    AllocationCounter::resetPeak();
    const int64_t before = AllocationCounter::current();
    work();
    return AllocationCounter::peak() - before;
}

}  // namespace tarn::test
