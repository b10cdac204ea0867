#include "platform/foundation/StandardOutput.h"

#include "filewriter/shown_output.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

namespace foundation {

std::FILE* divertStandardOutput(int to) {
    std::fflush(stdout);
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return nullptr;
    std::FILE* output = ::fdopen(kept, "w");
    if (output == nullptr || ::dup2(to, STDOUT_FILENO) < 0) {
        if (output != nullptr) std::fclose(output);
        else ::close(kept);
        return nullptr;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return output;
}

void endDivertedLine() {
    // Written line by line, stdout holds nothing but the part of a line not yet ended.
    if (::__fpending(stdout) > 0) filewriter::put(stdout, "\n");
    std::fflush(stdout);
}

}  // namespace foundation
