// The only writer of the programs' standard output and standard error (and of the shell's answers on a descriptor):
// every line passes here and is shown by the rule of printable.h, a line feed kept as the line end it is. Product code
// that writes on those streams any other way fails the source scan that CI runs (tests/filewriter/output_writers.py).
//
// What the text holds that came from outside (a file's name, a bank's preset name) is made harmless here whatever the
// caller did; a caller that must keep a newline in such a name from splitting its line passes printable(name), which
// this writer leaves as it is.
//
// Thread contract: any thread but a render thread. Short texts are written without allocating.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace filewriter {

// Writes text on stream; false when a write failed.
bool put(std::FILE* stream, std::string_view text);
// The same on a descriptor, written whole across short and interrupted writes.
bool put(int descriptor, std::string_view text);
// Formats as printf does, then puts the result; false when a write failed.
bool print(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool vprint(std::FILE* stream, const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));
// Puts text over the line a terminal's cursor is on (a progress line): back to the line's start, the line wiped,
// then text, with no line end. An empty text leaves the line wiped.
bool rewrite_line(std::FILE* stream, std::string_view text);

} // namespace filewriter
