// The files a run reads, which no writer of the run replaces. The one opener of the user's files (regular_file.h)
// adds each file it opens; the writer (file_writer.h) refuses them all, so no caller lists its inputs by hand.
//
// A file is known by its device and inode, and by the moment its inode was made where the file system tells it: a
// file made later on the inode of an input that was removed in between is another file, and is not refused for it.
//
// Thread contract: any thread but a render thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace filewriter {

struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t born_seconds = 0;
    uint32_t born_nanoseconds = 0;
    bool born_known = false; // whether the file system tells when the inode was made

    // The same file: device and inode, and the moment of birth where both tell it.
    bool same_as(const file_identity& other) const;
};

// The identity of the open descriptor fd, or of what path names (links followed); false when it cannot be looked at.
bool identity_of(int fd, file_identity& identity);
bool identity_at(const char* path, file_identity& identity);

// Files, by identity. One set is not shared between threads without a lock.
class input_set {
public:
    // Adds the file path names (links followed); false when it cannot be looked at (nothing is added then).
    bool add(const char* path);
    void add(const file_identity& file);
    bool holds(const file_identity& file) const;
    // Whether path (links followed) is one of the files; false when it cannot be looked at.
    bool holds_file(const char* path) const;

private:
    std::vector<file_identity> files_;
};

// The process's inputs. add_run_input adds the file path names (links followed); the opener adds what it opens.
void add_run_input(const char* path);
void add_run_input(const file_identity& file);
bool is_run_input(const file_identity& file);
// Forgets them all (tests).
void clear_run_inputs();

} // namespace filewriter
