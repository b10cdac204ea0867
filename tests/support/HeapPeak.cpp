/*
 * Counts heap use through the sanitizer runtime's malloc and free hooks, so only AddressSanitizer
 * or ThreadSanitizer builds count anything. Each allocation adds its rounded size to a shared held
 * total, raises a shared peak, and bumps a block count. Each free of a block the sanitizer owns
 * subtracts its rounded size. A HeapPeak records the held total and block count when made and
 * resets the shared peak to that total, so its figures are differences since then. A HeapPeak made
 * while another lives restarts the peak for both.
 */
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

// GCC names the sanitizer it builds with by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESTSUPPORT_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESTSUPPORT_HEAP_HOOKS 1
#endif
#endif

#ifdef TESTSUPPORT_HEAP_HOOKS
// The sanitizer runtimes' allocator calls (GCC ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_get_ownership(const volatile void* p);
}
#endif

namespace {

std::atomic<std::int64_t> heldBytes{0};
std::atomic<std::int64_t> mostHeldBytes{0};
std::atomic<std::uint64_t> handedOut{0};

std::int64_t asHeld(std::size_t size) {
    // Adds 8, rounds up to a multiple of 16, and takes at least 32: 1 byte counts as 32, 100 bytes
    // count as 112.
    return static_cast<std::int64_t>(std::max<std::size_t>(32, (size + 8 + 15) / 16 * 16));
}

#ifdef TESTSUPPORT_HEAP_HOOKS
void onAllocate(const volatile void*, std::size_t size) {
    handedOut.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t now = heldBytes.fetch_add(asHeld(size), std::memory_order_relaxed) + asHeld(size);
    std::int64_t most = mostHeldBytes.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads most, so the loop ends once the peak is at least
    // now, whichever thread raised it.
    while (now > most && !mostHeldBytes.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void* p) {
    if (p != nullptr && __sanitizer_get_ownership(p) != 0) {
        heldBytes.fetch_sub(asHeld(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
    }
}

// The hooks go in once, before the first scope; they count from then on.
const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree) != 0;
#else
const bool installed = false;
#endif

}  // namespace

namespace testsupport {

HeapPeak::HeapPeak()
    : startBytes_(heldBytes.load(std::memory_order_relaxed)), startBlocks_(handedOut.load(std::memory_order_relaxed)) {
    mostHeldBytes.store(startBytes_, std::memory_order_relaxed);
}

bool HeapPeak::available() { return installed; }

std::uint64_t HeapPeak::peakBytes() const {
    // Clamped at 0, because a later HeapPeak can reset the shared peak below this start.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, mostHeldBytes.load(std::memory_order_relaxed) - startBytes_));
}

// Frees never lower this count.
std::uint64_t HeapPeak::blocks() const { return handedOut.load(std::memory_order_relaxed) - startBlocks_; }

}  // namespace testsupport
