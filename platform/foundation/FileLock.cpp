#include "platform/foundation/FileLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/ProgramSignals.h"

namespace foundation {
namespace {

constexpr std::chrono::milliseconds kDefaultLockWait{3000};
// How often a blocked wait looks up to see whether it has passed or is to end.
constexpr long kLookUpNanoseconds = 20'000'000;

// The signal that makes a thread's blocked flock return (EINTR), so that it can look up; handled by doing nothing.
// A blocked flock is woken by the kernel the moment the lock is let go, while a try every few milliseconds finds
// free only by chance a lock that a busy writer takes again at once: two settings writers starved each other for
// seconds that way.
int lookUpSignal() {
    static const int signal = [] {
        const int number = SIGRTMIN + 5;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

// Sends lookUpSignal() to the calling thread every kLookUpNanoseconds while it lives, the signal let through on that
// thread meanwhile.
class LookUpTimer {
public:
    LookUpTimer() {
        const int signal = lookUpSignal();
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &one, &before_);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event._sigev_un._tid = ::gettid();
        made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        const itimerspec every{{0, kLookUpNanoseconds}, {0, kLookUpNanoseconds}};
        if (made_ && ::timer_settime(timer_, 0, &every, nullptr) != 0) {
            ::timer_delete(timer_);
            made_ = false;
        }
    }
    ~LookUpTimer() {
        if (made_) ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    LookUpTimer(const LookUpTimer&) = delete;
    LookUpTimer& operator=(const LookUpTimer&) = delete;

    // Whether a blocked call of this thread is woken to look up.
    bool made() const { return made_; }

private:
    timer_t timer_{};
    bool made_ = false;
    sigset_t before_{};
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
    int result = 0;
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) return;
    if (errno != EWOULDBLOCK || wait.count() <= 0) {
        state_ = errno == EWOULDBLOCK ? State::busy : State::failed;
        error_ = errno;
        return;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    const LookUpTimer lookUp;
    for (;;) {
        // Without the timer (none left to make) only tries are safe, one at each look.
        if (::flock(fd_, lookUp.made() ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EINTR && errno != EWOULDBLOCK) {
            state_ = State::failed;
            error_ = errno;
            return;
        }
        if (stop.stop_requested() || terminationSignal() != 0) {
            state_ = State::stopped;
            return;
        }
        if (std::chrono::steady_clock::now() >= until) {
            state_ = State::busy;
            return;
        }
        if (!lookUp.made()) {
            const timespec pause{0, kLookUpNanoseconds};
            ::nanosleep(&pause, nullptr);
        }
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
