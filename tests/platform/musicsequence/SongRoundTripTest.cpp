// A song saved as a MIDI file and loaded again sends the same messages in the same order, and saving it again writes
// the same bytes: the song cases, a legato run off the file's grid, and seeded random songs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SongSchedule.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/platform/musicsequence/support/SongCases.h"
#include "tests/support/TestFolder.h"

namespace {

constexpr double kRateHz = 48000.0;

std::vector<std::string> scheduleLines(const MusicSequence& sequence) {
  std::vector<std::string> lines;
  const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
  for (const auto& message : song.messages)
    lines.push_back(sequencetest::messageLine(std::llround(song.secondsOf(message) * kRateHz), message.bytes.data(),
                                              message.bytes.size()));
  return lines;
}

std::vector<std::uint8_t> saved(const MusicSequence& sequence) {
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, 0, 0, &bytes), noErr);
  return bytes;
}

MusicSequence loaded(const std::vector<std::uint8_t>& bytes, MusicSequenceLoadFlags flags) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  EXPECT_EQ(MusicSequenceFileLoadData(sequence, bytes, kMusicSequenceFile_MIDIType, flags), noErr);
  return sequence;
}

// Save, load with the tracks kept, schedule; then save once more.
void expectRoundTrip(const MusicSequence& song) {
  const std::vector<std::uint8_t> first = saved(song);
  const MusicSequence reloaded = loaded(first, kMusicSequenceLoadSMF_PreserveTracks);
  const std::vector<std::string> before = scheduleLines(song);
  const std::vector<std::string> after = scheduleLines(reloaded);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << "message " << i;
  EXPECT_EQ(saved(reloaded), first) << "a second save";
}

void addNote(const MusicTrack& track, double beats, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity,
             std::uint8_t releaseVelocity, float durationBeats) {
  const MIDINoteMessage note{channel, key, velocity, releaseVelocity, durationBeats};
  ASSERT_EQ(MusicTrackNewMIDINoteEvent(track, beats, &note), noErr);
}

TEST(SongRoundTrip, EverySongCaseSendsTheSameMessagesAfterSavingAndASecondSaveWritesTheSameBytes) {
  testsupport::TestFolder folder;
  for (const sequencetest::SongCase& song : sequencetest::songCases()) {
    SCOPED_TRACE(song.name);
    const auto file = sequencetest::midiFromCsv(folder.path(), "song", song.csv);
    for (const MusicSequenceLoadFlags flags : {kMusicSequenceLoadSMF_PreserveTracks,
                                               kMusicSequenceLoadSMF_ChannelsToTracks}) {
      MusicSequence sequence;
      NewMusicSequence(&sequence);
      ASSERT_EQ(MusicSequenceFileLoad(sequence, file, kMusicSequenceFile_MIDIType, flags), noErr);
      expectRoundTrip(sequence);
    }
  }
}

// The format limits the time between two events of a track, not how far a track reaches: a song whose events lie
// past 2^28 - 1 ticks, read from a file, is written again and reads back the same.
TEST(SongRoundTrip, ASongReachingPastWhatOneDeltaCountsIsWrittenAsItWasRead) {
  testsupport::TestFolder folder;
  constexpr long kLongestDelta = 0x0FFFFFFF;
  const std::string csv =
      "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, " + std::to_string(kLongestDelta) +
      ", Tempo, 400000\n1, " + std::to_string(2 * kLongestDelta) + ", End_track\n2, 0, Start_track\n"
      "2, 0, Program_c, 0, 5\n2, " + std::to_string(kLongestDelta) + ", Program_c, 0, 6\n2, " +
      std::to_string(2 * kLongestDelta) + ", Note_on_c, 0, 60, 100\n2, " + std::to_string(3 * kLongestDelta) +
      ", Note_off_c, 0, 60, 0\n2, " + std::to_string(3 * kLongestDelta + 480) +
      ", Control_c, 0, 7, 90\n2, " + std::to_string(3 * kLongestDelta + 480) + ", End_track\n0, 0, End_of_file\n";
  const auto file = sequencetest::midiFromCsv(folder.path(), "far", csv);
  for (const MusicSequenceLoadFlags flags : {kMusicSequenceLoadSMF_PreserveTracks,
                                             kMusicSequenceLoadSMF_ChannelsToTracks}) {
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    ASSERT_EQ(MusicSequenceFileLoad(sequence, file, kMusicSequenceFile_MIDIType, flags), noErr);
    expectRoundTrip(sequence);
  }
}

