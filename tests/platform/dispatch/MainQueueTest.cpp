#include "platform/dispatch/MainQueue.h"

#include "platform/dispatch/HandoffRing.h"
#include "tests/support/MainQueueWait.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using dispatch::MainQueue;

TEST(MainQueue, RunsTasksInOrderOnlyWhenDrained) {
    MainQueue queue;
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) {
        queue.async([&ran, i] { ran.push_back(i); });
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.drain(), 5u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainQueue, DrainRunsTasksQueuedByTasksAfterTheOnesBefore) {
    MainQueue queue;
    std::vector<std::string> ran;
    queue.async([&] {
        ran.push_back("a");
        queue.async([&] { ran.push_back("c"); });
    });
    queue.async([&] { ran.push_back("b"); });
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MainQueue, TasksFromEachThreadKeepTheirOrder) {
    MainQueue queue;
    constexpr int kPerThread = 2000;
    std::vector<int> seenFromA;
    std::vector<int> seenFromB;
    std::thread a([&] {
        for (int i = 0; i < kPerThread; ++i) queue.async([&seenFromA, i] { seenFromA.push_back(i); });
    });
    std::thread b([&] {
        for (int i = 0; i < kPerThread; ++i) queue.async([&seenFromB, i] { seenFromB.push_back(i); });
    });
    // Drain while the producers run, so that the queue is read and written at once.
    while (seenFromA.size() + seenFromB.size() < 2 * kPerThread) {
        queue.drain();
    }
    a.join();
    b.join();
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i) expected[i] = i;
    EXPECT_EQ(seenFromA, expected);
    EXPECT_EQ(seenFromB, expected);
}

TEST(MainQueue, RunLoopRunsQueuedTasksAndReturnsAfterStop) {
    MainQueue queue;
    std::vector<int> ran;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) queue.async([&ran, i] { ran.push_back(i); });
        queue.async([&] { queue.stop(); });
    });
    queue.run();
    producer.join();
    ASSERT_EQ(ran.size(), 100u);
    EXPECT_EQ(ran.back(), 99);
}

TEST(MainQueue, TellsALoopThatDrivesItHowLongItMaySleep) {
    using std::chrono::nanoseconds;
    MainQueue queue;
    EXPECT_EQ(queue.idleTime(), nanoseconds::max()) << "nothing scheduled: only a task can bring work";
    queue.async([] {});
    EXPECT_EQ(queue.idleTime(), nanoseconds::zero()) << "a task waits";
    testsupport::settleMainQueue(queue);
    auto timer = queue.scheduleRepeatingTimer(3600, [](dispatch::Timer&) {});
    EXPECT_GT(queue.idleTime(), nanoseconds::zero());
    EXPECT_LE(queue.idleTime(), std::chrono::hours(1)) << "until the timer";
    timer->invalidate();
    queue.drain();
    EXPECT_EQ(queue.idleTime(), nanoseconds::max());
    dispatch::HandoffRing ring(4);
    queue.attach(ring);
    EXPECT_EQ(queue.idleTime(), nanoseconds::zero()) << "woken by the attach: one more look before sleeping";
    queue.drain();
    EXPECT_EQ(queue.idleTime(), nanoseconds::max()) << "a ring's producer wakes the loop: no look on a clock";
    queue.detach(ring);
}

// Whether the descriptor a loop polls for the queue is readable now, without waiting.
bool wakeReadable(const MainQueue& queue) {
    pollfd wake{queue.wakeDescriptor(), POLLIN, 0};
    return ::poll(&wake, 1, 0) == 1;
}

void countEntry(void* context, const int&) { ++*static_cast<int*>(context); }

// Signals the descriptor took since it was last cleared; clears it.
std::uint64_t takeSignals(const MainQueue& queue) {
    std::uint64_t count = 0;
    return ::read(queue.wakeDescriptor(), &count, sizeof count) == sizeof count ? count : 0;
}

// However long the queue has been quiet, a hand-off pushed on another thread (the render thread) makes the
// descriptor readable and the queue due at once: the loop is woken by the push itself, not
// by a clock.
TEST(MainQueue, AHandOffFromAnotherThreadWakesTheQueueAtOnce) {
    MainQueue queue;
    dispatch::HandoffRing ring(8);
    queue.attach(ring);
    int ran = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testsupport::settleMainQueue(queue);
        EXPECT_FALSE(wakeReadable(queue)) << "quiet: nothing to wake for";
        EXPECT_EQ(queue.idleTime(), std::chrono::nanoseconds::max());
        std::thread([&] {
            for (int i = 0; i < 3; ++i) ring.pushNoAlloc(&countEntry, &ran, i);
        }).join();
        EXPECT_TRUE(wakeReadable(queue));
        EXPECT_EQ(queue.idleTime(), std::chrono::nanoseconds::zero());
        EXPECT_EQ(queue.drain(), 3u);
    }
    EXPECT_EQ(ran, 9);
    testsupport::settleMainQueue(queue);
    queue.detach(ring);
    ring.pushNoAlloc(&countEntry, &ran, 0);
    EXPECT_FALSE(wakeReadable(queue)) << "a detached ring wakes nothing";
}

