// A process that took its signals with takeProgramSignals, in a child of the test: a write into a pipe without a
// reader fails instead of killing it; a termination signal calls the stop handler, or ends the process when it waits
// in an UnstoppableWait (here: the open of a FIFO nobody reads) even with a handler set.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/foundation/ProgramSignals.h"
#include "tests/support/ChildWait.h"
#include "tests/support/FifoOpenWait.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// A guard against a child that hangs, not a measure.
constexpr std::chrono::seconds kHangLimit{30};

std::atomic<bool> stopped{false};

// Runs body in a child process after takeProgramSignals; the child ends with body's result.
pid_t startChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        foundation::takeProgramSignals();
        ::_exit(body());
    }
    return child;
}

// The child's wait status, or -1 when it had not ended after kHangLimit (it is then killed).
int waitFor(pid_t child) { return testsupport::waitForChildOrKill(child, kHangLimit).value_or(-1); }

TEST(ProgramSignals, AWriteIntoAPipeWithoutReaderFailsWithEpipe) {
    const pid_t child = startChild([] {
        int ends[2];
        if (::pipe(ends) != 0) return 2;
        ::close(ends[0]);
        const char byte = 0;
        return ::write(ends[1], &byte, 1) < 0 && errno == EPIPE ? 0 : 1;
    });
    const int status = waitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ProgramSignals, ATerminationSignalCallsTheStopHandler) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = startChild([&ready] {
        foundation::setTerminationHandler([] { stopped.store(true); });
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) return 2;
        while (!stopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child set its handler";
    ::close(ready[0]);
    ::kill(child, SIGTERM);
    const int status = waitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ProgramSignals, ATerminationSignalEndsAnUnstoppableWaitThoughAHandlerIsSet) {
    testsupport::TestFolder folder;
    const fs::path fifo = folder.path() / "nobody.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = startChild([&fifo] {
        foundation::setTerminationHandler([] { stopped.store(true); });
        const foundation::UnstoppableWait mayWait;
        ::open(fifo.c_str(), O_WRONLY);
        return 0;
    });
    EXPECT_TRUE(testsupport::reachesFifoOpen(child, kHangLimit));
    ::kill(child, SIGTERM);
    const int status = waitFor(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
