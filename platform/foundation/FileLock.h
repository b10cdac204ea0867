#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>

namespace foundation {

// How long a lock that another process holds is waited for before the caller is told: a few seconds, enough for any
// program that merely works under it, too little to look hung. TUNEDECK_TEST_LOCK_WAIT_SECONDS (a decimal number of
// seconds, 0 or more) sets another, for tests. Any thread.
std::chrono::milliseconds lockWaitLimit();

// An exclusive advisory lock (flock) on an open file or folder: taken when it is made, let go when it goes, with the
// descriptor, which it owns and closes (or one of the same file the wait hands over in its place). While another
// process holds it, it is waited for in the kernel's queue of the lock, by one thread of the process for all its
// waits on the file (KernelLockWait), so that none of several processes that take it again and again is kept out while the others pass it
// between them, until wait has passed: the wait ends sooner once stop is requested, and within a few milliseconds
// once a termination signal has arrived (ProgramSignals). It takes no signal of its own, so no handler or mask
// another part of the process sets can lengthen it. A lock not held says why (whyNot), for the caller to refuse what
// needed it. Any thread except the render thread; wait zero never waits (the main queue).
class ExclusiveLock {
public:
    enum class State {
        held,
        busy,     // another process held it all the wait through
        stopped,  // the wait was ended by a termination signal or stop
        failed,   // the file could not be opened or locked (error)
    };

    // fd: the open file or folder; one below 0 is an open that failed, errno telling why.
    ExclusiveLock(int fd, std::chrono::milliseconds wait, std::stop_token stop = {});
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::held; }
    // Why the lock on locked (as "the documents folder '/a/b'") is not held, as a clause; empty when it is held.
    std::string whyNot(const std::string& locked) const;

private:
    int fd_;
    State state_ = State::held;
    int error_ = 0;
    std::chrono::milliseconds wait_;
};

// The lock on the folder itself.
ExclusiveLock lockFolder(const std::filesystem::path& folder, std::chrono::milliseconds wait = lockWaitLimit(),
                         std::stop_token stop = {});

}  // namespace foundation
