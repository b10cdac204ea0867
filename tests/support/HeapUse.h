#pragma once

#include <cstdint>

namespace testsupport {

// What the heap holds, counted by the sanitizer's allocator on every thread, so that C libraries' malloc counts as
// well as operator new. Builds without a sanitizer count nothing: heapUseCounted() says whether this one does.
bool heapUseCounted();

// Counts from the moment it is made: the most bytes held at once above what was held when it was made, and the
// number of allocations and of bytes allocated in all (a measure of the work done, never of time).
class HeapUse {
public:
    HeapUse();
    std::int64_t peakBytes() const;
    std::uint64_t allocations() const;
    std::uint64_t bytesAllocated() const;

private:
    std::int64_t startBytes_;
    std::uint64_t startAllocations_;
    std::uint64_t startBytesAllocated_;
};

}  // namespace testsupport
