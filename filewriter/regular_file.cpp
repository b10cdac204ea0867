/*
 * Opens the user's or the program's files for reading and refuses at once anything but a regular
 * file: the path is opened without blocking, its type is checked with fstat on the open
 * descriptor, and for reading::input its identity is recorded as a run input. fopen_regular wraps
 * that descriptor in a stream, and kind_of and kind_at give the words a refusal uses.
 */
#include "filewriter/regular_file.h"

#include "filewriter/run_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace filewriter {

int open_regular(const char* path, reading as)
{
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps the open of a FIFO that nobody writes to from waiting, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    // The type is checked on the descriptor already open, so what is checked is what gets read;
    // when fstat fails, its errno is passed on.
    const int error = ::fstat(fd, &info) != 0 ? errno
                      : S_ISREG(info.st_mode) ? 0
                      : S_ISDIR(info.st_mode) ? EISDIR
                                              : EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    file_identity identity;
    // When the identity cannot be read, the file is still returned, just not recorded.
    if (as == reading::input && identity_of(fd, identity)) {
        add_run_input(identity);
    }
    // Reads of a regular file never wait anyway; the flag is cleared so the descriptor behaves as a plain one.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* fopen_regular(const char* path, reading as)
{
    const int fd = open_regular(path, as);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        // errno is kept because close may change it.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "no regular file";
}

const char* kind_at(const char* path)
{
    struct stat info {};
    // stat follows links, so a link to a folder reads "a folder"; a path that cannot be looked at
    // gets the general words.
    return path != nullptr && ::stat(path, &info) == 0 ? kind_of(info.st_mode) : "no regular file";
}

} // namespace filewriter
