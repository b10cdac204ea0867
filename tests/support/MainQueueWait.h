#pragma once
// Running the main queue in a test until what it waits for has come. Header only; include it where the dispatch
// library is linked.

#include <chrono>
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {

// Main queue: runs the main queue until done() holds or limit has passed, then once more, so that what done()
// waited for has been handed on; whether done() holds at the end.
template <typename Done>
bool drainMainQueueUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit) {
    pollUntil(done, limit, [] {
        dispatch::MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    dispatch::MainQueue::shared().drain();
    return done();
}

}  // namespace testsupport
