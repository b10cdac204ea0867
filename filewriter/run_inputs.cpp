/*
 * Identifies files with statx and keeps the process's inputs in one set behind one mutex.
 * identity_of and identity_at both end in identity_from, and input_set holds identities in a
 * vector with no duplicates and a linear lookup. The add_run_input, is_run_input and
 * clear_run_inputs functions each hold the lock for their whole call.
 */
#include "filewriter/run_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <mutex>

namespace filewriter {

namespace {

std::mutex run_inputs_lock;
input_set run_inputs;

bool identity_from(int dirfd, const char* path, int flags, file_identity& identity)
{
    struct statx info {};
    // The inode must be in the returned mask, or no identity is made; the birth time is asked for
    // but may be missing.
    if (::statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_INO) == 0) {
        return false;
    }
    // statx gives the device as major and minor numbers, and makedev joins them back into one
    // dev_t.
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    // Without a birth time both birth fields stay zero, and same_as then does not look at them.
    identity.born_known = (info.stx_mask & STATX_BTIME) != 0;
    identity.born_seconds = identity.born_known ? info.stx_btime.tv_sec : 0;
    identity.born_nanoseconds = identity.born_known ? info.stx_btime.tv_nsec : 0;
    return true;
}

} // namespace

bool file_identity::same_as(const file_identity& other) const
{
    // Birth times are compared only when both sides know them. An identity taken where the file
    // system gives none matches any file with its device and inode.
    return device == other.device && inode == other.inode &&
           (!born_known || !other.born_known ||
            (born_seconds == other.born_seconds && born_nanoseconds == other.born_nanoseconds));
}

bool identity_of(int fd, file_identity& identity)
{
    // AT_EMPTY_PATH with an empty path makes statx describe fd itself.
    return fd >= 0 && identity_from(fd, "", AT_EMPTY_PATH, identity);
}

bool identity_at(const char* path, file_identity& identity)
{
    // Flags 0 follow links; a null or empty path gives false.
    return path != nullptr && *path != '\0' && identity_from(AT_FDCWD, path, 0, identity);
}

bool input_set::add(const char* path)
{
    file_identity file;
    if (!identity_at(path, file)) {
        return false;
    }
    add(file);
    return true;
}

void input_set::add(const file_identity& file)
{
    // A file read again (a song opened twice, a bank checked and then loaded) is held once.
    if (!holds(file)) {
        files_.push_back(file);
    }
}

bool input_set::holds(const file_identity& file) const
{
    // The match uses same_as rather than plain equality, so lookups keep its rule about birth
    // times.
    return std::any_of(files_.begin(), files_.end(), [&](const file_identity& each) { return each.same_as(file); });
}

bool input_set::holds_file(const char* path) const
{
    file_identity file;
    return identity_at(path, file) && holds(file);
}

void add_run_input(const char* path)
{
    const std::lock_guard<std::mutex> hold(run_inputs_lock);
    run_inputs.add(path);
}

void add_run_input(const file_identity& file)
{
    const std::lock_guard<std::mutex> hold(run_inputs_lock);
    run_inputs.add(file);
}

bool is_run_input(const file_identity& file)
{
    const std::lock_guard<std::mutex> hold(run_inputs_lock);
    return run_inputs.holds(file);
}

void clear_run_inputs()
{
    const std::lock_guard<std::mutex> hold(run_inputs_lock);
    // The set is replaced by an empty one while the lock is held.
    run_inputs = input_set{};
}

} // namespace filewriter
