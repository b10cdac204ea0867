/*
 * Builds the timing song as csvmidi text. Each note adds its events with their ticks to one list.
 * The list is stably sorted by tick and written as track 2, after a tempo track with three tempo
 * changes.
 */
#include "tests/platform/musicsequence/support/OnsetSong.h"

#include <algorithm>
#include <vector>

namespace sequencetest {

std::string onsetSongCsv() {
  struct Event {
    int tick;
    std::string text;
  };
  std::vector<Event> events;
  // Index 5 gives channel 2, key 48 + 35 = 83, volume 75, and a note-off 45 ticks later.
  const auto note = [&](int index, int tick) {
    const std::string channel = std::to_string(index % 3);
    const std::string key = std::to_string(48 + index * 7 % 36);
    if (index % 5 == 0)
      events.push_back({tick, "Control_c, " + channel + ", 7, " + std::to_string(70 + index % 50)});
    events.push_back({tick, "Note_on_c, " + channel + ", " + key + ", 100"});
    events.push_back({tick + 45, "Note_off_c, " + channel + ", " + key + ", 0"});
  };
  for (int i = 0; i < 16; ++i) note(i, 128 * i);
  // From tick 1920 the notes come every 89 ticks, offset by 0, 7 or 14; i = 17 lands at 2023.
  for (int i = 16; i < 46; ++i) note(i, 1920 + 89 * (i - 16) + i % 3 * 7);
  // A stable sort keeps the insertion order within a tick, so a controller change stays before its
  // note-on.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });

  std::string csv =
      "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 1920, Tempo, 428571\n"
      "1, 3840, Tempo, 652174\n1, 3840, End_track\n2, 0, Start_track\n";
  for (const Event& event : events) csv += "2, " + std::to_string(event.tick) + ", " + event.text + "\n";
  csv += "2, " + std::to_string(events.back().tick) + ", End_track\n0, 0, End_of_file\n";
  return csv;
}

}  // namespace sequencetest
