/*
 * Counts heap use through the sanitizer's malloc and free hooks, installed on first use and only
 * when the weak runtime symbols resolve. Allocations add their requested size to a held total,
 * raise a shared peak, and grow two running totals that frees never lower. Frees subtract the size
 * the runtime reports. HeapUse records the three counters when made and resets the shared peak to
 * the held total, so its readings are differences since then.
 */
#include "tests/support/HeapUse.h"

#include <atomic>
#include <cstddef>

// The sanitizers' allocator interface; weak, so that a build without a sanitizer links and counts nothing.
extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                                    void (*free_hook)(const volatile void*));
__attribute__((weak)) std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> mostHeld{0};
std::atomic<std::uint64_t> allocationCount{0};
std::atomic<std::uint64_t> allocatedBytes{0};

void onMalloc(const volatile void*, std::size_t size) {
    const std::int64_t now = held.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
                             static_cast<std::int64_t>(size);
    std::int64_t most = mostHeld.load(std::memory_order_relaxed);
    while (now > most && !mostHeld.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
}

void onFree(const volatile void* p) {
    if (p) held.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

bool installHooks() {
    // An unresolved weak symbol has a null address, so these checks keep a build without a
    // sanitizer from calling through null.
    return __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
           __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) > 0;
}

bool hooksInstalled() {
    // A function-local static, so the hooks are installed once, on the first call, even from
    // racing threads.
    static const bool installed = installHooks();
    return installed;
}

}  // namespace

namespace testsupport {

bool heapUseCounted() { return hooksInstalled(); }

// The comma expression installs the hooks before the held total is read.
HeapUse::HeapUse()
    : startBytes_((hooksInstalled(), held.load())),
      startAllocations_(allocationCount.load()),
      startBytesAllocated_(allocatedBytes.load()) {
    mostHeld.store(startBytes_);
}

std::int64_t HeapUse::peakBytes() const { return mostHeld.load() - startBytes_; }
std::uint64_t HeapUse::allocations() const { return allocationCount.load() - startAllocations_; }
std::uint64_t HeapUse::bytesAllocated() const { return allocatedBytes.load() - startBytesAllocated_; }

}  // namespace testsupport
