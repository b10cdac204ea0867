// Whether what korvelshell is given as commands reads as lines of text. A sound bank or a song given in place of a
// command file would otherwise be run line by line, each "line" of its bytes answered as an unknown command.
//
// Thread contract: the program's one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvelshell {

// The bytes of a command file looked at before any command runs.
inline constexpr std::size_t kCommandTextBlock = 4096;

// False, with fault saying where and which byte, when a character that begins in the first kCommandTextBlock bytes of
// start is neither a line end, a tab nor one every line shows as itself (filewriter/printable.h): a zero, a control
// character, a byte that is no UTF-8. start is what the commands begin with, up to three bytes past the block, so that
// a character that begins in it is there whole.
bool readsAsText(std::string_view start, std::string& fault);

// The same for the commands to be read from descriptor: a regular file is looked at from its offset, which stays;
// anything else (a pipe, a terminal) is not looked into, since what is read from it is gone for the command shell.
bool readsAsText(int descriptor, std::string& fault);

} // namespace korvelshell
