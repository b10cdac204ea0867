#pragma once

#include <cstdint>

namespace testsupport {

// Counts the allocations made through operator new (every form) by the calling thread. A test program that links
// this replaces the global operator new and delete with counting ones.
std::uint64_t allocationsOnThisThread();

// The heap of the whole process (malloc and operator new alike, every thread) while the scope lives: the most bytes it
// held at once above what it held when the scope began, and the blocks handed out. Each block is counted as the C
// library's allocator holds it: its size and an eight-byte head, rounded up to 16 bytes, 32 at least, so the figures
// stand for a build without sanitizers. The count comes from the sanitizer allocator's hooks; a build without a
// sanitizer has none, and available() is false there.
class HeapPeak {
public:
    HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    static bool available();
    std::uint64_t peakBytes() const;
    std::uint64_t blocks() const;

private:
    std::int64_t startBytes_;
    std::uint64_t startBlocks_;
};

}  // namespace testsupport
