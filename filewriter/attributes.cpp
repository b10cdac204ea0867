#include "filewriter/attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace filewriter {

namespace {

constexpr char ACCESS_ACL[] = "system.posix_acl_access";
constexpr char USER_PREFIX[] = "user.";

bool unsupported(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

bool is_kept(const char* name)
{
    return std::strcmp(name, ACCESS_ACL) == 0 || std::strncmp(name, USER_PREFIX, sizeof USER_PREFIX - 1) == 0;
}

void describe(const char* name, char* failed, size_t size)
{
    if (name == nullptr) {
        std::snprintf(failed, size, "the list of its extended attributes");
    } else if (std::strcmp(name, ACCESS_ACL) == 0) {
        std::snprintf(failed, size, "its ACL");
    } else {
        std::snprintf(failed, size, "its extended attribute '%s'", name);
    }
}

// Calls get (a listxattr or getxattr on one file) into out until out is large enough for what it gives: 0, or the
// error (ENODATA when the attribute is gone meanwhile).
template <typename Get>
int read_grown(std::vector<char>& out, Get get)
{
    for (;;) {
        const ssize_t wanted = get(nullptr, 0);
        if (wanted < 0) {
            return errno;
        }
        out.resize(static_cast<size_t>(wanted));
        const ssize_t got = wanted == 0 ? 0 : get(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) {
            return errno;
        }
    }
}

int copy_one(const char* from, int to, const char* name)
{
    std::vector<char> value;
    const int error = read_grown(value, [&](char* at, size_t size) { return ::getxattr(from, name, at, size); });
    if (error != 0) {
        return error == ENODATA ? 0 : error;
    }
    return ::fsetxattr(to, name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

} // namespace

int keep_attributes(const char* from, int to, char* failed, size_t size)
{
    std::vector<char> names;
    int error = read_grown(names, [&](char* at, size_t room) { return ::listxattr(from, at, room); });
    if (unsupported(error)) {
        names.clear();
        error = 0;
    }
    if (error != 0) {
        describe(nullptr, failed, size);
        return error;
    }
    bool acl = false;
    for (const char* name = names.data(); name < names.data() + names.size(); name += std::strlen(name) + 1) {
        if (!is_kept(name)) {
            continue;
        }
        acl = acl || std::strcmp(name, ACCESS_ACL) == 0;
        if (error = copy_one(from, to, name); error != 0 && !unsupported(error)) {
            describe(name, failed, size);
            return error;
        }
    }
    // A file made in a folder with a default ACL got that ACL; the file it replaces had none, and neither does the new
    // one.
    if (!acl && ::fremovexattr(to, ACCESS_ACL) != 0 && errno != ENODATA && !unsupported(errno)) {
        error = errno;
        describe(ACCESS_ACL, failed, size);
        return error;
    }
    return 0;
}

} // namespace filewriter
