#pragma once
// Live play of a MIDI file on the application's engine: every track of the file goes to the hosted instrument, and
// the play counts as done once the last note has ended and the instrument's tail has sounded.
//
// Threads: the main queue.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/DocumentCopy.h"
#include "Orvo_Tunedeck/app/MidiFileSchedule.h"
#include "Orvo_Tunedeck/engine/AudioEngine.h"
#include "platform/musicsequence/AudioSequencer.h"

// A file to play live, read once and checked before anything plays: its bytes with what is wrong with them, as its
// copy into the documents takes them. The song is made from the bytes only when its turn comes (SongQueue).
struct LiveSong {
    std::shared_ptr<const SongFile> file;
};

// Reads file for SongQueue and checks it as a song, keeping nothing of the song the check makes; false with error
// naming it and why, as loadMidiFileSong, except for a song with nothing to play (musicsequence::nothingToPlay): that
// one is kept with its fault, refused when its turn comes, and the songs after it play.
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

// Songs played one after another on a player's engine, each with its tail. A song is made from its bytes when its
// turn comes, and once it has ended it goes, with its bytes, before the next is made: one song is held at a time.
class SongQueue {
public:
    // files[i] is the file songs[i] was read from; player as FilePlayback takes it.
    SongQueue(AudioEngine& player, std::vector<std::filesystem::path> files, std::vector<LiveSong> songs);

    // Lets the song played so far go and starts the next; false with error when it cannot be played, and false with
    // an empty error after the last.
    bool startNext(std::string& error);
    // The song playing, with its file; null before the first and after the last.
    const FilePlayback* playing() const { return playback_.get(); }
    const std::filesystem::path& playingFile() const { return files_[next_ - 1]; }
    // Whether the song started last, if any, has been played with its tail.
    bool finished() const { return !playback_ || playback_->finished(); }

private:
    AudioEngine& player_;
    std::vector<std::filesystem::path> files_;
    std::vector<LiveSong> songs_;
    size_t next_ = 0;
    std::unique_ptr<FilePlayback> playback_;
};
