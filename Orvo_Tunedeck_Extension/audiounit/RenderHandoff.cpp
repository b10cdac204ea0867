/*
 * Carries what the render thread produces to the main queue. Parameter changes and copies of sent
 * MIDI messages share one ordered record ring, and the message bytes sit in a separate circular
 * store that is indexed by running counts. written_ (render side) and released_ (main queue) bound
 * the bytes still in use. A parameter change that finds the ring full goes to the mailbox instead.
 * runOne() pops one record, and it takes from the mailbox only once the ring is empty. Each
 * parameter change carries its ParameterChangeOrder number from the push to admit(), which decides
 * whether the handler runs.
 */
#include "Orvo_Tunedeck_Extension/audiounit/RenderHandoff.h"

#include <cstring>
#include <string>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"

RenderHandoff::RenderHandoff(ParameterHandler parameterHandler, void* parameterContext,
                             std::shared_ptr<ParameterChangeOrder> order, std::shared_ptr<AUMIDIMonitor> monitor,
                             std::shared_ptr<AUMIDIRecorder> recorder)
    : RenderHandoff(parameterHandler, parameterContext, std::move(order), std::move(monitor), std::move(recorder),
                    Room{}) {}

RenderHandoff::RenderHandoff(ParameterHandler parameterHandler, void* parameterContext,
                             std::shared_ptr<ParameterChangeOrder> order, std::shared_ptr<AUMIDIMonitor> monitor,
                             std::shared_ptr<AUMIDIRecorder> recorder, Room room)
    : parameterHandler_(parameterHandler),
      parameterContext_(parameterContext),
      order_(std::move(order)),
      monitor_(std::move(monitor)),
      recorder_(std::move(recorder)),
      parameters_(room.parameterAddresses),
      records_(room.records),
      lines_("RenderHandoff", kLineCapacity),
      byteCount_(room.bytes < 1 ? 1 : room.bytes),
      bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(byteCount_)) {
    // The destructor detaches in the reverse order of these attaches.
    dispatch::MainQueue::shared().attach(*this);
    dispatch::MainQueue::shared().attach(lines_);
}

RenderHandoff::~RenderHandoff() {
    dispatch::MainQueue::shared().detach(lines_);
    dispatch::MainQueue::shared().detach(*this);
}

bool RenderHandoff::pushParameter(AUParameterAddress address, AUValue value) noexcept {
    // A change of an address that waits in the mailbox joins it there, so that no older value comes after it.
    const std::uint64_t number = order_->number();
    // The fallbacks run in a fixed order. First, a value already waiting for the address is
    // replaced. Otherwise the change goes to the ring, where it stays in sequence with the
    // messages. Only when the ring is full does it wait in the mailbox. Taking the number first
    // means every path carries the same number.
    if (parameters_.replaceWaiting(address, value, number) ||
        records_.push(Record{0, address, number, 0, value, 0, true}) || parameters_.put(address, value, number)) {
        wakeQueue();
        return true;
    }
    lostParameters_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool RenderHandoff::pushMonitored(std::uint8_t type, const std::uint8_t* bytes, std::uint32_t length,
                                  AUEventSampleTime time) noexcept {
    const std::uint64_t size = byteCount_;
    // A message that would run past the end of the store starts at its beginning; the bytes skipped go with it.
    const std::uint64_t offset = written_ % size;
    // Example: size 100, written_ 90, length 20. offset is 90, and 90 + 20 overruns the store, so
    // start becomes 100 and the message is copied to index 0. written_ then becomes 120, and the
    // 10 skipped bytes count as used.
    const std::uint64_t start = offset + length > size ? written_ + (size - offset) : written_;
    // start + length - released_ is the span of bytes still in use once this message is added; it
    // may not exceed the store.
    if (length > size || start + length - released_.load(std::memory_order_acquire) > size) {
        droppedMessages_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::memcpy(bytes_.get() + start % size, bytes, length);
    // If the ring is full, written_ is not advanced, so the bytes just copied are overwritten by
    // the next message.
    if (!records_.push(Record{time, start, 0, length, 0.0f, type, false})) {
        droppedMessages_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // written_ is advanced only after the record is in the ring.
    written_ = start + length;
    wakeQueue();
    return true;
}

bool RenderHandoff::pushLine(std::string_view line) noexcept { return lines_.push(line); }

std::uint64_t RenderHandoff::droppedCount() const noexcept {
    return lines_.droppedCount() + droppedMessages_.load(std::memory_order_relaxed) +
           lostParameters_.load(std::memory_order_relaxed);
}

bool RenderHandoff::runOne() {
    Record record;
    bool ran = false;
    if (records_.pop(record)) {
        if (record.parameter) {
            // For a parameter record, the start field holds the address.
            deliverParameter(record.start, record.value, record.number);
        } else {
            deliverMessage(record);
        }
        ran = true;
    } else {
        // The mailbox is taken from only when the ring is empty, that is, once the main queue has
        // caught up with the ordered changes.
        ran = parameters_.takeWaiting(&RenderHandoff::deliverWaitingParameter, this) > 0;
    }
    reportDrops();
    return ran;
}

void RenderHandoff::deliverWaiting() {
    // First the records and the mailbox, until runOne() finds nothing; then the log lines.
    while (runOne()) {
    }
    while (lines_.runOne()) {
    }
}

void RenderHandoff::deliverParameter(AUParameterAddress address, AUValue value, std::uint64_t number) {
    // admit() compares number with what was last applied for the address; an older change is
    // skipped here.
    if (order_->admit(address, number)) {
        const ParameterChangeOrder::Replay replay(*order_);
        parameterHandler_(parameterContext_, address, value);
    }
}

void RenderHandoff::deliverWaitingParameter(void* context, AUParameterAddress address, AUValue value,
                                            std::uint64_t number) {
    static_cast<RenderHandoff*>(context)->deliverParameter(address, value, number);
}

void RenderHandoff::deliverMessage(const Record& record) {
    const AUMIDIEventEx copy(record.type, bytes_.get() + record.start % byteCount_, record.length, record.time);
    // Releasing up to this message's end lets pushMonitored() reuse every byte before it. Records
    // leave the ring in order, so released_ only grows.
    released_.store(record.start + record.length, std::memory_order_release);
    monitor_->addMonitoring(copy);
    if (recorder_->isRecording()) {
        recorder_->record(copy);
    }
}

void RenderHandoff::reportDrops() {
    reportDrop(droppedMessages_.load(std::memory_order_relaxed), reportedMessages_,
               " copies of sent MIDI messages found no room on their way to the monitor and the recorder and were "
               "dropped.");
    reportDrop(lostParameters_.load(std::memory_order_relaxed), reportedParameters_,
               " host parameter changes were lost: every address slot held another address.");
}

void RenderHandoff::reportDrop(std::uint64_t count, std::uint64_t& reported, const char* what) {
    // Logs only the drops since the last report. Example: count 12 with reported 9 logs "3", then
    // sets reported to 12.
    if (count != reported) {
        foundation::writeLogLine("RenderHandoff : " + std::to_string(count - reported) + what);
        reported = count;
    }
}
