#include "Orvo_Tunedeck/app/UserFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Files.h"

namespace {

std::string isEmpty(const std::filesystem::path& file) { return "'" + file.string() + "' is empty"; }

}  // namespace

bool readWholeFile(const std::filesystem::path& file, std::uint64_t byteLimit, std::vector<uint8_t>& bytes,
                   std::string& error) {
    std::optional<std::vector<std::uint8_t>> read = foundation::readFile(file, byteLimit, error);
    if (!read) return false;
    if (read->empty()) {
        error = isEmpty(file);
        return false;
    }
    bytes = std::move(*read);
    return true;
}

bool checkReadableFile(const std::filesystem::path& file, std::string& error) {
    const int fd = foundation::openForReading(file, error);
    if (fd < 0) return false;
    struct stat info {};
    // A failed fstat does not count as empty, so the file then passes as readable.
    const bool empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
    ::close(fd);
    if (empty) {
        error = isEmpty(file);
        return false;
    }
    return true;
}
