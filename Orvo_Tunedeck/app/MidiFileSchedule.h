#pragma once
// A standard MIDI file as the offline renderer plays it: the song's schedule (musicsequence::scheduleSong: every
// note, channel and system-exclusive message in the order every player of ours sends them, and the song's end,
// which releases every note and pedal), held once, and the frame of each message at a given sample rate.
//
// Threads: any thread except the render thread.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/SongSchedule.h"

struct MidiFileSchedule {
    musicsequence::SongSchedule song;
    double sampleRateHz = 0.0;
    // The frame of the song's end (musicsequence::SongSchedule::endSeconds), where the instrument's tail begins.
    int64_t endFrame = 0;
    // For a file that ends before its tracks do, what of it is not played, as the rest of a sentence that starts with
    // its name (musicsequence::loadSong); empty for a whole file.
    std::string cutShort;

    // The frame at which message goes out.
    int64_t frameOf(const musicsequence::SongMessage& message) const;
};

// A standard MIDI file read, before its schedule is made.
struct MidiFileSong {
    MusicSequence sequence;
    // As MidiFileSchedule::cutShort.
    std::string cutShort;
};

// Reads file, each track of the file a track of the song; false with a readable reason in error, which names the
// file, when it cannot be read or nothing of it can be played as a standard MIDI file (musicsequence::loadSong: a
// song with nothing to play among them).
bool loadMidiFileSong(const std::filesystem::path& file, MidiFileSong& song, std::string& error);
// The same for the bytes read from file, with the tracks as flags lays them out (MusicSequenceLoadFlags).
bool loadMidiFileSong(const std::filesystem::path& file, std::span<const uint8_t> bytes, MusicSequenceLoadFlags flags,
                      MidiFileSong& song, std::string& error);

// The schedule of a song read, at sampleRateHz; the song's end (musicsequence::songEndSeconds) at that rate must be a
// frame an int64_t counts. A song moved in is dropped while its schedule is made (musicsequence::scheduleSong).
MidiFileSchedule scheduleMidiFileSong(MidiFileSong song, double sampleRateHz);

// Both of the above; false as loadMidiFileSong.
bool loadMidiFileSchedule(const std::filesystem::path& file, double sampleRateHz, MidiFileSchedule& schedule,
                          std::string& error);

// Warns on standard error that file, cut short as cutShort says (MidiFileSchedule::cutShort), plays as far as it is
// whole. Threads: the main queue.
void reportCutShort(const std::filesystem::path& file, const std::string& cutShort);
