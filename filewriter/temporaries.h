// The temporary files of the file writer: their names, their creation under a lock, and the removal of those whose
// writer died. A writer holds an exclusive flock on its temporary file until the file takes its final name or is
// removed, so a temporary file whose lock can be taken belongs to nobody.
//
// Thread contract: control thread.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace filewriter {

// The mark between the name and the six random characters.
inline constexpr char temporary_mark[] = ".tunedeck-partial-";
// Added to the name of a file that is about to be claimed by creating it empty (see claim_and_rename in
// file_writer.cpp).
inline constexpr char claim_mark[] = ".claim";

// True when file_name (without folder) has the pattern of this writer's temporary files.
bool is_temporary_name(const char* file_name);

// A fresh temporary name for name in folder into out, nothing made; false when it does not fit.
bool temporary_name(const char* folder, const char* name, char* out, size_t size);

// Creates a fresh temporary file for name in folder with mode 0666 less the umask, and locks it, never waiting for
// the lock; its path goes to out. The descriptor, or -1 with errno set.
int create_locked(const char* folder, const char* name, char* out, size_t size);

// An unnamed file in folder (O_TMPFILE) with mode 0666 less the umask, locked, that link_unnamed can name later: a
// writer killed before that leaves nothing behind. -1 with errno set where the file system or the system cannot
// (open_call, when not null, stands in for open(2)).
int create_unnamed(const char* folder, int (*open_call)(const char*, int, mode_t));
// Gives the unnamed file fd the name path, only where nothing has that name: 0, EEXIST, or another error number.
int link_unnamed(int fd, const char* path);

// The path of the file that announces the claim of name in folder, keeping the random characters of temporary_path.
// false when it does not fit.
bool claim_announcement(const char* folder, const char* name, const char* temporary_path, char* out, size_t size);

// Removes from folder the temporary files of this writer that no live writer holds: regular files of this
// pattern, owned by the effective user, whose lock can be taken. An empty claim that such a file announces goes too
// when it is provably one this writer made (an empty regular file of mode 0, owned by the effective user); while a
// live writer announces the same name, the empty file may be its claim, and the dead writer's announcement and
// claim wait for a later cleaner.
void remove_stale(const char* folder);

} // namespace filewriter
