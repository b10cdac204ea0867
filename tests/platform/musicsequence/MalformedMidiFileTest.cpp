#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <unistd.h>

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

using sequencetest::sequenceLog;
using Bytes = std::vector<std::uint8_t>;
using Log = std::vector<std::string>;

// A small well-formed file: a tempo track and one track using running status, a sysex and a meta event.
//   MThd 6: format 1, 2 tracks, 96 ticks per beat
//   MTrk: 00 FF 51 03 07 A1 20, 00 FF 2F 00
//   MTrk: 00 90 3C 64, 30 3C 00 (running status), 00 F0 02 7E F7, 00 FF 03 01 41, 10 FF 2F 00
const Bytes kSmallFile = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
    'M', 'T', 'r', 'k', 0, 0, 0, 11, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00,
    'M', 'T', 'r', 'k', 0, 0, 0, 21, 0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00, 0x00, 0xF0, 0x02, 0x7E, 0xF7,
    0x00, 0xFF, 0x03, 0x01, 0x41, 0x10, 0xFF, 0x2F, 0x00};

constexpr std::size_t kTempoTrackStart = 14;
constexpr std::size_t kMusicTrackStart = 33;
constexpr std::size_t kMusicEvents = kMusicTrackStart + 8;

MusicSequence sequenceWithContent() {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  EXPECT_EQ(MusicSequenceFileLoadData(sequence, kSmallFile, 0, kMusicSequenceLoadSMF_PreserveTracks), noErr);
  return sequence;
}

OSStatus loadBoth(const MusicSequence& sequence, const Bytes& bytes) {
  const OSStatus channels = MusicSequenceFileLoadData(sequence, bytes, 0, kMusicSequenceLoadSMF_ChannelsToTracks);
  const OSStatus preserve = MusicSequenceFileLoadData(sequence, bytes, 0, kMusicSequenceLoadSMF_PreserveTracks);
  EXPECT_EQ(channels == noErr, preserve == noErr);
  return channels;
}

TEST(MalformedMidiFile, TheSmallFileItselfLoads) {
  EXPECT_THAT(sequenceLog(sequenceWithContent()),
              ::testing::ElementsAre(std::vector<std::string>{"0 tempo 120"},
                                     std::vector<std::string>{"0 note 0 60 100 0 0.5", "0.5 raw F0 7E F7",
                                                              "0.5 meta 03 41"}));
}

