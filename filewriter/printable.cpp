#include "filewriter/printable.h"

#include <cstdio>

namespace filewriter {
namespace {

constexpr std::size_t shown_width = 4; // \xHH

bool plain(unsigned char c)
{
    return c >= 0x20 ? c != 0x7F : c == '\t';
}

// Appends c as shown to out at length; false when it does not fit in capacity with a closing zero.
bool append(unsigned char c, char* out, std::size_t capacity, std::size_t& length)
{
    const std::size_t width = plain(c) ? 1 : shown_width;
    if (length + width >= capacity) {
        return false;
    }
    if (width == 1) {
        out[length] = static_cast<char>(c);
    } else {
        std::snprintf(out + length, shown_width + 1, "\\x%02x", c);
    }
    length += width;
    return true;
}

} // namespace

std::size_t copy_printable(std::string_view text, char* out, std::size_t capacity)
{
    std::size_t length = 0;
    for (const char c : text) {
        if (!append(static_cast<unsigned char>(c), out, capacity, length)) {
            break;
        }
    }
    out[length] = '\0';
    return length;
}

std::string printable(std::string_view text)
{
    std::string shown;
    char one[shown_width + 1];
    for (const char c : text) {
        std::size_t length = 0;
        append(static_cast<unsigned char>(c), one, sizeof one, length);
        shown.append(one, length);
    }
    return shown;
}

} // namespace filewriter
