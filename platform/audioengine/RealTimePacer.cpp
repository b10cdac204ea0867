/*
 * Implements the pacer's arithmetic: waitAfter() adds frames to a running total and turns the
 * frames past the headroom into a due time at the sample rate, and wrote() measures elapsed time
 * on the steady clock since start() and sleeps the difference.
 */
#include "platform/audioengine/RealTimePacer.h"

#include <thread>

namespace audioengine {

RealTimePacer::RealTimePacer(double sampleRateHz, uint64_t headroomFrames)
    : sampleRateHz_(sampleRateHz > 0 ? sampleRateHz : 1.0), headroomFrames_(headroomFrames) {}

void RealTimePacer::start() {
    framesWritten_ = 0;
    pacing_ = true;
    started_ = std::chrono::steady_clock::now();
}

std::chrono::nanoseconds RealTimePacer::waitAfter(uint64_t frames, std::chrono::nanoseconds elapsed) noexcept {
    framesWritten_ += frames;
    if (!pacing_ || framesWritten_ <= headroomFrames_) return std::chrono::nanoseconds{0};
    // At 48000 Hz with 4800 frames of headroom, 9600 frames written are due 100 ms after start();
    // at 60 ms elapsed the wait is 40 ms.
    const auto due = std::chrono::nanoseconds(
        static_cast<int64_t>(static_cast<double>(framesWritten_ - headroomFrames_) * 1e9 / sampleRateHz_));
    return due > elapsed ? due - elapsed : std::chrono::nanoseconds{0};
}

void RealTimePacer::wrote(uint64_t frames) {
    const auto wait = waitAfter(frames, std::chrono::steady_clock::now() - started_);
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

}  // namespace audioengine
