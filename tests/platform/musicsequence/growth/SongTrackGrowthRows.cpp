// The song reader's row of the reader growth table for many tracks: a file of empty tracks, read and scheduled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SequenceData.h"
#include "platform/musicsequence/SongSchedule.h"
#include "tests/growth/ResidentRows.h"
#include "tests/support/ReaderGrowth.h"

namespace {

// Writes the low `size` bytes of value, most significant first, as MIDI file fields are stored;
// value 480 with size 2 pushes 0x01 then 0xE0. Bytes above `size` are not written, and 65535 is
// the most a two-byte track count holds.
void appendBigEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

// A format 1 file of that many tracks, each holding only its end.
std::string emptyTracks(std::size_t tracks) {
  // The header chunk: length 6, format 1, the track count, then 480 ticks a beat.
  std::string bytes = "MThd";
  appendBigEndian(bytes, 6, 4);
  appendBigEndian(bytes, 1, 2);
  appendBigEndian(bytes, static_cast<std::uint32_t>(tracks), 2);
  appendBigEndian(bytes, 480, 2);
  // Each track is "MTrk", length 4, then a zero delta and the end-of-track meta event FF 2F 00.
  // The explicit length 12 keeps the embedded zero bytes, which the plain const char* constructor
  // would stop at.
  for (std::size_t t = 0; t < tracks; ++t) bytes += std::string("MTrk\0\0\0\4\0\xFF\x2F\0", 12);
  return bytes;
}

// Reads and schedules the song; the steps are the tracks its lookups looked at.
std::uint64_t readAndSchedule(const std::string& input) {
  // The counter is kept per thread, so the difference taken after scheduling holds only the
  // lookups of this read and schedule.
  const std::uint64_t before = musicsequence::SequenceData::lookupStepsOnThisThread();
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  std::string fault;
  const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
  EXPECT_EQ(musicsequence::loadMidiData(sequence, {data, input.size()}, MusicSequenceLoadFlags{}, fault), noErr);
  std::uint32_t tracks = 0;
  MusicSequenceGetTrackCount(sequence, &tracks);
  // A file that read as no tracks would do no lookups and could pass as flat growth, so a count is
  // required.
  EXPECT_GT(tracks, 0U);
  const musicsequence::SongSchedule schedule = musicsequence::scheduleSong(sequence);
  return musicsequence::SequenceData::lookupStepsOnThisThread() - before;
}

// The row's numbers go with emptyTracks, which takes a track count.
const std::vector<testsupport::ReaderGrowthRow> kRows = {
    {"song, empty tracks read and scheduled", 16'384, 65'535, emptyTracks, readAndSchedule}};

TEST(SongTrackGrowthRows, ASongOfEmptyTracksIsScheduledInStepWithItsFile) {
  if (!testsupport::HeapPeak::available()) GTEST_SKIP() << "the heap is counted through the sanitizer allocator's hooks";
  testsupport::expectGrowsInStep(kRows[0]);
}

TEST(SongTrackGrowthRows, ASongOfEmptyTracksHoldsResidentMemoryInStepWithItsFile) {
  // The string names the test below by suite and name.
  growth::expectResidentInStep(kRows[0], "SongTrackGrowthRows.ReadsOneInputInAProcessOfItsOwn");
}

TEST(SongTrackGrowthRows, ReadsOneInputInAProcessOfItsOwn) { growth::readRowInChild(kRows); }

// Of tracks made 0 to 5, disposing 1 and 3 leaves 0, 2, 4 and 5, whose indexes close up to 0, 1, 2
// and 3.
TEST(SongTrackGrowthRows, EveryTrackIsFoundAndItsIndexKnownAfterOthersGo) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  std::vector<MusicTrack> tracks(6);
  for (MusicTrack& track : tracks) ASSERT_EQ(MusicSequenceNewTrack(sequence, &track), noErr);
  ASSERT_EQ(MusicSequenceDisposeTrack(sequence, tracks[1]), noErr);
  ASSERT_EQ(MusicSequenceDisposeTrack(sequence, tracks[3]), noErr);
  const std::vector<std::pair<std::size_t, std::uint32_t>> kept{{0, 0}, {2, 1}, {4, 2}, {5, 3}};
  for (const auto& [made, index] : kept) {
    // 99 is no index here, so a call that leaves `found` unwritten fails the next check.
    std::uint32_t found = 99;
    EXPECT_EQ(MusicSequenceGetTrackIndex(sequence, tracks[made], &found), noErr) << made;
    EXPECT_EQ(found, index) << made;
  }
  for (const std::size_t gone : {1, 3}) {
    std::uint32_t found = 99;
    EXPECT_EQ(MusicSequenceGetTrackIndex(sequence, tracks[gone], &found), kAudioToolboxErr_TrackNotFound) << gone;
  }
  MusicTrack tempo;
  ASSERT_EQ(MusicSequenceGetTempoTrack(sequence, &tempo), noErr);
  std::uint32_t found = 99;
  // The tempo track has no index among the sequence's tracks.
  EXPECT_EQ(MusicSequenceGetTrackIndex(sequence, tempo, &found), kAudioToolboxErr_TrackNotFound);
}

}  // namespace
