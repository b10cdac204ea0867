// Phrases read from small MIDI files: records, numbering, channels, the 16-beat limit, length, order, failures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/NumberText.h"
#include "shared/phrases/MIDIPhrase.h"
#include "tests/shared/midievents/CapturedLog.h"
#include "tests/shared/phrases/PhraseFiles.h"
#include "tests/support/TestFolder.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using phrasetest::controller;
using phrasetest::marker;
using phrasetest::note;

// "<id> <type> <channel> <number> <position> <duration> <value> <value2>" per record.
std::vector<std::string> recordLog(const MIDIPhrase& phrase) {
  // numberText prints positions and durations as in "0.0" and "15.5".
  std::vector<std::string> lines;
  for (const auto& e : phrase.events) {
    lines.push_back(std::to_string(e->id) + " " + std::to_string(e->type) + " " + std::to_string(e->channel) + " " +
                    std::to_string(e->number) + " " + foundation::numberText(e->position) + " " +
                    foundation::numberText(e->duration) + " " + std::to_string(e->value) + " " +
                    std::to_string(e->value2));
  }
  return lines;
}

class MIDIPhraseTest : public ::testing::Test {
 protected:
  std::vector<std::string> load(MIDIPhrase& phrase, const std::vector<std::vector<phrasetest::FileEvent>>& tracks,
                                int ticksPerBeat = 480) {
    // Each load writes its own numbered file.
    const auto file = phrasetest::midiFile(folder.path(), "phrase" + std::to_string(files++), tracks, ticksPerBeat);
    return capturedLog([&] { phrase.loadPhrase(file); });
  }

  testsupport::TestFolder folder;
  int files = 0;
};

TEST_F(MIDIPhraseTest, NotesBecomeStartAndEndRecordsOnThePhrasesChannel) {
  MIDIPhrase phrase;
  phrase.channel = 9;
  // Phrase channel 9 replaces the note's channel 3, while the controller keeps 3. Start and end of
  // the note share id 0, and the end record at 2.0 sorts after the controller at 1.0.
  const auto log = load(phrase, {{note(0, 3, 60, 960, 90, 64), controller(480, 3, 7, 100)}});
  EXPECT_THAT(recordLog(phrase),
              ElementsAre("0 1 9 60 0.0 2.0 90 64", "1 3 3 7 1.0 0.0 100 0", "0 2 9 60 2.0 2.0 90 64"));
  // currentID is the next id to give out, one past the two used.
  EXPECT_EQ(phrase.currentID, 2);
  EXPECT_THAT(log, Contains("MIDIPhrase: Sequence length is: 1.0"));
  EXPECT_EQ(phrase.currentLength, 1);
  ASSERT_NE(phrase.sequence, nullptr);
  EXPECT_EQ(phrase.sequence->delegate, nullptr) << "the sequence does not keep the phrase";
}

TEST_F(MIDIPhraseTest, EventsBeyondSixteenBeatsAreDropped) {
  MIDIPhrase phrase;
  // 7440 ticks is beat 15.5. The note at 7680 (beat 16.0) is still kept, while 7800 (16.25) and
  // 8160 (17.0) are dropped. End records are held at 16.0 but keep their full durations.
  load(phrase, {{note(7440, 0, 62, 480), note(7680, 0, 64, 240), note(7800, 0, 65, 240), controller(8160, 0, 1, 5)}});
  EXPECT_THAT(recordLog(phrase), ElementsAre("0 1 0 62 15.5 1.0 100 0", "0 2 0 62 16.0 1.0 100 0",
                                             "1 1 0 64 16.0 0.5 100 0", "1 2 0 64 16.0 0.5 100 0"));
  EXPECT_EQ(phrase.currentLength, 16);
}

TEST_F(MIDIPhraseTest, LengthIsRoundedUpToWholeBeatsAndLimited) {
  struct Case {
    int tick;
    int expected;
  };
  // At 10 ticks per beat: tick 32 is 3.2 beats, rounded up to 4; tick 400 is 40 beats, limited to
  // 16; tick 0 gives 0.
  for (const Case c : {Case{32, 4}, Case{400, 16}, Case{0, 0}}) {
    MIDIPhrase phrase;
    load(phrase, {{controller(c.tick, 0, 7, 1)}}, 10);
    EXPECT_EQ(phrase.currentLength, c.expected) << c.tick;
  }
}

