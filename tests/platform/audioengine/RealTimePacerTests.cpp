/*
 * Checks that the pacer makes a writer wait once the frames it has written run more than a set
 * headroom ahead of the clock, and that it stops holding back once the device itself has made the
 * writer wait, until the next start. The first test's cases share one pacer, so their frame counts
 * add up.
 */
#include "platform/audioengine/RealTimePacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using audioengine::RealTimePacer;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(RealTimePacer, WritesAheadOfTheClockBeyondTheHeadroomWaitForIt) {
    // 1000 Hz: a frame is a millisecond; 3 frames of headroom.
    struct Case {
        uint64_t frames;
        milliseconds elapsed;
        milliseconds wait;
    };
    // Written frames add up from case to case: 2 (inside 3 of headroom), 4 (1 ms due), 14 (due at
    // 14 - 3 = 11 ms, so 6 ms after 5), then 15 (due at 12 ms, already past at 20 ms).
    const Case cases[] = {
        {2, milliseconds(0), milliseconds(0)},    // within the headroom
        {2, milliseconds(0), milliseconds(1)},    // 4 written, 1 beyond it
        {10, milliseconds(5), milliseconds(6)},   // 14 written: due at 11
        {1, milliseconds(20), milliseconds(0)},   // behind the clock: no wait
    };
    RealTimePacer pacer(1000.0, 3);
    pacer.start();
    for (const Case& c : cases) EXPECT_EQ(pacer.waitAfter(c.frames, c.elapsed), nanoseconds(c.wait)) << c.frames;
}

TEST(RealTimePacer, ADeviceThatMadeTheWriterWaitIsNeverHeldBack) {
    RealTimePacer pacer(1000.0, 3);
    pacer.start();
    EXPECT_GT(pacer.waitAfter(100, milliseconds(0)).count(), 0);
    // After this call even 1000 frames at time zero bring no wait; only a new start turns pacing
    // back on.
    pacer.deviceWaited();
    EXPECT_EQ(pacer.waitAfter(1000, milliseconds(0)).count(), 0);
    pacer.start();
    EXPECT_TRUE(pacer.pacing()) << "a new start paces again";
    EXPECT_EQ(pacer.waitAfter(3, milliseconds(0)).count(), 0);
}

}  // namespace
