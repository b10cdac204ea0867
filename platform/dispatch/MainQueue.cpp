#include "platform/dispatch/MainQueue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dispatch {
namespace {

// How often the queue looks into the hand-off rings, whose producers may not wake it: often while they bring
// entries (the instrument's MIDI output goes this way), seldom once they have been quiet for a while (nothing
// plays).
constexpr std::chrono::milliseconds kRingLookWhileBusy{4};
constexpr std::chrono::milliseconds kRingLookWhileQuiet{50};
constexpr std::chrono::seconds kRingsQuietAfter{1};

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
    wake_.notify_one();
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
        task();
        ++ran;
    }
}

std::size_t MainQueue::runRings() {
    std::size_t ran = 0;
    ringsLookedAt_ = now();
    // Index loop: a handler may attach or detach rings.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        HandoffSource* source = sources_[i];
        while (std::find(sources_.begin(), sources_.end(), source) != sources_.end() && source->runOne()) {
            ++ran;
        }
    }
    if (ran > 0) ringsLastBrought_ = ringsLookedAt_;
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
        do {
            timer->nextFire_ += timer->interval_;
        } while (timer->nextFire_ <= now());
    }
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
    std::size_t total = 0;
    for (;;) {
        const std::size_t ran = runTasks() + runRings() + fireTimers(now());
        if (ran == 0) {
            return total;
        }
        total += ran;
    }
}

std::chrono::nanoseconds MainQueue::timeUntilWork() const {
    auto idle = std::chrono::nanoseconds::max();
    const auto current = now();
    // A manual clock moves only when a test moves it.
    if (!manualClock_) {
        const auto earliest = earliestTimer();
        if (earliest != std::chrono::nanoseconds::max()) idle = std::max(earliest - current, std::chrono::nanoseconds(0));
    }
    if (!sources_.empty()) {
        const bool quiet = current - ringsLastBrought_ >= kRingsQuietAfter;
        const std::chrono::nanoseconds interval = quiet ? kRingLookWhileQuiet : kRingLookWhileBusy;
        idle = std::min(idle, std::max(ringsLookedAt_ + interval - current, std::chrono::nanoseconds(0)));
    }
    return idle;
}

std::chrono::nanoseconds MainQueue::idleTime() const {
    {
        std::lock_guard lock(mutex_);
        if (!tasks_.empty()) return std::chrono::nanoseconds(0);
    }
    return timeUntilWork();
}

void MainQueue::setWakeUp(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wake);
}

void MainQueue::run() {
    for (;;) {
        drain();
        std::unique_lock lock(mutex_);
        if (stopRequested_) {
            stopRequested_ = false;
            lock.unlock();
            drain();
            return;
        }
        if (!tasks_.empty()) {
            continue;
        }
        const auto idle = timeUntilWork();
        const auto woken = [this] { return stopRequested_ || !tasks_.empty(); };
        if (idle == std::chrono::nanoseconds::max()) {
            wake_.wait(lock, woken);
        } else if (idle > std::chrono::nanoseconds(0)) {
            wake_.wait_for(lock, idle, woken);
        }
    }
}

void MainQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        if (wakeUp_) wakeUp_();
    }
    wake_.notify_one();
}

std::shared_ptr<Timer> MainQueue::scheduleRepeatingTimer(double intervalSeconds, Timer::Tick tick) {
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
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
        sources_.push_back(&source);
    }
}

void MainQueue::detach(HandoffSource& source) {
    std::erase(sources_, &source);
}

}  // namespace dispatch
