#include "filewriter/file_writer.h"
#include "filewriter/regular_file.h"

#include "filewriter/attributes.h"
#include "filewriter/printable.h"
#include "filewriter/temporaries.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace filewriter {

namespace {

constexpr int MAX_LINKS_FOLLOWED = 40;

step_hook test_hook = nullptr;

int at_step(step at)
{
    return test_hook != nullptr ? test_hook(at) : 0;
}

// Makes a message one printable line (printable.h), so that the log leaves the line as it is.
void make_printable(char* text)
{
    char shown[message_size];
    const std::size_t length = copy_printable(text, shown, sizeof shown);
    std::memcpy(text, shown, length + 1);
}

// Sets f.error to "cannot write '<target>': " and the rest; one line.
void fail(file& f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void fail(file& f, const char* format, ...)
{
    const int n = std::snprintf(f.error, sizeof f.error, "cannot write '%s': ", f.target);
    va_list rest;
    va_start(rest, format);
    std::vsnprintf(f.error + std::min<size_t>(static_cast<size_t>(std::max(n, 0)), sizeof f.error - 1),
                   sizeof f.error - std::min<size_t>(static_cast<size_t>(std::max(n, 0)), sizeof f.error - 1), format,
                   rest);
    va_end(rest);
    make_printable(f.error);
}

// The folder part of path ("." when it has none) into out; false when it does not fit.
bool folder_of(const char* path, char (&out)[path_size])
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::snprintf(out, sizeof out, ".");
        return true;
    }
    const size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (n >= sizeof out) {
        return false;
    }
    std::memcpy(out, path, n);
    out[n] = '\0';
    return true;
}

const char* name_of(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The descriptor a name of the system's stands for, or -1: /dev/stdin, /dev/stdout, /dev/stderr, and N in
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N and this process's /proc/<pid>/fd/N. Its link leads to whatever
// the descriptor has open, which may be a file the user redirected there (a log) or no path at all (a pipe).
int descriptor_of_name(const char* path)
{
    static constexpr const char* streams[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int fd = 0; fd < 3; fd++) {
        if (std::strcmp(path, streams[fd]) == 0) {
            return fd;
        }
    }
    char own[64];
    std::snprintf(own, sizeof own, "/proc/%ld/fd/", static_cast<long>(::getpid()));
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", static_cast<const char*>(own)}) {
        const size_t length = std::strlen(prefix);
        if (std::strncmp(path, prefix, length) != 0) {
            continue;
        }
        const char* number = path + length;
        char* end = nullptr;
        errno = 0;
        const long fd = std::strtol(number, &end, 10);
        if (end != number && *end == '\0' && errno == 0 && fd >= 0 && fd <= INT_MAX) {
            return static_cast<int>(fd);
        }
    }
    return -1;
}

