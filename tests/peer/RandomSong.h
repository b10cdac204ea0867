#pragma once
// Seeded random General MIDI songs for the roads to play beside the peer and beside each other: several tracks and
// channels, notes of every length from none to several beats (drums on channel 10 among them), programs with bank
// selects, controllers 1, 7, 10, 11, 64, 121 and 123, bends, bend range, fine and coarse tuning by RPN (the null RPN
// after most), and tempo changes. The same seed gives the same song on every machine.
//
// A song is a list of items, each a group of events that belong together (a note's on and off, an RPN's four or six
// controllers), so that a failing song can be made smaller an item at a time and still be a song.
//
// What the songs leave out on purpose, as the product differs from the peer there by design: system-exclusive
// messages (resets), sostenuto (CC66), two notes of one key on one channel at once (one note-off ends every voice of
// its key and channel) and format 2 files.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/peer/PeerCases.h"

namespace peertest {

struct SongItem {
    enum class Kind { note, program, controller, bend, rpn, tempo };
    Kind kind;
    int track;
    long tick;
    int channel;
    // A note's key and velocity, a controller's number and value, a bend's value, an RPN's number and value
    // (semitones and cents, or the coarse tuning's semitones), a program's program and bank MSB, a tempo's
    // microseconds a beat.
    int first = 0;
    int second = 0;
    // A note's length in ticks (0: it ends at once); whether an RPN is closed by the null RPN.
    long length = 0;
};

struct RandomSong {
    std::uint32_t seed = 0;
    int division = 480;
    // Track 1 holds the tempo; the others the channels' events.
    int tracks = 1;
    std::vector<SongItem> items;
};

// The song of seed.
RandomSong randomSong(std::uint32_t seed);

// The song in csvmidi's text form.
std::string songCsv(const RandomSong& song);

// The song's events, one readable line each, in the order of their times.
std::string describeSong(const RandomSong& song);

// The seconds at which tick falls in the song.
double songSeconds(const RandomSong& song, long tick);

// How long a released note of the bank may still be heard.
constexpr double kTailSeconds = 0.6;

// One note of the song as a comparison looks at it.
struct SongNote {
    double start;
    // The end of its window: its own end, or the next note's start when that comes first.
    double end;
    int channel;
    // Whether the tails of the notes before it have faded by its start, so that what sounds in its window is its own.
    bool clear;
    // Whether its attack stands apart from the rest of the song, so that its onset can be measured.
    bool onset;
    // Whether it holds a steady, unbent tone at a steady level (its key or the pedal down, not its release nor past an
    // all-notes-off) long enough for its pitch to be measured.
    bool pitch;
    // Whether its attack is sharp (drums, pianos, chromatic percussion, organs, guitars, basses, but for programs the
    // bank gives an attack over 5 ms), so that where two synthesizers put its onset does not hang on the shape of
    // their attack curves.
    bool sharpAttack;
    // Whether the song set the channel's volume (CC7) before it.
    bool volumeFromSong;
    // Whether a CC121 reset the channel after the song tuned it by RPN (bend range, fine or coarse tuning).
    bool tuningReset;
    // Until when its sound may last: its release, or the lifting of the pedal that holds it, and then its tail.
    double soundUntil;
};

// The song's notes (those with a window of their own) in the order of their starts.
std::vector<SongNote> songNotes(const RandomSong& song);

// Whether the note that ends last is a melodic note of length 0 (which the peer leaves unheard).
bool endsOnNoteOfNoLength(const RandomSong& song);

// The song as a case of the peer table, with its notes and the window road's tempo difference.
PeerCase songCase(const RandomSong& song);

}  // namespace peertest
