// The instrument rendering on its own thread while other threads write parameters and schedule MIDI and the main
// queue applies host parameter events and drains the monitor.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"

namespace unit_test {
namespace {

using RenderThreads = UnitFixture;

// Four threads run at once. The renderer makes kCalls renders, each with one note and one
// parameter event. A parameter writer and a MIDI scheduler run until the renderer clears
// rendering. The test thread stands in for the main queue, draining it and the monitor until
// rendering ends.
TEST_F(RenderThreads, RenderingParameterWritesMIDISchedulingAndMonitorDrainingRunTogether) {
    countSentMessages();

    constexpr int kCalls = 64;
    std::atomic<bool> rendering{true};
    std::thread renderer([&] {
        std::vector<float> l(kFrames), r(kFrames);
        for (int call = 0; call < kCalls; ++call) {
            EventListBuilder host;
            // The note sits one frame after the parameter event, with keys cycling 40 to 79; the
            // parameter addresses cycle 1048 to 1063 and all get 0.5.
            host.midi(call * kFrames + 1, {0x90, static_cast<std::uint8_t>(40 + call % 40), 0x64})
                .parameter(call * kFrames, AURenderEventParameter, 0, 1048 + call % 16, 0.5f);
            AudioBufferList buffers = stereoBufferList(l.data(), r.data(), kFrames);
            AudioTimeStamp timestamp;
            timestamp.mSampleTime = static_cast<double>(call) * kFrames;
            AudioUnitRenderActionFlags flags = 0;
            renderBlock(&flags, &timestamp, kFrames, 0, &buffers, host.head(), nullptr);
        }
        rendering.store(false);
    });
    std::thread parameterWriter([&] {
        const auto tree = unit->parameterTree();
        for (int i = 0; rendering.load(); ++i) {
            tree->parameterWithAddress(1032 + i % 16)->setValue(static_cast<float>(i % 100) / 100.0f);
            tree->parameterWithAddress(1001)->setValue(0.5f);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::thread scheduler([&] {
        const AUScheduleMIDIEventBlock schedule = unit->scheduleMIDIEventBlock();
        for (int i = 0; rendering.load(); ++i) {
            const std::uint8_t bytes[3] = {0x91, static_cast<std::uint8_t>(50 + i % 20), 0x40};
            // Each message is scheduled to play immediately rather than at a chosen sample time.
            schedule(kAUEventSampleTimeImmediate, 0, 3, bytes);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::size_t monitored = 0;
    while (rendering.load()) {
        dispatch::MainQueue::shared().drain();
        while (unit->monitor()->popMonitoring()) {
            ++monitored;
        }
    }
    renderer.join();
    parameterWriter.join();
    scheduler.join();
    // After the joins, one last drain takes what the final renders handed over after the loop saw
    // rendering turn false.
    dispatch::MainQueue::shared().drain();
    while (unit->monitor()->popMonitoring()) {
        ++monitored;
    }
    // Each render call carries a note, so at least kCalls messages must have gone out.
    EXPECT_GE(sentCount.load(), kCalls);
    EXPECT_GT(monitored, 0u);
}

}  // namespace
}  // namespace unit_test
