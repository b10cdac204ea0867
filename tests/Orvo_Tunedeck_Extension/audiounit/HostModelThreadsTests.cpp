// The host's roads at once: a render thread renders with host automation and MIDI while the main queue writes
// parameters, reads and restores the full state, saves and loads presets, and starts and stops the recorder and the
// file player, in a seeded random order. Once rendering stops and the main queue has run, the newest main-queue
// write of every address written only there stands in the tree. Run under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/shared/events/EventListBuilder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace unit_test {
namespace {

TEST(HostModelThreads, MainQueueActionsWhileRenderingKeepTheNewestWrites) {
    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    environment.set("TUNEDECK_DOCUMENTS", (folder.path() / "Documents").string());
    const char* seedsText = std::getenv("TUNEDECK_MODEL_SEEDS");
    const int seeds = seedsText != nullptr && *seedsText != '\0' ? std::atoi(seedsText) : 2;
    for (int seed = 1; seed <= seeds; ++seed) {
        auto unit = std::make_shared<OrvoTunedeck_AudioUnit>();
        unit->setMaximumFramesToRender(512);
        unit->allocateRenderResources();
        unit->initializeParameters();
        AURenderBlock render = unit->renderBlock();
        std::atomic<bool> stop{false};
        // Automation reaches pitch bends only, which the main queue never writes: the two roads stay apart.
        std::thread renderer([&] {
            std::vector<float> left(512), right(512);
            AUEventSampleTime time = 512;
            std::mt19937 random(static_cast<unsigned>(seed));
            while (!stop.load()) {
                EventListBuilder events;
                events.parameter(time, AURenderEventParameter, 0, 1112 + random() % 16, 0.25f)
                    .midi(time + 1, {static_cast<std::uint8_t>(0x90 | random() % 16), 60, 100})
                    .midi(time + 100, {static_cast<std::uint8_t>(0x80 | random() % 16), 60, 0});
                AudioBufferList buffers = stereoBufferList(left.data(), right.data(), 512);
                AudioTimeStamp timestamp;
                timestamp.mSampleTime = static_cast<double>(time);
                AudioUnitRenderActionFlags flags = 0;
                render(&flags, &timestamp, 512, 0, &buffers, events.head(), nullptr);
                time += 512;
            }
        });
        std::mt19937 random(static_cast<unsigned>(seed) * 7919u);
        std::map<int64_t, float> newest;
        for (int step = 0; step < 300; ++step) {
            const int pick = static_cast<int>(random() % 10);
            if (pick < 5) {
                const int64_t address = 1032 + static_cast<int64_t>(random() % 80);
                const float value = static_cast<float>(random() % 128) / 127.0f;
                unit->setParameter(address, value);
                // What was written, not what the tree answers: a write the unit dropped must not pass as the newest.
                newest[address] = value;
            } else if (pick == 5) {
                unit->setFullState(unit->fullState());
            } else if (pick == 6) {
                EXPECT_TRUE(unit->saveUserPreset("threads.aupreset"));
                EXPECT_TRUE(unit->loadUserPreset("threads.aupreset"));
            } else if (pick == 7) {
                unit->isRecording() ? unit->stopRecorder() : unit->startRecorder();
            } else if (pick == 8) {
                unit->sendNoteOn(static_cast<std::uint8_t>(random() % 16), 64, 90, 0);
            } else {
                dispatch::MainQueue::shared().drain();
            }
        }
        stop.store(true);
        renderer.join();
        dispatch::MainQueue::shared().drain();
        for (const auto& [address, value] : newest) EXPECT_EQ(unit->getParameter(address), value) << address;
        unit.reset();
        dispatch::MainQueue::shared().drain();
    }
}

}  // namespace
}  // namespace unit_test
