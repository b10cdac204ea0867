#include "platform/foundation/KernelLockWait.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace foundation {
namespace {

// The waits of the process by file, each file's in the order they came; a file is here exactly while a thread waits
// for its lock.
struct Registry {
    std::mutex mutex;
    std::condition_variable_any outcome;
    std::map<std::pair<dev_t, ino_t>, std::vector<KernelLockWait*>> files;
};

Registry& registry() {
    // Never destroyed: a thread that waits in the kernel may outlive the end of main.
    static Registry& made = *[] {
        auto* fresh = new Registry;
        // A child made by fork has none of the waiting threads, so none of their waits.
        ::pthread_atfork([] { registry().mutex.lock(); }, [] { registry().mutex.unlock(); },
                         [] {
                             registry().files.clear();
                             registry().mutex.unlock();
                         });
        return fresh;
    }();
    return made;
}

// Blocks until fd's open holds the lock: 0, or the error that ended the wait.
int lockInKernel(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

KernelLockWait::KernelLockWait(int fd) : fd_(fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = errno;
        return;
    }
    device_ = info.st_dev;
    inode_ = info.st_ino;
    Registry& waits = registry();
    const std::lock_guard lock(waits.mutex);
    const auto [file, first] = waits.files.try_emplace({device_, inode_});
    if (first) {
        const int waiting = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        try {
            if (waiting < 0) throw std::system_error(errno, std::generic_category());
            std::thread(waitInKernel, device_, inode_, waiting, this).detach();
        } catch (const std::system_error& failure) {
            if (waiting >= 0) ::close(waiting);
            waits.files.erase(file);
            error_ = failure.code().value();
            return;
        }
    }
    file->second.push_back(this);
    joined_ = true;
}

KernelLockWait::~KernelLockWait() {
    if (const Outcome outcome = leave(); outcome.descriptor >= 0) {
        ::flock(outcome.descriptor, LOCK_UN);
        ::close(outcome.descriptor);
    }
}

bool KernelLockWait::waitFor(std::chrono::steady_clock::time_point until, const std::stop_token& stop) {
    Registry& waits = registry();
    std::unique_lock lock(waits.mutex);
    return waits.outcome.wait_until(lock, stop, until, [this] { return outcome_.ended; });
}

KernelLockWait::Outcome KernelLockWait::leave() {
    if (!joined_) return {};
    joined_ = false;
    Registry& waits = registry();
    const std::lock_guard lock(waits.mutex);
    if (!outcome_.ended) std::erase(waits.files[{device_, inode_}], this);
    return std::exchange(outcome_, {});
}

void KernelLockWait::waitInKernel(dev_t device, ino_t inode, int waiting, KernelLockWait* owner) {
    Registry& waits = registry();
    for (;;) {
        int error = lockInKernel(waiting);
        const std::lock_guard lock(waits.mutex);
        std::vector<KernelLockWait*>& file = waits.files[{device, inode}];
        if (error == 0) {
            // The lock belongs to owner's open, which no other wait may be given while owner may still use it; once
            // owner has left, any wait may have it.
            auto to = std::find(file.begin(), file.end(), owner);
            if (to == file.end()) to = file.begin();
            if (to != file.end()) {
                (*to)->outcome_ = {true, 0, waiting};
                file.erase(to);
            } else {
                ::flock(waiting, LOCK_UN);
                ::close(waiting);
            }
            if (!file.empty()) {
                owner = file.front();
                waiting = ::fcntl(owner->fd_, F_DUPFD_CLOEXEC, 0);
                if (waiting < 0) error = errno;
            }
        } else {
            ::close(waiting);
        }
        if (error != 0) {
            for (KernelLockWait* wait : file) wait->outcome_ = {true, error, -1};
            file.clear();
        }
        waits.outcome.notify_all();
        if (file.empty()) {
            waits.files.erase({device, inode});
            return;
        }
    }
}

}  // namespace foundation
