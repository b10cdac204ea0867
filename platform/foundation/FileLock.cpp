#include "platform/foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/KernelLockWait.h"
#include "platform/foundation/ProgramSignals.h"

namespace foundation {
namespace {

constexpr std::chrono::milliseconds kDefaultLockWait{3000};
// How often a wait looks whether a termination signal has arrived: also how late such a signal ends it.
constexpr std::chrono::milliseconds kSignalLook{10};

// One try; 0 when the lock is taken, else why not (EWOULDBLOCK: another process holds it).
int tryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

std::string secondsText(std::chrono::milliseconds wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(wait.count()) / 1000.0);
    return text;
}

}  // namespace

std::chrono::milliseconds lockWaitLimit() {
    const char* text = std::getenv("TUNEDECK_TEST_LOCK_WAIT_SECONDS");
    if (text == nullptr || *text == '\0') return kDefaultLockWait;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*end != '\0' || !(seconds >= 0.0 && seconds <= 3600.0)) return kDefaultLockWait;
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

ExclusiveLock::ExclusiveLock(int fd, std::chrono::milliseconds wait, std::stop_token stop) : fd_(fd), wait_(wait) {
    if (fd_ < 0) {
        state_ = State::failed;
        error_ = errno;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    error_ = tryLock(fd_);
    if (error_ == 0) return;
    if (error_ != EWOULDBLOCK) {
        state_ = State::failed;
        return;
    }
    if (wait <= std::chrono::milliseconds::zero()) {
        state_ = State::busy;
        return;
    }
    KernelLockWait kernel(fd_);
    if (kernel.error() != 0) {
        error_ = kernel.error();
        state_ = State::failed;
        return;
    }
    for (;;) {
        if (stop.stop_requested() || terminationSignal() != 0) {
            state_ = State::stopped;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            state_ = State::busy;
            break;
        }
        if (kernel.waitFor(std::min(until, now + kSignalLook), stop)) break;
    }
    // The lock may have been handed over between the last look and now: then it is held after all.
    const KernelLockWait::Outcome outcome = kernel.leave();
    if (!outcome.ended) return;
    error_ = outcome.error;
    if (error_ != 0) {
        state_ = State::failed;
        return;
    }
    ::close(fd_);
    fd_ = outcome.descriptor;
    state_ = State::held;
}

ExclusiveLock::~ExclusiveLock() {
    // Let go in so many words: a descriptor handed over by the wait may share its open with one of a wait that ran
    // out and still lives, which would keep the lock past the close.
    if (state_ == State::held) ::flock(fd_, LOCK_UN);
    if (fd_ >= 0) ::close(fd_);
}

std::string ExclusiveLock::whyNot(const std::string& locked) const {
    switch (state_) {
        case State::held:
            return {};
        case State::busy:
            return "another program holds the lock on " + locked + " and did not let it go within " +
                   secondsText(wait_) + " (is one stopped, with Ctrl-Z or in a debugger?)";
        case State::stopped:
            return "the wait for the lock on " + locked + ", which another program holds, was ended by a stop request";
        case State::failed:
            break;
    }
    return std::string("the lock on ") + locked + " cannot be taken" + (fd_ < 0 ? ", as it cannot be opened" : "") +
           ": " + std::strerror(error_);
}

ExclusiveLock lockFolder(const std::filesystem::path& folder, std::chrono::milliseconds wait, std::stop_token stop) {
    return ExclusiveLock(::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY), wait, std::move(stop));
}

}  // namespace foundation
