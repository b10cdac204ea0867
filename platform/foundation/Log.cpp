/*
 * Sends each log line to one process-wide sink, or to standard output when no sink is installed. A
 * mutex guards the sink, and each line is written while that mutex is held. queueLogLine and
 * queueLogLineNoAlloc defer the write to the main queue: the first through a lambda that owns the
 * text, the second by copying bytes into a hand-off ring along with writeHandedOffLine, which ends
 * in writeLogLine. LogCapture installs itself as the sink and puts the old sink back when
 * destroyed.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <utility>

#include "filewriter/printable.h"
#include "filewriter/shown_output.h"
#include "platform/dispatch/MainQueue.h"

namespace foundation {
namespace {

// A function-local static is built on first use, so even a line logged during static
// initialization finds the mutex ready.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

void writeToStandardOutput(std::string_view line) {
    const std::string shown = shownLogLine(line);
    filewriter::put(stdout, shown);
    filewriter::put(stdout, "\n");
    std::fflush(stdout);
}

// Called later from the ring on the main queue, with the copied bytes; the context pointer is
// unused because queueLogLineNoAlloc passes nullptr.
void writeHandedOffLine(void*, const std::byte* payload, std::size_t sizeBytes) {
    writeLogLine(std::string_view(reinterpret_cast<const char*>(payload), sizeBytes));
}

// The longest prefix of line that fits in maxBytes without splitting a UTF-8 sequence.
std::size_t fittingLength(std::string_view line, std::size_t maxBytes) {
    if (line.size() <= maxBytes) {
        return line.size();
    }
    std::size_t length = maxBytes;
    // This steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands before a lead
    // byte. For "abc€" (6 bytes) and maxBytes 4: byte 4 is 0x82, so length drops to 3; byte 3 is
    // 0xE2, so the result is 3, "abc".
    while (length > 0 && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

}  // namespace

std::string shownLogLine(std::string_view line) {
    while (line.starts_with('\n')) line.remove_prefix(1);
    while (line.ends_with('\n')) line.remove_suffix(1);
    return filewriter::printable(line);
}

void writeLogLine(std::string_view line) {
    // std::mutex is not recursive, so a sink that logs would block on itself. Holding the lock
    // also keeps setLogSink from swapping the sink mid-line.
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(line);
    } else {
        writeToStandardOutput(line);
    }
}

void queueLogLine(std::string line) {
    // The lambda owns the moved string, so the caller's buffer may go away before the main queue
    // runs it.
    dispatch::MainQueue::shared().async([line = std::move(line)] { writeLogLine(line); });
}

bool queueLogLineNoAlloc(dispatch::HandoffRing& ring, std::string_view line) noexcept {
    const std::size_t length = fittingLength(line, dispatch::HandoffRing::kPayloadBytes);
    return ring.pushBytesNoAlloc(&writeHandedOffLine, nullptr, line.data(), length);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    // std::exchange hands back the replaced sink while the lock is still held.
    return std::exchange(currentSink(), std::move(sink));
}

LogCapture::LogCapture() {
    // The lambda captures this, so the destructor must restore previous_ before the object goes
    // away.
    previous_ = setLogSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

LogCapture::~LogCapture() {
    setLogSink(std::move(previous_));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace foundation
