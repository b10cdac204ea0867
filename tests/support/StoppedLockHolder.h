#pragma once
// Another program that holds a lock and does not go on: a child process that takes the exclusive lock (flock) on a
// file or folder and then stops itself, as one stopped with Ctrl-Z or in a debugger does. It holds the lock until
// release() or its end, which kill it (also once resume() has let it go on); so a wait for the lock that never ends
// on its own ends there too.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/WaitUntil.h"

namespace testsupport {

class StoppedLockHolder {
public:
    explicit StoppedLockHolder(const std::filesystem::path& locked) {
        const std::string path = locked.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls a forked child of a threaded process may make.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            ::raise(SIGSTOP);
            for (;;) ::pause();
        }
        stopped_ = pid_ > 0 && waitUntil([this] {
                       int status = 0;
                       const pid_t seen = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
                       if (seen == pid_ && !WIFSTOPPED(status)) pid_ = -1;  // ended without the lock
                       return pid_ < 0 || (seen == pid_ && WIFSTOPPED(status));
                   }) && pid_ > 0;
    }
    ~StoppedLockHolder() { release(); }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;

    // Whether the child holds the lock, stopped.
    bool holds() const { return stopped_; }
    // The child goes on, still holding the lock: a holder at work rather than stopped.
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    // Ends the child, and with it its hold.
    void release() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        stopped_ = false;
    }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

}  // namespace testsupport
