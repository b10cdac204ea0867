#pragma once
// The one order in which a song's messages go out, whichever player sends them (the offline render, headless play,
// the command shell's song render), so that one song sounds the same on every road.
//
// A song's moments are its ticks: beats times the sequence's time resolution (the file's, when it was read from one),
// rounded to the nearest tick, so that two events of one tick fall on one moment however their beats were stored (a
// note's length is kept in single precision) and a song saved at its own resolution keeps every moment.
//
// Order of the messages of one moment:
//   1. the note-offs of the notes that began earlier, so that a key struck again at this moment (in the same track
//      or another) is not cut by the end of the note before it, and a note ends before a pedal change of its moment;
//      channel by channel and key by key, and the ends of one key in the order of their notes' starts (so the order
//      does not hang on which of a key's overlapping notes an end was paired with);
//   2. everything else of the moment (note-ons, controllers, programs, system exclusive), track after track and, in
//      a track, in the track's order; the note-off of a note that also begins at this moment (length 0) follows its
//      own note-on at once, so that it ends no later strike of its key;
// and at the song's end, after all of these, for every channel a track uses, sustain and sostenuto up and all notes
// off, so that nothing the song started is still held when it is over.
// The song's end is its last note, channel or system-exclusive message (meta events, the tempo's included, and track
// ends do not lengthen it); every player ends the song there and then lets the instrument's tail ring out.
// A tempo change takes effect at its own moment: the moments before it keep their times.
//
// Threads: any thread; the schedule is plain data that a render thread may read once it is built.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/musicsequence/InlineBytes.h"
#include "platform/musicsequence/MusicSequence.h"

namespace musicsequence {

// Where a message stands among those of its moment (the numbered steps above).
enum class MomentRank : std::uint8_t { EndOfEarlierNote, InTrackOrder, EndOfSong };

// The tick of a position: beats times ticksPerBeat, rounded to the nearest whole tick.
double tickAt(double beats, double ticksPerBeat);

// What places a message in a song: its moment (a tick), its rank there, its status byte, its key (notes) and its
// place in track order (track after track, event after event; a song read from a file of at most
// kMaxPayloadBytes has far fewer messages than this counts).
struct SongOrderKey {
  double moment = 0.0;
  MomentRank rank = MomentRank::InTrackOrder;
  std::uint8_t status = 0;
  std::uint8_t key = 0;
  std::uint32_t order = 0;
};

// Whether the message of a goes out before that of b. Every road that orders a song's messages, the file writer
// too, uses this.
inline bool goesBefore(const SongOrderKey& a, const SongOrderKey& b) {
  if (a.moment != b.moment) return a.moment < b.moment;
  if (a.rank != b.rank) return a.rank < b.rank;
  // The song's end goes channel by channel, whichever tracks the channels came from.
  if (a.rank == MomentRank::EndOfSong && a.status != b.status) return a.status < b.status;
  if (a.rank == MomentRank::EndOfEarlierNote && (a.status != b.status || a.key != b.key))
    return a.status != b.status ? a.status < b.status : a.key < b.key;
  return a.order < b.order;
}

// The keys of a note's on and off. The note begins at `beats` and lasts `durationBeats` (below 0: 0); its end is the
// tick of its end position, compared with the other moments exactly. `order` is the place the next message takes in
// track order; the note takes one place, or two when it ends at its own moment.
struct NoteKeys {
  SongOrderKey on;
  SongOrderKey off;
};
NoteKeys noteKeys(double beats, float durationBeats, double ticksPerBeat, std::uint8_t channel, std::uint8_t key,
                  std::uint32_t& order);

// The key of any other message of a song.
SongOrderKey messageKey(double beats, double ticksPerBeat, std::uint8_t status, std::uint32_t& order);

// One complete MIDI message (system exclusive from F0 to F7); a channel message is kept in place.
using MessageBytes = InlineByteArray<8>;

struct SongMessage {
  double beats = 0.0;       // position in the song
  std::uint32_t track = 0;  // the sequence's track it comes from
  MessageBytes bytes;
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
  std::vector<SongMessage> messages;  // in the order they go out; their seconds never decrease
  SongTempoMap tempo;
  // The song's end (see above): the time of its last message before the releases of its end; 0 without messages.
  double endSeconds = 0.0;

  // A message's time in the song through its tempo changes. A song holds millions of messages and a player needs
  // the time of the few it is about to send, so it is worked out when asked for.
  double secondsOf(const SongMessage& message) const { return tempo.secondsAt(message.beats); }
};

// The schedule of every note, channel message and system-exclusive message of the sequence's tracks, on the ticks of
// the sequence's time resolution.
SongSchedule scheduleSong(const MusicSequence& sequence);
// The same for a song handed over to be dropped (sequence is left empty): where nothing else holds the song, the
// memory of its events is given back as their messages are made, so that the song and its schedule are never held
// whole at once.
SongSchedule scheduleSong(MusicSequence&& sequence);

// The song's end (SongSchedule::endSeconds) without the schedule: a render's length is known before the song's
// messages are ordered.
double songEndSeconds(const MusicSequence& sequence);

// Whether the song holds a message that a player sends (a note, a channel message or a system-exclusive message);
// a song without one, its tracks empty or holding text and tempo alone, has nothing to play.
bool holdsSongMessages(const MusicSequence& sequence);

// The messages that leave nothing of a song sounding on the channels whose bits are set in channelMask (bit n:
// channel n): sustain and sostenuto up and all notes off, each channel in turn; with cutSound, also all sound off,
// for a stop or a switch to another song that must not let the old notes ring into what follows.
std::vector<std::array<std::uint8_t, 3>> releaseMessages(std::uint16_t channelMask, bool cutSound);

}  // namespace musicsequence
