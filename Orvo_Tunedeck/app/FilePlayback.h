#pragma once
// Live play of a MIDI file on the application's engine: every track of the file goes to the hosted instrument, and
// the play counts as done once the last note has ended and the instrument's tail has sounded.
//
// Threads: the main queue.

#include <filesystem>
#include <memory>
#include <string>

#include "Orvo_Tunedeck/app/DocumentCopy.h"
#include "Orvo_Tunedeck/app/MidiFileSchedule.h"
#include "Orvo_Tunedeck/engine/AudioEngine.h"
#include "platform/musicsequence/AudioSequencer.h"

// A file to play live, read once before it plays: its bytes with what is wrong with them, as its copy into the
// documents takes them, and the song read from them, a track for each channel.
struct LiveSong {
    std::shared_ptr<const SongFile> file;
    MidiFileSong song;
};

// Reads file for FilePlayback; false with error naming it and why, as loadMidiFileSong.
bool readLiveSong(const std::filesystem::path& file, LiveSong& song, std::string& error);

class FilePlayback {
public:
    // Plays on player's running engine and its instrument; both must outlive this.
    explicit FilePlayback(AudioEngine& player);
    ~FilePlayback();
    FilePlayback(const FilePlayback&) = delete;
    FilePlayback& operator=(const FilePlayback&) = delete;

    // Loads file and plays it from its start; false with error saying why.
    bool start(const std::filesystem::path& file, std::string& error);
    // Plays song, read from file (readLiveSong), from its start; false with error saying why.
    bool start(const std::filesystem::path& file, const MidiFileSong& song, std::string& error);
    // The song's end (its last message, musicsequence::SongSchedule::endSeconds) and the instrument's tail, in
    // seconds.
    double durationSeconds() const { return durationSeconds_; }
    // For a file started that ends before its tracks do, what of it is not played, as the rest of a sentence that
    // starts with its name (musicsequence::loadMidiFile); empty for a whole file.
    const std::string& cutShort() const { return cutShort_; }
    // Whether the file and the tail have been played.
    bool finished() const;

private:
    AudioEngine& player_;
    AudioSequencer sequencer_;
    double durationSeconds_ = 0.0;
    std::string cutShort_;
};
