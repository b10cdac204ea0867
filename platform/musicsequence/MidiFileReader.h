#pragma once
// Reads a standard MIDI file (format 0, 1 or 2) into tracks of stored events.
//
// Notes become one note event with its duration (a note-off closes the note of its channel and key struck last at the
// note-off's own tick, a note of length 0, or else the oldest open note of its channel and key; notes still open end
// with their file track). Tempo, time signature, key signature and SMPTE offset go to the tempo track;
// end-of-track makes no event. Channels-to-tracks gives one track per MIDI channel used, in channel order, and then
// one track for system-exclusive and meta events when there are any. Preserve-tracks gives one track per file track;
// in a format 1 file a first track holding only tempo-map events gives none.
//
// In SMPTE time (a negative division) ticks are fixed parts of a second: the song is counted at 120 beats per minute
// and the file's tempo events are left out, so that they move nothing.
//
// A file that ends before its tracks do plays what it holds: a track cut short keeps its events up to the last whole
// one, tracks after it are missing. Bytes of a track that are not a well-formed event (an undefined status, a message
// broken off, a meta event of fixed length with another: a tempo, time signature, key signature or SMPTE offset, see
// midifile/meta_lengths.h) are passed over and the track goes on where a message can be read again
// (midifile::track_scan); a track whose last event runs past its chunk's end loses that rest. An end-of-track event
// ends its track whatever its length: one that carries data is named as damage all the same.

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/musicsequence/SequenceData.h"

namespace musicsequence {

// The most events a song read from a file may hold. A stored event takes 32 bytes, and in a song's schedule a note
// gives two messages of 24 bytes, and its end waits in 16 bytes while the note sounds (all of a song's notes may
// sound at once); all are held while the schedule is made, and the file's bytes too while it is read. A note of three
// bytes in the file (one its track never ends) so comes to 96 bytes: no bound on the file's size alone keeps a song
// small. This limit keeps a song, its schedule and its file within 1 GiB.
constexpr std::size_t kSongMemoryBytes = std::size_t{1} << 30;
constexpr std::size_t kMostBytesPerSongEvent = sizeof(StoredEvent) + 2 * 24 + 16;
constexpr std::size_t kMaxSongEvents = (kSongMemoryBytes - kMaxPayloadBytes) / kMostBytesPerSongEvent;

// What a read called off through its stop token says, as the rest of a sentence that starts with the file's name.
inline constexpr const char* kCalledOff = "was called off before it was read";

struct ParsedSong {
  std::int16_t timeResolution = 480;
  std::vector<StoredEvent> tempoEvents;
  std::vector<std::vector<StoredEvent>> tracks;
};

// fault says what is wrong with the file, as the rest of a sentence that starts with the file's name: with noErr, what
// of a file cut short or damaged is not played ("is cut short (track 2 of 3: its length says 480 bytes, 200 are
// there; track 3 of 3 is missing)", "is damaged (track 2 of 2 loses 1 byte at byte 42 that is not a well-formed
// event)", "is damaged (...) and cut short (...)"), empty for a whole file; with kAudioFileInvalidFileError, why
// nothing of it can be played ("is not a standard MIDI file", "is damaged (its header gives format 3)", ...), for an
// empty file, one that is no standard MIDI file, one whose header is cut or damaged, one without any of its tracks,
// one larger than kMaxPayloadBytes, and one whose tracks hold more than kMaxSongEvents events ("holds more than
// 10485760 events, the most a song may hold"). A read stopped through stop gives up, freeing what it read, and is
// refused as kCalledOff.
OSStatus readStandardMidiFile(std::span<const std::uint8_t> bytes, MusicSequenceLoadFlags flags, ParsedSong& song,
                              std::string& fault, const std::stop_token& stop = {});

}  // namespace musicsequence
