#pragma once
// Writes a sequence as a standard MIDI file of format 1: the tempo track first, then every music track in index
// order (empty ones too), each closed by exactly one end-of-track.
//
// Ticks are beats times the resolution, rounded to the nearest tick; a note's off tick is the tick of its end (its
// start plus its duration). A track's events of one tick are written in the order a song's messages go out
// (SongSchedule.h): the note-offs of earlier notes first, the note-off of a note of length 0 right after its note-on,
// which is how the reader pairs them again.
// System messages (status F1 to FF) are written as F7 escapes; user events, and meta events of type end-of-track,
// are not written.

#include <cstdint>
#include <vector>

#include "platform/musicsequence/SequenceData.h"

namespace musicsequence {

// `resolution` 0 takes the tempo track's time resolution. kAudio_ParamError for a resolution below 0, or for a track
// with more than 2^28 - 1 ticks between two of its events (or its last event and its end), which no delta time of the
// file format counts; absolute times are not limited (every song the reader reads is written).
OSStatus writeStandardMidiFile(const SequenceData& sequence, std::int16_t resolution, std::vector<std::uint8_t>& file);

// Appends value as a variable-length quantity of the file format: seven bits a byte, the first bytes flagged.
void appendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace musicsequence
