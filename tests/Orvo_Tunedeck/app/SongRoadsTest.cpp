// A song played by the host: the offline render and headless play send its messages to the instrument in one order,
// both are heard, a note of length 0 as well, and both are silent a second after the song's last note should have
// ended, whatever the song left held.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/MidiFileSchedule.h"
#include "Orvo_Tunedeck/app/OfflineRender.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "tests/Orvo_Tunedeck/app/HostRunTest.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/platform/musicsequence/support/SongCases.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/FloatWav.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRateHz = 48000.0;
// Below the last bit of a 16-bit file.
constexpr float kSilence = 1.0f / 32768.0f;
// -50 dB of full scale.
constexpr float kHeard = 0.00316f;

using testsupport::readFloatWav;

// The largest magnitude of interleaved stereo samples from frame `from` on.
float peakFrom(const std::vector<float>& samples, double fromSeconds) {
    float peak = 0.0f;
    for (size_t i = 2 * static_cast<size_t>(fromSeconds * kRateHz); i < samples.size(); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

class SongRoads : public HostRunTest<> {
protected:

    // Headless play's road (the files' player on the host's engine), pulled block by block.
    struct Headless {
        Headless() {
            auto made = std::make_unique<audioengine::ManualRenderingOutput>(kRateHz);
            output = made.get();
            hub->viewDidLoad(std::move(made));
            dispatch::MainQueue::shared().drain();
            playback = std::make_unique<FilePlayback>(*hub->player);
        }
        ~Headless() {
            playback.reset();
            hub->player->stopEngine();
            dispatch::MainQueue::shared().drain();
        }
        // Interleaved stereo of the next `seconds`.
        std::vector<float> render(double seconds) {
            constexpr uint32_t kBlock = 256;
            std::vector<float> left(kBlock), right(kBlock), samples;
            for (double done = 0.0; done < seconds; done += kBlock / kRateHz) {
                EXPECT_TRUE(output->render(kBlock, left.data(), right.data()));
                for (uint32_t i = 0; i < kBlock; ++i) samples.insert(samples.end(), {left[i], right[i]});
                dispatch::MainQueue::shared().drain();
            }
            return samples;
        }

        std::shared_ptr<ViewController> hub = std::make_shared<ViewController>();
        audioengine::ManualRenderingOutput* output = nullptr;
        std::unique_ptr<FilePlayback> playback;
    };

};

TEST_F(SongRoads, TheOfflineRenderSendsEverySongCaseInItsOrder) {
    for (const sequencetest::SongCase& song : sequencetest::songCases()) {
        SCOPED_TRACE(song.name);
        MidiFileSchedule schedule;
        std::string error;
        ASSERT_TRUE(loadMidiFileSchedule(sequencetest::midiFromCsv(folder.path(), "song", song.csv), kRateHz,
                                         schedule, error))
            << error;
        std::vector<std::string> lines;
        for (const musicsequence::SongMessage& message : schedule.song.messages)
            lines.push_back(sequencetest::messageLine(schedule.frameOf(message), message.bytes.data(), message.bytes.size()));
        EXPECT_EQ(lines, song.messages);
    }
}

// The offline render and headless play both last from the song's start to its end (its last message, whatever meta
// events follow) and the instrument's tail.
TEST_F(SongRoads, TheOfflineRenderAndHeadlessPlayLastToTheSongsEndAndTheTail) {
    const auto& songs = sequencetest::songCases();
    const auto meta = std::find_if(songs.begin(), songs.end(), [](const sequencetest::SongCase& song) {
        return std::string(song.name).find("meta") != std::string::npos;
    });
    ASSERT_NE(meta, songs.end());
    OfflineRenderRequest request;
    request.midiFile = sequencetest::midiFromCsv(folder.path(), "song", meta->csv);
    request.wavFile = folder.path() / "song.wav";
    ASSERT_EQ(renderOffline(request), 0);
    Headless headless;
    const double tailSeconds = headless.hub->player->instrument->audioUnit0->tailTime();
    const double endSeconds = std::stod(meta->messages.back()) / kRateHz;
    EXPECT_EQ(readFloatWav(request.wavFile).size() / 2,
              static_cast<size_t>(std::llround(endSeconds * kRateHz) + std::ceil(tailSeconds * kRateHz)));
    std::string error;
    ASSERT_TRUE(headless.playback->start(request.midiFile, error)) << error;
    EXPECT_DOUBLE_EQ(headless.playback->durationSeconds(), endSeconds + tailSeconds);
}

// One entry per song, so that each stays short.
class SongCaseRoads : public SongRoads, public ::testing::WithParamInterface<size_t> {};

TEST_P(SongCaseRoads, IsHeardAndEndsInSilenceOnTheOfflineRenderAndInHeadlessPlay) {
    const sequencetest::SongCase& song = sequencetest::songCases()[GetParam()];
    SCOPED_TRACE(song.name);
    OfflineRenderRequest request;
    request.midiFile = sequencetest::midiFromCsv(folder.path(), "song", song.csv);
    request.wavFile = folder.path() / "song.wav";
    ASSERT_EQ(renderOffline(request), 0);
    const std::vector<float> rendered = readFloatWav(request.wavFile);
    ASSERT_GT(rendered.size(), 2 * static_cast<size_t>((song.lastNoteEndSeconds + 1.5) * kRateHz));
    EXPECT_GT(peakFrom(rendered, 0.0), kHeard) << "offline render";
    EXPECT_LT(peakFrom(rendered, song.lastNoteEndSeconds + 1.0), kSilence) << "offline render";

    Headless headless;
    std::string error;
    ASSERT_TRUE(headless.playback->start(request.midiFile, error)) << error;
    const std::vector<float> played = headless.render(song.lastNoteEndSeconds + 1.5);
    EXPECT_GT(peakFrom(played, 0.0), kHeard) << "headless play";
    EXPECT_LT(peakFrom(played, song.lastNoteEndSeconds + 1.0), kSilence) << "headless play";
}

INSTANTIATE_TEST_SUITE_P(EverySongCase, SongCaseRoads, ::testing::Range<size_t>(0, sequencetest::songCases().size()));

// A song switched to while the first still sounds (an organ held by a pedal never lifted) starts in silence.
TEST_F(SongRoads, HeadlessPlayOfTwoSongsLeavesNothingOfTheFirstInTheSecond) {
    const fs::path first = sequencetest::midiFromCsv(
        folder.path(), "first",
        "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 0, 16\n1, 0, Control_c, 0, 64, 127\n"
        "1, 0, Note_on_c, 0, 60, 100\n1, 240, Note_off_c, 0, 60, 0\n1, 3840, Control_c, 0, 7, 100\n"
        "1, 3840, End_track\n0, 0, End_of_file\n");
    // Nothing sounds for its first two seconds.
    const fs::path second = sequencetest::midiFromCsv(
        folder.path(), "second",
        "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n1, 0, Program_c, 1, 0\n1, 1920, Note_on_c, 1, 72, 100\n"
        "1, 2160, Note_off_c, 1, 72, 0\n1, 2160, End_track\n0, 0, End_of_file\n");
    Headless headless;
    std::string error;
    ASSERT_TRUE(headless.playback->start(first, error)) << error;
    EXPECT_GT(peakFrom(headless.render(1.0), 0.5), 0.01f) << "the first song's held note";
    ASSERT_TRUE(headless.playback->start(second, error)) << error;
    // The effects' tail of what was cut dies away within the second, as a song's own tail does.
    EXPECT_LT(peakFrom(headless.render(1.5), 1.0), kSilence);
}

}  // namespace
