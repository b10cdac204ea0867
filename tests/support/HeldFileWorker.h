#pragma once
// Holds the file worker at a known point, so that a test decides what happens while work given to it waits: whatever
// is queued on the worker after the hold waits until release().

#include <chrono>
#include <future>

#include "platform/dispatch/MainQueue.h"
#include "shared/globals/FileWork.h"

namespace testsupport {

class HeldFileWorker {
public:
    HeldFileWorker() {
        filework::worker().async([held = release_.get_future().share()] { held.wait(); });
    }
    ~HeldFileWorker() { release(); }
    HeldFileWorker(const HeldFileWorker&) = delete;
    HeldFileWorker& operator=(const HeldFileWorker&) = delete;
    void release() {
        if (!released_) release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> release_;
    bool released_ = false;
};

// Runs the main queue until the file worker has done what was queued on it and handed its results back.
inline void finishFileWork() {
    std::promise<void> done;
    filework::worker().async([&done] { done.set_value(); });
    auto finished = done.get_future();
    while (finished.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        dispatch::MainQueue::shared().drain();
    dispatch::MainQueue::shared().drain();
}

}  // namespace testsupport
