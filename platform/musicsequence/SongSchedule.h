#pragma once
// The one order in which a song's messages go out, whichever player sends them (the offline render, headless play,
// the command shell's song render), so that one song sounds the same on every road.
//
// Order of the messages of one moment:
//   1. the note-offs of the notes that began earlier, so that a key struck again at this moment (in the same track
//      or another) is not cut by the end of the note before it;
//   2. everything else of the moment (note-ons, controllers, programs, system exclusive), track after track and, in
//      a track, in the track's order; a note-off thus goes before a pedal change of its moment;
//   3. the note-offs of notes that also begin at this moment (duration 0), each after its own note-on;
// and at the song's last moment, after all of these, the song's end: for every channel a track uses, sustain and
// sostenuto up and all notes off, so that nothing the song started is still held when it is over.
// A tempo change takes effect at its own moment: the moments before it keep their times.
//
// Threads: any thread; the schedule is plain data that a render thread may read once it is built.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/musicsequence/MusicSequence.h"

namespace musicsequence {

// Where a message stands among those of its moment (the numbered steps above).
enum class MomentRank : std::uint8_t { EndOfEarlierNote, InTrackOrder, EndOfNoteBegunHere, EndOfSong };

// The rank of a note-off: after its own note-on when the note began at the same moment, else first.
constexpr MomentRank noteEndRank(bool begunAtSameMoment) {
  return begunAtSameMoment ? MomentRank::EndOfNoteBegunHere : MomentRank::EndOfEarlierNote;
}

// What places a message in a song: its moment (beats, or ticks in a file), its rank there, its status byte and its
// place in track order (track after track, event after event).
struct SongOrderKey {
  double moment = 0.0;
  MomentRank rank = MomentRank::InTrackOrder;
  std::uint8_t status = 0;
  std::size_t order = 0;
};

// Whether the message of a goes out before that of b. Every road that orders a song's messages, the file writer
// too, uses this.
bool goesBefore(const SongOrderKey& a, const SongOrderKey& b);

struct SongMessage {
  double beats = 0.0;    // position in the song
  double seconds = 0.0;  // the same through the song's tempo changes
  std::uint32_t track = 0;  // the sequence's track it comes from
  std::vector<std::uint8_t> bytes;  // one complete MIDI message (system exclusive from F0 to F7)
};

// Beats to seconds through a song's tempo changes (120 beats a minute before the first).
class SongTempoMap {
 public:
  SongTempoMap();
  explicit SongTempoMap(const MusicSequence& sequence);
  double secondsAt(double beats) const;
  double beatsAt(double seconds) const;

 private:
  struct Point {
    double beats;
    double bpm;
    double seconds;  // song time at beats
  };
  std::vector<Point> points_;  // ordered by beats; the first at beat 0
};

struct SongSchedule {
  std::vector<SongMessage> messages;  // in the order they go out; seconds never decrease
  SongTempoMap tempo;
  // The time of the last message: the song's end (0 for a song without messages).
  double endSeconds = 0.0;
};

// The schedule of every note, channel message and system-exclusive message of the sequence's tracks.
SongSchedule scheduleSong(const MusicSequence& sequence);

// The messages that leave nothing of a song sounding on the channels whose bits are set in channelMask (bit n:
// channel n): sustain and sostenuto up and all notes off, each channel in turn; with cutSound, also all sound off,
// for a stop or a switch to another song that must not let the old notes ring into what follows.
std::vector<std::array<std::uint8_t, 3>> releaseMessages(std::uint16_t channelMask, bool cutSound);

}  // namespace musicsequence
