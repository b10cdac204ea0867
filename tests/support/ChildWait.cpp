/*
 * Polls waitpid with WNOHANG every 5 ms until the child ends or the deadline passes. The kill
 * variant builds on the polling one and reaps what it kills, so no zombie is left behind.
 */
#include "tests/support/ChildWait.h"

#include <sys/wait.h>

#include <csignal>
#include <thread>

namespace testsupport {

std::optional<int> waitForChild(pid_t child, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        // waitpid gives 0 while the child still runs and -1 when it is not a waitable child, for
        // example one already reaped.
        if (ended < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<int> waitForChildOrKill(pid_t child, std::chrono::milliseconds limit) {
    if (std::optional<int> status = waitForChild(child, limit)) return status;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
}

}  // namespace testsupport
