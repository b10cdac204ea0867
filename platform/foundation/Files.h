#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "filewriter/file_writer.h"
#include "filewriter/regular_file.h"

namespace foundation {

// Whole-file helpers on std::filesystem paths. None changes the working directory. Failures give nullopt or false
// and a description in error (the system's message and the path). Any thread except the render thread.

// The largest property list read from a file (presets, user defaults, full states): 64 MiB, far above any the
// system writes.
inline constexpr std::uint64_t kPropertyListFileByteLimit = std::uint64_t{64} << 20;

// Opens a file for reading through the one opener of files (filewriter::open_regular): a FIFO, device or folder is
// refused at once, never waited on. A user's file becomes an input of the run, which no writer of the run replaces;
// the program's own stores (settings, presets, states, the documents' copies) are read with
// filewriter::reading::own_store. The descriptor (the caller closes it), or -1 with one line in error that names the
// file and the cause.
int openForReading(const std::filesystem::path& path, std::string& error,
                   filewriter::reading as = filewriter::reading::input);
// Reads the whole file, which must be a regular file (also behind a link): a FIFO, device or folder is refused at
// once, never waited on. A file larger than byteLimit is refused before any of it is read (also one that grows past
// the limit while being read).
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::uint64_t byteLimit,
                                                  std::string& error,
                                                  filewriter::reading as = filewriter::reading::input);

// Writes bytes to path through the project's one file writer (filewriter/file_writer.h, which has the rules): path
// holds either its old content or all of bytes, also after a crash or power loss. Links are written through, what is
// not a regular file, a file this user may not write and a file the run reads are refused; a replaced file keeps
// its mode and owner. The folder must exist. Once the new file has its name the write has succeeded, even when the
// folder cannot be flushed afterwards; that is said in the log (sayWriteWarning).
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);

// Why a path that the system could not even look up (error from std::filesystem::exists or status) is not there
// to use: "has a name too long for the file system", or "cannot be looked at (" and the system's message ")".
std::string lookupFailure(const std::error_code& error);

// After a write through the file writer that gave file its name: what failed after that (its folder not flushed to
// the disk, so that a crash could still lose it), in one log line that names the file and carries the word
// "warning:"; nothing when all went well.
void sayWriteWarning(const filewriter::file& file);

}  // namespace foundation
