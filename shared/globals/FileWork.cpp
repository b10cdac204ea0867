#include "shared/globals/FileWork.h"

#include <system_error>

namespace filework {

bool isQuick(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    return error || bytes <= kQuickBytes;
}

dispatch::GlobalQueue& worker() {
    // One thread: files in a row are never read at the same time, so a second one costs no second song in memory.
    static dispatch::GlobalQueue queue(1);
    return queue;
}

}  // namespace filework
