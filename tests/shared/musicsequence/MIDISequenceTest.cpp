/*
 * Exercises MIDISequence and MIDISequence16 against the platform sequence: construction, loading
 * and saving Standard MIDI Files, keeping or freeing a sequence, clearing, and track lookups.
 * Tests read state back three ways: the platform's tracks through sequenceLog and eventLog, the
 * wrapper's sequence node tree, and the lines capturedLog gathers. A failed platform call is
 * logged as one wrapper line followed by the three lines errorText builds. Setting the platform
 * sequence to nullptr shows the guard line of each call.
 */
#include "shared/musicsequence/MIDISequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "shared/musicsequence/MIDISequence16.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/shared/midievents/CapturedLog.h"
#include "tests/support/TestFolder.h"

namespace {

using sequencetest::eventLog;
using sequencetest::lines;
using sequencetest::sequenceLog;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the three lines logged after a failed platform call: the status number, the platform's
// wording for that OSStatus, and a German explanation. For -50 that gives "Fehler: -50", then "...
// (OSStatus error -50.)", then the explanation.
std::vector<std::string> errorText(OSStatus status, const std::string& explanation) {
  const std::string number = std::to_string(status);
  return {"Fehler: " + number, "The operation couldn\u2019t be completed. (OSStatus error " + number + ".)",
          explanation};
}

// a is taken by value, so appending to it leaves the caller's list as it was and returns the
// joined copy.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Asks the platform directly, so the count does not depend on the wrapper's own bookkeeping.
std::uint32_t platformTrackCount(const MusicSequence& sequence) {
  std::uint32_t count = 0;
  EXPECT_EQ(MusicSequenceGetTrackCount(sequence, &count), noErr);
  return count;
}

void addController(const MusicTrack& track, double beat) {
  // A controller 7 message with value 100 on the first channel, the same in every call, so tests
  // can place several at one beat.
  const MIDIChannelMessage message{0xB0, 7, 100, 0};
  ASSERT_EQ(MusicTrackNewMIDIChannelEvent(track, beat, &message), noErr);
}

// Records the track counts the initialisers ask for, to show that they reach an override.
class CountingSequence : public MIDISequence {
 public:
  // init runs only after construction, so the virtual create(n) it calls reaches the override
  // below; a call made from the base constructor would not.
  static std::shared_ptr<CountingSequence> create() {
    std::shared_ptr<CountingSequence> sequence(new CountingSequence());
    sequence->init();
    return sequence;
  }
  using MIDISequence::create;
  void create(std::uint16_t numberOfTracks) override {
    requested.push_back(numberOfTracks);
    MIDISequence::create(numberOfTracks);
  }
  std::vector<std::uint16_t> requested;

