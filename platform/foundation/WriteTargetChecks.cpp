#include "platform/foundation/WriteTargetChecks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/ByteCountText.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 3> kStreamNames = {"standard input", "standard output", "standard error"};
constexpr std::array<const char*, 3> kStreamDevices = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
// Links are followed this far at most, as the system itself does.
constexpr int kMostLinksFollowed = 40;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The standard descriptor (0, 1 or 2) that a name of the system's stands for, or -1: /dev/stdin, /dev/stdout,
// /dev/stderr, and N in /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N and this process's /proc/PID/fd/N.
int descriptorNamed(const fs::path& path) {
    const std::string name = path.string();
    for (int fd = 0; fd < 3; ++fd)
        if (name == kStreamDevices[static_cast<size_t>(fd)]) return fd;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                     std::string("/proc/thread-self/fd/"), own}) {
        if (!name.starts_with(folder)) continue;
        int fd = -1;
        const char* first = name.data() + folder.size();
        const char* last = name.data() + name.size();
        const auto [end, status] = std::from_chars(first, last, fd);
        if (status == std::errc() && end == last && fd >= 0 && fd < 3) return fd;
    }
    return -1;
}

// The standard descriptor target leads to by name, following its symbolic links one by one, or -1.
int descriptorByName(const fs::path& target) {
    std::error_code failure;
    fs::path path = fs::absolute(target, failure).lexically_normal();
    for (int hop = 0; !failure && hop <= kMostLinksFollowed; ++hop) {
        if (const int fd = descriptorNamed(path); fd >= 0) return fd;
        if (!fs::is_symlink(path, failure)) return -1;
        const fs::path next = fs::read_symlink(path, failure);
        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }
    return -1;
}

// The standard descriptor redirected into the regular file target is, or -1.
int descriptorByIdentity(const fs::path& target) {
    struct stat file {};
    if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return -1;
    for (int fd = 0; fd < 3; ++fd) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && S_ISREG(stream.st_mode) && sameFile(stream, file)) return fd;
    }
    return -1;
}

// The bytes free to this user; a count past 64 bits (a huge or sparse file system) stays the largest one.
std::uint64_t freeBytes(const struct statvfs& space) {
    const std::uint64_t blocks = space.f_bavail;
    const std::uint64_t blockBytes = space.f_frsize;
    if (blockBytes != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / blockBytes)
        return std::numeric_limits<std::uint64_t>::max();
    return blocks * blockBytes;
}

// Hours, minutes and seconds, as "77:40:25".
std::string durationText(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

// A byte count as text; one past what the text takes is shown as the largest it takes.
std::string bytesText(std::uint64_t bytes) {
    return byteCountText(
        static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max())));
}

}  // namespace

bool targetIsNoneOf(const fs::path& target, const std::vector<FileRead>& files, std::string_view reader,
                    std::string& error) {
    struct stat written {};
    if (::stat(target.c_str(), &written) != 0) return true;
    for (const FileRead& file : files) {
        struct stat read {};
        if (::stat(file.path.c_str(), &read) != 0 || !sameFile(read, written)) continue;
        const bool sameName = fs::absolute(target).lexically_normal() == fs::absolute(file.path).lexically_normal();
        error = quoted(target) + " is " + file.what + (sameName ? "" : " " + quoted(file.path)) + ", which " +
                std::string(reader) + " reads: it is not overwritten";
        return false;
    }
    return true;
}

bool targetIsNoStandardStream(const fs::path& target, std::string_view written, std::string& error) {
    if (const int fd = descriptorByName(target); fd >= 0) {
        error = quoted(target) + " is " + kStreamNames[static_cast<size_t>(fd)] + ": writing " + std::string(written) +
                " there is not supported; name a file";
        return false;
    }
    if (const int fd = descriptorByIdentity(target); fd >= 0) {
        error = quoted(target) + " is the file behind " + kStreamNames[static_cast<size_t>(fd)] +
                ": it is not overwritten; name another file";
        return false;
    }
    return true;
}

bool checkSoundFileSize(int descriptor, const fs::path& target, const fs::path& song, std::uint64_t bytes,
                        double seconds, std::string& error, std::string& warning) {
    const std::string size = bytesText(bytes) + " for " + durationText(seconds) + " of sound";
    struct statvfs space {};
    if (::fstatvfs(descriptor, &space) == 0 && freeBytes(space) < bytes) {
        error = quoted(target) + " would take " + size + ", but only " + bytesText(freeBytes(space)) +
                " are free there";
        return false;
    }
    warning.clear();
    if (seconds > kLongSoundFileSeconds)
        warning = quoted(song) + " is long: its render writes " + size + " into " + quoted(target);
    return true;
}

}  // namespace foundation
