#pragma once
// How often files are opened, by this process or any other, from the moment they are watched: the kernel's open
// events on each file (inotify), so that a test can say how often a program read a file without hooks in it.

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

namespace testsupport {

class FileOpens {
public:
    // Watches each of files, which must exist.
    explicit FileOpens(const std::vector<std::filesystem::path>& files)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::filesystem::path& file : files) watches_[file] = ::inotify_add_watch(fd_, file.c_str(), IN_OPEN);
    }
    ~FileOpens() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Whether every file is watched.
    bool watching() const {
        if (fd_ < 0) return false;
        for (const auto& [file, watch] : watches_)
            if (watch < 0) return false;
        return true;
    }
    // The opens of file (one of those watched) seen up to now.
    int of(const std::filesystem::path& file) {
        collect();
        return opens_[watches_.at(file)];
    }

private:
    void collect() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0) ++opens_[event->wd];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    std::map<std::filesystem::path, int> watches_;
    std::map<int, int> opens_;
};

}  // namespace testsupport