TEST_F(MIDIPhraseTest, RecordsAtOnePositionKeepTheOrderTheyWereRead) {
  MIDIPhrase phrase;
  load(phrase, {{note(480, 0, 67, 480), note(0, 0, 40, 480)}, {note(480, 1, 50, 480)}});
  // At 1.0 the end of note 40 and the starts of 67 and 50 keep their reading order. Note 50's
  // channel 1 from the file becomes the phrase's channel 0.
  EXPECT_THAT(recordLog(phrase),
              ElementsAre("0 1 0 40 0.0 1.0 100 0", "0 2 0 40 1.0 1.0 100 0", "1 1 0 67 1.0 1.0 100 0",
                          "2 1 0 50 1.0 1.0 100 0", "1 2 0 67 2.0 1.0 100 0", "2 2 0 50 2.0 1.0 100 0"));
}

TEST_F(MIDIPhraseTest, ANoteRepeatedOnItsChannelAtItsStartIsDroppedWithAWarning) {
  MIDIPhrase phrase;
  const auto log = load(phrase, {{note(480, 0, 60, 480), controller(480, 0, 60, 1)},
                                 {note(480, 0, 60, 240), note(480, 1, 60, 240), note(960, 0, 60, 240)}});
  EXPECT_THAT(log, Contains("Warning: Duplicated note event (60) at position 1.0."));
  int starts = 0;
  for (const auto& e : phrase.events) starts += e->type == PhraseEvent::noteStart;
  EXPECT_EQ(starts, 3);
}

TEST_F(MIDIPhraseTest, MarkersAreLoggedAndAddNoRecord) {
  MIDIPhrase phrase;
  const auto log = load(phrase, {{marker(960)}});
  // Tick 960 is beat 2.0.
  EXPECT_THAT(log, Contains("marker: 2.0"));
  EXPECT_THAT(phrase.events, IsEmpty());
}

TEST_F(MIDIPhraseTest, AMissingFileChangesNothing) {
  MIDIPhrase phrase;
  load(phrase, {{note(0, 0, 60, 480)}});
  const auto sequence = phrase.sequence;
  const auto url = phrase.currentURL;
  const auto log = capturedLog([&] { phrase.loadPhrase(folder.path() / "missing.mid"); });
  // The only log line. Sequence, URL and the earlier note's two records stay as they were.
  EXPECT_THAT(log, ElementsAre("MIDIPhrase: Error: The pattern file does not exist."));
  EXPECT_EQ(phrase.sequence, sequence);
  EXPECT_EQ(phrase.currentURL, url);
  EXPECT_EQ(phrase.events.size(), 2u);
}

TEST_F(MIDIPhraseTest, AnUnreadableFileLeavesAnEmptyPhrase) {
  MIDIPhrase phrase;
  load(phrase, {{note(0, 0, 60, 480)}});
  const auto garbage = folder.path() / "garbage.mid";
  std::ofstream(garbage) << "MThd but not really a MIDI file";
  capturedLog([&] { phrase.loadPhrase(garbage); });
  // Unlike a missing file, an unreadable one clears the records and length but still takes the new
  // URL.
  EXPECT_THAT(phrase.events, IsEmpty());
  EXPECT_EQ(phrase.currentLength, 0);
  EXPECT_EQ(phrase.currentURL, garbage);
}

TEST_F(MIDIPhraseTest, SavingWritesTheLoadedSequenceBack) {
  MIDIPhrase phrase;
  const auto nothing = folder.path() / "nothing.mid";
  // Nothing has been loaded, so saving fails and creates no file.
  EXPECT_FALSE(phrase.savePhrase(nothing));
  EXPECT_FALSE(std::filesystem::exists(nothing));

  phrase.channel = 5;
  // The phrase's channel 5 is not written. The save keeps the file's channel 2, and the note-off
  // lands at 240 + 480 = 720.
  load(phrase, {{note(240, 2, 61, 480, 80)}});
  const auto saved = folder.path() / "saved.mid";
  capturedLog([&] { EXPECT_TRUE(phrase.savePhrase(saved)); });
  capturedLog([&] { EXPECT_FALSE(phrase.savePhrase(folder.path() / "no folder" / "saved.mid")); });
  const std::string csv = sequencetest::csvFromMidi(saved);
  EXPECT_NE(csv.find("240, Note_on_c, 2, 61, 80"), std::string::npos) << csv;
  EXPECT_NE(csv.find("720, Note_off_c, 2, 61, 0"), std::string::npos) << csv;
}

}  // namespace
