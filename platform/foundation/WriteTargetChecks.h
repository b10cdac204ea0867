#pragma once
// What a program checks about a file it is asked to write before it does any work for it: that the file is none of
// those the run reads, that it is not one of the process's standard streams, and that a file of known size fits
// where it goes. Every refusal is one sentence naming the target as the user gave it.
//
// Threads: any thread but the render thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// A file the run reads, with what it is to the user ("the song", "the SoundFont").
struct FileRead {
    std::filesystem::path path;
    std::string what;
};

// False, with error saying which, when target is one of files: the same file by device and inode, under any name,
// through a symbolic link or as a hard link. reader names what reads them ("the render"). A target that does not
// exist yet is none of them.
bool targetIsNoneOf(const std::filesystem::path& target, const std::vector<FileRead>& files, std::string_view reader,
                    std::string& error);

// False, with error saying so, when target leads to standard input, output or error, or another open descriptor of
// the process: by one of their names (/dev/stdout, /dev/fd/1, /proc/self/fd/1, a link to one; filewriter reads them)
// or, for a standard stream redirected into a regular file, as that file. Such a target is never replaced by a new file. written says what was to be written ("the WAV file"). Call it
// before the process moves its standard descriptors.
bool targetIsNoStandardStream(const std::filesystem::path& target, std::string_view written, std::string& error);

// Sound longer than this is announced before it is written, with its length and the size of its file.
inline constexpr double kLongSoundFileSeconds = 3600.0;

// The sound file a song renders into: the song up to its end, then a tail, at sampleRateHz, each frame taking
// frameBytes bytes after a header of at most headerBytes.
struct SongRenderLength {
    double songSeconds = 0.0;
    double tailSeconds = 0.0;
    double sampleRateHz = 0.0;
    std::uint64_t frameBytes = 0;
    std::uint64_t headerBytes = 0;
};

// The frames of such a render (the song's end rounded to the nearest frame, the tail rounded up), checked before
// the first of them is rendered. nullopt, with error saying so in one sentence, when they or their bytes are more
// than a sound file's 64-bit signed sizes count, or, with descriptor an open file or folder on the file system of
// target (-1 when nothing is written), when the file will not fit in the space free to this user (a file system
// that cannot tell passes) or is larger than this process may write (filewriter::room_for). Sound longer than
// kLongSoundFileSeconds gets a warning naming song, its length and its file's size; else warning is left empty.
std::optional<std::uint64_t> checkSongRenderLength(int descriptor, const std::filesystem::path& target,
                                                   const std::filesystem::path& song, const SongRenderLength& length,
                                                   std::string& error, std::string& warning);

}  // namespace foundation