// The song's end, known before the schedule is made, is the schedule's.
TEST(SongRoundTrip, TheSongsEndBeforeItsScheduleIsTheSchedulesEnd) {
  testsupport::TestFolder folder;
  for (const sequencetest::SongCase& song : sequencetest::songCases()) {
    SCOPED_TRACE(song.name);
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    ASSERT_EQ(MusicSequenceFileLoad(sequence, sequencetest::midiFromCsv(folder.path(), "song", song.csv),
                                    kMusicSequenceFile_MIDIType, kMusicSequenceLoadSMF_PreserveTracks),
              noErr);
    EXPECT_EQ(musicsequence::songEndSeconds(sequence), musicsequence::scheduleSong(sequence).endSeconds);
  }
  MusicSequence empty;
  NewMusicSequence(&empty);
  EXPECT_EQ(musicsequence::songEndSeconds(empty), 0.0);
}

// Seven notes of one key in the time of four beats, each ending where the next begins: none of them lands on the
// file's grid, and each ends on the tick where the next begins.
TEST(SongRoundTrip, ALegatoRunOffTheGridKeepsEveryNoteWhole) {
  MusicSequence song;
  NewMusicSequence(&song);
  MusicTrack track;
  ASSERT_EQ(MusicSequenceNewTrack(song, &track), noErr);
  for (int i = 0; i < 7; ++i) addNote(track, i * 4.0 / 7.0, 0, 60, 100, 0, static_cast<float>(4.0 / 7.0));
  const std::vector<std::string> lines = scheduleLines(song);
  // Every strike sounds until the next one: each note-off comes right before the next note-on.
  ASSERT_EQ(lines.size(), 14u + 3u);
  for (std::size_t i = 1; i + 1 < 14; i += 2) {
    EXPECT_EQ(lines[i].substr(lines[i].find(' ')), " 80 3C 00") << i;
    EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), lines[i + 1].substr(0, lines[i + 1].find(' '))) << i;
  }
  expectRoundTrip(song);
}

// Small songs of few keys, so that strikes of one key meet: notes of 0 to 3 ticks and longer, on and off the grid,
// across three tracks and two channels, with controllers between them and a tempo change.
MusicSequence randomSong(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  MusicSequence song;
  NewMusicSequence(&song);
  MusicTrack tempo;
  MusicSequenceGetTempoTrack(song, &tempo);
  // A whole number of microseconds a beat, as the file keeps it.
  MusicTrackNewExtendedTempoEvent(tempo, pick(0, 8) * 0.5, 60'000'000.0 / pick(300'000, 900'000));
  for (int t = 0; t < 3; ++t) {
    MusicTrack track;
    MusicSequenceNewTrack(song, &track);
    for (int e = 0; e < 24; ++e) {
      const bool onGrid = pick(0, 3) != 0;
      const double beats = onGrid ? pick(0, 16) * 0.25 + pick(0, 2) / 480.0 : pick(0, 4000) / 997.0;
      const auto channel = static_cast<std::uint8_t>(pick(0, 1));
      if (pick(0, 4) == 0) {
        const MIDIChannelMessage message{static_cast<std::uint8_t>(0xB0 | channel), 64,
                                         static_cast<std::uint8_t>(pick(0, 1) * 127), 0};
        MusicTrackNewMIDIChannelEvent(track, beats, &message);
        continue;
      }
      const int length = pick(0, 5);
      const float durationBeats = length < 4 ? static_cast<float>(length / 480.0)
                                             : static_cast<float>(pick(1, 3000) / 997.0);
      const auto key = static_cast<std::uint8_t>(60 + pick(0, 2));
      addNote(track, beats, channel, key, static_cast<std::uint8_t>(pick(1, 127)),
              static_cast<std::uint8_t>(pick(0, 127)), durationBeats);
    }
  }
  return song;
}

TEST(SongRoundTrip, RandomSongsSendTheSameMessagesAfterSavingAndASecondSaveWritesTheSameBytes) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectRoundTrip(randomSong(seed));
  }
}

}  // namespace
