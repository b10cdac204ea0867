#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dispatch/HandoffSource.h"
#include "platform/dispatch/RecordRing.h"

// The instrument's MIDI output on its way from the render thread to the main queue, which hands each message, whole
// and in order, to deliver. Messages are packed into one ring of bytes, so that it holds a song start's burst (every
// channel's resets and program, and the song's first seconds) while the main queue is still busy building the
// window. A message that finds no room is dropped whole and counted; the count is logged once the ring is empty.
//
// Threads: made, attached to the main queue, detached and destroyed off the render thread. push() on the one render
// thread; runOne() and reportLost() on the main queue.
class InstrumentMIDIOut final : public dispatch::HandoffSource {
public:
    using Deliver = std::function<void(const std::vector<std::uint8_t>& message)>;

    // Room for thousands of short messages, and for the longest system-exclusive message a few times over.
    static constexpr std::size_t kCapacityBytes = 256 * 1024;

    explicit InstrumentMIDIOut(Deliver deliver);

    // Render thread: queues the message's length bytes and wakes the main queue, so that the message reaches the
    // MIDI ports at once. Never allocates, locks or waits.
    void push(const std::uint8_t* bytes, std::size_t length) noexcept;

    // Main queue: delivers the oldest waiting message; when none waits, reports what was lost since the last report.
    bool runOne() override;
    // Main queue: logs the count of messages dropped since the last report, if any.
    void reportLost();

private:
    Deliver deliver_;
    dispatch::RecordRing ring_{kCapacityBytes};
    std::atomic<std::size_t> lastLostLength_{0};
    std::uint64_t reported_ = 0;          // main queue
    std::vector<std::uint8_t> message_;  // main queue
};
