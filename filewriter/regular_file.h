// Opening a user's file to read, the counterpart of the writer's checks: only a regular file (links followed) is
// opened, and never with a wait. Opening a FIFO that nobody writes to would block for ever, and reading a device may
// never end, so both are refused at once, as is a folder.
//
// Thread contract: any thread but a render thread.
#pragma once

#include <sys/types.h>

#include <cstdio>

namespace filewriter {

// The open descriptor (read-only, close-on-exec), or -1 with errno set: the system's error, EISDIR for a folder,
// EINVAL for anything else that is not a regular file.
int open_regular(const char* path);
// The same as a stream for reading ("rb"), or null with errno set.
std::FILE* fopen_regular(const char* path);
// What a file of this mode is, in the words of a refusal: "a folder", "a FIFO", "a socket", "a device", else
// "no regular file".
const char* kind_of(mode_t mode);
// The same for what path names (links followed); "no regular file" when it cannot be looked at.
const char* kind_at(const char* path);

} // namespace filewriter
