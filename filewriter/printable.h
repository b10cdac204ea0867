// The one rule by which every line the programs print and every text the window shows gives what it did not write
// itself (a file's name, an argument, a library's message): a file's name may hold any byte but a slash and a zero,
// and a newline or an escape sequence in it must neither split a message nor reach the terminal as a command, nor a
// byte that is no character be drawn as a box, nor a direction mark turn the name around. Shown as themselves are
// the printable ASCII characters and the well-formed UTF-8 sequences of other characters; every other byte shows as
// \xHH, and so does each byte of a character that acts on the line or hides on it: a tab, the C0 and C1 controls and
// DEL, the line and paragraph separators (U+2028, U+2029), and the format characters of Unicode's general category Cf
// (the marks, embeddings, overrides and isolates of a writing direction; the byte-order mark U+FEFF; the zero-width
// space, non-joiner and joiner U+200B to U+200D; the word joiner and invisible operators U+2060 to U+2064; the soft
// hyphen U+00AD; the tags), each shown as \xHH per byte.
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
