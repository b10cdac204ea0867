#pragma once
// The waits of this process in the kernel's queue of a file's lock (flock), for ExclusiveLock. One thread of the
// process waits there for every wait on the same file, on one descriptor of the file, however many waits come and
// go: a wait that runs out only leaves, and keeps no thread or descriptor of its own behind. When the lock comes, the
// thread hands it to a wait still there (the descriptor it was taken on goes with it), or lets it go at once when none
// is, and ends once no wait is left. No signal ends a wait in the kernel, so a wait never waits there itself: it can
// leave at any time.
//
// Threads: any thread except the render thread.

#include <sys/types.h>

#include <chrono>
#include <stop_token>

namespace foundation {

class KernelLockWait {
public:
    // What a wait came to: the lock handed over on descriptor (the caller's from then on, to close), or error, the
    // reason the thread could not wait. Nothing (ended false) while it goes on.
    struct Outcome {
        bool ended = false;
        int error = 0;
        int descriptor = -1;
    };

    // Joins the wait for the lock on fd's file, fd staying the caller's and open until the wait is left; error()
    // says why it could not.
    explicit KernelLockWait(int fd);
    // Leaves the wait if it was not left; a lock handed over and not taken is let go.
    ~KernelLockWait();
    KernelLockWait(const KernelLockWait&) = delete;
    KernelLockWait& operator=(const KernelLockWait&) = delete;

    // Why the wait could not be joined (an errno value); 0 when it was.
    int error() const { return error_; }
    // Waits for the outcome until `until` or a stop request; whether it came (leave() then gives it).
    bool waitFor(std::chrono::steady_clock::time_point until, const std::stop_token& stop);
    // Leaves the wait, with its outcome if it came by now: a lock handed over meanwhile is the caller's all the same.
    Outcome leave();

private:
    // The thread that waits for the lock on the file, on waiting, a descriptor of owner's open of the file.
    static void waitInKernel(dev_t device, ino_t inode, int waiting, KernelLockWait* owner);

    int fd_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int error_ = 0;
    bool joined_ = false;
    Outcome outcome_;
};

}  // namespace foundation
