#include "platform/foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/ProgramSignals.h"

namespace foundation {
namespace {

constexpr std::chrono::milliseconds kDefaultLockWait{3000};
// The pauses between two tries of a lock another process holds: the first short, so that a lock let go between two
// writes of a busy writer is soon found free, each next one twice as long up to the longest, which is also how late
// a termination signal ends the wait. No signal wakes the wait: it keeps its limit whatever else the process does
// with signals.
constexpr std::chrono::microseconds kFirstPause{500};
constexpr std::chrono::microseconds kLongestPause{10'000};

// One try; 0 when the lock is taken, else why not (EWOULDBLOCK: another process holds it).
int tryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Sleeps for pause, or less once stop is requested.
void pauseUnlessStopped(std::chrono::microseconds pause, const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, pause, [] { return false; });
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
    for (auto pause = kFirstPause;; pause = std::min(2 * pause, kLongestPause)) {
        error_ = tryLock(fd_);
        if (error_ == 0) return;
        if (error_ != EWOULDBLOCK) {
            state_ = State::failed;
            return;
        }
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            state_ = State::busy;
            return;
        }
        if (stop.stop_requested() || terminationSignal() != 0) {
            state_ = State::stopped;
            return;
        }
        pauseUnlessStopped(std::min(pause, std::chrono::ceil<std::chrono::microseconds>(left)), stop);
    }
}

ExclusiveLock::~ExclusiveLock() {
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
