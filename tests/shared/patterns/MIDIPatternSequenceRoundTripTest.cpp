// Pattern files keep what their patterns hold: saved, loaded and saved again, every value is equal and the two
// files are the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "shared/midievents/MIDIEvents.h"
#include "shared/patterns/MIDIPatternSequence.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/shared/midievents/CapturedLog.h"
#include "tests/shared/patterns/PatternTestEvents.h"
#include "tests/support/TestFolder.h"

namespace {

using patterntest::at;
using patterntest::controller;
using patterntest::note;
using patterntest::withData;
using sequencetest::readFile;

// One tick in beats at 480 ticks per beat. Here 8.0 - kTick is 7.997916… beats, which describe()
// prints as 7.99792, and the note placed there lasts exactly one tick.
constexpr double kTick = 1.0 / 480.0;

// Every value of an event but its identifier.
std::string describe(const EventNode& event) {
  std::ostringstream out;
  // Brace-initialising an int from the uint8_t fields prints them as numbers rather than as
  // characters. The position prints with the stream's default six significant digits, so the byte
  // comparison of the two files is what checks the exact values.
  out << eventKindName(event.kind()) << " @" << event.position << " ch" << int{event.channel};
  // Each dynamic_cast tests one event class and appends that class's fields. An event that matches
  // none of them prints only kind, position and channel.
  if (const auto* n = dynamic_cast<const MidiNoteEvent*>(&event)) {
    out << " note " << int{n->number} << ' ' << int{n->velocity} << ' ' << int{n->releaseVelocity} << ' '
        << n->duration;
  }
  if (const auto* c = dynamic_cast<const MidiControllerEvent*>(&event)) out << " cc " << int{c->number} << ' '
                                                                            << int{c->value};
  if (const auto* p = dynamic_cast<const MidiProgramChangeEvent*>(&event)) out << " program " << int{p->value};
  if (const auto* m = dynamic_cast<const MetaEvent*>(&event)) out << " type " << int{m->type};
  if (const auto* u = dynamic_cast<const UserEvent*>(&event)) {
    out << " length " << u->length << " data";
    // Each data byte is printed as its own number, so a lost, added or changed byte alters the
    // line. An empty data vector prints "data" with nothing after it.
    for (const std::uint8_t b : u->data) out << ' ' << int{b};
  }
  return out.str();
}

// Every value of the sections: one line per pattern that holds something, then one per event.
std::vector<std::string> describe(const MIDIPatternSequence& sequence) {
  // The first line carries the section count, so a section lost or added changes the result even
  // when every pattern matches.
  std::vector<std::string> lines{"sections " + std::to_string(sequence.sections.size())};
  for (std::size_t s = 0; s < sequence.sections.size(); ++s) {
    // All 16 slots of every section get a line, empty ones too. This compares channel, offset,
    // length and flags of patterns that hold no events. It also needs each section to hold at
    // least 16 patterns.
    for (std::size_t slot = 0; slot < 16; ++slot) {
      // Dereferenced without a check: every slot must hold a pattern.
      const PatternNode& p = *sequence.sections[s]->patterns[slot];
      std::ostringstream out;
      out << s << '/' << slot << " channel " << int{p.channel} << " offset " << p.offset << " bars " << int{p.bars}
          << " beats " << int{p.beats} << " loop " << p.loop << " mute " << p.mute << " solo " << p.solo;
      lines.push_back(out.str());
      // Events are indented under their pattern's line, so an event that moves to another pattern
      // changes the lines even if its values survive.
      for (const auto& event : p.events) lines.push_back("  " + describe(*event));
    }
  }
  return lines;
}

// One case: name labels failures through SCOPED_TRACE, and build fills a freshly created sequence
// before it is saved.
struct RoundTrip {
  const char* name;
  std::function<void(MIDIPatternSequence&)> build;
};

// Every case is built, saved, loaded and saved again by the first test below.
const RoundTrip kRoundTrips[] = {
    {"empty sequence", [](MIDIPatternSequence& s) { s.clearSection(0); }},
    {"one section", [](MIDIPatternSequence&) {}},
    {"several sections with patterns in slots 0, 3 and 15",
     [](MIDIPatternSequence& s) {
       // Together with the section a new sequence starts with (the "one section" case), these two
       // calls give the sections that getPattern(1, …) and getPattern(2, …) use below.
       s.createSection();
       s.createSection();
       s.getPattern(0, 3)->addEvent(controller(0.0, 3, 7, 100));
       // A second controller at 2.5 checks that a fractional position comes back in the same
       // pattern.
       s.getPattern(0, 3)->addEvent(controller(2.5, 3, 10, 20));
       auto program = at<MidiProgramChangeEvent>(0.0, 9);
       program->value = 33;
       // Slot 15 is the last of the 16 slots.
       s.getPattern(1, 15)->addEvent(program);
       s.getPattern(2, 3)->addEvent(withData<SystemExclusiveEvent>(1.0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
       // Two events with data payloads of different classes share one pattern.
       s.getPattern(2, 3)->addEvent(withData<MetaTextEvent>(3.0, {'V', 'e', 'r', 's'}));
     }},
    {"notes at the first and last tick of a pattern",
     [](MIDIPatternSequence& s) {
       auto pattern = s.getPattern(0, 3);
       // With 2 bars this pattern ends at beat 8, so 8.0 - kTick is its last tick. The note there
       // lasts one tick, stored as a float.
       pattern->bars = 2;
       pattern->addEvent(note(0.0, 3, 60, 0.5f));
       pattern->addEvent(note(8.0 - kTick, 3, 72, static_cast<float>(kTick)));
       // A four-beat note starting at 0.0 in the last slot.
       s.getPattern(0, 15)->addEvent(note(0.0, 15, 36, 4.0f));
     }},
    {"user events",
     [](MIDIPatternSequence& s) {
       s.getPattern(0, 7)->addEvent(withData<UserEvent>(0.0, {1, 2, 3}));
       s.getPattern(0, 7)->addEvent(withData<UserEvent>(1.5, {0x7D, 'T', 'D', 'P', 0xFF}));
       // Zero-length user data, with lengths 3 and 5 before it, checks that the writer and reader
       // agree on empty payloads.
       s.getPattern(0, 7)->addEvent(withData<UserEvent>(3.0, {}));
     }},
    {"play flags and lengths",
     [](MIDIPatternSequence& s) {
       s.getPattern(0, 1)->loop = true;
       s.getPattern(0, 1)->addEvent(controller(0.0, 1, 1, 1));
       auto both = s.getPattern(0, 2);
       both->mute = true;
       both->solo = true;
       both->bars = 3;
       // Mute and solo set together, with 3 bars and 3 beats, check that the flags and both length
       // fields come back independently.
       both->beats = 3;
       both->addEvent(controller(1.0, 2, 1, 2));
       s.getPattern(0, 9)->mute = true;  // no events of its own
     }},
    {"tempo-map meta events inside a pattern",
     [](MIDIPatternSequence& s) {
       // These meta events stay in slot 4. describe() compares per pattern, so each must come back
       // in this pattern's events.
       s.getPattern(0, 4)->addEvent(withData<MetaTimeSignatureEvent>(0.0, {3, 2, 24, 8}));
       s.getPattern(0, 4)->addEvent(withData<MetaKeySignatureEvent>(0.0, {0xFE, 1}));
       s.getPattern(0, 4)->addEvent(withData<MetaSetTempoEvent>(2.0, {0x07, 0xA1, 0x20}));
     }},
};

TEST(MIDIPatternSequenceRoundTrip, SaveLoadSaveKeepsEveryValueAndEveryByte) {
  testsupport::TestFolder folder;
  int number = 0;
  for (const RoundTrip& trip : kRoundTrips) {
    // Names the failing case in every expectation of this iteration.
    SCOPED_TRACE(trip.name);
    // Files of their own for each round trip: a file the run has loaded is never written over.
    ++number;
    const auto first = folder.path() / ("first" + std::to_string(number) + ".mid");
    const auto second = folder.path() / ("second" + std::to_string(number) + ".mid");
    std::shared_ptr<MIDIPatternSequence> saved;
    std::shared_ptr<MIDIPatternSequence> loaded;
    // Collects the log lines written during the round trip; this test keeps them but checks none.
    const auto log = capturedLog([&] {
      saved = MIDIPatternSequence::create();
      trip.build(*saved);
      saved->saveToFile(first);
      // A fresh sequence, so nothing built in saved can leak into what is compared.
      loaded = MIDIPatternSequence::create();
      loaded->loadFromFile(first);
      loaded->saveToFile(second);
    });
    // describe() leaves out identifiers, so events that get new ones on loading still compare
    // equal.
    EXPECT_EQ(describe(*loaded), describe(*saved));
    // The second save comes from the loaded sequence. Equal bytes show the load keeps everything
    // the writer puts out, and that writing is repeatable.
    EXPECT_EQ(readFile(second), readFile(first));
    // midicsv reads what was written.
    sequencetest::csvFromMidi(first);
  }
}

TEST(MIDIPatternSequenceRoundTrip, SavingALoadedFileReplacesItsTracks) {
  testsupport::TestFolder folder;
  // A four-track format 1 source: a tempo track, a named track with a note on channel 1, a track
  // with a program change on channel 3, and an empty track.
  const auto plain = sequencetest::midiFromCsv(folder.path(), "plain", R"(0, 0, Header, 1, 4, 480
1, 0, Start_track
1, 0, Tempo, 400000
1, 0, Time_signature, 3, 2, 24, 8
1, 0, End_track
2, 0, Start_track
2, 0, Title_t, "Lead"
2, 0, Note_on_c, 1, 60, 90
2, 480, Note_off_c, 1, 60, 0
2, 480, End_track
3, 0, Start_track
3, 0, Channel_prefix, 3
3, 0, Program_c, 3, 12
3, 0, End_track
4, 0, Start_track
4, 0, End_track
0, 0, End_of_file
)");
  auto sequence = MIDIPatternSequence::create();
  std::vector<std::vector<std::uint8_t>> files;
  capturedLog([&] {
    sequence->loadFromFile(plain);
    // Each pass saves to a new file and loads that file back, so every save starts from the
    // previous save.
    for (int i = 0; i < 3; ++i) {
      const auto file = folder.path() / ("save" + std::to_string(i) + ".mid");
      sequence->saveToFile(file);
      files.push_back(readFile(file));
      sequence->loadFromFile(file);
    }
  });
  EXPECT_EQ(files[1], files[0]);
  // All three saves are byte-equal, so reloading a saved pattern file neither adds nor drops
  // tracks.
  EXPECT_EQ(files[2], files[0]);
  // The tempo track and the patterns of slots 0 and 3, none of the file's own tracks.
  const std::string csv = sequencetest::csvFromMidi(folder.path() / "save0.mid");
  // The source declares 4 tracks; the save declares 3 with the same division of 480.
  EXPECT_NE(csv.find("0, 0, Header, 1, 3, 480"), std::string::npos) << csv;
  // The source's tempo of 400000 carries over into the saved tempo track.
  EXPECT_NE(csv.find("1, 0, Tempo, 400000"), std::string::npos) << csv;
  // After three reloads, slot 3 still holds channel 3, the channel of the source's program change.
  EXPECT_EQ(sequence->sections[0]->patterns[3]->channel, 3);
}

TEST(MIDIPatternSequenceRoundTrip, SectionsBeyondTheFileFormAreNotWrittenAndALineSaysSo) {
  testsupport::TestFolder folder;
  const auto file = folder.path() / "long.mid";
  std::shared_ptr<MIDIPatternSequence> loaded;
  const auto log = capturedLog([&] {
    auto sequence = MIDIPatternSequence::create();
    sequence->clearSection(0);
    sequence->getPattern(1023, 0)->addEvent(controller(0.0, 0, 1, 1));
    // Section 1023 is the last one a pattern file holds (1024 sections, 0 to 1023). The controller
    // in section 1024 is the one the save leaves out.
    sequence->getPattern(1024, 0)->addEvent(controller(0.0, 0, 1, 2));
    sequence->saveToFile(file);
    loaded = MIDIPatternSequence::create();
    loaded->loadFromFile(file);
  });
  // The log line is matched whole and word for word.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "MIDISequence::Fehler: Die Sektionen ab 1024 passen nicht in eine Pattern Datei und werden nicht "
                      "gespeichert."),
            log.end());
  // Exactly 1024 sections come back: 1023 and all the empty ones before it.
  ASSERT_EQ(loaded->sections.size(), 1024u);
  // Sections lie four beats apart: 1023 × 4.0 = 4092.
  EXPECT_EQ(loaded->sections[1023]->patterns[0]->offset, 1023 * 4.0);
  EXPECT_EQ(loaded->sections[1023]->patterns[0]->events.size(), 4u);  // tags, "New Pattern", controller
}

}  // namespace
