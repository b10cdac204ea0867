/*
 * Holds the file worker by queueing a task on it that blocks on a shared future until release()
 * sets the promise. Finishes it by queueing a task behind all earlier work and draining the main
 * queue until that task has run.
 */
#include "tests/support/FileWorkerHold.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/dispatch/MainQueue.h"
#include "shared/globals/FileWork.h"

namespace testsupport {

HeldFileWorker::HeldFileWorker() {
    filework::worker().async([held = release_.get_future().share()] { held.wait(); });
}

HeldFileWorker::~HeldFileWorker() { release(); }

void HeldFileWorker::release() {
    // set_value throws when called twice, so released_ lets release() and then the destructor both
    // run.
    if (!released_) release_.set_value();
    released_ = true;
}

bool finishFileWork() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    filework::worker().async([done] { done->set_value(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (finished.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        dispatch::MainQueue::shared().drain();
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "the file worker did not finish its work within a minute";
            return false;
        }
    }
    // A last drain runs what the worker handed back with its final tasks.
    dispatch::MainQueue::shared().drain();
    return true;
}

}  // namespace testsupport
