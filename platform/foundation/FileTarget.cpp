/*
 * Wraps one file writer job (filewriter::file) in a move-only object whose two open forms share
 * begin, which sets the file's inputs and the system's open call, defers the folder flush and runs
 * filewriter::begin. reserve and write pass straight to the file writer and copy its error text
 * when it fails. commit names the file through filewriter::commit, then flushes the parent folder
 * itself through system.syncFolder, so a test's call is used and a failure there becomes warning()
 * instead of an error. A moved-from target holds no file, so its destructor abandons nothing.
 */
#include "platform/foundation/FileTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace foundation {
namespace {

// Forwards to open(2) unchanged; its signature matches FileTargetSystem::open so it can be stored
// there.
int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Through the file writer's own flush, so that its test seam (filewriter::set_step_hook) reaches this one too.
bool systemSyncFolder(const std::filesystem::path& folder) {
    // Receives the message sync_folder writes; it is dropped, since commit only needs the result
    // and errno.
    char unused[filewriter::message_size];
    return filewriter::sync_folder(folder.c_str(), folder.c_str(), unused);
}

// The target checked and its temporary file made; null with error when it is refused or nothing can be made.
std::unique_ptr<filewriter::file> begin(const std::filesystem::path& target, const filewriter::input_set* inputs,
                                        std::string& error, const FileTargetSystem& system) {
    auto file = std::make_unique<filewriter::file>();
    file->inputs = inputs;
    file->open_call = system.open;
    // The folder is flushed by commit, through the system's call.
    file->defer_folder_sync = true;
    // On success the caller owns the file, with its temporary file made and the target checked.
    if (filewriter::begin(target.c_str(), *file)) return file;
    // Copied before the file is destroyed on return, as error outlives it.
    error = file->error;
    return nullptr;
}

}  // namespace

FileTargetSystem FileTargetSystem::real() { return {&systemOpen, &systemSyncFolder}; }

std::optional<FileTarget> FileTarget::open(const std::filesystem::path& target, std::string& error,
                                           const FileTargetSystem& system) {
    // No extra inputs, so only the run's own inputs are refused.
    std::unique_ptr<filewriter::file> file = begin(target, nullptr, error, system);
    if (!file) return std::nullopt;
    return FileTarget(std::move(file), system);
}

std::optional<FileTarget> FileTarget::open(const std::filesystem::path& target, const filewriter::input_set& inputs,
                                           std::string& error, const FileTargetSystem& system) {
    std::unique_ptr<filewriter::file> file = begin(target, &inputs, error, system);
    if (!file) return std::nullopt;
    return FileTarget(std::move(file), system);
}

// file_ is null in a moved-from target, so no second abandon runs.
FileTarget::~FileTarget() {
    if (file_) filewriter::abandon(*file_);
}

bool FileTarget::reserve(std::uint64_t bytes, std::string& error) {
    if (filewriter::reserve(*file_, bytes)) return true;
    error = file_->error;
    return false;
}

bool FileTarget::write(std::span<const std::uint8_t> bytes, std::string& error) {
    if (filewriter::write_all(*file_, bytes.data(), bytes.size())) return true;
    error = file_->error;
    return false;
}

bool FileTarget::commit(std::string& error) {
    if (!filewriter::commit(*file_)) {
        error = file_->error;
        return false;
    }
    // A path with no folder part, such as "out.wav", has an empty parent, which is replaced by "."
    // below.
    const std::filesystem::path folder = std::filesystem::path(file_->path).parent_path();
    if (!system_.syncFolder(folder.empty() ? std::filesystem::path(".") : folder)) {
        char warning[filewriter::message_size];
        // errno is read straight after syncFolder's failure, before any other call can change it.
        filewriter::describe_unflushed_folder(file_->target, errno, warning);
        warning_ = warning;
    }
    // The file already has its name, so a folder that could not be flushed still counts as
    // success.
    return true;
}

}  // namespace foundation