// A program that drains its queue after each render cycle and never sleeps on it (the offline render) is not woken
// by each cycle's hand-offs: the wake stays up after the first raise, and the descriptor is signalled once in all.
// A loop that then sleeps lowers it, and the next hand-off signals again.
TEST(MainQueue, DrainingWithoutSleepingLeavesTheWakeUpSoHandOffsSignalOnce) {
    MainQueue queue;
    dispatch::HandoffRing ring(8);
    queue.attach(ring);
    int ran = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        std::thread([&] { ring.pushNoAlloc(&countEntry, &ran, cycle); }).join();
        EXPECT_EQ(queue.drain(), 1u);
    }
    EXPECT_EQ(ran, 100);
    EXPECT_EQ(takeSignals(queue), 1u) << "the attach's raise, and none for the hand-offs after it";
    EXPECT_EQ(queue.idleTime(), std::chrono::nanoseconds::zero()) << "woken: a last look before sleeping";
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(queue.idleTime(), std::chrono::nanoseconds::max());
    ring.pushNoAlloc(&countEntry, &ran, 0);
    EXPECT_TRUE(wakeReadable(queue));
    EXPECT_EQ(takeSignals(queue), 1u);
    queue.detach(ring);
}

// The run loop with nothing but a ring has no reason to wake by itself: an entry pushed on another thread, which stops
// the loop, ends it. A guard stops it too, but only after a minute, and says so.
TEST(MainQueue, RunLoopIsWokenByAHandOff) {
    MainQueue queue;
    dispatch::HandoffRing ring(4);
    queue.attach(ring);
    queue.drain();
    std::promise<void> ended;
    std::atomic<bool> guardStopped{false};
    std::thread guard([&, done = ended.get_future()] {
        if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return;
        guardStopped = true;
        queue.stop();
    });
    std::thread render([&] {
        ring.pushNoAlloc(+[](void* context, const int&) { static_cast<MainQueue*>(context)->stop(); },
                         static_cast<void*>(&queue), 0);
    });
    queue.run();
    ended.set_value();
    render.join();
    guard.join();
    EXPECT_FALSE(guardStopped.load()) << "the loop slept through the hand-off";
    queue.detach(ring);
}

TEST(MainQueue, TasksQueuedFromAnyThreadAndStopWakeTheLoopThatDrivesIt) {
    MainQueue queue;
    std::atomic<int> wakes{0};
    queue.setWakeUp([&] { ++wakes; });
    std::thread([&] { queue.async([] {}); }).join();
    EXPECT_EQ(wakes.load(), 1);
    queue.stop();
    EXPECT_EQ(wakes.load(), 2);
    queue.setWakeUp(nullptr);
    queue.async([] {});
    EXPECT_EQ(wakes.load(), 2);
}

TEST(MainQueue, RunLoopSleepsUntilEachTimerTick) {
    MainQueue queue;
    int ticks = 0;
    auto timer = queue.scheduleRepeatingTimer(0.005, [&](dispatch::Timer& t) {
        if (++ticks == 3) {
            t.invalidate();
            queue.stop();
        }
    });
    queue.run();
    EXPECT_EQ(ticks, 3);
}

// A signal the descriptor took while the wake was down (a raise whose write came after the lowering) ends the run
// loop's poll at once; the loop then clears it, with what that poll found, before it sleeps again, rather than
// going round on a readable descriptor until the next wake.
TEST(MainQueue, RunLoopClearsASignalThatCameWhileTheWakeWasDown) {
    MainQueue queue;
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(queue.wakeDescriptor(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
    std::thread loop([&] { queue.run(); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return !wakeReadable(queue); })) << "the loop left the signal readable";
    queue.stop();
    loop.join();
}

// Read system calls of the calling thread so far.
long readCalls() {
    std::ifstream io("/proc/thread-self/io");
    std::string field;
    long count = -1;
    while (io >> field >> count && field != "syscr:") {
    }
    return count;
}

// A run loop woken only by its timer's time reads nothing from the wake descriptor: its poll found it quiet, so
// lowering the wake leaves it alone.
TEST(MainQueue, RunLoopWokenByItsTimerReadsNothingFromTheWake) {
    MainQueue queue;
    constexpr int kTicks = 20;
    int ticks = 0;
    auto timer = queue.scheduleRepeatingTimer(0.001, [&](dispatch::Timer& t) {
        if (++ticks == kTicks) {
            t.invalidate();
            queue.stop();
        }
    });
    queue.drain();
    const long before = readCalls();
    queue.run();
    const long reads = readCalls() - before;
    ASSERT_GE(before, 0) << "no read count for the thread";
    // The reads of the count itself, and none for each tick.
    EXPECT_LT(reads, kTicks / 2);
}

}  // namespace
