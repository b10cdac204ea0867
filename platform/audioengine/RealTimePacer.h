#pragma once
// Keeps an output thread from handing a device samples faster than real time when the device takes them at once
// (ALSA's "null" device, a file, a pipe): after each write the thread sleeps until the clock has caught up with the
// frames written, less what the device's buffer holds. A device that once makes the writer wait keeps time itself;
// from then on the pacer stays out of its way, so a device clock a little faster than the system's is never held
// back.
//
// Threads: the one output thread, while it runs; start() before that thread begins.

#include <chrono>
#include <cstdint>

namespace audioengine {

class RealTimePacer {
public:
    // headroomFrames: how far the frames written may run ahead of the clock, the device's buffer.
    RealTimePacer(double sampleRateHz, uint64_t headroomFrames);

    // Counts from now, with no frames written, pacing.
    void start();
    // The device made the writer wait: it keeps time itself.
    void deviceWaited() noexcept { pacing_ = false; }
    bool pacing() const noexcept { return pacing_; }

    // After frames more frames were written, elapsed after start(): how long to wait before the next write.
    std::chrono::nanoseconds waitAfter(uint64_t frames, std::chrono::nanoseconds elapsed) noexcept;
    // The same on the steady clock, sleeping that long.
    void wrote(uint64_t frames);

private:
    double sampleRateHz_;
    uint64_t headroomFrames_;
    uint64_t framesWritten_ = 0;
    bool pacing_ = true;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace audioengine
