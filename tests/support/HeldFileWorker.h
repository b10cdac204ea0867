#pragma once
// The file worker at a known point: held, so that a test decides what happens while work given to it waits (whatever
// is queued on the worker after the hold waits until release()), or finished, so that everything given to it has been
// done and handed back to the main queue.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "shared/globals/FileWork.h"
#include "tests/support/MainQueueWait.h"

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

// Main queue: runs the main queue until the file worker has done what was queued on it (work handed back may be
// waited on there), then what it handed back. False, with a test failure, when the worker is not done within a
// minute.
inline bool finishFileWork() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    filework::worker().async([done] { done->set_value(); });
    if (drainMainQueueUntil([&] { return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        return true;
    ADD_FAILURE() << "the file worker did not finish its work within a minute";
    return false;
}

}  // namespace testsupport
