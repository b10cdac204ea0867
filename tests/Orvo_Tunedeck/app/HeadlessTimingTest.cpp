// Headless play hands each message of a song to the instrument at the frame where the offline render plays it,
// whatever the size of the engine's cycles and the sample rate. What the instrument takes is what it plays out to
// its MIDI output, each message with its frame in the cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/MidiFileSchedule.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "shared/audiounitbase/AudioUnitBaseDelegate.h"
#include "tests/Orvo_Tunedeck/app/HostRunTest.h"
#include "tests/platform/musicsequence/support/OnsetSong.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

struct Message {
    int64_t frame;
    std::string bytes;
};

std::string hex(const uint8_t* bytes, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        char part[4];
        std::snprintf(part, sizeof part, "%02X ", bytes[i]);
        text += part;
    }
    return text;
}

// Stands in for the host as the instrument's delegate and keeps each message the instrument played, at its frame on
// the engine's time line, in room made beforehand. The render runs on the test's thread, where the engine's sample
// time is the cycle's first frame while it renders.
class PlayedMessages final : public AudioUnitBaseDelegate {
public:
    explicit PlayedMessages(const audioengine::Engine& engine) : engine_(engine) { played_.reserve(4096); }

    void onFoundComponent(AudioUnitBase*) override {}
    void onParameter(AudioUnitBase*, uint64_t, float) override {}
    void onMIDI(AudioUnitBase*, int64_t time, uint8_t, int64_t length, const uint8_t* data) override {
        if (played_.size() == played_.capacity() || length > 3) return;
        Played message{engine_.sampleTime() + (time - kAUEventSampleTimeImmediate), static_cast<size_t>(length), {}};
        std::copy_n(data, length, message.bytes);
        played_.push_back(message);
    }

    std::vector<Message> messages() const {
        std::vector<Message> messages;
        for (const Played& message : played_) messages.push_back({message.frame, hex(message.bytes, message.length)});
        return messages;
    }

private:
    struct Played {
        int64_t frame;
        size_t length;
        uint8_t bytes[3];
    };
    const audioengine::Engine& engine_;
    std::vector<Played> played_;
};

struct HeadlessCase {
    const char* name;
    double rateHz;
    uint32_t cycleFrames;
};

void PrintTo(const HeadlessCase& setting, std::ostream* out) { *out << setting.name; }

class HeadlessTiming : public HostRunTest<::testing::TestWithParam<HeadlessCase>> {
protected:

};

TEST_P(HeadlessTiming, EveryMessageReachesTheInstrumentAtTheFrameOfTheOfflineRender) {
    const HeadlessCase& setting = GetParam();
    const fs::path song = sequencetest::midiFromCsv(folder.path(), "song", sequencetest::onsetSongCsv());
    MidiFileSchedule schedule;
    std::string error;
    ASSERT_TRUE(loadMidiFileSchedule(song, setting.rateHz, schedule, error)) << error;

    // Headless play's road: the files' player on the host's engine, pulled cycle by cycle.
    const auto hub = std::make_shared<ViewController>();
    auto made = std::make_unique<audioengine::ManualRenderingOutput>(setting.rateHz);
    audioengine::ManualRenderingOutput& output = *made;
    hub->viewDidLoad(std::move(made));
    dispatch::MainQueue::shared().drain();
    ASSERT_TRUE(hub->player->instrument && hub->player->instrument->audioUnit0);
    ASSERT_TRUE(hub->player->engine->isRunning());
    PlayedMessages played(*hub->player->engine);
    AudioUnitBaseDelegate* host = hub->player->instrument->delegate;
    auto playback = std::make_unique<FilePlayback>(*hub->player);
    std::vector<float> left(setting.cycleFrames), right(setting.cycleFrames);
    // A few cycles first, so that the song starts on none in particular.
    for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(output.render(setting.cycleFrames, left.data(), right.data()));
    hub->player->instrument->delegate = &played;
    const int64_t start = hub->player->engine->sampleTime();
    ASSERT_TRUE(playback->start(song, error)) << error;
    while (hub->player->engine->sampleTime() < start + schedule.endFrame + 4096) {
        ASSERT_TRUE(output.render(setting.cycleFrames, left.data(), right.data()));
        dispatch::MainQueue::shared().drain();
    }
    hub->player->instrument->delegate = host;
    playback.reset();
    hub->player->stopEngine();
    dispatch::MainQueue::shared().drain();

    std::vector<Message> expected;
    for (const musicsequence::SongMessage& message : schedule.song.messages)
        expected.push_back({start + schedule.frameOf(message), hex(message.bytes.data(), message.bytes.size())});
    const std::vector<Message> messages = played.messages();
    ASSERT_EQ(messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].bytes, expected[i].bytes) << "message " << i;
        EXPECT_LE(std::abs(messages[i].frame - expected[i].frame), 1)
            << "message " << i << " (" << expected[i].bytes << ") at frame " << messages[i].frame - start
            << " of the song, rendered at " << expected[i].frame - start;
    }
}

INSTANTIATE_TEST_SUITE_P(CycleSizesAndRates, HeadlessTiming,
                         ::testing::Values(HeadlessCase{"cycles_of_256_at_48kHz", 48000.0, 256},
                                           HeadlessCase{"cycles_of_147_at_48kHz", 48000.0, 147},
                                           HeadlessCase{"cycles_of_256_at_44k1Hz", 44100.0, 256}),
                         [](const ::testing::TestParamInfo<HeadlessCase>& info) { return std::string(info.param.name); });

}  // namespace
