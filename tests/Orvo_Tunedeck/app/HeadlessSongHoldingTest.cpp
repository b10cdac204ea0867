// Headless play holds one song at a time: the songs named to it wait as the bytes its check read, each song is made
// from them when its turn comes, and the one that ended goes before the next is made. Counted by the allocator, not
// timed: the most the heap holds while four songs play one after another is what one song alone takes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/Orvo_Tunedeck/app/HostRunTest.h"
#include "tests/support/AllocationCounter.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRateHz = 48000.0;
constexpr uint32_t kCycleFrames = 512;
// Far beyond the tail of a song that ends at its start; a queue still playing then counts as hanging.
constexpr int kMostCycles = 20 * 48000 / 512;

// A song of one track: the volume of channel 1 set count times at its start, then one short note; its events are
// all at its start, so that it is large and plays for an instant.
std::vector<uint8_t> songOf(size_t count) {
    std::vector<uint8_t> track{0x00, 0xB0, 0x07, 0x64};
    for (size_t i = 1; i < count; ++i) track.insert(track.end(), {0x00, 0x07, static_cast<uint8_t>(i % 128)});
    track.insert(track.end(), {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(track.size() >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

class HeadlessSongHolding : public HostRunTest<> {
protected:
    // The most the heap holds while count songs are read and checked as headless play reads them, then played to
    // their end on the host's engine.
    int64_t peakWhilePlaying(int count) {
        const testsupport::HeapPeak heap;
        std::vector<fs::path> files;
        std::vector<LiveSong> songs(count);
        std::string error;
        for (int i = 0; i < count; ++i) {
            files.push_back(folder.path() / ("song" + std::to_string(i) + ".mid"));
            const std::vector<uint8_t> bytes = songOf(40000 + i);
            std::ofstream(files.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            EXPECT_TRUE(readLiveSong(files.back(), songs[i], error)) << error;
        }
        int started = 0;
        {
            SongQueue queue(*hub->player, files, std::move(songs));
            int cycles = 0;
            while (queue.startNext(error)) {
                ++started;
                while (!queue.finished() && ++cycles < kMostCycles) {
                    EXPECT_TRUE(output->render(kCycleFrames, left.data(), right.data()));
                    dispatch::MainQueue::shared().drain();
                }
            }
            EXPECT_EQ(error, "");
            EXPECT_LT(cycles, kMostCycles) << "the songs do not end";
            EXPECT_EQ(queue.playing(), nullptr) << "the last song is kept after its end";
        }
        EXPECT_EQ(started, count);
        return static_cast<int64_t>(heap.peakBytes());
    }

    void SetUp() override {
        HostRunTest<>::SetUp();
        if (!testsupport::HeapPeak::available()) GTEST_SKIP() << "the heap is counted only in a sanitizer's build";
        auto made = std::make_unique<audioengine::ManualRenderingOutput>(kRateHz);
        output = made.get();
        hub->viewDidLoad(std::move(made));
        dispatch::MainQueue::shared().drain();
        ASSERT_TRUE(hub->player->instrument && hub->player->instrument->audioUnit0);
        ASSERT_TRUE(hub->player->engine->isRunning());
    }
    void TearDown() override {
        if (hub->player) hub->player->stopEngine();
        dispatch::MainQueue::shared().drain();
        HostRunTest<>::TearDown();
    }

    std::shared_ptr<ViewController> hub = std::make_shared<ViewController>();
    audioengine::ManualRenderingOutput* output = nullptr;
    std::vector<float> left = std::vector<float>(kCycleFrames), right = std::vector<float>(kCycleFrames);
};

TEST_F(HeadlessSongHolding, FourSongsPlayedOneAfterAnotherHoldNoMoreThanOne) {
    const int64_t one = peakWhilePlaying(1);
    const int64_t four = peakWhilePlaying(4);
    // A song of 120 KB makes some megabytes of events and schedule; the bytes of the songs still waiting are all
    // four may hold beyond the one playing.
    EXPECT_GT(one, 1 << 20);
    EXPECT_LT(four, one + 4 * 130'000 + (256 << 10)) << "one song: " << one << " bytes; four: " << four;
}

}  // namespace
