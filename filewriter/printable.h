// Text fit for one line of a terminal or of a window: a file's name may hold any byte but a slash and a zero, and a
// newline or an escape sequence in it must neither split a message nor reach the terminal as a command, nor a byte
// that is no character be drawn as a box. Each byte that is not part of a character shown as itself is shown as
// \xHH, as the synthesizer library's log shows it: shown as themselves are a tab, the printable ASCII characters and
// the well-formed UTF-8 sequences of other characters but the C1 controls (U+0080 to U+009F) and the line and
// paragraph separators (U+2028, U+2029), which break a line where the window draws it.
//
// Thread contract: any thread but a render thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filewriter {

// The length in bytes (1 to 4) of the character that begins text when it is shown as itself; 0 when its first byte
// is shown as \xHH, and for an empty text.
std::size_t plain_length(std::string_view text);
// Copies text into out (capacity bytes, the closing zero included), so shown; a character that does not fit whole is
// left out with the rest. Returns the length written.
std::size_t copy_printable(std::string_view text, char* out, std::size_t capacity);
// The same, whole.
std::string printable(std::string_view text);

} // namespace filewriter
