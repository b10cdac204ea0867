// The one writer of every file the project's programs write (renders, pictures, presets, states, defaults, MIDI files,
// the library's exports). A reader finds either the old content or the whole new one, whatever happens during the
// write (a killed process, a full disk, a power cut): the bytes go into a locked temporary file beside the file,
// reach the disk, and then take its name in one step; the folder's entry reaches the disk too.
//
// What may be written, checked in begin before anything is made:
// - a regular file, or a name that is free. A folder, FIFO, device or socket is refused, also behind a link.
// - a symbolic link is written through: the file it ends at gets the content, in that file's folder, and the link
//   stays. A link to a file that does not exist yet makes that file (in its folder, which must exist): the link
//   and what the user asked for are both kept, nothing is lost.
// - never a file the run reads: the run's inputs (run_inputs.h: every file the one opener opened, and those added by
//   hand) and the writer's own set, by identity, so a link or hard link to an input is refused as well. A file that
//   the run reads while its write goes on is not replaced either: commit looks again.
// - an existing file only when this user may write it (read-only, immutable and append-only files are refused).
// - never a file with other hard links: the new file would take this name only, and the other names would keep the
//   old content, so the tie would break without a word. Such a file is refused before anything is written.
// A new file gets the mode 0666 less the umask. A replaced file keeps its mode, its access ACL and its user.* extended
// attributes (where the file system has none of these, there is nothing to keep), and its owner and group as far as
// this user may give them. Where the file system cannot change modes (as FAT cannot), the new file's own mode is kept
// when it gives nobody more than the replaced one did; else the file is refused.
//
// Where the file system allows, the bytes go to an unnamed file (O_TMPFILE), so that a writer killed before its
// commit leaves nothing. Elsewhere, and for the moment of the rename, temporary files are named "." + name +
// ".tunedeck-partial-" + six random characters and stay locked (flock) by their writer until they have the file's
// name or are removed. Before a write the folder's temporaries of writers that died (this pattern, this user's, lock
// free) are removed; nothing else is touched.
//
// Every failure leaves one line in file::error naming the file, the step and the cause.
//
// Plain C++ with C-style types, so that the synthesizer library's C-style code uses it as the platform does.
// Thread contract: any thread but a render thread; any number of writers, in any processes, may work in one folder
// at once.
#pragma once

#include "filewriter/run_inputs.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace filewriter {

inline constexpr size_t path_size = 4096;
inline constexpr size_t message_size = 3 * path_size;

// Whether a and b are one file (by device and inode: under any name, through links, as hard links); false when either
// cannot be looked at.
bool same_file(const char* a, const char* b);

// The descriptor of this process that path names, following its symbolic links one by one (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N, /proc/<this process>/fd/N, or a link to one of them), or -1. begin refuses
// such a target: it is written through its descriptor by its program, never replaced.
int descriptor_named(const char* path);
// The standard stream (0, 1 or 2) that is open on the regular file path names (a stream redirected into it), or -1.
// Such a file is the user's output or log; a program asks before its log moves the standard descriptors.
int standard_stream_behind(const char* path);

// Whether the file system of the open descriptor fd has room for bytes more, for this process: 0 when it has (or
// cannot tell, also when it gives no size at all), EFBIG when the process may not make a file that large (limit gets that size), ENOSPC when the space
// free to this user is less (limit gets the free bytes).
int room_for(int fd, uint64_t bytes, uint64_t& limit);

// One write. The first four fields are the caller's; the rest belong to the writer.
struct file {
    // Files this write must not replace besides the run's inputs; null for none.
    const input_set* inputs = nullptr;
    // open(2) as the writer calls it to test that an existing file can be written; null for the real one (tests put
    // theirs here to reach what this machine's file systems do not do).
    int (*open_call)(const char* path, int flags, mode_t mode) = nullptr;
    // Set by a caller that makes many files in one folder: commit leaves the folder to one sync_folder at the end.
    bool defer_folder_sync = false;
    // Set by a caller that has removed the folder's stale temporaries already (remove_stale) in this series.
    bool cleaned = false;

    char target[path_size] = {};    // as the caller named it, for messages
    char path[path_size] = {};      // the file that gets the content: target, or the file its links end at
    char temporary[path_size] = {}; // the temporary file written; empty while it has no name
    int fd = -1;                    // open for reading and writing, locked
    bool unnamed = false;           // the file was made without a name (O_TMPFILE), which it gets at commit
    bool synced = false;            // the temporary file has reached the disk
    bool replaces = false;          // an existing file is replaced; its mode and owner:
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    char error[message_size] = {};   // the last failure, one line
    char warning[message_size] = {}; // after a successful commit: what failed once the file had its name
};

// Checks target (see the top of this file) and opens a temporary file for it: false with f.error when it is
// refused or nothing can be made.
bool begin(const char* target, file& f);
// Opens a temporary file in folder for a new file that commit_new will name; stem names the temporary file.
bool begin_new(const char* folder, const char* stem, file& f);

// Writes all of bytes at the current offset; false with f.error.
bool write_all(file& f, const void* bytes, size_t count);
// Before a long write of a known size: false with f.error when the file system has less room than bytes, or the
// process may not make a file that large.
bool reserve(file& f, uint64_t bytes);

// Brings the temporary file to the disk and gives it the file's name (replacing the old one). True once the new
// file has the name, whether or not the folder then reaches the disk (that goes to f.warning); else false with
// f.error, the temporary file removed and the old file untouched.
bool commit(file& f);
// Gives the temporary file the name in its folder only where nothing has it: 0; EEXIST when the name is taken (the
// temporary file is kept for another name, and it reaches the disk only once); any other error number with f.error,
// the temporary file removed.
int commit_new(file& f, const char* name);
// Closes and removes the temporary file of a write that failed or was given up.
void abandon(file& f);

// Flushes folder's entries to the disk: true, else false with errno set and a warning for file in warning
// (message_size bytes).
bool sync_folder(const char* folder, const char* file, char* warning);
// The warning for file whose folder could not be flushed for error, into warning (message_size bytes).
void describe_unflushed_folder(const char* file, int error, char* warning);

// Test seam. The steps at which a write can be stopped or made to fail; the hook is called at each, and a non-zero
// result is taken as that step's error number (the step is not done). Null, the default, lets every step run.
enum class step {
    unnamed,          // an unnamed file is about to be made; an error makes a named one, as without O_TMPFILE
    locked,           // the temporary file exists and is locked, nothing written yet
    attributes,       // the replaced file's ACL and extended attributes are about to be given to the temporary file;
                      // an error stands for the file system's answer to every one of them
    synced,           // the temporary file is whole and on the disk, its name not taken yet
    mode,             // the replaced file's mode is about to be given; an error stands for the file system's refusal
    mode_kept,        // the name is about to be replaced; the file has the old one's owner and mode, owner-readable
    link,             // a new name is about to be taken by a hard link
    rename_noreplace, // a new name is about to be taken by a rename that never replaces
    claimed,          // where neither works: the new name is held by an empty file, about to be replaced
    folder_sync,      // the new name is in place; the folder is about to be flushed
};
using step_hook = int (*)(step at);
void set_step_hook(step_hook hook);

} // namespace filewriter
