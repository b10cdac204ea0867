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
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

// A wait in the kernel's queue of the lock, on a thread of its own, which the waiter may leave at any time. A lock let
// go wakes the processes waiting there at once; tries between pauses instead let a process that takes it again as
// soon as it has let it go keep it from the others for seconds. No signal ends a wait in the kernel, so one that is
// left goes on, on a second descriptor of the same open file, until it ends: a lock it takes then it lets go at once.
class KernelWait {
public:
    // Whether the thread's wait has ended, and how: 0 with the lock, else the error.
    struct Outcome {
        bool ended = false;
        int error = 0;
    };

    // Started on a descriptor of fd's open file; nothing when none can be made (errno says why).
    static std::shared_ptr<KernelWait> start(int fd) {
        const int waiting = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (waiting < 0) return nullptr;
        auto wait = std::make_shared<KernelWait>();
        try {
            std::thread([wait, waiting] { wait->run(waiting); }).detach();
        } catch (const std::system_error& error) {
            ::close(waiting);
            errno = error.code().value();
            return nullptr;
        }
        return wait;
    }

    // Waits for the thread's wait to end, until `until` or a stop request.
    Outcome waitFor(std::chrono::steady_clock::time_point until, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        ended_.wait_until(lock, stop, until, [this] { return outcome_.ended; });
        return outcome_;
    }

    // The waiter goes: a lock the thread takes from now on is let go. Whether the thread had taken it already
    // (which the waiter then holds).
    bool leave() {
        const std::lock_guard lock(mutex_);
        left_ = true;
        return outcome_.ended && outcome_.error == 0;
    }

private:
    void run(int waiting) {
        int error = 0;
        while (::flock(waiting, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                break;
            }
        }
        {
            const std::lock_guard lock(mutex_);
            if (left_ && error == 0) ::flock(waiting, LOCK_UN);
            outcome_ = {true, error};
        }
        ended_.notify_all();
        ::close(waiting);
    }

    std::mutex mutex_;
    std::condition_variable_any ended_;
    Outcome outcome_;
    bool left_ = false;
};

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
    const std::shared_ptr<KernelWait> kernel = KernelWait::start(fd_);
    if (!kernel) {
        error_ = errno;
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
        const KernelWait::Outcome outcome = kernel->waitFor(std::min(until, now + kSignalLook), stop);
        if (outcome.ended) {
            error_ = outcome.error;
            state_ = error_ == 0 ? State::held : State::failed;
            return;
        }
    }
    // The thread may have taken the lock between the last look and now: then it is held after all.
    if (kernel->leave()) {
        error_ = 0;
        state_ = State::held;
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
