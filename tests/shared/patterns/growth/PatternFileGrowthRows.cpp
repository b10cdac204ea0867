// The pattern file reader's row of the reader growth table: one track of many tiny events (program changes in running
// status, two bytes each), read into sections and patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "shared/patterns/MIDIPatternSequence.h"
#include "shared/patterns/PatternFileRecords.h"
#include "tests/shared/midievents/CapturedLog.h"
#include "tests/growth/ResidentRows.h"
#include "tests/support/ReaderGrowth.h"
#include "tests/support/TestFolder.h"

namespace {

void appendBigEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

// A format 0 file whose one track holds that many program changes at the same moment.
std::string tinyEvents(std::size_t events) {
  std::string track("\0\xC0\0", 3);
  for (std::size_t e = 1; e < events; ++e) track += std::string("\0", 1) + static_cast<char>(e % 128);
  track += std::string("\0\xFF\x2F\0", 4);
  std::string bytes = "MThd";
  appendBigEndian(bytes, 6, 4);
  appendBigEndian(bytes, 0, 2);
  appendBigEndian(bytes, 1, 2);
  appendBigEndian(bytes, 480, 2);
  bytes += "MTrk";
  appendBigEndian(bytes, static_cast<std::uint32_t>(track.size()), 4);
  return bytes + track;
}

std::uint64_t loadPatterns(const std::string& input) {
  const testsupport::TestFolder folder;
  const auto path = folder.path() / "patterns.mid";
  std::ofstream(path, std::ios::binary) << input;
  const foundation::LogCapture quiet;
  {
    auto sequence = MIDIPatternSequence::create();
    sequence->loadFromFile(path);
  }
  dispatch::MainQueue::shared().drain();
  return 0;
}

// An event's node outweighs its two bytes of file, so the reader takes no more than its limit of them; the second
// size lies beyond it.
const std::vector<testsupport::ReaderGrowthRow> kRows = {{"pattern file, tiny events", 400'000,
                                                          patternfile::kMostEvents + 200'000, tinyEvents, loadPatterns,
                                                          patternfile::kMostEvents * 160}};

TEST(PatternFileGrowthRows, ManyTinyEventsGrowInStepWithTheFileUpToTheEventLimit) {
  if (!testsupport::HeapPeak::available()) GTEST_SKIP() << "the heap is counted through the sanitizer allocator's hooks";
  testsupport::expectGrowsInStep(kRows[0]);
}

TEST(PatternFileGrowthRows, ManyTinyEventsHoldResidentMemoryInStepWithTheFileUpToTheEventLimit) {
  growth::expectResidentInStep(kRows[0], "PatternFileGrowthRows.ReadsOneInputInAProcessOfItsOwn");
}

TEST(PatternFileGrowthRows, ReadsOneInputInAProcessOfItsOwn) { growth::readRowInChild(kRows); }

TEST(PatternFileGrowthRows, AFileOfMoreEventsThanTheLimitIsRefusedNamingItAndChangesNothing) {
  const testsupport::TestFolder folder;
  const auto path = folder.path() / "patterns.mid";
  const std::size_t fresh = MIDIPatternSequence::create()->sections.front()->patterns[0]->events.size();
  for (const std::size_t events : {patternfile::kMostEvents, patternfile::kMostEvents + 1}) {
    std::ofstream(path, std::ios::binary) << tinyEvents(events);
    auto sequence = MIDIPatternSequence::create();
    const auto log = capturedLog([&] { sequence->loadFromFile(path); });
    const bool refused = events > patternfile::kMostEvents;
    const std::string refusal = "MIDISequence::Fehler: Die Pattern Datei '" + path.string() + "' enthält " +
                                std::to_string(events) + " Events, mehr als das Maximum 1048576. Sie wird nicht "
                                "geladen.";
    EXPECT_EQ(std::count(log.begin(), log.end(), refusal), refused ? 1 : 0) << events;
    const std::size_t kept = sequence->sections.front()->patterns[0]->events.size();
    EXPECT_EQ(kept, refused ? fresh : events) << events;
  }
}

}  // namespace