// Follows symbolic links from path to the name of the file they end at (which may not exist yet): 0, or the error.
// linked tells whether there was a link on the way; a link that names one of the process's descriptors ends the walk
// with EBADFD and that descriptor in descriptor.
int resolve(const char* path, char (&out)[path_size], bool& linked, int& descriptor)
{
    linked = false;
    descriptor = -1;
    if (std::snprintf(out, sizeof out, "%s", path) >= static_cast<int>(sizeof out)) {
        return ENAMETOOLONG;
    }
    for (int hop = 0; hop < MAX_LINKS_FOLLOWED; hop++) {
        struct stat info {};
        if (::lstat(out, &info) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        linked = true;
        if ((descriptor = descriptor_of_name(out)) >= 0) {
            return EBADFD;
        }
        char link[path_size];
        const ssize_t n = ::readlink(out, link, sizeof link - 1);
        if (n < 0) {
            return errno;
        }
        if (n == static_cast<ssize_t>(sizeof link - 1)) {
            return ENAMETOOLONG;  // the link's text may have been cut
        }
        link[n] = '\0';
        char folder[path_size];
        if (!folder_of(out, folder)) {
            return ENAMETOOLONG;
        }
        const int length = link[0] == '/' ? std::snprintf(out, sizeof out, "%s", link)
                                          : std::snprintf(out, sizeof out, "%s/%s", folder, link);
        if (length < 0 || length >= static_cast<int>(sizeof out)) {
            return ENAMETOOLONG;
        }
    }
    return ELOOP;
}

void refuse_kind(file& f, bool linked, mode_t mode)
{
    fail(f, "'%s' is %s%s, not a regular file: only regular files are written", f.target,
         linked ? "a symbolic link to " : "", kind_of(mode));
}

bool is_input(const file& f)
{
    file_identity identity;
    return identity_at(f.path, identity) &&
           (is_run_input(identity) || (f.inputs != nullptr && f.inputs->holds(identity)));
}

// What stands at f.path (info, links followed) may be replaced as far as its kind, the run's inputs and its links
// tell; false with f.error. Looked at when the write begins and again before the name is taken, since the run may
// read the file, or someone link it, meanwhile.
bool may_replace(file& f, bool linked, const struct stat& info)
{
    if (!S_ISREG(info.st_mode)) {
        refuse_kind(f, linked, info.st_mode);
        return false;
    }
    if (is_input(f)) {
        fail(f, "it is%s a file this run reads, which is never overwritten", linked ? " a link to" : "");
        return false;
    }
    // A new file would take this one name alone, and the others would keep the old content: rather than break the
    // tie without a word, the file is left as it is.
    if (info.st_nlink > 1) {
        const uintmax_t others = info.st_nlink - 1;
        fail(f, "it has %ju other hard link%s, which replacing it would cut off from the new content; it is left as it is",
             others, others == 1 ? "" : "s");
        return false;
    }
    return true;
}

// Whether the folder that is to hold f.path exists and is a folder; false with f.error.
bool folder_is_there(file& f, const char* folder)
{
    struct stat info {};
    if (::stat(folder, &info) != 0) {
        if (errno == ENOENT) {
            fail(f, "the folder '%s' does not exist", folder);
        } else {
            fail(f, "the folder '%s' cannot be reached: %s", folder, std::strerror(errno));
        }
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(f, "'%s' is not a folder", folder);
        return false;
    }
    return true;
}

// In a sticky folder (as /tmp is) a file is replaced only by its owner, the folder's owner or root: the rename that
// ends the write would fail, after all the work. False with f.error when this user is none of them.
bool replaceable_in(file& f, const char* folder, const struct stat& existing)
{
    struct stat info {};
    if (::stat(folder, &info) != 0 || (info.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t me = ::geteuid();
    if (me == 0 || me == existing.st_uid || me == info.st_uid) {
        return true;
    }
    fail(f, "it belongs to another user, in a folder where only a file's owner may replace it");
    return false;
}

// Opens the existing file for writing without changing it, as the proof that this user may replace it, and takes
// its status from that descriptor; false with f.error.
bool writable_status(file& f, struct stat& info)
{
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = f.open_call != nullptr ? f.open_call(f.path, flags, 0) : ::open(f.path, flags);
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        const int cause = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        fail(f, "%s%s", std::strerror(cause), cause == EPERM ? " (the file is protected against changes)" : "");
        return false;
    }
    ::close(fd);
    return true;
}

bool start(file& f, const char* folder, const char* name)
{
    if (!f.cleaned) {
        remove_stale(folder);
    }
    f.synced = false;
    f.temporary[0] = '\0';
    f.fd = at_step(step::unnamed) == 0 ? create_unnamed(folder, f.open_call) : -1;
    f.unnamed = f.fd >= 0;
    if (!f.unnamed) {
        f.fd = create_locked(folder, name, f.temporary, sizeof f.temporary);
    }
    if (f.fd < 0) {
        fail(f, "cannot create a temporary file in '%s': %s", folder, std::strerror(errno));
        return false;
    }
    if (const int error = at_step(step::locked); error != 0) {
        fail(f, "cannot create a temporary file in '%s': %s", folder, std::strerror(error));
        abandon(f);
        return false;
    }
    return true;
}

// Gives the unnamed file a fresh temporary name beside path: 0, or the error number.
int name_unnamed(file& f, const char* path)
{
    char folder[path_size];
    if (!folder_of(path, folder)) {
        return ENAMETOOLONG;
    }
    for (int attempt = 0; attempt < 100; attempt++) {
        if (!temporary_name(folder, name_of(path), f.temporary, sizeof f.temporary)) {
            f.temporary[0] = '\0';
            return ENAMETOOLONG;
        }
        const int error = link_unnamed(f.fd, f.temporary);
        if (error != EEXIST) {
            if (error != 0) {
                f.temporary[0] = '\0';
            }
            return error;
        }
    }
    f.temporary[0] = '\0';
    return EEXIST;
}

int sync_temporary(file& f)
{
    if (f.synced) {
        return 0;
    }
    if (::fsync(f.fd) != 0) {
        return errno;
    }
    f.synced = true;
    return at_step(step::synced);
}

// Gives the written temporary file the replaced file's owner and mode, only now: a file given away to its owner
// before it is whole would no longer be this writer's to remove should it be killed. The owner first: changing it
// clears the set-id bits that the mode then restores. Only a privileged writer may give the file away, so a refusal
// leaves the writer as owner (and the group, where the writer belongs to it). Until the file has its name its owner
// may read it whatever the mode, so that the next writer's cleaner can open it to test its lock.
// Returns 0, or the cause when the mode could not be given: a file that would be published with looser permissions
// than the one it replaces is not published.
// A file system without modes to change (as FAT, whose files all have the mode it was mounted with) refuses the
// change; the file keeps its own mode then, as long as that gives nobody more than the replaced file's mode did.
int keep_mode_and_owner(const file& f)
{
    if ((f.uid != geteuid() || f.gid != getegid()) && ::fchown(f.fd, f.uid, f.gid) != 0) {
        (void)::fchown(f.fd, static_cast<uid_t>(-1), f.gid);
    }
    const mode_t wanted = f.mode | S_IRUSR;
    int error = at_step(step::mode);
    if (error == 0 && ::fchmod(f.fd, wanted) != 0) {
        error = errno;
    }
    const bool no_modes = error == EPERM || error == ENOTSUP || error == ENOSYS;
    struct stat own {};
    if (no_modes && ::fstat(f.fd, &own) == 0 && (own.st_mode & 07777 & ~wanted) == 0) {
        return 0;
    }
    return error;
}

// Gives the temporary file the ACL and user.* attributes of the file it is to replace, before anything is written:
// false with f.error, the temporary file removed, when one of them cannot be kept.
bool keep_attributes_of_replaced(file& f)
{
    char failed[path_size] = {};
    int error = at_step(step::attributes);
    if (error == 0) {
        error = keep_attributes(f.path, f.fd, failed, sizeof failed);
    } else if (error == ENOTSUP) {
        error = 0;
    } else {
        std::snprintf(failed, sizeof failed, "its ACL and extended attributes");
    }
    if (error != 0) {
        fail(f, "keeping %s: %s", failed, std::strerror(error));
        abandon(f);
        return false;
    }
    // Until the file has its name its owner may read it, whatever the ACL says (see keep_mode_and_owner).
    struct stat own {};
    if (::fstat(f.fd, &own) == 0 && (own.st_mode & S_IRUSR) == 0) {
        (void)::fchmod(f.fd, (own.st_mode & 07777) | S_IRUSR);
    }
    return true;
}

// The replaced file's mode in full, where it keeps the file from its own owner, once the file has its name. A
// failure leaves the owner able to read the file, nothing more.
void give_mode_kept_from_owner(const file& f)
{
    if ((f.mode & S_IRUSR) == 0 && ::fchmod(f.fd, f.mode) == 0) {
        (void)::fsync(f.fd);
    }
}

void close_fd(file& f)
{
    if (f.fd >= 0) {
        ::close(f.fd);
        f.fd = -1;
    }
}

bool refused_link(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Where the file system takes neither a rename that never replaces nor a hard link: the temporary file first
// announces the name it is about to claim, then the name is claimed by creating an empty file of mode 0, and the
// temporary file replaces it. A writer killed in between leaves an announcement whose lock is free, and the next
// writer removes both; an empty file of mode 0 that no dead writer announced is never taken for a claim.
int claim_and_rename(file& f, const char* folder, const char* name, const char* destination)
{
    char announcement[path_size];
    if (!claim_announcement(folder, name, f.temporary, announcement, sizeof announcement)) {
        return ENAMETOOLONG;
    }
    if (::rename(f.temporary, announcement) != 0) {
        return errno;
    }
    std::memcpy(f.temporary, announcement, sizeof f.temporary);
    const int claim = ::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    if (claim < 0) {
        return errno;
    }
    ::close(claim);
    int error = at_step(step::claimed);
    if (error == 0 && ::rename(f.temporary, destination) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(destination);
    }
    return error;
}

// Gives the temporary file the name destination only where nothing has it: 0, EEXIST, or another error.
int take_free_name(file& f, const char* folder, const char* name, const char* destination)
{
    int error = at_step(step::rename_noreplace);
    if (error == 0) {
        error = ::renameat2(AT_FDCWD, f.temporary, AT_FDCWD, destination, RENAME_NOREPLACE) == 0 ? 0 : errno;
    }
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        return error;
    }
    error = at_step(step::link);
    if (error == 0) {
        error = ::link(f.temporary, destination) == 0 ? 0 : errno;
    }
    if (error == 0) {
        ::unlink(f.temporary);
        return 0;
    }
    return refused_link(error) ? claim_and_rename(f, folder, name, destination) : error;
}

// Ends a commit whose last step gave error: the temporary file removed after a failure, else its lock let go and
// the folder of its new name flushed unless the caller does that. True when the file has its name.
bool finish(file& f, int error, const char* step_done, const char* placed)
{
    if (error != 0) {
        fail(f, "%s: %s", step_done, std::strerror(error));
        abandon(f);
        return false;
    }
    f.temporary[0] = '\0';
    // The lock goes only now: until the new name is taken a cleaner must not take the whole file for a stale one.
    close_fd(f);
    f.warning[0] = '\0';
    char folder[path_size];
    if (!f.defer_folder_sync && folder_of(placed, folder)) {
        sync_folder(folder, f.target[0] != '\0' ? f.target : placed, f.warning);
    }
    return true;
}

} // namespace

bool same_file(const char* a, const char* b)
{
    input_set one;
    return one.add(a) && one.holds_file(b);
}

int descriptor_named(const char* path)
{
    char end[path_size];
    bool linked = false;
    int descriptor = -1;
    return path != nullptr && resolve(path, end, linked, descriptor) == EBADFD ? descriptor : -1;
}

int standard_stream_behind(const char* path)
{
    struct stat file {};
    if (path == nullptr || ::stat(path, &file) != 0 || !S_ISREG(file.st_mode)) {
        return -1;
    }
    input_set named;
    named.add(path);
    for (int fd = 0; fd < 3; fd++) {
        struct stat stream {};
        file_identity identity;
        if (::fstat(fd, &stream) == 0 && S_ISREG(stream.st_mode) && identity_of(fd, identity) &&
            named.holds(identity)) {
            return fd;
        }
    }
    return -1;
}

int room_for(int fd, uint64_t bytes, uint64_t& limit)
{
    struct rlimit largest {};
    if (::getrlimit(RLIMIT_FSIZE, &largest) == 0 && largest.rlim_cur != RLIM_INFINITY && bytes > largest.rlim_cur) {
        limit = largest.rlim_cur;
        return EFBIG;
    }
    struct statvfs space {};
    // A file system that does not tell, or tells no size at all (every figure 0, as some virtual ones do), is not
    // refused for it: its room is unknown, not nil.
    if (::fstatvfs(fd, &space) != 0 || space.f_blocks == 0 || space.f_frsize == 0) {
        return 0;
    }
    const uint64_t block = space.f_frsize;
    limit = block != 0 && space.f_bavail > std::numeric_limits<uint64_t>::max() / block
                ? std::numeric_limits<uint64_t>::max()
                : static_cast<uint64_t>(space.f_bavail) * block;
    return limit < bytes ? ENOSPC : 0;
}

bool begin(const char* target, file& f)
{
    f.error[0] = f.warning[0] = f.temporary[0] = '\0';
    f.replaces = false;
    std::snprintf(f.target, sizeof f.target, "%s", target != nullptr ? target : "");
    if (target == nullptr || *target == '\0') {
        // An empty path names no file; nothing is made for it.
        fail(f, "no file is named");
        return false;
    }
    const char* name = name_of(target);
    if (*name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        std::snprintf(f.error, sizeof f.error, "'%s' names a folder, not a file: only regular files are written",
                      target);
        make_printable(f.error);
        return false;
    }
    char folder[path_size];
    // The folder named first, so that a missing one, or a file in its place, is what the message says.
    if (!folder_of(target, folder) || !folder_is_there(f, folder)) {
        if (f.error[0] == '\0') {
            fail(f, "%s", std::strerror(ENAMETOOLONG));
        }
        return false;
    }
    bool linked = false;
    int descriptor = -1;
    if (const int error = resolve(target, f.path, linked, descriptor); error != 0) {
        if (error == EBADFD) {
            fail(f, "it names an open descriptor of this program (such as its standard output), which is written "
                    "through that descriptor or not at all, never replaced");
        } else {
            fail(f, "%s", std::strerror(error));
        }
        return false;
    }
    if (!folder_of(f.path, folder)) {
        fail(f, "%s", std::strerror(ENAMETOOLONG));
        return false;
    }
    if (linked && !folder_is_there(f, folder)) {
        return false;
    }
    struct stat existing {};
    if (::stat(f.path, &existing) != 0) {
        if (errno != ENOENT) {
            fail(f, "%s", std::strerror(errno));
            return false;
        }
    } else {
        if (!may_replace(f, linked, existing) || !writable_status(f, existing) ||
            !replaceable_in(f, folder, existing)) {
            return false;
        }
        f.replaces = true;
        f.mode = existing.st_mode & 07777;
        f.uid = existing.st_uid;
        f.gid = existing.st_gid;
    }
    return start(f, folder, name_of(f.path)) && (!f.replaces || keep_attributes_of_replaced(f));
}

bool begin_new(const char* folder, const char* stem, file& f)
{
    f.error[0] = f.warning[0] = f.temporary[0] = '\0';
    f.replaces = false;
    // The folder is found again from this path when the file gets its name.
    std::snprintf(f.target, sizeof f.target, "%s/%s", folder, stem);
    std::snprintf(f.path, sizeof f.path, "%s", f.target);
    return folder_is_there(f, folder) && start(f, folder, stem);
}

bool write_all(file& f, const void* bytes, size_t count)
{
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(f.fd, at, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(f, "writing: %s", std::strerror(errno));
            return false;
        }
        at += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool reserve(file& f, uint64_t bytes)
{
    uint64_t limit = 0;
    switch (room_for(f.fd, bytes, limit)) {
    case EFBIG:
        fail(f, "checking its size: it would take %llu bytes, and this process may not write files larger than %llu",
             static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(limit));
        return false;
    case ENOSPC:
        fail(f, "checking free space: it would take %llu bytes, but only %llu are free there",
             static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(limit));
        return false;
    default:
        return true;
    }
}

bool commit(file& f)
{
    int error = sync_temporary(f);
    const char* doing = "flushing it to the disk";
    const bool replaces = error == 0 && f.replaces;
    if (replaces && (error = keep_mode_and_owner(f)) != 0) {
        doing = "giving it the replaced file's mode";
    } else if (replaces && ::fsync(f.fd) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = at_step(step::mode_kept);
    }
    // The place may have changed since writing began: a device or folder, a file the run has read meanwhile, a file
    // linked meanwhile are still not replaced.
    struct stat now {};
    if (error == 0 && ::stat(f.path, &now) == 0 && !may_replace(f, std::strcmp(f.path, f.target) != 0, now)) {
        abandon(f);
        return false;
    }
    if (error == 0) {
        doing = "giving it its name";
        error = f.unnamed ? name_unnamed(f, f.path) : 0;
    }
    if (error == 0) {
        error = ::rename(f.temporary, f.path) == 0 ? 0 : errno;
    }
    if (error == 0 && replaces) {
        give_mode_kept_from_owner(f);
    }
    return finish(f, error, doing, f.path);
}

int commit_new(file& f, const char* name)
{
    char folder[path_size];
    char destination[path_size];
    int error = folder_of(f.path, folder) ? sync_temporary(f) : ENAMETOOLONG;
    if (error == 0 && std::snprintf(destination, sizeof destination, "%s/%s", folder, name) >=
                          static_cast<int>(sizeof destination)) {
        error = ENAMETOOLONG;
    }
    if (error != 0) {
        finish(f, error, "flushing it to the disk", nullptr);
        return error;
    }
    std::snprintf(f.target, sizeof f.target, "%s", destination);
    // An unnamed file takes the name by a link, which never replaces.
    error = f.unnamed ? link_unnamed(f.fd, destination) : take_free_name(f, folder, name, destination);
    if (error == EEXIST) {
        return error;
    }
    finish(f, error, "giving it its name", destination);
    return error;
}

void abandon(file& f)
{
    if (f.temporary[0] != '\0') {
        ::unlink(f.temporary);
        f.temporary[0] = '\0';
    }
    close_fd(f);
}

bool sync_folder(const char* folder, const char* file, char* warning)
{
    int error = at_step(step::folder_sync);
    if (error == 0) {
        const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        error = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (error != 0) {
        describe_unflushed_folder(file, error, warning);
        errno = error;
    }
    return error == 0;
}

void describe_unflushed_folder(const char* file, int error, char* warning)
{
    std::snprintf(warning, message_size,
                  "'%s' is written, but its folder could not be flushed to disk (%s): a system crash now could still "
                  "lose it",
                  file, std::strerror(error));
    make_printable(warning);
}

void set_step_hook(step_hook hook)
{
    test_hook = hook;
}

} // namespace filewriter
