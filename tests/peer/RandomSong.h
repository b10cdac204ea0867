#pragma once
// Seeded random General MIDI songs for the roads to play beside the peer and beside each other, sending every
// channel message that songs in the wild carry and the synthesizer acts on: several tracks and channels, notes of
// every length from none to several beats (drums on channel 10 among them), programs after bank selects in each form
// files write them (a variation in CC0 with or without CC32 0, CC0 0 with the variation in CC32, CC0 121 with CC32,
// 128 x MSB + LSB, the kit banks CC0 127 and 120 on the drum channel; and a bank select that no program change
// follows yet), controllers 1, 7, 10, 11, 64, 91, 93, 120, 121 and 123, bends, bend range, fine and coarse tuning by
// RPN with data increments and decrements after some (the null RPN after most), NRPNs with data entry (the
// synthesizer's generator offsets, the drum keys' pitch, level, pan and sends, and selections it passes over),
// channel and key pressure, ramps of bends and controllers as songs draw them, and tempo changes. Some seeds are long
// (longSong: 1, 5, 9, 12, ...): their ramps bring them to kLongSongEvents events and more, so that a move into one
// lands past several of the player's snapshots; every third seed starts at 120 beats a minute. The same seed gives the same
// song on every machine.
//
// A song is a list of items, each a group of events that belong together (a note's on and off, an RPN's four or six
// controllers), so that a failing song can be made smaller an item at a time and still be a song.
//
// What the songs leave out on purpose, as the product differs from the peer there by design: system-exclusive
// messages (resets), sostenuto (CC66), two notes of one key on one channel at once (one note-off ends every voice of
// its key and channel) and format 2 files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/peer/PeerCases.h"

namespace peertest {

// How a program change's bank select is written (CC0 then CC32, both before the program change).
enum class BankForm {
    none,           // no bank select
    variation,      // CC0 the variation (General MIDI level 1 and GS files)
    variationLsb0,  // CC0 the variation, CC32 0 (GS)
    lsbVariation,   // CC0 0, CC32 the variation (XG)
    gm2,            // CC0 121, CC32 the variation (General MIDI 2)
    msbLsb,         // CC0 and CC32 as the two halves of one bank number, 128 x MSB + LSB
    kit,            // CC0 127 or 120 (the kit banks), CC32 0: on the drum channel only
};

// The drum channel (channel 10), counted from 0.
constexpr int kDrumChannel = 9;

// A song has this many events and more where it is long.
constexpr std::size_t kLongSongEvents = 3000;

struct SongItem {
    enum class Kind { note, program, controller, bend, rpn, tempo, nrpn, pressure, keyPressure, ramp };
    Kind kind;
    int track;
    long tick;
    int channel;
    // A note's key and velocity; a controller's number and value; a bend's value; an RPN's number and value
    // (semitones, the fine tuning's MSB, or the coarse tuning's semitones); a program's program (-1: the bank select
    // alone) and bank value (the variation, or for msbLsb the bank number); a tempo's microseconds a beat; an NRPN's
    // MSB and LSB; a channel pressure's value; a key pressure's key and value; a ramp's controller (kRampBend for the
    // bend) and first value.
    int first = 0;
    int second = 0;
    // A note's length in ticks (0: it ends at once); whether an RPN is closed by the null RPN; a ramp's ticks.
    long length = 0;
    // A program's BankForm; an RPN's data increments (CC96, > 0) or decrements (CC97, < 0) after its data entry;
    // an NRPN's data entry MSB (CC6); a ramp's last value.
    int third = 0;
};

// A ramp of the bend rather than of a controller.
constexpr int kRampBend = 128;
// The events of a ramp.
constexpr int kRampSteps = 48;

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

// Whether the seed's song is long (kLongSongEvents events and more): every fourth seed from 1, and every seventh
// from 5, which the random interruptions seek in.
bool longSong(std::uint32_t seed);

// How many channel and tempo events the song has.
std::size_t songEvents(const RandomSong& song);

// The song's events, one readable line each, in the order of their times.
std::string describeSong(const RandomSong& song);

// The seconds at which tick falls in the song.
double songSeconds(const RandomSong& song, long tick);

// How long a released note of the bank may still be heard.
constexpr double kTailSeconds = 0.6;

// The program a note struck at `tick` on `channel` plays (the kit's on the drum channel): the channel's last program
// change by then, 0 before any.
int programAt(const RandomSong& song, int channel, long tick);

// How long after its release (at `released` seconds) a note of `channel` and `program` (the kit's on the drum
// channel) struck at `start` seconds may still be heard: its tail, and as long again as the synthesizer's own reverb
// rings at the most the note sends to it, by its preset's own send and the channel's CC91 from the strike until the
// release.
double releaseTailSeconds(const RandomSong& song, int channel, int program, double start, double released);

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
    // Whether an NRPN offsets its sound (the synthesizer's generator offsets, a drum key's settings), which the peer
    // takes otherwise or not at all.
    bool offsetByNrpn;
    // Whether its channel sends to the chorus (CC93 above 0) while it sounds.
    bool chorused;
    // Whether it is a melodic note of length 0 that no pedal holds.
    bool melodicOfNoLength;
    // Whether it is a melodic note shorter than kLeastNoteSeconds (of length 0 among them) that no pedal holds.
    bool melodicShorterThanLeast;
    // The program it plays (after the song's program changes on its channel; drums: the kit's) and its key.
    int program;
    int key;
    // Whether its pitch is ours alone: a CC121 reset the channel after the song tuned it by RPN (bend range, fine or
    // coarse tuning), or an RPN data increment or decrement or an NRPN generator offset tuned it.
    bool pitchOursAlone;
    // Until when its sound may last: its release, or the lifting of the pedal that holds it, and then its tail.
    double soundUntil;
    // How much quieter the synthesizer's NRPN offset of the initial attenuation makes it (dB), which the peer does
    // not take.
    double nrpnAttenuationDecibels = 0.0;
};

// The song's notes (those with a window of their own) in the order of their starts.
std::vector<SongNote> songNotes(const RandomSong& song);

// Every note sounds at least this long on ours; the peer ends a shorter one at its note-off (one of no length it
// leaves unheard).
constexpr double kLeastNoteSeconds = 0.010;

// Where the note that ends last is a melodic note shorter than kLeastNoteSeconds that no pedal holds: the start of
// that note plus kLeastNoteSeconds, until when ours holds it; 0 otherwise.
double heldToLeastLengthUntil(const RandomSong& song);

// The song as a case of the peer table.
PeerCase songCase(const RandomSong& song);

}  // namespace peertest
