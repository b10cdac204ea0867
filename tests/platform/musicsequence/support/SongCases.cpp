#include "tests/platform/musicsequence/support/SongCases.h"

#include <cstdint>
#include <cstdio>

namespace sequencetest {

namespace {

std::string csv(const std::string& tracks, int trackCount = 1) {
  return "0, 0, Header, 1, " + std::to_string(trackCount) + ", 480\n" + tracks + "0, 0, End_of_file\n";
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
      // The file sends the new note before the old one's note-off.
      {"a key struck again at once in one track",
       csv("1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Note_on_c, 0, 60, 100\n"
           "1, 480, Note_on_c, 0, 60, 100\n1, 480, Note_off_c, 0, 60, 0\n1, 960, Note_off_c, 0, 60, 0\n"
           "1, 960, End_track\n"),
       withEnd({"0 C0 10", "0 90 3C 64", "24000 80 3C 00", "24000 90 3C 64", "48000 80 3C 00"}, "48000"), 1.0},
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

}  // namespace sequencetest
