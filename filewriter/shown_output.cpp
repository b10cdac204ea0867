/*
 * Writes text to a stream or a descriptor as printable.h shows it, except that line feeds pass
 * through, so a message can span lines. put_shown cuts the text into runs of shown characters and
 * single \xHH bytes and hands each piece to a callback, and the two put overloads differ only in
 * that callback. print and vprint format first, then send the whole result through put, so the
 * format's bytes are escaped as well as the arguments. rewrite_line writes a terminal erase
 * sequence first, unescaped.
 */
#include "filewriter/shown_output.h"

#include "filewriter/printable.h"

#include <cerrno>
#include <cstdarg>
#include <string>
#include <unistd.h>

namespace filewriter {
namespace {

// Hands the text to write in pieces: runs shown as they are (line feeds among them), and \xHH for each other byte.
template <typename Write>
bool put_shown(std::string_view text, Write write)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size()) {
            // A line feed counts here as plain with length 1, because plain_length gives 0 for it.
            const std::size_t plain = text[end] == '\n' ? 1 : plain_length(text.substr(end));
            if (plain == 0) {
                break;
            }
            end += plain;
        }
        // An empty run, as when the text begins with an escaped byte, is not written.
        if (end > at && !write(text.substr(at, end - at))) {
            return false;
        }
        if (end == text.size()) {
            break;
        }
        // The four characters plus the zero that snprintf adds; only the four are written.
        char shown[5];
        std::snprintf(shown, sizeof shown, "\\x%02x", static_cast<unsigned char>(text[end]));
        if (!write(std::string_view(shown, 4))) {
            return false;
        }
        // For "a\x1bb": "a" is written, then \x1b, and the loop goes on at b.
        at = end + 1;
    }
    return true;
}

} // namespace

bool put(std::FILE* stream, std::string_view text)
{
    return put_shown(text, [stream](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size();
    });
}

bool put(int descriptor, std::string_view text)
{
    return put_shown(text, [descriptor](std::string_view piece) {
        while (!piece.empty()) {
            const ssize_t written = ::write(descriptor, piece.data(), piece.size());
            // An interrupted write is tried again; a write that takes no bytes counts as a
            // failure, so the loop cannot spin.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            piece.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    });
}

bool vprint(std::FILE* stream, const char* format, std::va_list args)
{
    char line[512];
    std::va_list again;
    // The first vsnprintf uses up args, so this copy is kept for a second pass when the line is
    // longer than 512 bytes.
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    bool written = false;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
        written = put(stream, std::string_view(line, static_cast<std::size_t>(length)));
    } else if (length >= 0) {
        // The extra byte holds vsnprintf's closing zero, and only length bytes are passed on. A
        // negative length writes nothing and returns false.
        std::string longer(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(longer.data(), longer.size(), format, again);
        written = put(stream, std::string_view(longer.data(), static_cast<std::size_t>(length)));
    }
    va_end(again);
    return written;
}

bool print(std::FILE* stream, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const bool written = vprint(stream, format, args);
    va_end(args);
    return written;
}

bool rewrite_line(std::FILE* stream, std::string_view text)
{
    // Written raw, outside put, which would escape both the carriage return and the escape byte.
    constexpr std::string_view wipe = "\r\033[K"; // carriage return, then erase to the line's end
    return std::fwrite(wipe.data(), 1, wipe.size(), stream) == wipe.size() && put(stream, text);
}

} // namespace filewriter
