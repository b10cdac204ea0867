// The end of the file worker as a program ends: work waiting on it is called off, the worker is gone when end()
// returns, and work asked for afterwards sees its stop already requested and runs where it is asked. Each run in a
// process of its own, since the end cannot be undone.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stop_token>

#include "shared/globals/FileWork.h"

namespace {

void endTheFileWork() {
    std::atomic<bool> waitEnded{false};
    filework::worker().async([&waitEnded, stop = filework::stopToken()] {
        // Stands in for a wait for another program's lock that would last for ever: only a stop ends it.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait(lock, stop, [] { return false; });
        waitEnded = true;
    });
    filework::end();
    const bool later = filework::stopToken().stop_requested();
    bool ranWhereAsked = false;
    filework::worker().async([&ranWhereAsked] { ranWhereAsked = true; });
    std::fprintf(stderr, "wait %s; later work %s, %s\n", waitEnded ? "ended" : "goes on", later ? "called off" : "live",
                 ranWhereAsked ? "run where asked" : "left for a worker");
    std::exit(0);
}

TEST(FileWork, TheEndCallsOffEveryPieceOfWorkAndLeavesNoWorker) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endTheFileWork(), testing::ExitedWithCode(0), "wait ended; later work called off, run where asked");
}

}  // namespace
