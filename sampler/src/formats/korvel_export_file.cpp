/*
 * Wraps the file writer's file for the library's exports: a stdio stream on a copy of its
 * descriptor for the writing, then the commit with its outcome logged.
 */
#include "sampler/src/formats/korvel_export_file.h"

#include "sampler/src/sys/korvel_sys.h"

#include <unistd.h>

#include <cerrno>

namespace korvel_export {

std::FILE* open_stream(filewriter::file& file)
{
    // The stream gets a copy, so closing it closes only the copy and the writer's descriptor stays
    // open.
    const int copy = dup(file.fd);
    std::FILE* stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (stream == nullptr && copy >= 0) {
        // errno is saved across close, so the caller sees the error from fdopen.
        const int error = errno;
        close(copy);
        errno = error;
    }
    return stream;
}

int commit(filewriter::file& file, const char* what)
{
    if (!filewriter::commit(file)) {
        korvel_log(KORVEL_ERR, "%s failed: %s", what, file.error);
        return -1;
    }
    if (file.warning[0] != '\0') {
        korvel_log(KORVEL_WARN, "%s", file.warning);
    }
    return 0;
}

} // namespace korvel_export