 protected:
  // Protected, so instances come only from create(), which runs init.
  CountingSequence() = default;
};

TEST(MIDISequence, NewSequencesHoldTheirTracksInThePlatformSequenceAndTheTree) {
  // A plain sequence starts with one track in both the platform sequence and the tree, with
  // resolution 480 and tempo 120.
  const auto one = MIDISequence::create();
  EXPECT_EQ(platformTrackCount(one->getMusicSequence()), 1u);
  EXPECT_EQ(one->getSequenceNode()->getTrackCount(), 1);
  EXPECT_EQ(one->maxTracks, 16);
  EXPECT_EQ(one->loadFlag, kMusicSequenceLoadSMF_ChannelsToTracks);
  EXPECT_EQ(one->currentTempo, 120.0);
  EXPECT_EQ(one->midiResolution, 480);
  EXPECT_EQ(one->getLength(), 0.0);

  const auto sixteen = MIDISequence16::create();
  EXPECT_EQ(platformTrackCount(sixteen->getMusicSequence()), 16u);
  EXPECT_EQ(sixteen->getSequenceNode()->getTrackCount(), 16);
  EXPECT_EQ(sixteen->maxTracks, 16);
  EXPECT_EQ(sixteen->getNumberOfTracks(), 16);

  // The plain initialiser asks for exactly one track, and the override records that request.
  EXPECT_THAT(CountingSequence::create()->requested, ElementsAre(1));
}

TEST(MIDISequence, CreateRefusesMoreTracksThanTheTreeHolds) {
  const auto sequence = MIDISequence::create();
  const MusicSequence before = sequence->getMusicSequence();
  // 1001 tracks are refused with -50 and the old platform sequence stays in place; 1000 is the
  // largest count accepted here.
  EXPECT_EQ(capturedLog([&] { sequence->create(1001); }),
            concat({"MIDISequence::Fehler: Die Spuren für die Aufnahme konnten nicht erzeugt werden. : -50"},
                   errorText(-50, "Etwas ist fehlgeschlagen.")));
  EXPECT_EQ(sequence->getMusicSequence(), before);
  sequence->create(1000);
  EXPECT_EQ(sequence->getNumberOfTracks(), 1000);
  EXPECT_EQ(sequence->getSequenceNode()->getTrackCount(), 1000);
}

TEST(MIDISequence, LoadingAFileThatFailsLeavesSixteenEmptyTracks) {
  const testsupport::TestFolder folder;
  // A file holding only the four header id bytes, so the platform rejects it as invalid rather
  // than missing.
  std::ofstream(folder.path() / "broken.mid") << "MThd";
  const struct {
    const char* name;
    OSStatus status;
  } cases[] = {{"missing.mid", kAudio_FileNotFoundError}, {"broken.mid", kAudioFileInvalidFileError}};
  for (const auto& c : cases) {
    const auto sequence = MIDISequence::create();
    const std::string number = std::to_string(c.status);
    EXPECT_EQ(capturedLog([&] { sequence->loadFromFile(folder.path() / c.name); }),
              concat({"MIDISequence::Fehler: " + number + ". \nDie MIDI Datei konnte nicht geladen werden."},
                     errorText(c.status, "Etwas ist fehlgeschlagen.")))
        << c.name;
    // Even a plain sequence, which starts with one track, ends up with sixteen empty tracks after
    // a failed load, in the tree as well as in the platform.
    EXPECT_EQ(sequence->getNumberOfTracks(), 16);
    EXPECT_EQ(sequence->getSequenceNode()->getTrackCount(), 16);
    for (const auto& track : sequenceLog(sequence->getMusicSequence())) EXPECT_THAT(track, IsEmpty());
  }
}

TEST(MIDISequence, LoadingKeepsTheTreeUntilItIsRebuilt) {
  const testsupport::TestFolder folder;
  const auto file = sequencetest::midiFromCsv(folder.path(), "song", R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, End_track
2, 0, Start_track
2, 0, Note_on_c, 3, 60, 100
2, 480, Note_off_c, 3, 60, 0
2, 480, Note_on_c, 5, 62, 90
2, 960, Note_off_c, 5, 62, 0
2, 960, End_track
0, 0, End_of_file
)");
  const auto sequence = MIDISequence16::create();
  const auto tree = sequence->getSequenceNode();
  EXPECT_THAT(capturedLog([&] { sequence->loadFromFile(file); }), IsEmpty());
  // With ChannelsToTracks the two notes of one file track land on separate tracks, one per
  // channel; tick 480 at resolution 480 is beat 1.
  EXPECT_THAT(sequenceLog(sequence->getMusicSequence()),
              ElementsAre(std::vector<std::string>{"0 tempo 120"}, std::vector<std::string>{"0 note 3 60 100 0 1"},
                          std::vector<std::string>{"1 note 5 62 90 0 1"}));
  // Loading fills only the platform sequence; the tree is the same object with its sixteen tracks
  // until it is rebuilt.
  EXPECT_EQ(sequence->getSequenceNode(), tree);
  EXPECT_EQ(tree->getTrackCount(), 16);

  sequence->loadFlag = kMusicSequenceLoadSMF_PreserveTracks;
  // PreserveTracks keeps the file's layout: the tempo goes to the tempo track and the single note
  // track is the only one.
  sequence->loadFromFile(file);
  EXPECT_EQ(sequence->getNumberOfTracks(), 1);
}

// A file whose last track lost its end loads as far as it is whole, with one warning that names what is lost.
TEST(MIDISequence, AFileCutShortLoadsAsFarAsItIsWholeWithAWarning) {
  const testsupport::TestFolder folder;
  const auto whole = sequencetest::midiFromCsv(folder.path(), "whole", R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, End_track
2, 0, Start_track
2, 0, Note_on_c, 3, 60, 100
2, 480, Note_off_c, 3, 60, 0
2, 960, End_track
0, 0, End_of_file
)");
  std::vector<std::uint8_t> bytes = sequencetest::readFile(whole);
  // The last "MTrk" starts the final chunk, which runs to the end of the file.
  const std::size_t lastTrack = std::string(bytes.begin(), bytes.end()).rfind("MTrk");
  ASSERT_NE(lastTrack, std::string::npos);
  // Bytes after the chunk id and its 4-byte length field, which is the length the chunk declares.
  const std::size_t length = bytes.size() - lastTrack - 8;
  // Dropping the last four bytes makes the chunk four bytes shorter than declared, which is what
  // the warning reports.
  bytes.resize(bytes.size() - 4);  // its end-of-track event
  const auto cut = folder.path() / "cut.mid";
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  const auto sequence = MIDISequence16::create();
  EXPECT_THAT(capturedLog([&] { sequence->loadFromFile(cut); }),
              ElementsAre("MIDISequence::Warnung: Die MIDI Datei wird gespielt, so weit sie vollständig ist: '" +
                          cut.string() + "' is cut short (track 2 of 2: its length says " + std::to_string(length) +
                          " bytes, " + std::to_string(length - 4) + " are there)."));
  // The tempo and the note before the cut survive.
  EXPECT_THAT(sequenceLog(sequence->getMusicSequence()),
              ElementsAre(std::vector<std::string>{"0 tempo 120"}, std::vector<std::string>{"0 note 3 60 100 0 1"}));
}

// A sixteen-track sequence at 120 beats per minute with one note on channel 2, written as the wrapper writes it.
TEST(MIDISequence, SavedFileShowsTheHeaderTempoAndNoteToMidicsvAndIsReplacedBySavingAgain) {
  const testsupport::TestFolder folder;
  const auto file = folder.path() / "song.mid";
  const auto sequence = MIDISequence16::create();
  MusicTrack tempo;
  MusicSequenceGetTempoTrack(sequence->getMusicSequence(), &tempo);
  MusicTrackNewExtendedTempoEvent(tempo, 0.0, 120.0);
  const MIDINoteMessage note{2, 60, 100, 0, 0.5f};
  MusicTrackNewMIDINoteEvent(sequence->getTrack(2), 1.0, &note);

  EXPECT_THAT(capturedLog([&] { sequence->saveToFile(file); }), IsEmpty());
  const auto csv = lines(sequencetest::csvFromMidi(file));
  // Seventeen tracks: the tempo track followed by the sixteen sequence tracks; 480 ticks per beat.
  EXPECT_EQ(csv.front(), "0, 0, Header, 1, 17, 480");
  // 500000 microseconds per quarter note is 120 beats per minute.
  EXPECT_THAT(csv, Contains("1, 0, Tempo, 500000"));
  // Sequence track 2 is written as file track 4, after the header track 1 and tracks 0 and 1; beat
  // 1 is tick 480, and half a beat later is tick 720.
  EXPECT_THAT(csv, Contains("4, 480, Note_on_c, 2, 60, 100"));
  EXPECT_THAT(csv, Contains("4, 720, Note_off_c, 2, 60, 0"));

  MusicTrackNewMIDINoteEvent(sequence->getTrack(3), 2.0, &note);
  // Saving again over the same path replaces the file, and the new note on track 3 appears as file
  // track 5 at tick 960.
  sequence->saveToFile(file);
  EXPECT_THAT(lines(sequencetest::csvFromMidi(file)), Contains("5, 960, Note_on_c, 2, 60, 100"));
}

TEST(MIDISequence, SaveFailuresAreLogged) {
  const testsupport::TestFolder folder;
  const auto sequence = MIDISequence::create();
  const auto missing = folder.path() / "missing" / "song.mid";
  // A missing folder is reported by the file layer, then by the wrapper with -36 and errorText's
  // lines.
  EXPECT_EQ(capturedLog([&] { sequence->saveToFile(missing); }),
            concat({"MusicSequenceFileCreate: cannot write '" + missing.string() + "': the folder '" +
                        missing.parent_path().string() + "' does not exist",
                    "MIDISequence::Fehler: Die MIDI Datei konnte nicht gespeichert werden. : -36"},
                   errorText(-36, "Etwas ist fehlgeschlagen.")));
  // Without a sequence, saveToFile stops at its guard and no file is created.
  sequence->setMusicSequence(nullptr);
  EXPECT_THAT(capturedLog([&] { sequence->saveToFile(folder.path() / "song.mid"); }),
              ElementsAre("MIDISequence::Fehler: MusicSequence konnte nicht initialisiert werden."));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "song.mid"));
}

