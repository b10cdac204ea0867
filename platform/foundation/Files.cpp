/*
 * Whole-file reading and writing on the file writer library. openForReading turns the refusals of
 * open_regular into one-line messages; readFile builds on it, checking its byte limit both against
 * fstat's size and while reading, and closing the descriptor on every path. writeFileAtomically
 * runs begin, write_all and commit in that order and abandons the job on any failure;
 * sayWriteWarning logs what went wrong after a commit, and lookupFailure words a std::filesystem
 * lookup error.
 */
#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "filewriter/file_writer.h"
#include "filewriter/regular_file.h"
#include "platform/foundation/Log.h"

namespace foundation {
namespace {

// Gives "path: message", for example "/tmp/a: No such file or directory" for ENOENT.
std::string describe(const std::filesystem::path& path, int errorNumber) {
    return path.string() + ": " + std::strerror(errorNumber);
}

}  // namespace

int openForReading(const std::filesystem::path& path, std::string& error, filewriter::reading as) {
    const int fd = filewriter::open_regular(path.c_str(), as);
    if (fd >= 0) return fd;
    // These two errors produce the non-regular-file message, with kind_at naming what lies at the
    // path; any other errno gets the system's message.
    if (errno == EISDIR || errno == EINVAL)
        error = "'" + path.string() + "' is " + filewriter::kind_at(path.c_str()) +
                ", not a regular file: only regular files are read";
    else
        error = describe(path, errno);
    return -1;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::uint64_t byteLimit,
                                                  std::string& error, filewriter::reading as) {
    const int fd = openForReading(path, error, as);
    if (fd < 0) return std::nullopt;
    // Sets the error and closes fd; it serves both the size from fstat and a file that grows past
    // the limit while being read.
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
    // With a 64 MiB limit, a file of 70 MiB is refused here before any byte is read.
    if (static_cast<std::uint64_t>(info.st_size) > byteLimit) return tooLarge();
    std::vector<std::uint8_t> bytes;
    // Reserved from the size seen now; the file may still change, so the loop reads until end of
    // file.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read cut short by a signal is retried, not reported.
            if (errno == EINTR) continue;
            error = describe(path, errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Checked before appending: with a limit of 100, 90 bytes held and 20 just read, 110 is
        // over the limit and the whole read fails.
        if (bytes.size() + static_cast<std::size_t>(n) > byteLimit) return tooLarge();
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
    const auto file = std::make_unique<filewriter::file>();
    // Short-circuits: write_all runs only after begin succeeds, and commit only after every byte
    // is written.
    if (filewriter::begin(path.c_str(), *file) && filewriter::write_all(*file, bytes.data(), bytes.size()) &&
        filewriter::commit(*file)) {
        sayWriteWarning(*file);
        return true;
    }
    error = file->error;
    // Runs after whichever step failed, begin included, once its error text is copied.
    filewriter::abandon(*file);
    return false;
}

void sayWriteWarning(const filewriter::file& file) {
    // An empty warning means nothing went wrong after commit, and nothing is logged.
    if (file.warning[0] != '\0') writeLogLine(std::string("warning: ") + file.warning);
}

std::string lookupFailure(const std::error_code& error) {
    // Only a name too long gets its own words; any other error carries the library's message in
    // parentheses.
    return error == std::errc::filename_too_long ? "has a name too long for the file system"
                                                 : "cannot be looked at (" + error.message() + ")";
}

}  // namespace foundation
