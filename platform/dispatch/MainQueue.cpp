/*
 * drain() loops over tasks, hand-off sources and due timers until a full pass runs nothing. run()
 * drains, checks for stop under the lock, lowers the wake, then polls the wake descriptor for at
 * most the time until the next timer. The mutex guards only the tasks, the stop flag and wakeUp_.
 * The clock is steady time since construction, or a manual time.
 */
#include "platform/dispatch/MainQueue.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace dispatch {
namespace {

// Rounds to the nearest nanosecond: 0.0015 s becomes 1,500,000 ns.
std::chrono::nanoseconds toNanoseconds(double seconds) {
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

}  // namespace

MainQueue& MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

MainQueue::MainQueue() : start_(std::chrono::steady_clock::now()) {}

MainQueue::~MainQueue() = default;

void MainQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (wakeUp_) wakeUp_();
    }
    wake_.raise();
}

std::size_t MainQueue::runTasks() {
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                return ran;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The task runs with the lock released, so it may call async() itself; tasks queued
        // meanwhile are run by this same call.
        task();
        ++ran;
    }
}

std::size_t MainQueue::runRings() {
    std::size_t ran = 0;
    // Index loop: a handler may attach or detach rings.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        HandoffSource* source = sources_[i];
        // Membership is rechecked before each entry, since a handler may have detached this very
        // source.
        while (std::find(sources_.begin(), sources_.end(), source) != sources_.end() && source->runOne()) {
            ++ran;
        }
    }
    return ran;
}

std::size_t MainQueue::fireTimers(std::chrono::nanoseconds upTo) {
    std::size_t fired = 0;
    // Index loop: a tick may schedule new timers (never due yet) or invalidate any timer.
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        std::shared_ptr<Timer> timer = timers_[i];
        if (!timer->valid_ || timer->nextFire_ > upTo) {
            continue;
        }
        timer->tick_(*timer);
        ++fired;
        // Skips every missed period, so a late loop ticks once rather than once per interval: with
        // a 10 ms interval, nextFire at 10 ms and now at 35 ms, the timer ticks once and next
        // fires at 40 ms.
        do {
            timer->nextFire_ += timer->interval_;
        } while (timer->nextFire_ <= now());
    }
    // Invalidated timers are removed only after the pass, which keeps the indices stable while
    // ticks run.
    std::erase_if(timers_, [](const std::shared_ptr<Timer>& timer) { return !timer->valid_; });
    return fired;
}

std::chrono::nanoseconds MainQueue::earliestTimer() const {
    auto earliest = std::chrono::nanoseconds::max();
    for (const auto& timer : timers_) {
        if (timer->valid_) {
            earliest = std::min(earliest, timer->nextFire_);
        }
    }
    return earliest;
}

std::size_t MainQueue::drain() {
    driver_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    std::size_t total = 0;
    for (;;) {
        // Ends only after a pass where all three run nothing, since each may queue work for the
        // others.
        const std::size_t ran = runTasks() + runRings() + fireTimers(now());
        if (ran == 0) {
            return total;
        }
        total += ran;
    }
}

std::chrono::nanoseconds MainQueue::timeUntilWork(bool polledReadable) {
    // Lowered: what was handed over up to the raise is looked for before the loop sleeps.
    if (wake_.lower(polledReadable)) return std::chrono::nanoseconds(0);
    // A manual clock moves only when a test moves it.
    const auto earliest = earliestTimer();
    if (manualClock_ || earliest == std::chrono::nanoseconds::max()) return std::chrono::nanoseconds::max();
    return std::max(earliest - now(), std::chrono::nanoseconds(0));
}

std::chrono::nanoseconds MainQueue::idleTime(bool polledReadable) {
    {
        std::lock_guard lock(mutex_);
        if (!tasks_.empty()) return std::chrono::nanoseconds(0);
    }
    return timeUntilWork(polledReadable);
}

void MainQueue::setWakeUp(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wake);
}

void MainQueue::run() {
    bool polledReadable = false;
    for (;;) {
        drain();
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            // Resetting the flag lets a later run() start again; what was queued before the stop
            // is drained after unlocking.
            stopRequested_ = false;
            lock.unlock();
            drain();
            return;
        }
        if (!tasks_.empty()) {
            continue;
        }
        lock.unlock();
        const auto idle = timeUntilWork(std::exchange(polledReadable, false));
        if (idle == std::chrono::nanoseconds(0)) continue;
        // The wake is down and the queue was looked at since: whatever is queued or handed over from now on
        // signals the descriptor, which ends the poll.
        pollfd wake{wakeDescriptor(), POLLIN, 0};
        const int milliseconds =
            idle == std::chrono::nanoseconds::max()
                ? -1
                : static_cast<int>(std::min<std::int64_t>((idle.count() + 999'999) / 1'000'000, 1'000'000'000));
        polledReadable = ::poll(&wake, 1, milliseconds) == 1 && (wake.revents & POLLIN) != 0;
    }
}

void MainQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        if (wakeUp_) wakeUp_();
    }
    wake_.raise();
}

std::shared_ptr<Timer> MainQueue::scheduleRepeatingTimer(double intervalSeconds, Timer::Tick tick) {
    // An interval that rounds to zero becomes 1 ns, so the catch-up loop in fireTimers always
    // moves forward.
    const auto interval = std::max(toNanoseconds(intervalSeconds), std::chrono::nanoseconds(1));
    auto timer = std::make_shared<Timer>(interval, now() + interval, std::move(tick));
    timers_.push_back(timer);
    return timer;
}

void MainQueue::useManualClock() {
    manualNow_ = now();
    manualClock_ = true;
}

std::size_t MainQueue::advanceClock(double seconds) {
    if (!manualClock_) {
        useManualClock();
    }
    const auto target = manualNow_ + std::max(toNanoseconds(seconds), std::chrono::nanoseconds(0));
    std::size_t total = 0;
    // Moves the clock to each due timer in turn: a 1 s timer advanced by 3 s fires at 1, 2 and 3
    // s, with a drain at each. The max keeps the clock from going back for an overdue timer.
    for (auto due = earliestTimer(); due <= target; due = earliestTimer()) {
        manualNow_ = std::max(manualNow_, due);
        total += drain();
    }
    manualNow_ = target;
    return total + drain();
}

std::chrono::nanoseconds MainQueue::now() const {
    if (manualClock_) {
        return manualNow_;
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
}

void MainQueue::attach(HandoffSource& source) {
    // Attaching twice keeps a single entry, but the wake is set and raised again.
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
        sources_.push_back(&source);
    }
    source.wakeWith(&wake_);
    // What it was handed before is looked at too.
    wake_.raise();
}

void MainQueue::detach(HandoffSource& source) {
    std::erase(sources_, &source);
    source.wakeWith(nullptr);
}

}  // namespace dispatch