TEST(MIDISequence, TeardownKeepsAHandedInSequenceAndFreesItsOwn) {
  MusicSequence handedIn;
  NewMusicSequence(&handedIn);
  MusicTrack track;
  MusicSequenceNewTrack(handedIn, &track);
  addController(track, 0.0);
  addController(track, 2.0);
  std::weak_ptr<musicsequence::SequenceData> replaced;
  {
    const auto wrapper = MIDISequence16::create();
    replaced = wrapper->getMusicSequence();
    wrapper->setMusicSequence(handedIn);
    // Replacing its own sequence drops the wrapper's last reference, so the weak pointer expires
    // at once.
    EXPECT_TRUE(replaced.expired()) << "a sequence the wrapper made goes when the wrapper lets go of it";
  }
  // The handed-in sequence outlives the wrapper, and its two events are still there.
  EXPECT_EQ(eventLog(track).size(), 2u);

  std::weak_ptr<musicsequence::SequenceData> created;
  {
    const auto wrapper = MIDISequence::create();
    created = wrapper->getMusicSequence();
  }
  // A sequence the wrapper created goes when the wrapper does.
  EXPECT_TRUE(created.expired());
}

TEST(MIDISequence, ClearRemovesEveryEventOfEveryTrackAndKeepsTheTree) {
  const auto sequence = MIDISequence16::create();
  // Two events at the same beat check that duplicates are both removed.
  const MusicTrack onlyAtZero = sequence->getTrack(0);
  addController(onlyAtZero, 0.0);
  addController(onlyAtZero, 0.0);
  const MusicTrack notesAndEnd = sequence->getTrack(1);
  const MIDINoteMessage note{1, 60, 100, 0, 1.0f};
  MusicTrackNewMIDINoteEvent(notesAndEnd, 0.0, &note);
  addController(notesAndEnd, 1.0);
  // The controller at beat 3 sits exactly at the sequence length set below.
  addController(notesAndEnd, 3.0);
  const MusicTrack programOnly = sequence->getTrack(9);
  const MIDIChannelMessage program{0xC9, 24, 0, 0};
  MusicTrackNewMIDIChannelEvent(programOnly, 0.0, &program);
  const auto tree = sequence->getSequenceNode();
  sequence->sequenceLength = 3.0;

  // Clear is silent, empties every track, resets the length to 0, and keeps the tree object and
  // its sixteen tracks.
  EXPECT_THAT(capturedLog([&] { sequence->clear(); }), IsEmpty());
  for (const auto& track : sequenceLog(sequence->getMusicSequence())) EXPECT_THAT(track, IsEmpty());
  EXPECT_EQ(sequence->getLength(), 0.0);
  EXPECT_EQ(sequence->getSequenceNode(), tree);
  EXPECT_EQ(sequence->getNumberOfTracks(), 16);

  sequence->setMusicSequence(nullptr);
  EXPECT_THAT(capturedLog([&] { sequence->clear(); }),
              ElementsAre("MIDISequence::Fehler: Die Sequenz ist undefiniert."));
}

