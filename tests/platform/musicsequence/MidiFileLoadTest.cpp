/*
 * Loads standard MIDI files into a MusicSequence and compares each track's event log, with times
 * in beats; the files are written from CSV text, by a Python script with mido, or given as bytes.
 * ChannelsToTracks gives the tempo track, then one track per channel, then one for sysex and meta
 * events. PreserveTracks keeps the file's tracks and turns a tempo-map first track into the tempo
 * track. Further cases pair overlapping notes, count SMPTE time in seconds, and check that a
 * refused load leaves the sequence as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SongSchedule.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

using sequencetest::sequenceLog;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Log = std::vector<std::string>;

// Two channels in two file tracks after a tempo-map track, with running status, a velocity-0 note-off, sysex and
// metas of several kinds.
constexpr const char* kSongCsv = R"(0, 0, Header, 1, 3, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, Time_signature, 3, 2, 24, 8
1, 0, Key_signature, -2, "major"
1, 960, Tempo, 750000
1, 1920, End_track
2, 0, Start_track
2, 0, Title_t, "Piano"
2, 0, Program_c, 2, 5
2, 0, Note_on_c, 2, 60, 100
2, 240, Control_c, 2, 7, 90
2, 480, Note_off_c, 2, 60, 64
2, 480, Note_on_c, 2, 62, 80
2, 720, Note_on_c, 2, 62, 0
2, 720, Lyric_t, "la"
2, 960, Pitch_bend_c, 2, 8192
2, 960, End_track
3, 0, Start_track
3, 0, System_exclusive, 5, 126, 127, 9, 1, 247
3, 0, Note_on_c, 9, 36, 110
3, 120, Note_off_c, 9, 36, 0
3, 480, Channel_aftertouch_c, 9, 33
3, 480, Poly_aftertouch_c, 9, 36, 20
3, 480, Marker_t, "B"
3, 480, Sequencer_specific, 3, 1, 2, 3
3, 480, Unknown_meta_event, 75, 2, 1, 2
3, 500, End_track
0, 0, End_of_file
)";

// A tempo of 500000 microseconds a beat is 120 beats per minute. The second tempo, at tick 960 of
// 480 per beat, falls on beat 2, and 750000 gives 80. The key signature's -2 is logged as FE.
const Log kSongTempoTrack = {"0 tempo 120", "0 meta 58 03 02 18 08", "0 meta 59 FE 00", "2 tempo 80"};
// Note 60 starts at tick 0 and stops at tick 480, so it lasts 1 beat with release velocity 64.
// Note 62 is ended at tick 720 by a velocity-0 note-on, so it lasts 0.5 beats with release 0.
// Pitch bend 8192 splits into the bytes 00 40.
const Log kChannel2 = {"0 channel C2 05 00", "0 note 2 60 100 64 1", "0.5 channel B2 07 5A", "1 note 2 62 80 0 0.5",
                       "2 channel E2 00 40"};
// The drum note lasts 120 ticks, which is 0.25 beats; both aftertouch events at tick 480 fall on
// beat 1.
const Log kChannel9 = {"0 note 9 36 110 0 0.25", "1 channel D9 21 00", "1 channel A9 24 14"};

// Uses EXPECT rather than ASSERT, so a failed load still returns the sequence and the log
// comparison reports what it holds.
MusicSequence load(const std::filesystem::path& file, MusicSequenceLoadFlags flags) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  EXPECT_EQ(MusicSequenceFileLoad(sequence, file, kMusicSequenceFile_MIDIType, flags), noErr) << file;
  return sequence;
}

// The resolution is a 16-bit property of the tempo track; size is passed in holding its byte
// count.
std::int16_t resolutionOf(const MusicSequence& sequence) {
  MusicTrack tempo;
  MusicSequenceGetTempoTrack(sequence, &tempo);
  std::int16_t resolution = 0;
  std::uint32_t size = sizeof resolution;
  MusicTrackGetProperty(tempo, kSequenceTrackProperty_TimeResolution, &resolution, &size);
  return resolution;
}

TEST(MidiFileLoad, ChannelsToTracksGivesOneTrackPerChannelThenOneForSysexAndMeta) {
  const testsupport::TestFolder scratch;
  const auto file = sequencetest::midiFromCsv(scratch.path(), "song", kSongCsv);
  const MusicSequence sequence = load(file, kMusicSequenceLoadSMF_ChannelsToTracks);
  // Events from both file tracks are ordered by time, and ties keep file-track order. The title
  // from file track 2 precedes track 3's sysex at beat 0, and track 2's lyric comes last at beat
  // 1.5.
  const Log other = {"0 meta 03 50 69 61 6E 6F", "0 raw F0 7E 7F 09 01 F7", "1 meta 06 42", "1 meta 7F 01 02 03",
                     "1 meta 4B 01 02", "1.5 meta 05 6C 61"};
  EXPECT_THAT(sequenceLog(sequence), ElementsAre(kSongTempoTrack, kChannel2, kChannel9, other));
  EXPECT_EQ(resolutionOf(sequence), 480);
}

TEST(MidiFileLoad, PreserveTracksKeepsFileTracksAndTurnsATempoMapTrackIntoTheTempoTrack) {
  const testsupport::TestFolder scratch;
  const auto file = sequencetest::midiFromCsv(scratch.path(), "song", kSongCsv);
  const MusicSequence sequence = load(file, kMusicSequenceLoadSMF_PreserveTracks);
  // Each meta event stays in its own file track, so the lyric at tick 720 sits in the first track
  // between beats 1 and 2.
  const Log first = {"0 meta 03 50 69 61 6E 6F", "0 channel C2 05 00", "0 note 2 60 100 64 1",
                     "0.5 channel B2 07 5A", "1 note 2 62 80 0 0.5", "1.5 meta 05 6C 61", "2 channel E2 00 40"};
  const Log second = {"0 raw F0 7E 7F 09 01 F7", "0 note 9 36 110 0 0.25", "1 channel D9 21 00",
                      "1 channel A9 24 14", "1 meta 06 42", "1 meta 7F 01 02 03", "1 meta 4B 01 02"};
  EXPECT_THAT(sequenceLog(sequence), ElementsAre(kSongTempoTrack, first, second));
}

TEST(MidiFileLoad, OverlappingNotesCloseFirstInFirstOutAndOpenNotesEndWithTheirTrack) {
  const testsupport::TestFolder scratch;
  // Key 60 is opened at ticks 0 and 48. The off at tick 96 closes the first, giving 1 beat with
  // release 10. The off at tick 144 closes the second, which starts at beat 0.5 and lasts 1 beat
  // with release 11. The off for key 61 has no open note and adds nothing. Key 64 opens at beat 2
  // and ends with the track at tick 384 (beat 4), so it lasts 2 beats.
  const auto file = sequencetest::midiFromCsv(scratch.path(), "overlap", R"(0, 0, Header, 1, 1, 96
1, 0, Start_track
1, 0, Note_on_c, 0, 60, 90
1, 48, Note_on_c, 0, 60, 91
1, 96, Note_off_c, 0, 60, 10
1, 144, Note_off_c, 0, 60, 11
1, 144, Note_off_c, 0, 61, 12
1, 192, Note_on_c, 0, 64, 92
1, 384, End_track
0, 0, End_of_file
)");
  for (MusicSequenceLoadFlags flags : {kMusicSequenceLoadSMF_ChannelsToTracks, kMusicSequenceLoadSMF_PreserveTracks}) {
    const MusicSequence sequence = load(file, flags);
    EXPECT_THAT(sequenceLog(sequence),
                ElementsAre(Log{}, Log{"0 note 0 60 90 10 1", "0.5 note 0 60 91 11 1", "2 note 0 64 92 0 2"}))
        << "flags " << flags;
    // 96 is the header's ticks per beat, kept whatever the flags.
    EXPECT_EQ(resolutionOf(sequence), 96);
  }
}

TEST(MidiFileLoad, FormatZeroFileFromMidoLoadsInBothModes) {
  const testsupport::TestFolder scratch;
  const auto& folder = scratch.path();
  const auto file = folder / "mido.mid";
  int exitCode = 0;
  // The file has 960 ticks a beat and 600000 microseconds a beat, which is 100 beats per minute.
  // The script's times are deltas: channel 1's note starts at tick 480 (beat 0.5), and channel 0's
  // note ends at tick 960 (beat 1).
  const std::string output = sequencetest::runPython(folder, R"(
import sys, mido
song = mido.MidiFile(type=0, ticks_per_beat=960)
track = mido.MidiTrack()
song.tracks.append(track)
track.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
track.append(mido.Message('program_change', channel=0, program=10, time=0))
track.append(mido.Message('note_on', channel=0, note=64, velocity=90, time=0))
track.append(mido.Message('note_on', channel=1, note=67, velocity=70, time=480))
track.append(mido.Message('note_off', channel=0, note=64, velocity=30, time=480))
track.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0))
track.append(mido.Message('note_on', channel=1, note=67, velocity=0, time=480))
track.append(mido.MetaMessage('end_of_track', time=960))
song.save(sys.argv[1])
)", "'" + file.string() + "'", exitCode);
  // If the script fails, its output is shown and the test stops before loading a file that may not
  // be there.
  ASSERT_EQ(exitCode, 0) << output;

  const Log channel0 = {"0 channel C0 0A 00", "0 note 0 64 90 30 1"};
  const Log channel1 = {"0.5 note 1 67 70 0 1"};
  const Log sysex = {"1 raw F0 7E 7F 09 01 F7"};
  // The single file track is split by channel, with the sysex in a track after them; the tempo
  // goes to the tempo track in both modes.
  EXPECT_THAT(sequenceLog(load(file, kMusicSequenceLoadSMF_ChannelsToTracks)),
              ElementsAre(Log{"0 tempo 100"}, channel0, channel1, sysex));
  EXPECT_THAT(sequenceLog(load(file, kMusicSequenceLoadSMF_PreserveTracks)),
              ElementsAre(Log{"0 tempo 100"}, Log{"0 channel C0 0A 00", "0 note 0 64 90 30 1", "0.5 note 1 67 70 0 1",
                                                  "1 raw F0 7E 7F 09 01 F7"}));
}

TEST(MidiFileLoad, SmpteDivisionCountsTimeAtOneHundredTwentyBeatsPerMinute) {
  // 25 frames per second of 40 ticks: 1000 ticks per second, so 500 ticks per beat at 120 beats per minute.
  const std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 40,
                                          'M', 'T', 'r', 'k', 0, 0, 0, 14,
                                          0x83, 0x74, 0x90, 0x3C, 0x64,  // 500 ticks: note on
                                          0x81, 0x7A, 0x80, 0x3C, 0x00,  // 250 ticks later: note off
                                          0x00, 0xFF, 0x2F, 0x00};
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  ASSERT_EQ(MusicSequenceFileLoadData(sequence, file, kMusicSequenceFile_MIDIType,
                                      kMusicSequenceLoadSMF_PreserveTracks),
            noErr);
  // The division byte 0xE7 is -25 read as signed. The note starts at tick 500 of 500 per beat, so
  // it falls on beat 1, and its 250 ticks last 0.5 beats.
  EXPECT_THAT(sequenceLog(sequence), ElementsAre(Log{}, Log{"1 note 0 60 100 0 0.5"}));
  // The song counts in the file's own ticks, so that its moments fall on them.
  EXPECT_EQ(resolutionOf(sequence), 500);
}

// In SMPTE time a tick is a fixed part of a second, so tempo events (here 60 and then 240 beats per minute, in the
// tempo-map track) move nothing: a note 1200 ticks in, held 1200 ticks, at 40 ticks per frame.
TEST(MidiFileLoad, SmpteFilesPlayTheirTicksInSecondsWhateverTheirTempoEventsSay) {
  struct Case {
    // Code 29 stands for 29.97 frames per second, the drop-frame rate.
    std::uint8_t framesCode;  // the division's first byte gives minus this
    double framesPerSecond;
  };
  for (const Case c : {Case{24, 24.0}, Case{25, 25.0}, Case{29, 29.97}, Case{30, 30.0}}) {
    SCOPED_TRACE(c.framesPerSecond);
    // Negated and narrowed, 25 becomes 0xE7, the signed byte -25.
    const std::uint8_t division = static_cast<std::uint8_t>(-static_cast<int>(c.framesCode));
    // The delta 0x84 0x58 is 4·128 + 88 = 600 ticks, and 0x89 0x30 is 9·128 + 48 = 1200.
    const std::vector<std::uint8_t> file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, division, 40,
        'M', 'T', 'r', 'k', 0, 0, 0, 19,
        0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 60 beats per minute
        0x84, 0x58, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // 600 ticks: 240 beats per minute
        0x00, 0xFF, 0x2F, 0x00,
        'M', 'T', 'r', 'k', 0, 0, 0, 14,
        0x89, 0x30, 0x90, 0x3C, 0x64,  // 1200 ticks: note on
        0x89, 0x30, 0x80, 0x3C, 0x00,  // 1200 ticks later: note off
        0x00, 0xFF, 0x2F, 0x00};
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    ASSERT_EQ(MusicSequenceFileLoadData(sequence, file, kMusicSequenceFile_MIDIType,
                                        kMusicSequenceLoadSMF_PreserveTracks),
              noErr);
    // The tempo-map track's tempo events do not reach the tempo track.
    EXPECT_EQ(sequenceLog(sequence).front(), Log{});
    std::vector<double> noteSeconds;
    const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
    for (const musicsequence::SongMessage& message : song.messages) {
      // Masking with 0xE0 keeps both 0x8n and 0x9n statuses, so note-offs and note-ons of key 60
      // are collected; the schedule turns each into seconds.
      if ((message.bytes[0] & 0xE0) == 0x80 && message.bytes[1] == 0x3C) noteSeconds.push_back(song.secondsOf(message));
    }
    const double ticksPerSecond = c.framesPerSecond * 40;
    // A note's length is kept as a float: a microsecond, far below one sample.
    ASSERT_EQ(noteSeconds.size(), 2u);
    // At 25 frames per second ticks run at 1000 a second, so the note starts at 1.2 s and ends at
    // 2.4 s. At 29.97 frames per second it starts at about 1.001 s.
    EXPECT_NEAR(noteSeconds[0], 1200 / ticksPerSecond, 1e-6);
    EXPECT_NEAR(noteSeconds[1], 2400 / ticksPerSecond, 1e-6);
  }
}

TEST(MidiFileLoad, MissingFileAndWrongTypeAreRefusedAndLeaveTheSequenceAsItWas) {
  const testsupport::TestFolder scratch;
  const auto& folder = scratch.path();
  const auto file = sequencetest::midiFromCsv(folder, "song", kSongCsv);
  MusicSequence sequence = load(file, kMusicSequenceLoadSMF_ChannelsToTracks);
  const auto before = sequenceLog(sequence);
  EXPECT_EQ(MusicSequenceFileLoad(sequence, folder / "missing.mid", kMusicSequenceFile_MIDIType, 1),
            kAudio_FileNotFoundError);
  // A folder in place of a file is refused with ioErr, not with the missing file's not-found
  // error.
  EXPECT_EQ(MusicSequenceFileLoad(sequence, folder, kMusicSequenceFile_MIDIType, 1), ioErr);
  // A file type other than the MIDI type is refused even though the file is valid MIDI.
  EXPECT_EQ(MusicSequenceFileLoad(sequence, file, 0x57415645, 1), kAudioFileUnsupportedFileTypeError);
  // None of the refused loads changed the sequence loaded first.
  EXPECT_THAT(sequenceLog(sequence), ElementsAreArray(before));
}

}  // namespace