Bytes firstBytes(std::size_t count) {
  return Bytes(kSmallFile.begin(), kSmallFile.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes withByte(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

// A file that ends before its tracks do plays what it holds, each track up to its last whole event, and says what is
// lost; one that cannot be played at all is refused with what is wrong with it.
TEST(MalformedMidiFile, HostileFilesPlayAsFarAsTheyAreWholeOrAreRefusedWithTheirReason) {
  using Song = std::vector<Log>;
  const Song whole = {{"0 tempo 120"}, {"0 note 0 60 100 0 0.5", "0.5 raw F0 7E F7", "0.5 meta 03 41"}};
  struct Case {
    const char* name;
    Bytes file;
    OSStatus status;
    std::string fault;
    Song song;  // the file's tracks as they load (for noErr)
  };
  const std::vector<Case> cases = {
      {"whole", kSmallFile, noErr, "", whole},
      {"track length past the end", withByte(kSmallFile, kMusicTrackStart + 7, 0x40), noErr,
       "is cut short (track 2 of 2: its length says 64 bytes, 21 are there)", whole},
      {"track length far past the end", withByte(kSmallFile, kMusicTrackStart + 4, 0xFF), noErr,
       "is cut short (track 2 of 2: its length says 4278190101 bytes, 21 are there)", whole},
      {"one track more declared than held", withByte(kSmallFile, 11, 3), noErr,
       "is cut short (track 3 of 3 is missing)", whole},
      {"two tracks more declared than held", withByte(kSmallFile, 11, 4), noErr,
       "is cut short (tracks 3 and 4 of 4 are missing)", whole},
      {"three tracks more declared than held", withByte(kSmallFile, 11, 5), noErr,
       "is cut short (tracks 3 to 5 of 5 are missing)", whole},
      {"cut in the second track's chunk header", firstBytes(kMusicTrackStart + 4), noErr,
       "is cut short (track 2 of 2 is missing)", {{"0 tempo 120"}}},
      {"cut in a meta event", firstBytes(kMusicEvents + 16), noErr,
       "is cut short (track 2 of 2: its length says 21 bytes, 16 are there)",
       {{"0 tempo 120"}, {"0 note 0 60 100 0 0.5", "0.5 raw F0 7E F7"}}},
      // The note's end is lost with its note-off: it ends with the last whole event of its track.
      {"cut in a note-off", firstBytes(kMusicEvents + 6), noErr,
       "is cut short (track 2 of 2: its length says 21 bytes, 6 are there)", {{"0 tempo 120"}, {"0 note 0 60 100 0 0"}}},
      {"cut in the tempo track", firstBytes(kTempoTrackStart + 8 + 3), noErr,
       "is cut short (track 1 of 2: its length says 11 bytes, 3 are there; track 2 of 2 is missing)", {{}}},
      {"cut after the header", firstBytes(kTempoTrackStart), kAudioFileInvalidFileError,
       "is cut short (none of its 2 tracks is there)", {}},
      {"cut in the header", firstBytes(10), kAudioFileInvalidFileError, "is cut short (10 of 14 bytes)", {}},
      // What is damaged before the cut is passed over, what the cut takes is missing: the fault names both.
      {"an event that is not well-formed before the cut",
       withByte(withByte(kSmallFile, kMusicTrackStart + 7, 0x40), kMusicEvents + 3, 0xE4), noErr,
       "is damaged (track 2 of 2 loses 2 bytes at byte 42 that are not a well-formed event; track 2 of 2 loses 1 byte "
       "at byte 48 that is not a well-formed event) and cut short (track 2 of 2: its length says 64 bytes, 21 are "
       "there)",
       {{"0 tempo 120"}, {"0 channel E4 30 3C", "0 raw F0 7E F7", "0 meta 03 41"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MusicSequence sequence = sequenceWithContent();
    const auto before = sequenceLog(sequence);
    for (const MusicSequenceLoadFlags flags :
         {kMusicSequenceLoadSMF_ChannelsToTracks, kMusicSequenceLoadSMF_PreserveTracks}) {
      std::string fault = "not said";
      EXPECT_EQ(musicsequence::loadMidiData(sequence, c.file, flags, fault), c.status);
      EXPECT_EQ(fault, c.fault);
    }
    EXPECT_EQ(sequenceLog(sequence), c.status == noErr ? c.song : before);
  }
}

// Every cut of the small file: up to the first track's chunk header nothing can be played and the sequence stays as
// it was; from there on the load keeps what is whole and says that the file is cut short.
TEST(MalformedMidiFile, EveryTruncationPlaysWhatIsWholeOrLeavesTheSequenceAsItWas) {
  const MusicSequence sequence = sequenceWithContent();
  const auto before = sequenceLog(sequence);
  for (std::size_t length = 0; length < kSmallFile.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes truncated = firstBytes(length);
    std::string fault;
    if (length < kTempoTrackStart + 8) {
      EXPECT_EQ(musicsequence::loadMidiData(sequence, truncated, kMusicSequenceLoadSMF_PreserveTracks, fault),
                kAudioFileInvalidFileError);
      EXPECT_FALSE(fault.empty());
      EXPECT_EQ(sequenceLog(sequence), before);
    } else {
      const MusicSequence cut = sequenceWithContent();
      EXPECT_EQ(musicsequence::loadMidiData(cut, truncated, kMusicSequenceLoadSMF_PreserveTracks, fault), noErr);
      EXPECT_TRUE(fault.starts_with("is cut short (track ")) << fault;
    }
  }
}

// A corrupt header refuses the file; bytes of a track that are not a well-formed event are passed over, the track
// goes on where a message can be read again, and the fault names the bytes lost and where they are.
TEST(MalformedMidiFile, SingleByteCorruptionsPlayWhatIsWholeOrAreRefusedWithWhatIsWrong) {
  using Song = std::vector<Log>;
  const Log tempo = {"0 tempo 120"};
  const std::string of2 = "track 2 of 2 loses ";
  const std::string notEvent = " not a well-formed event";
  struct Corruption {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    OSStatus status;
    std::string fault;
    Song song;  // as it loads, for noErr
  };
  const Corruption corruptions[] = {
      {"header identifier", 0, 'X', kAudioFileInvalidFileError, "is not a standard MIDI file", {}},
      {"header length below six", 7, 5, kAudioFileInvalidFileError, "is damaged (its header has 5 bytes, not 6)", {}},
      {"header length past the end", 4, 0x7F, kAudioFileInvalidFileError, "is cut short (62 of 2130706446 bytes)",
       {}},
      {"format 3", 9, 3, kAudioFileInvalidFileError, "is damaged (its header gives format 3)", {}},
      {"division 0", 13, 0, kAudioFileInvalidFileError, "is damaged (its header gives a time division of 0)", {}},
      {"SMPTE division of 20 frames per second", 12, 0xEC, kAudioFileInvalidFileError,
       "is damaged (its header gives SMPTE time at 20 frames per second)", {}},
      // The tempo event is lost, and the data of the end-of-track after it has no status to run on.
      {"tempo length 2", kTempoTrackStart + 11, 0x02, noErr,
       "is damaged (track 1 of 2 loses 6 bytes at byte 22 that are" + notEvent +
           "; track 1 of 2 loses 1 byte at byte 29 that is" + notEvent + ")",
       {{}, {"0 note 0 60 100 0 0.5", "0.5 raw F0 7E F7", "0.5 meta 03 41"}}},
      // The note's status is lost, and its data and its note-off's with it, up to the next status byte.
      {"undefined status F4", kMusicEvents + 1, 0xF4, noErr,
       "is damaged (" + of2 + "1 byte at byte 42 that is" + notEvent + "; " + of2 + "5 bytes at byte 44 that are" +
           notEvent + ")",
       {tempo, {"0.625 raw F0 7E F7", "0.625 meta 03 41"}}},
      // A status byte where a data byte is due breaks the note: it starts a message of its own.
      {"data byte with the high bit set", kMusicEvents + 3, 0xE4, noErr,
       "is damaged (" + of2 + "2 bytes at byte 42 that are" + notEvent + "; " + of2 + "1 byte at byte 48 that is" +
           notEvent + ")",
       {tempo, {"0 channel E4 30 3C", "0 raw F0 7E F7", "0 meta 03 41"}}},
      {"data byte with no running status", kMusicEvents + 1, 0x3C, noErr,
       "is damaged (" + of2 + "7 bytes at byte 42 that are" + notEvent + ")",
       {tempo, {"0 raw F0 7E F7", "0 meta 03 41"}}},
      // A delta time that runs on into the next event shifts what follows it: read in that shift, the bytes are
      // events, all but one, which is named.
      {"delta time running into the next event", kMusicEvents + 4, 0xFF, noErr,
       "is damaged (" + of2 + "1 byte at byte 51 that is" + notEvent + ")",
       {tempo, {"0 note 0 60 100 0 488.844", "319.312 raw", "488.677 note 0 1 65 0 0.166667"}}},
      // A length past the track's end leaves nothing after it to be trusted.
      {"sysex length past the track", kMusicEvents + 9, 0x7F, noErr,
       "is damaged (" + of2 + "14 bytes at byte 48 that are" + notEvent + ")",
       {tempo, {"0 note 0 60 100 0 0.5"}}},
      {"meta type with the high bit set", kMusicEvents + 14, 0x83, noErr,
       "is damaged (" + of2 + "1 byte at byte 54 that is" + notEvent + ")",
       {tempo, {"0 note 0 60 100 0 0.5", "0.5 raw F0 7E F7"}}},
      {"meta length past the track", kMusicEvents + 15, 0x20, noErr,
       "is damaged (" + of2 + "9 bytes at byte 53 that are" + notEvent + ")",
       {tempo, {"0 note 0 60 100 0 0.5", "0.5 raw F0 7E F7"}}},
  };
  for (const Corruption& c : corruptions) {
    SCOPED_TRACE(c.what);
    const MusicSequence sequence = sequenceWithContent();
    const auto before = sequenceLog(sequence);
    Bytes corrupted = kSmallFile;
    corrupted.at(c.offset) = c.value;
    EXPECT_EQ(loadBoth(sequence, corrupted), c.status);
    std::string fault;
    musicsequence::loadMidiData(sequence, corrupted, kMusicSequenceLoadSMF_PreserveTracks, fault);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(sequenceLog(sequence), c.status == noErr ? c.song : before);
  }
}

TEST(MalformedMidiFile, EveryByteValueAtEveryPositionLoadsOrFailsCleanly) {
  const MusicSequence sequence = sequenceWithContent();
  int failures = 0;
  for (std::size_t offset = 0; offset < kSmallFile.size(); ++offset) {
    Bytes corrupted = kSmallFile;
    for (int value = 0; value < 256; ++value) {
      corrupted[offset] = static_cast<std::uint8_t>(value);
      const OSStatus status = loadBoth(sequence, corrupted);
      if (status != noErr) {
        ++failures;
        EXPECT_EQ(status, kAudioFileInvalidFileError);
      }
    }
  }
  EXPECT_GT(failures, 0);
}

TEST(MalformedMidiFile, EmptyGarbledAndOversizedFilesAreErrors) {
  const testsupport::TestFolder scratch;
  const auto& folder = scratch.path();
  const MusicSequence sequence = sequenceWithContent();
  const auto before = sequenceLog(sequence);

  std::ofstream(folder / "empty.mid").close();
  EXPECT_EQ(MusicSequenceFileLoad(sequence, folder / "empty.mid", kMusicSequenceFile_MIDIType, 1),
            kAudioFileInvalidFileError);

  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    Bytes garbled(static_cast<std::size_t>(random() % 512));
    for (auto& b : garbled) b = static_cast<std::uint8_t>(random());
    if (round % 2 == 0 && garbled.size() >= 14) std::copy(kSmallFile.begin(), kSmallFile.begin() + 14, garbled.begin());
    EXPECT_EQ(loadBoth(sequence, garbled), kAudioFileInvalidFileError) << "round " << round;
  }

  // Sparse, so that the test does not write 64 MiB.
  const auto oversized = folder / "oversized.mid";
  {
    std::ofstream out(oversized, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kSmallFile.data()), static_cast<std::streamsize>(kSmallFile.size()));
  }
  ASSERT_EQ(::truncate(oversized.c_str(), (64 << 20) + 1), 0);
  EXPECT_EQ(MusicSequenceFileLoad(sequence, oversized, kMusicSequenceFile_MIDIType, 1), kAudioFileInvalidFileError);

  EXPECT_EQ(sequenceLog(sequence), before);
}

}  // namespace
