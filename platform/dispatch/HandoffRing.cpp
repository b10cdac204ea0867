/*
 * Implements the ring with two ever-growing 64-bit counters. The producer fills the slot at head %
 * capacity and publishes it by storing head + 1 with release. The consumer reads the slot at tail
 * after an acquire load of head, then frees it by storing tail + 1. head - tail is the number of
 * waiting entries.
 */
#include "platform/dispatch/HandoffRing.h"

namespace dispatch {

// A capacity of 0 becomes 1, so head % capacity never divides by zero.
HandoffRing::HandoffRing(std::size_t capacityEntries)
    : capacity_(capacityEntries == 0 ? 1 : capacityEntries), entries_(std::make_unique_for_overwrite<Entry[]>(capacity_)) {}

HandoffRing::~HandoffRing() = default;

bool HandoffRing::pushBytesNoAlloc(BytesHandler handler, void* context, const void* payload,
                                   std::size_t sizeBytes) noexcept {
    // The handler is stored with its type erased; invokeBytes casts it back to BytesHandler when
    // the entry runs.
    return pushEntry(&invokeBytes, reinterpret_cast<GenericFunction>(handler), context, payload, sizeBytes);
}

void HandoffRing::invokeBytes(GenericFunction handler, void* context, const std::byte* payload, std::size_t size) {
    reinterpret_cast<BytesHandler>(handler)(context, payload, size);
}

bool HandoffRing::pushEntry(Invoker invoke, GenericFunction handler, void* context, const void* payload,
                            std::size_t sizeBytes) noexcept {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    // Example with capacity 4: head 9 and tail 5 mean 4 entries are waiting, so the ring is full
    // and the push is dropped. The acquire on tail orders this after the consumer's copy of the
    // slot.
    if (sizeBytes > kPayloadBytes || head - tail_.load(std::memory_order_acquire) >= capacity_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Entry& entry = entries_[head % capacity_];
    entry.invoke = invoke;
    entry.handler = handler;
    entry.context = context;
    entry.sizeBytes = sizeBytes;
    if (sizeBytes > 0) {
        std::memcpy(entry.payload, payload, sizeBytes);
    }
    head_.store(head + 1, std::memory_order_release);
    wakeQueue();
    return true;
}

bool HandoffRing::runOne() {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) {
        return false;
    }
    // Copy out first so the producer may reuse the slot while the handler runs.
    const Entry entry = entries_[tail % capacity_];
    tail_.store(tail + 1, std::memory_order_release);
    entry.invoke(entry.handler, entry.context, entry.payload, entry.sizeBytes);
    return true;
}

}  // namespace dispatch
