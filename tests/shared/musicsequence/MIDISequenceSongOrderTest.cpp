// The instrument's file player gets a song's messages in the order, and up to the end, that every other player sends
// them (musicsequence::scheduleSong).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/musicsequence/SongSchedule.h"
#include "shared/musicsequence/MIDISequence16.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/platform/musicsequence/support/SongCases.h"
#include "tests/shared/midievents/CapturedLog.h"
#include "tests/support/TestFolder.h"

namespace {

// Sample rate handed to nodesToAUMIDIEvent; only the beats and bytes of the rows are compared,
// never their sample times.
constexpr double kRateHz = 48000.0;

// "<beats> <bytes in hex>".
std::string line(double beats, const std::uint8_t* bytes, std::size_t length) {
  // Nine decimals make both sides print a beat the same way, so only differences of at least 1e-9
  // beats split two lines.
  char position[32];
  std::snprintf(position, sizeof position, "%.9f", beats);
  const std::string message = sequencetest::messageLine(0, bytes, length);
  // messageLine was given position 0; dropping its first character and putting the formatted beats
  // in front gives "<beats> <hex>" for both sides.
  return position + message.substr(1);
}

TEST(MIDISequenceSongOrder, TheFilePlayersSongSendsEverySongCaseAsTheScheduleDoesAndEndsWhereItEnds) {
  testsupport::TestFolder folder;
  for (const sequencetest::SongCase& song : sequencetest::songCases()) {
    SCOPED_TRACE(song.name);
    const auto sequence = MIDISequence16::create();
    std::vector<std::shared_ptr<AUMIDIEventEx>> rows;
    // Loading and conversion write log lines; capturing them keeps them out of the test output.
    capturedLog([&] {
      sequence->loadFromFile(sequencetest::midiFromCsv(folder.path(), "song", song.csv));
      sequence->musicSequenceToSequenceNode();
      rows = sequence->nodesToAUMIDIEvent(kRateHz, 0);
    });
    std::vector<std::string> played;
    for (const auto& row : rows) {
      // Only rows whose first byte lies in 0x80 to 0xF0 are compared, so rows such as the 0xFD
      // tempo markers getTempoEvents makes are left out of the comparison.
      const std::uint8_t status = row->data()[0];
      if (status >= 0x80 && status <= 0xF0) played.push_back(line(row->beats, row->data(), row->length()));
    }
    const musicsequence::SongSchedule schedule = musicsequence::scheduleSong(sequence->musicSequence);
    std::vector<std::string> scheduled;
    for (const auto& message : schedule.messages)
      scheduled.push_back(line(message.beats, message.bytes.data(), message.bytes.size()));
    EXPECT_EQ(played, scheduled);
    // The end check uses the last row before any filtering, so a trailing marker row would also
    // have to sit on the schedule's last beat.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()->beats, schedule.messages.back().beats) << "the song's end";
  }
}

}  // namespace
