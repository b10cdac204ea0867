/*
 * Packs each record as a four-byte length followed by its bytes, at byte positions that only grow.
 * Head minus tail is the room in use, and a position modulo the capacity is its offset; copies
 * wrap past the end. Each side copies first, then publishes its counter with release, and the
 * other side acquires it.
 */
#include "platform/dispatch/RecordRing.h"

#include <algorithm>
#include <cstring>

namespace dispatch {

// At least one header and one byte, so the smallest record fits and the modulo never divides by
// zero.
RecordRing::RecordRing(std::size_t capacityBytes)
    : capacity_(std::max(capacityBytes, kHeaderBytes + 1)), bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)) {}

// An empty record has no bytes to copy, and may come without an address.
void RecordRing::write(std::uint64_t at, const void* bytes, std::size_t size) noexcept {
    if (size == 0) return;
    const std::size_t offset = static_cast<std::size_t>(at % capacity_);
    // With capacity 16, at 30 and size 4: offset 14, first 2, and the other 2 bytes go to the
    // start.
    const std::size_t first = std::min(size, capacity_ - offset);
    std::memcpy(bytes_.get() + offset, bytes, first);
    std::memcpy(bytes_.get(), static_cast<const std::uint8_t*>(bytes) + first, size - first);
}

void RecordRing::read(std::uint64_t at, void* bytes, std::size_t size) const noexcept {
    if (size == 0) return;
    const std::size_t offset = static_cast<std::size_t>(at % capacity_);
    const std::size_t first = std::min(size, capacity_ - offset);
    std::memcpy(bytes, bytes_.get() + offset, first);
    std::memcpy(static_cast<std::uint8_t*>(bytes) + first, bytes_.get(), size - first);
}

bool RecordRing::pushNoAlloc(const void* record, std::size_t sizeBytes) noexcept {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t used = head - tail_.load(std::memory_order_acquire);
    // The first test keeps header plus size from overflowing; the second compares that with the
    // room the consumer has freed.
    if (sizeBytes > capacity_ - kHeaderBytes || kHeaderBytes + sizeBytes > capacity_ - used) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const auto size = static_cast<std::uint32_t>(sizeBytes);
    write(head, &size, kHeaderBytes);
    write(head + kHeaderBytes, record, sizeBytes);
    head_.store(head + kHeaderBytes + sizeBytes, std::memory_order_release);
    return true;
}

bool RecordRing::pop(std::vector<std::uint8_t>& record) {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) {
        return false;
    }
    std::uint32_t size = 0;
    read(tail, &size, kHeaderBytes);
    record.resize(size);
    read(tail + kHeaderBytes, record.data(), size);
    // Released only after the copy, so the producer never overwrites bytes still being read.
    tail_.store(tail + kHeaderBytes + size, std::memory_order_release);
    return true;
}

}  // namespace dispatch
