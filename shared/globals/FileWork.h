#pragma once
// Work on a user's file that can take longer than a blink (reading, checking or copying a song) is kept off the main
// queue: a file small enough to be done with in a few milliseconds is worked on where it is asked for, a larger one
// by the file worker, which takes such work one piece at a time, in the order given, and hands results back to the
// main queue as its caller arranges.
//
// Threads: any thread except the render thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <utility>

#include "platform/dispatch/GlobalQueue.h"
#include "platform/dispatch/MainQueue.h"

namespace filework {

// Files up to this size are quick: checking, reading or copying one is done well within a blink.
inline constexpr std::uintmax_t kQuickBytes = 64 * 1024;

// Whether file is quick to work on: a regular file of at most kQuickBytes, or none at all (which is refused at once).
bool isQuick(const std::filesystem::path& file);

// The worker for files that are not quick: one thread, tasks in the order queued. Made on first use; at the end of
// the program it finishes the task it runs and those queued.
dispatch::GlobalQueue& worker();

// The token a long piece of work for the worker (reading a song) looks at: asked to stop by callOff(). Take it when
// the work is asked for, so that work asked for after a callOff() runs.
std::stop_token stopToken();
// Asks every piece of work that took stopToken() before to stop: for a program that is ending, so that the worker
// is not kept busy with a song nobody will hear. Any thread.
void callOff();
// For a program that ends, on its main thread, before it tears down what the work reads: calls off every piece of
// work, those asked for from now on too, and returns once the worker has run what was queued (each piece seeing its
// stop) and is gone. Work given to the worker afterwards runs at once where it is given (GlobalQueue::finish).
void end();

// Main queue: done(work()) at once when quick; otherwise work() on the worker and done with its result in a task of
// the main queue. done runs on the main queue either way.
template <typename Work, typename Done>
void run(bool quick, Work work, Done done) {
    if (quick) {
        done(work());
        return;
    }
    worker().async([work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        dispatch::MainQueue::shared().async([done = std::move(done), result]() mutable { done(std::move(*result)); });
    });
}

}  // namespace filework
