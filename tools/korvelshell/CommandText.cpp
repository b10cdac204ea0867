#include "tools/korvelshell/CommandText.h"

#include "filewriter/printable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace korvelshell {
namespace {

// The longest UTF-8 sequence: a character that begins in the block ends at most this many bytes less one after it.
constexpr std::size_t kLongestCharacter = 4;

} // namespace

bool readsAsText(std::string_view start, std::string& fault)
{
    for (std::size_t at = 0; at < start.size() && at < kCommandTextBlock;) {
        // Line ends and tabs are text, though a line shows a tab as \x09.
        if (start[at] == '\n' || start[at] == '\r' || start[at] == '\t') {
            ++at;
            continue;
        }
        const std::size_t plain = filewriter::plain_length(start.substr(at));
        if (plain == 0) {
            fault = "byte " + std::to_string(at) + " is " + filewriter::printable(start.substr(at, 1));
            return false;
        }
        at += plain;
    }
    return true;
}

bool readsAsText(int descriptor, std::string& fault)
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        return true;
    }
    const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
    std::array<char, kCommandTextBlock + kLongestCharacter - 1> block{};
    std::size_t length = 0;
    while (offset >= 0 && length < block.size()) {
        const ssize_t count = ::pread(descriptor, block.data() + length, block.size() - length,
                                      offset + static_cast<off_t>(length));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        length += static_cast<std::size_t>(count);
    }
    return readsAsText(std::string_view(block.data(), length), fault);
}

} // namespace korvelshell
