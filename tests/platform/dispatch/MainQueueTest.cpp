#include "platform/dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    queue.drain();
    auto timer = queue.scheduleRepeatingTimer(3600, [](dispatch::Timer&) {});
    EXPECT_GT(queue.idleTime(), nanoseconds::zero());
    EXPECT_LE(queue.idleTime(), std::chrono::hours(1)) << "until the timer";
    timer->invalidate();
    queue.drain();
    EXPECT_EQ(queue.idleTime(), nanoseconds::max());
    dispatch::HandoffRing ring(4);
    queue.attach(ring);
    EXPECT_LT(queue.idleTime(), nanoseconds::max()) << "a ring's producer cannot wake the loop: it looks in again";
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

}  // namespace
