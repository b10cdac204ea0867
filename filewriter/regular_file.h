// Opening a file to read, the counterpart of the writer's checks: only a regular file (links followed) is opened,
// and never with a wait. Opening a FIFO that nobody writes to would block for ever, and reading a device may never
// end, so both are refused at once, as is a folder.
//
// Every reader of the user's files opens them here, and each file opened becomes an input of the run (run_inputs.h),
// which no writer of the run replaces: a render, export or save aimed at a song, bank or command file the run read is
// refused, whoever wrote the reader. The program's own stores (its settings, presets, saved states, the copies in its
// documents folder) are read and rewritten by the program on purpose; they open as such and are not recorded.
//
// Thread contract: any thread but a render thread.
#pragma once

#include <sys/types.h>

#include <cstdio>

namespace filewriter {

// Whose file is read.
enum class reading {
    input,     // the user's: recorded as an input of the run
    own_store, // one of the program's own stores, which it rewrites itself: not recorded
};

// The open descriptor (read-only, close-on-exec), or -1 with errno set: the system's error, EISDIR for a folder,
// EINVAL for anything else that is not a regular file.
int open_regular(const char* path, reading as = reading::input);
// The same as a stream for reading ("rb"), or null with errno set.
std::FILE* fopen_regular(const char* path, reading as = reading::input);
// What a file of this mode is, in the words of a refusal: "a folder", "a FIFO", "a socket", "a device", else
// "no regular file".
const char* kind_of(mode_t mode);
// The same for what path names (links followed); "no regular file" when it cannot be looked at.
const char* kind_at(const char* path);

} // namespace filewriter
