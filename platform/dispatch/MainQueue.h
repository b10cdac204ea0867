#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/HandoffRing.h"
#include "platform/dispatch/HandoffSource.h"
#include "platform/dispatch/QueueWake.h"
#include "platform/dispatch/Timer.h"

namespace dispatch {

// The main queue: one serial FIFO of tasks, repeating timers and the render-thread hand-off rings, all run on the
// one thread that drives the queue (a program's run loop, or a test calling drain()). Tasks queued from one thread
// run in the order they were queued.
//
// Threads: async() from any thread except the render thread (it allocates and takes a short lock; the render thread
// pushes to its HandoffRing instead). Everything else only on the thread that drives the queue, except stop().
class MainQueue {
public:
    using Task = std::function<void()>;

    // The process's main queue, created on first use.
    static MainQueue& shared();

    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Queues task to run later on the main queue; never runs it before returning.
    void async(Task task);

    // Runs queued tasks, hand-off ring entries and due timers until none is left, the ones queued meanwhile
    // included. Returns the number of tasks, entries and timer ticks run. A task that always queues another keeps it
    // busy for ever. Leaves the wake as it is: only a loop about to sleep lowers it (run(), idleTime()), so a program
    // that only drains (the offline render) is not woken by each hand-off.
    std::size_t drain();

    // Whether the calling thread is the one that drives the queue (the last to drain it, directly or through run()
    // or advanceClock()): work for the queue's thread may then be done at once rather than queued. Any thread.
    bool isDrivingThread() const noexcept { return driver_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Run loop for programs: drains, then sleeps until a task is queued, a timer is due, a hand-off source was
    // handed something or stop() is called. Returns after stop(), having drained what was queued before it.
    void run();
    // Makes run() return. Any thread except the render thread.
    void stop();

    // For a loop of another library that drives the queue (GLib's), each time before it sleeps: how long that loop
    // may sleep before the queue has work for it; zero while a task waits or a timer is due, and when the queue was
    // woken (a task, stop(), a hand-off): the call then lowers the wake, and the loop drains before asking again.
    // nanoseconds::max() when only a task or a hand-off can bring work. polledReadable: the loop's last poll found
    // wakeDescriptor() readable, which the call then clears (QueueWake::lower); a loop that passes it whenever its
    // poll found so never goes round on a readable descriptor.
    std::chrono::nanoseconds idleTime(bool polledReadable = false);
    // Readable from a wake (a task, stop(), a hand-off) until idleTime() or run() lowers it: a loop of another
    // library polls it beside its own descriptors, so that a hand-off from the render thread, which wakes nothing
    // else, wakes it at once. Owned by the queue.
    int wakeDescriptor() const noexcept { return wake_.descriptor().get(); }
    // From now on async() and stop() call wake after queuing, on the thread that queued, with the queue's lock
    // held: it must only wake the driving loop (not call the queue). Null: no call. On the queue's thread.
    void setWakeUp(std::function<void()> wake);

    // A timer that calls tick every intervalSeconds (rounded to whole nanoseconds, at least one) on the main queue,
    // first one interval from now. The queue keeps the timer until it is invalidated.
    std::shared_ptr<Timer> scheduleRepeatingTimer(double intervalSeconds, Timer::Tick tick);

    // Tests: from now on the queue's clock stands still unless advanceClock moves it.
    void useManualClock();
    // Tests, manual clock only: moves the clock forward by seconds, stopping at each timer firing on the way to fire
    // it and drain what it queued; drains at the end as well. Returns what drain() would.
    std::size_t advanceClock(double seconds);
    // The queue's clock: time since the queue was made (or the manual time).
    std::chrono::nanoseconds now() const;

    // Hand-off rings and other hand-off sources the queue drains, each until it is empty, in the order they were
    // attached; each wakes the queue when handed something (HandoffSource::wakeQueue). attach/detach on the queue's
    // thread, while the source's producer pushes nothing; detach before the source is destroyed.
    void attach(HandoffSource& source);
    void detach(HandoffSource& source);

private:
    std::size_t runTasks();
    std::size_t runRings();
    std::size_t fireTimers(std::chrono::nanoseconds upTo);
    std::chrono::nanoseconds earliestTimer() const;
    // idleTime() without the tasks, on the queue's thread; lowers the wake as idleTime() does.
    std::chrono::nanoseconds timeUntilWork(bool polledReadable);

    std::atomic<std::thread::id> driver_{};
    mutable std::mutex mutex_;
    QueueWake wake_;
    std::deque<Task> tasks_;
    bool stopRequested_ = false;
    std::function<void()> wakeUp_;

    std::vector<HandoffSource*> sources_;
    std::vector<std::shared_ptr<Timer>> timers_;

    std::chrono::steady_clock::time_point start_;
    bool manualClock_ = false;
    std::chrono::nanoseconds manualNow_{0};
};

}  // namespace dispatch
