/*
 * Carries the instrument's MIDI output from the render thread to the main queue through a byte
 * ring, delivering each popped message in order and logging the drops.
 */
#include "Orvo_Tunedeck/engine/InstrumentMIDIOut.h"

#include <string>
#include <utility>

#include "shared/globals/Print.h"

InstrumentMIDIOut::InstrumentMIDIOut(Deliver deliver) : deliver_(std::move(deliver)) {}

void InstrumentMIDIOut::push(const std::uint8_t* bytes, std::size_t length) noexcept {
    // A full ring drops the message whole and sends no wake-up; only its length is kept, for the
    // report.
    if (!ring_.pushNoAlloc(bytes, length)) {
        lastLostLength_.store(length, std::memory_order_relaxed);
        return;
    }
    wakeQueue();
}

bool InstrumentMIDIOut::runOne() {
    // An empty ring ends this run and reports any drops made since the previous report.
    if (!ring_.pop(message_)) {
        reportLost();
        return false;
    }
    deliver_(message_);
    return true;
}

void InstrumentMIDIOut::reportLost() {
    const std::uint64_t dropped = ring_.droppedCount();
    // Only the drops since the last report are logged, so each drop is logged once.
    if (dropped == reported_) return;
    safeprint("AudioEngine::onMIDI() : ERROR: " + std::to_string(dropped - reported_) +
              " MIDI message(s) of the instrument were not sent (the last of them " +
              std::to_string(lastLostLength_.load(std::memory_order_relaxed)) +
              " bytes): no room to hand them to the main queue.");
    reported_ = dropped;
}
