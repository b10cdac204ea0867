// The order of a song's messages: what the schedule gives and what the audio sequencer sends to its units.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audioengine/UnitNode.h"
#include "platform/musicsequence/AudioSequencer.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"
#include "tests/platform/audiounit/RecordingInstrument.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/platform/musicsequence/support/SongCases.h"
#include "tests/support/TestFolder.h"

namespace {

// Frames are counted at 48000 Hz, the rate the expected lines of every SongCase use.
constexpr double kRateHz = 48000.0;

// Each message's time in seconds is multiplied by the rate and rounded to the nearest frame; 0.5 s
// gives frame 24000.
std::vector<std::string> scheduleLines(const MusicSequence& sequence) {
  std::vector<std::string> lines;
  const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
  for (const auto& message : song.messages)
    lines.push_back(sequencetest::messageLine(std::llround(song.secondsOf(message) * kRateHz), message.bytes.data(),
                                              message.bytes.size()));
  return lines;
}

// Each song is also saved and loaded again: what it sends must not change on the way through the file.
TEST(SongSchedule, EverySongCaseGoesOutInItsOrderAlsoAfterSavingAndReloading) {
  testsupport::TestFolder folder;
  for (const sequencetest::SongCase& song : sequencetest::songCases()) {
    SCOPED_TRACE(song.name);
    const auto file = sequencetest::midiFromCsv(folder.path(), "song", song.csv);
    // Both load flags must give the same lines, since each case holds one list of expected
    // messages.
    for (const MusicSequenceLoadFlags flags : {kMusicSequenceLoadSMF_PreserveTracks,
                                               kMusicSequenceLoadSMF_ChannelsToTracks}) {
      MusicSequence sequence;
      NewMusicSequence(&sequence);
      ASSERT_EQ(MusicSequenceFileLoad(sequence, file, kMusicSequenceFile_MIDIType, flags), noErr);
      EXPECT_EQ(scheduleLines(sequence), song.messages) << "load flags " << flags;

      std::vector<std::uint8_t> saved;
      ASSERT_EQ(MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, 0, 0, &saved), noErr);
      MusicSequence reloaded;
      NewMusicSequence(&reloaded);
      // Reloaded with the same flags as the first load, so any difference comes from the saved
      // data.
      ASSERT_EQ(MusicSequenceFileLoadData(reloaded, saved, kMusicSequenceFile_MIDIType, flags), noErr);
      EXPECT_EQ(scheduleLines(reloaded), song.messages) << "saved and reloaded, load flags " << flags;
    }
  }
}

// Headless play: every track to one instrument, the sequencer's own stop at the end.
TEST(AudioSequencer, SendsEverySongCaseInItsOrderAndReleasesEverythingAtStop) {
  testsupport::TestFolder folder;
  for (const sequencetest::SongCase& song : sequencetest::songCases()) {
    SCOPED_TRACE(song.name);
    // A new engine and instrument for each case keep one case's recorded messages out of the next.
    audioengine::Engine engine(std::make_unique<audioengine::ManualRenderingOutput>(kRateHz));
    auto instrument = std::make_shared<audiounit_testing::RecordingInstrument>();
    auto node = std::make_shared<audioengine::UnitNode>(instrument);
    engine.attach(node);
    engine.connect(node, engine.mainMixerNode(), engine.outputFormat());
    AudioSequencer sequencer(engine);
    ASSERT_EQ(sequencer.load(sequencetest::midiFromCsv(folder.path(), "song", song.csv),
                             kMusicSequenceLoadSMF_ChannelsToTracks),
              noErr);
    // Every track goes to the one instrument, so it records all messages in the order they are
    // sent.
    for (int t = 0; t < static_cast<int>(sequencer.tracks().size()); ++t) sequencer.setDestination(t, instrument);
    ASSERT_TRUE(engine.start());
    ASSERT_EQ(sequencer.start(), noErr);
    std::vector<float> left(512), right(512);
    // stoll stops at the first space, taking the frame of the last expected line; "24000 B0 7B 00"
    // gives 24000.
    const long long lastFrame = std::stoll(song.messages.back());
    // Renders 512-frame cycles until past that frame; for 24000 the loop runs 48 times, 24576
    // frames.
    for (long long frame = 0; frame <= lastFrame + 512; frame += 512)
      engine.renderOffline(512, left.data(), right.data());
    sequencer.stop();
    // One more cycle after the stop lets the instrument take the messages the stop sends.
    engine.renderOffline(512, left.data(), right.data());

    std::vector<std::string> lines;
    for (size_t i = 0; i < instrument->seenCount(); ++i) {
      const audiounit_testing::SeenEvent& seen = instrument->seen(i);
      lines.push_back(sequencetest::messageLine(seen.time, seen.bytes.data(), seen.length));
    }
    // Anything past the song's own messages comes from the stop.
    ASSERT_GE(lines.size(), song.messages.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + song.messages.size()), song.messages);
    // Then the stop: the channel's pedals up, all notes off and all sound off.
    std::vector<std::string> atStop;
    // Cutting at the first space drops the frame and keeps the bytes with a leading space, since
    // the stop's frame depends on when it is called.
    for (size_t i = song.messages.size(); i < lines.size(); ++i) atStop.push_back(lines[i].substr(lines[i].find(' ')));
    // Beyond the song's own end on channel 0, the stop sends pedals up, all notes off and also all
    // sound off (78).
    EXPECT_EQ(atStop, (std::vector<std::string>{" B0 40 00", " B0 42 00", " B0 7B 00", " B0 78 00"}));
  }
}

}  // namespace
