#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dispatch {

// A preallocated single-producer, single-consumer ring of byte records of any length, packed one after the other:
// a record takes its own bytes and a four-byte length, so a three-byte MIDI message costs seven bytes where a
// HandoffRing entry costs 256. It carries bursts of small records from a thread that must not allocate, lock or wait
// (the render thread) to the main queue.
//
// Threads: exactly one producer thread pushes; exactly one consumer thread pops. Construction and destruction
// allocate and free; do them off the producer thread.
class RecordRing final {
public:
    // Bytes one record takes beyond its own.
    static constexpr std::size_t kHeaderBytes = sizeof(std::uint32_t);

    // capacityBytes: room for records and their headers together (at least one header and one byte).
    explicit RecordRing(std::size_t capacityBytes);

    // Producer thread only. Copies the record whole, or, when it does not fit in the room left, drops it whole and
    // counts it. Never allocates, locks or waits.
    bool pushNoAlloc(const void* record, std::size_t sizeBytes) noexcept;

    // Consumer thread only. Copies the oldest record into record (resized to it) and takes it from the ring; false,
    // leaving record as it was, when none waits.
    bool pop(std::vector<std::uint8_t>& record);

    // Records dropped for want of room. Any thread.
    std::uint64_t droppedCount() const noexcept { return dropped_.load(std::memory_order_relaxed); }
    std::size_t capacityBytes() const noexcept { return capacity_; }

private:
    void write(std::uint64_t at, const void* bytes, std::size_t size) noexcept;
    void read(std::uint64_t at, void* bytes, std::size_t size) const noexcept;

    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    alignas(64) std::atomic<std::uint64_t> head_{0};  // bytes the producer has written
    alignas(64) std::atomic<std::uint64_t> tail_{0};  // bytes the consumer has taken
    std::atomic<std::uint64_t> dropped_{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};

}  // namespace dispatch
