#include "tests/support/FifoOpenWait.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace testsupport {

namespace {

// A file of /proc as it reads now; empty for a task that ended while it was read (its files then fail with ESRCH,
// which a stream's read would throw).
std::string readProc(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char block[512];
    ssize_t count = 0;
    while ((count = ::read(fd, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(count));
    ::close(fd);
    return count < 0 ? std::string() : text;
}

// The state letter of /proc/.../stat, after the command name in parentheses (which may hold spaces).
char state(const std::filesystem::path& task) {
    const std::string stat = readProc(task / "stat");
    const size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

bool waitsInFifoOpen(const std::filesystem::path& task) {
    const std::string channel = readProc(task / "wchan");
    if (channel == "wait_for_partner" || channel == "fifo_open") return true;
    if (!channel.empty() && channel != "0") return false;
    const std::string call = readProc(task / "syscall");
    return state(task) == 'S' && (call.starts_with(std::to_string(SYS_openat) + " ")
#ifdef SYS_open
                                  || call.starts_with(std::to_string(SYS_open) + " ")
#endif
                                 );
}

}  // namespace

bool reachesFifoOpen(pid_t process, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
    while (std::chrono::steady_clock::now() < until) {
        // A process that ended (a zombie, or gone) waits nowhere any more.
        if (const char now = state(tasks.parent_path()); now == 'Z' || now == '?') return false;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error))
            if (waitsInFifoOpen(task.path())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace testsupport
