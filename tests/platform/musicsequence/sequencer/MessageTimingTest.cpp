// When the audio sequencer's messages reach an instrument: in the render of the cycle that holds each message's
// frame, at the frame an offline render of the song gives it (its song time at the sample rate, rounded), whatever
// the cycle's size and the sample rate, and from the right place after a stop, a seek or a new song.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audioengine/UnitNode.h"
#include "platform/musicsequence/AudioSequencer.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"
#include "tests/platform/audiounit/RecordingInstrument.h"
#include "tests/platform/musicsequence/support/OnsetSong.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

struct Message {
  std::int64_t frame;
  std::string bytes;
};

std::string hex(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    char part[4];
    std::snprintf(part, sizeof part, "%02X ", bytes[i]);
    text += part;
  }
  return text;
}

// The song's messages at the frames an offline render gives them.
std::vector<Message> renderedFrames(const fs::path& file, double rateHz) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  EXPECT_EQ(MusicSequenceFileLoad(sequence, file, kMusicSequenceFile_MIDIType, kMusicSequenceLoadSMF_ChannelsToTracks),
            noErr);
  std::vector<Message> messages;
  const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
  for (const auto& message : song.messages)
    messages.push_back(
        {std::llround(song.secondsOf(message) * rateHz), hex(message.bytes.data(), message.bytes.size())});
  return messages;
}

// A recording instrument played by the sequencer on a manual engine; the first render starts at sample time 0. As in
// the host, the instrument is in the graph before the sequencer is made.
class Player {
 public:
  explicit Player(double rateHz) : engine(std::make_unique<audioengine::ManualRenderingOutput>(rateHz)) {
    auto node = std::make_shared<audioengine::UnitNode>(instrument);
    engine.attach(node);
    engine.connect(node, engine.mainMixerNode(), engine.outputFormat());
    sequencer = std::make_unique<AudioSequencer>(engine);
    EXPECT_TRUE(engine.start());
  }

  void play(const fs::path& file) {
    ASSERT_EQ(sequencer->load(file, kMusicSequenceLoadSMF_ChannelsToTracks), noErr);
    for (int t = 0; t < static_cast<int>(sequencer->tracks().size()); ++t) sequencer->setDestination(t, instrument);
    ASSERT_EQ(sequencer->start(), noErr);
  }

  // Renders `frames` frames in calls of the given sizes, taken in turn; the engine slices calls above its maximum.
  void render(std::int64_t frames, const std::vector<std::uint32_t>& callFrames) {
    for (std::size_t call = 0; frames > 0; ++call) {
      const auto size = static_cast<std::uint32_t>(std::min<std::int64_t>(callFrames[call % callFrames.size()], frames));
      std::vector<float> left(size), right(size);
      for (std::uint32_t done = 0; done < size; done += audioengine::Engine::kMaximumFramesToRender)
        cycles.push_back({now + done, std::min(size - done, audioengine::Engine::kMaximumFramesToRender)});
      ASSERT_TRUE(engine.renderOffline(size, left.data(), right.data()));
      now += size;
      frames -= size;
    }
  }

  // What the instrument took from `from` on, each checked to lie in the cycle whose render took it.
  std::vector<Message> seen(std::size_t from = 0) const {
    std::vector<Message> messages;
    for (std::size_t i = from; i < instrument->seenCount(); ++i) {
      const audiounit_testing::SeenEvent& event = instrument->seen(i);
      const Cycle& cycle = cycles.at(static_cast<std::size_t>(event.render));
      EXPECT_GE(event.time, cycle.start) << "message " << i << " came after its cycle";
      EXPECT_LT(event.time, cycle.start + cycle.frames) << "message " << i << " came before its cycle";
      messages.push_back({event.time, hex(event.bytes.data(), event.length)});
    }
    return messages;
  }

  struct Cycle {
    std::int64_t start;
    std::uint32_t frames;
  };
  audioengine::Engine engine;
  std::shared_ptr<audiounit_testing::RecordingInstrument> instrument =
      std::make_shared<audiounit_testing::RecordingInstrument>();
  std::unique_ptr<AudioSequencer> sequencer;
  std::vector<Cycle> cycles;
  std::int64_t now = 0;
};

// Each message of `played` is the one of `expected` at its place, at its frame shifted by `shift`, give or take a
// frame.
void expectSameTiming(const std::vector<Message>& played, const std::vector<Message>& expected, std::int64_t shift) {
  ASSERT_EQ(played.size(), expected.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i].bytes, expected[i].bytes) << "message " << i;
    EXPECT_LE(std::abs(played[i].frame - (expected[i].frame + shift)), 1)
        << "message " << i << " (" << expected[i].bytes << ") at frame " << played[i].frame << ", rendered at "
        << expected[i].frame + shift;
  }
}

