#pragma once
// The file a long writer (a render, a picture) produces, through the project's one file writer
// (filewriter/file_writer.h, which has the rules): checked and claimed in open() before writing starts, written to a
// locked temporary file beside it while the writer runs, and given its name only when the writer commits. A failed or
// killed writer leaves no file of that name, and an older file of that name as it was.
//
// open() refuses what may not be written: a folder, device, FIFO or socket (also behind a link), a file in a missing
// folder, a name too long, a file this user may not write (read-only, immutable, append-only) and a file the run
// reads (filewriter::add_run_input, and the inputs given). A symbolic link is written through to the file it ends at,
// which is made when it does not exist yet; the link stays. A new file gets the mode the umask leaves of 0666; a
// replaced file keeps its mode, and its owner and group as far as this user may give them.
//
// Threads: any one thread but the render thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "filewriter/file_writer.h"

namespace foundation {

// The system calls a target makes where tests put others, to reach what this machine's file systems do not do (an
// immutable file, a folder that cannot be flushed).
struct FileTargetSystem {
    // open(2) as used to check that an existing target can be written.
    int (*open)(const char* path, int flags, mode_t mode);
    // Flushes a folder's entries to disk; false with errno set.
    bool (*syncFolder)(const std::filesystem::path& folder);

    static FileTargetSystem real();
};

class FileTarget {
public:
    // The target checked and the file to write opened; nullopt, with error naming the file, the step and the cause,
    // when that cannot be. The second form also refuses the files of inputs (the run's own inputs are always refused).
    static std::optional<FileTarget> open(const std::filesystem::path& target, std::string& error,
                                          const FileTargetSystem& system = FileTargetSystem::real());
    static std::optional<FileTarget> open(const std::filesystem::path& target, const filewriter::input_set& inputs,
                                          std::string& error,
                                          const FileTargetSystem& system = FileTargetSystem::real());

    FileTarget(FileTarget&& other) noexcept = default;
    FileTarget& operator=(FileTarget&&) = delete;
    FileTarget(const FileTarget&) = delete;
    FileTarget& operator=(const FileTarget&) = delete;
    // Without commit: the file written is removed.
    ~FileTarget();

    // The open file to write into, readable too (a writer may use it; it is closed only here).
    int descriptor() const { return file_->fd; }
    // Before a long write whose size is known: false, with error, when the file system has less room than bytes or
    // the process may not make a file that large.
    bool reserve(std::uint64_t bytes, std::string& error);
    // Appends bytes to the file; false, with error naming the cause, when that cannot be done.
    bool write(std::span<const std::uint8_t> bytes, std::string& error);
    // Flushes the written file to disk and gives it the target's name (replacing a regular file of that name); false,
    // with error naming the cause, when that cannot be done, and then nothing is left behind. Once the file has its
    // name the commit has succeeded; what could not be done after that (flushing the folder) is in warning().
    bool commit(std::string& error);
    // After a successful commit: what went wrong after the file was in place, or empty.
    const std::string& warning() const { return warning_; }

private:
    FileTarget(std::unique_ptr<filewriter::file> file, const FileTargetSystem& system)
        : file_(std::move(file)), system_(system) {}

    std::unique_ptr<filewriter::file> file_;
    FileTargetSystem system_;
    std::string warning_;
};

}  // namespace foundation
