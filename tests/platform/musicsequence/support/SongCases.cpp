#include "tests/platform/musicsequence/support/SongCases.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/musicsequence/SongSchedule.h"

namespace sequencetest {

namespace {

std::string csv(const std::string& tracks, int trackCount = 1, int ticksPerBeat = 480) {
  return "0, 0, Header, 1, " + std::to_string(trackCount) + ", " + std::to_string(ticksPerBeat) + "\n" + tracks +
         "0, 0, End_of_file\n";
}

// What every song ends with on one channel: pedals up, all notes off.
const char* const kEnd[] = {"B0 40 00", "B0 42 00", "B0 7B 00"};

std::vector<std::string> withEnd(std::vector<std::string> messages, const std::string& frame) {
  for (const char* end : kEnd) messages.push_back(frame + " " + end);
  return messages;
}

}  // namespace

const std::vector<SongCase>& songCases() {
  static const std::vector<SongCase> cases = {
      {"a note of length 0",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 480, Note_on_c, 0, 60, 100\n"
           "1, 480, Note_off_c, 0, 60, 0\n1, 480, End_track\n"),
       withEnd({"0 C0 10", "24000 90 3C 64", "24000 80 3C 00"}, "24000"), 0.5},
      // The file ends the old note before it strikes the key again.
      {"a key struck again at once in one track",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 480, Note_off_c, 0, 60, 0\n1, 480, Note_on_c, 0, 60, 100\n1, 960, Note_off_c, 0, 60, 0\n"
           "1, 960, End_track\n"),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 80 3C 00", "24000 90 3C 64", "48000 80 3C 00"}, "48000"), 1.0},
      // The file strikes the key again and then sends a note-off at that moment: it ends that strike (a note of
      // length 0), and the messages go out as the file sends them.
      {"a key struck again and released at once while it sounds",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 480, Note_on_c, 0, 60, 100\n1, 480, Note_off_c, 0, 60, 0\n1, 960, Note_off_c, 0, 60, 0\n"
           "1, 960, End_track\n"),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 90 3C 64", "24000 80 3C 00", "48000 80 3C 00"}, "48000"), 0.5},
      // A note of length 0 and a new strike of its key at one moment: the new strike sounds to its own end.
      {"a note of length 0 and a new strike of its key at one moment",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 0, Note_off_c, 0, 60, 0\n1, 0, Note_on_c, 0, 60, 100\n1, 480, Note_off_c, 0, 60, 0\n"
           "1, 480, End_track\n"),
       withEnd({"0 C0 10", "0 90 3C 64", "0 80 3C 00", "0 90 3C 64", "24000 80 3C 00"}, "24000"), 0.5},
      // One key held in the first track while the second strikes and releases it at one tick; the note-off at 490
      // finds the key already released.
      {"two tracks sharing a key",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 490, Note_off_c, 0, 60, 0\n1, 490, End_track\n"
           "2, 0, Start_track\n2, 480, Note_on_c, 0, 60, 100\n2, 480, Note_off_c, 0, 60, 0\n2, 480, End_track\n",
           2),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 90 3C 64", "24000 80 3C 00", "24500 80 3C 00"}, "24500"),
       490.0 / 960.0},
      // 960 ticks a beat, 20 ms a beat (one tick: one frame): a note of one tick at beat 1042, and the song going on
      // for 158 beats after it (a note left on would sound to there).
      {"a note of one tick late in a song",
       csv("1, 0, Start_track\n1, 0, Tempo, 20000\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 960, Note_off_c, 0, 60, 0\n1, 1000320, Note_on_c, 0, 67, 100\n1, 1000321, Note_off_c, 0, 67, 0\n"
           "1, 1152000, Control_c, 0, 7, 100\n1, 1152000, End_track\n",
           1, 960),
       withEnd({"0 C0 10", "0 90 3C 64", "960 80 3C 00", "1000320 90 43 64", "1000321 80 43 00", "1152000 B0 07 64"},
               "1152000"),
       1000321.0 / 48000.0},
      // The song ends with its last note: a text event 20 s on does not lengthen it.
      {"a meta event long after the last note",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 480, Note_off_c, 0, 60, 0\n1, 19200, Text_t, \"the end\"\n1, 19200, End_track\n"),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 80 3C 00"}, "24000"), 0.5},
      // The later note is in the first track.
      {"a key struck again at once across two tracks",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 480, Note_on_c, 0, 60, 100\n"
           "1, 960, Note_off_c, 0, 60, 0\n1, 960, End_track\n"
           "2, 0, Start_track\n2, 0, Note_on_c, 0, 60, 100\n2, 480, Note_off_c, 0, 60, 0\n2, 480, End_track\n",
           2),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 80 3C 00", "24000 90 3C 64", "48000 80 3C 00"}, "48000"), 1.0},
      {"a note held by the pedal when reset-all-controllers comes",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Control_c, 0, 64, 127\n"
           "1, 0, Note_on_c, 0, 60, 100\n1, 240, Note_off_c, 0, 60, 0\n1, 480, Control_c, 0, 121, 0\n"
           "1, 480, End_track\n"),
       withEnd({"0 C0 10", "0 B0 40 7F", "0 90 3C 64", "12000 80 3C 00", "24000 B0 79 00"}, "24000"), 0.5},
      {"a pedal never lifted",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Control_c, 0, 64, 127\n"
           "1, 0, Note_on_c, 0, 60, 100\n1, 240, Note_off_c, 0, 60, 0\n1, 240, End_track\n"),
       withEnd({"0 C0 10", "0 B0 40 7F", "0 90 3C 64", "12000 80 3C 00"}, "12000"), 0.25},
      // The pedal goes down as the first note ends: that note is released, the second is held to the song's end.
      {"a note-off and a pedal change at one moment",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 480, Control_c, 0, 64, 127\n1, 480, Note_on_c, 0, 64, 100\n1, 480, Note_off_c, 0, 60, 0\n"
           "1, 720, Note_off_c, 0, 64, 0\n1, 720, End_track\n"),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 80 3C 00", "24000 B0 40 7F", "24000 90 40 64", "36000 80 40 00"},
               "36000"),
       0.75},
      // Twice as fast from the note's start: it begins at 0.5 s and ends a quarter of a second later.
      {"a tempo change at one moment",
       csv("1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Program_c, 0, 16\n1, 480, Tempo, 250000\n"
           "1, 480, Note_on_c, 0, 60, 100\n1, 960, Note_off_c, 0, 60, 0\n1, 960, End_track\n"),
       withEnd({"0 C0 10", "24000 90 3C 64", "36000 80 3C 00"}, "36000"), 0.75},
  };
  return cases;
}

std::string messageLine(long long frame, const std::uint8_t* bytes, std::size_t length) {
  std::string line = std::to_string(frame);
  for (std::size_t i = 0; i < length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    line += hex;
  }
  return line;
}

std::vector<std::string> scheduleLines(const MusicSequence& sequence) {
  std::vector<std::string> lines;
  const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
  for (const auto& message : song.messages)
    lines.push_back(
        messageLine(std::llround(song.secondsOf(message) * 48000.0), message.bytes.data(), message.bytes.size()));
  return lines;
}

}  // namespace sequencetest