struct TimingCase {
  const char* name;
  double rateHz;
  std::vector<std::uint32_t> callFrames;
};

void PrintTo(const TimingCase& setting, std::ostream* out) { *out << setting.name; }

class SequencerTiming : public ::testing::TestWithParam<TimingCase> {
 protected:
  testsupport::TestFolder folder;
};

TEST_P(SequencerTiming, EveryMessageReachesTheInstrumentInItsOwnCycleAtItsRenderedFrame) {
  const fs::path song = sequencetest::midiFromCsv(folder.path(), "song", sequencetest::onsetSongCsv());
  const std::vector<Message> expected = renderedFrames(song, GetParam().rateHz);
  Player player(GetParam().rateHz);
  player.play(song);
  player.render(expected.back().frame + 4096, GetParam().callFrames);
  expectSameTiming(player.seen(), expected, 0);
}

INSTANTIATE_TEST_SUITE_P(
    CycleSizesAndRates, SequencerTiming,
    ::testing::Values(TimingCase{"cycles_of_256_at_48kHz", 48000.0, {256}},
                      TimingCase{"cycles_of_147_at_48kHz", 48000.0, {147}},
                      TimingCase{"cycles_of_256_at_44k1Hz", 44100.0, {256}},
                      TimingCase{"cycles_of_441_at_44k1Hz", 44100.0, {441}},
                      // Above the engine's largest slice, a single frame, and sizes that change every call.
                      TimingCase{"changing_cycles_at_48kHz", 48000.0, {64, 333, 1, 5000, 256, 17}}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// The releases a stop sends: pedals up, all notes off, all sound off, on each of the song's three channels.
constexpr std::size_t kStopMessages = 3 * 4;

TEST(SequencerTimingAfterChanges, AStopHoldsTheSongForAsLongAsItLastsAndLosesNoMessage) {
  testsupport::TestFolder folder;
  const fs::path song = sequencetest::midiFromCsv(folder.path(), "song", sequencetest::onsetSongCsv());
  const std::vector<Message> expected = renderedFrames(song, 48000.0);
  Player player(48000.0);
  player.play(song);
  // The stop comes at frame 64000, where a note starts: the note waits for the start.
  player.render(64000, {200});
  const std::size_t before = player.instrument->seenCount();
  player.sequencer->stop();
  player.render(10000, {200});
  ASSERT_EQ(player.sequencer->start(), noErr);
  player.render(expected.back().frame + 20000, {200});

  const std::vector<Message> all = player.seen();
  const auto split = static_cast<std::ptrdiff_t>(before);
  expectSameTiming({all.begin(), all.begin() + split}, {expected.begin(), expected.begin() + split}, 0);
  ASSERT_GE(all.size(), before + kStopMessages);
  expectSameTiming({all.begin() + split + kStopMessages, all.end()}, {expected.begin() + split, expected.end()},
                   10000);
}

TEST(SequencerTimingAfterChanges, ASeekOrANewSongPlaysFromTheNextCycleOnAtTheRenderedFrames) {
  testsupport::TestFolder folder;
  const fs::path song = sequencetest::midiFromCsv(folder.path(), "song", sequencetest::onsetSongCsv());
  const std::vector<Message> expected = renderedFrames(song, 48000.0);
  // Beat 4 is at 2 s; from there on the song is heard as if it began 96000 frames earlier.
  constexpr std::int64_t kBeat4Frame = 96000;
  const auto fromBeat4 = std::find_if(expected.begin(), expected.end(),
                                      [](const Message& m) { return m.frame >= kBeat4Frame; });

  for (const bool newSong : {false, true}) {
    SCOPED_TRACE(newSong ? "a new song" : "a seek");
    Player player(48000.0);
    player.play(song);
    player.render(30000, {147});
    std::size_t from = player.instrument->seenCount();
    std::int64_t shift = 0;
    std::vector<Message> rest;
    if (newSong) {
      // The stop's releases come first.
      player.play(song);
      from += kStopMessages;
      shift = player.now;
      rest = expected;
    } else {
      player.sequencer->setCurrentPositionInBeats(4.0);
      shift = player.now - kBeat4Frame;
      rest = {fromBeat4, expected.end()};
    }
    player.render(expected.back().frame + 20000, {147});
    expectSameTiming(player.seen(from), rest, shift);
  }
}

}  // namespace
