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

// What a loop that drives the queue does before it sleeps: drains until the queue says it may sleep, which lowers
// its wake, so that its descriptor is quiet until something new is queued or handed over. A few rounds at most
// where nothing queued keeps queuing more.
inline void settleMainQueue(dispatch::MainQueue& queue = dispatch::MainQueue::shared()) {
    for (int round = 0; round < 100 && queue.idleTime() == std::chrono::nanoseconds::zero(); ++round) queue.drain();
}

}  // namespace testsupport