TEST(MIDISequence, ClearOfOneTrackWarnsOnlyAboutAnEmptyTrackWithALength) {
  const auto sequence = MIDISequence16::create();
  const MusicTrack track = sequence->getTrack(4);
  // An empty track without a length clears silently; only an empty track with a length warns.
  EXPECT_THAT(capturedLog([&] { sequence->clear(track); }), IsEmpty());
  sequence->setTrackLength(track, 8.0);
  EXPECT_THAT(capturedLog([&] { sequence->clear(track); }), ElementsAre("MIDISequence::Warnung: Die Spur ist leer."));
  addController(track, 8.0);
  addController(track, 9.5);
  // Events at beat 8 and beyond are cleared too, without a warning.
  EXPECT_THAT(capturedLog([&] { sequence->clear(track); }), IsEmpty());
  EXPECT_THAT(eventLog(track), IsEmpty());
  // A default track counts as empty and logs that it is undefined.
  EXPECT_THAT(capturedLog([&] { EXPECT_TRUE(sequence->isTrackEmpty(MusicTrack{})); }),
              ElementsAre("MIDISequence::Fehler: Die Spur ist undefiniert."));
}

TEST(MIDISequence, TrackLookupsLogTheirFailures) {
  const auto sequence = MIDISequence16::create();
  // With sixteen tracks, index 16 is out of range: the result has no sequence behind it, and the
  // log holds a wrapper line plus errorText's three.
  EXPECT_EQ(capturedLog([&] { EXPECT_TRUE(sequence->getTrack(16).sequence.expired()); }),
            concat({"MIDISequence::Fehler: -10859. \nFür den Index konnte keine Spur gefunden werden."},
                   errorText(-10859, "Falscher Spur Index.")));
  // A negative index fails the same way, with four log lines.
  EXPECT_EQ(capturedLog([&] { EXPECT_TRUE(sequence->getTrack(-1).sequence.expired()); }).size(), 4u);
  EXPECT_EQ(sequence->getTrackIndex(sequence->getTrack(7)), 7u);

  const auto other = MIDISequence::create();
  const MusicTrack foreign = other->getTrack(0);
  // A track of another sequence answers 0, the same number as a real first track, so only the
  // error line tells the two apart.
  EXPECT_THAT(capturedLog([&] { EXPECT_EQ(sequence->getTrackIndex(foreign), 0u); }),
              ElementsAre("MIDISequence::Fehler: Der Spur Index konnte nicht ermittelt werden."));
  // Deleting a foreign track fails with -10858; deleting track 0 of this sequence leaves 15.
  EXPECT_EQ(capturedLog([&] { sequence->deleteTrack(foreign); }),
            concat({"MIDISequence::Fehler: Die Spur konnte nicht gelöscht werden. : -10858"},
                   errorText(-10858, "Spur wurde nicht gefunden.")));
  sequence->deleteTrack(sequence->getTrack(0));
  EXPECT_EQ(sequence->getNumberOfTracks(), 15);

  sequence->setMusicSequence(nullptr);
  // Without a sequence the count is -1 rather than 0.
  EXPECT_THAT(capturedLog([&] { EXPECT_EQ(sequence->getNumberOfTracks(), -1); }),
              ElementsAre("MIDISequence::Fehler: Die Sequenz ist undefiniert."));
  EXPECT_THAT(capturedLog([&] { sequence->getTrack(0); }),
              ElementsAre("MIDISequence::Fehler: Die Sequenz ist undefiniert."));
  EXPECT_THAT(capturedLog([&] { sequence->diagnostics(); }),
              ElementsAre("MIDISequence::Fehler: Die Sequenz ist undefiniert."));
}

TEST(MIDISequence, ChannelTablesAnswerZeroOutsideTheirRange) {
  const auto sequence = MIDISequence16::create();
  // Channel 15 is in range and answers 0 by default, so out-of-range channels 16 and 255 cannot be
  // told apart from an unset one.
  EXPECT_EQ(sequence->getPatchForChannel(15), 0);
  EXPECT_EQ(sequence->getPatchForChannel(16), 0);
  EXPECT_EQ(sequence->getPatchForChannel(255), 0);
  EXPECT_EQ(sequence->getChannelAssignment(0), 0);
  EXPECT_EQ(sequence->getChannelAssignment(200), 0);
}

}  // namespace
