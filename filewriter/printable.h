// Text fit for one line of a terminal: a file's name may hold any byte but a slash and a zero, and a newline or an
// escape sequence in it must neither split a message nor reach the terminal as a command. Each control character but
// a tab is shown as \xHH, as the synthesizer library's log shows it.
//
// Thread contract: any thread but a render thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filewriter {

// Copies text into out (capacity bytes, the closing zero included), so shown; a character that does not fit whole is
// left out with the rest. Returns the length written.
std::size_t copy_printable(std::string_view text, char* out, std::size_t capacity);
// The same, whole.
std::string printable(std::string_view text);

} // namespace filewriter
