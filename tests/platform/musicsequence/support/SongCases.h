#pragma once
// Small songs that catch notes left hanging, cut or never heard, each with the messages every player must send for
// it, in order. Every song plays an organ (program 16), which sounds for as long as a note is held, and every song
// is heard, a note of length 0 as well.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/musicsequence/MusicSequence.h"

namespace sequencetest {

struct SongCase {
  const char* name;
  // The song in csvmidi's text form, 480 ticks a beat.
  std::string csv;
  // "<frame at 48000 Hz> <bytes in hex>" per message, in the order they go out.
  std::vector<std::string> messages;
  // When the last note should have stopped sounding (its note-off, or the pedal's release), in seconds.
  double lastNoteEndSeconds;
};

const std::vector<SongCase>& songCases();

// One line of SongCase::messages.
std::string messageLine(long long frame, const std::uint8_t* bytes, std::size_t length);
// The messages the schedule of sequence sends, as lines of SongCase::messages.
std::vector<std::string> scheduleLines(const MusicSequence& sequence);

}  // namespace sequencetest
