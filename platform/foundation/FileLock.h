#pragma once

#include <filesystem>

namespace foundation {

// An exclusive advisory lock (flock) on an open file or folder: taken when it is made, waiting while another process
// holds it, and let go when it goes, with the descriptor, which it owns and closes. A descriptor below 0 holds
// nothing, and neither does one on a file system that keeps no locks. Any thread except the render thread.
class ExclusiveLock {
public:
    explicit ExclusiveLock(int fd);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int fd_;
};

// The lock on the folder itself (nothing held where it cannot be opened).
ExclusiveLock lockFolder(const std::filesystem::path& folder);

}  // namespace foundation
