/*
 * Runs the worker pool: each worker sleeps on the condition variable until a task is queued or
 * stopping_ is set, takes the front task under the lock and runs it outside the lock. finish()
 * sets stop, wakes every worker and joins them.
 */
#include "platform/dispatch/GlobalQueue.h"

#include <algorithm>
#include <utility>

#include "platform/dispatch/MainQueue.h"

namespace dispatch {

GlobalQueue& GlobalQueue::shared() {
    // The main queue is made first so that it outlives the workers, whose tasks often queue work on it.
    MainQueue::shared();
    // hardware_concurrency() may return 0; the clamp turns that into one worker, and 16 into four.
    static GlobalQueue queue(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4));
    return queue;
}

GlobalQueue::GlobalQueue(std::size_t workerCount) {
    const std::size_t count = std::max<std::size_t>(workerCount, 1);
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

GlobalQueue::~GlobalQueue() { finish(); }

void GlobalQueue::finish() {
    stop_.request_stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void GlobalQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            tasks_.push_back(std::move(task));
            wake_.notify_one();
            return;
        }
    }
    task();
}

void GlobalQueue::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // The deque can only be empty here when stopping_ is set, so a worker ends only after
            // every queued task has run.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace dispatch
