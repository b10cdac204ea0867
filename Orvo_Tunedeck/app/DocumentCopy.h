#pragma once
// Bringing a user's MIDI file into the documents folder. The file is read once: its bytes are checked first, as a
// song the program can play, then copied through the project's file writer, so that the copy is whole or absent
// whatever happens during it (a full disk, a killed process). A name already taken in the folder never loses a song:
// - the same bytes are there already: nothing is done;
// - a file there of which nothing can be played (unreadable, no standard MIDI file, not one track there, nothing to
//   play in its tracks) is replaced by the good copy;
// - another song, also one cut short or damaged that plays as far as it is whole: the copy takes the next free name,
//   "song 2.mid", "song 3.mid" and so on (nothing is done when one of those holds the same bytes already).
// Other programs may bring songs in at the same moment: a name one of them took between a look and the write is
// compared like any other, so that two programs bringing in one song leave one copy, and a copy of which nothing
// plays is replaced under a lock on the folder, so that two bringing different songs of its name keep both. Another
// program's hold on that lock is waited out for a few seconds at most (foundation::lockWaitLimit()): a lock not
// taken refuses the one song, naming the folder and why, and leaves the copy there as it was.
//
// Threads: any thread except the render thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "Orvo_Tunedeck/app/InputProblem.h"
#include "platform/musicsequence/MidiFileCheck.h"

// A song file read once to be brought in: its bytes and what the check of those bytes says.
struct SongFile {
    std::vector<std::uint8_t> bytes;
    // None for a whole standard MIDI file; one not refused is a file cut short, which is brought in all the same.
    std::optional<musicsequence::MidiFileFault> fault;
};

// Reads source once and checks those bytes as a song (musicsequence::readSong); a file that cannot be read has no
// bytes and a refusing fault that says why.
SongFile readSongFile(const std::filesystem::path& source);

// What is wrong with file as a song, naming it, and whether it is brought in all the same (a file cut short plays as
// far as it is whole).
InputProblem midiFileProblem(const std::filesystem::path& file, const musicsequence::MidiFileFault& fault);

// Copies song, read from source, into folder as described above (a song the check refuses is not copied; one cut
// short is). copy gets the file in folder that holds the song afterwards (the new copy, or the one that was there);
// on failure it is left empty and the problem names source and the cause. A copy in place whose folder could not be
// flushed to the disk is a copy made; the log says that it could still be lost (foundation::sayWriteWarning). The wait for the folder's lock ends
// sooner once stop is requested or a termination signal has arrived.
std::optional<InputProblem> copyIntoDocuments(const std::filesystem::path& source, const SongFile& song,
                                              const std::filesystem::path& folder, std::filesystem::path& copy,
                                              std::stop_token stop = {});
// The same for a thread that must not wait (the main queue): false, with nothing done, when the copy needs the
// folder's lock while another program holds it, for the caller to copy again where it may wait; otherwise true with
// problem as copyIntoDocuments returns it.
bool copyIntoDocumentsAtOnce(const std::filesystem::path& source, const SongFile& song,
                             const std::filesystem::path& folder, std::filesystem::path& copy,
                             std::optional<InputProblem>& problem);
// The same for source as readSongFile reads it.
std::optional<InputProblem> copyIntoDocuments(const std::filesystem::path& source, const std::filesystem::path& folder,
                                              std::filesystem::path& copy);
