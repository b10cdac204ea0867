#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "filewriter/file_writer.h"

namespace foundation {
namespace {

std::string describe(const std::filesystem::path& path, int errorNumber) {
    return path.string() + ": " + std::strerror(errorNumber);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::uint64_t byteLimit,
                                                  std::string& error) {
    // Not blocking: opening a FIFO nobody writes to would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = describe(path, errno);
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        error = path.string() + ": The file is larger than " + std::to_string(byteLimit) + " bytes.";
        ::close(fd);
        return std::nullopt;
    };
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        error = describe(path, errno);
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "'" + path.string() + "' is " + kindOf(info.st_mode) + ", not a regular file: only regular files are read";
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.st_size) > byteLimit) return tooLarge();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = describe(path, errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > byteLimit) return tooLarge();
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
    const auto file = std::make_unique<filewriter::file>();
    if (filewriter::begin(path.c_str(), *file) && filewriter::write_all(*file, bytes.data(), bytes.size()) &&
        filewriter::commit(*file))
        return true;
    error = file->error;
    filewriter::abandon(*file);
    return false;
}

}  // namespace foundation
