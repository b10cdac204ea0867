// The real output thread, against ALSA's "null" device (no sound card needed), and graph changes while it pulls.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audioengine/AlsaOutput.h"
#include "platform/audioengine/Engine.h"
#include "platform/audioengine/EqualizerNode.h"
#include "platform/audioengine/LimiterNode.h"
#include "platform/audioengine/ReverbNode.h"
#include "platform/audioengine/UnitNode.h"
#include "tests/platform/audioengine/TestSignals.h"
#include "tests/platform/audiounit/RecordingInstrument.h"
#include "tests/support/WaitUntil.h"

using namespace audioengine;
using namespace audioengine::testing;

namespace {

// Waits for the output thread to deliver at least frames frames (in real time on the null device).
bool waitForFrames(const AlsaOutput& output, uint64_t frames) {
    // The count is read on the test thread while the output thread keeps advancing it, so the wait
    // ends on the first check that sees enough frames, not on an exact total.
    return testsupport::waitUntil([&] { return output.framesDelivered() >= frames; });
}

}  // namespace

TEST(AlsaOutput, PlaysThroughTheNullDeviceOnItsOwnThread) {
    // Periods of 256 frames at 48 kHz, so each period is about 5.3 ms of sound and the bound below
    // is counted in whole periods.
    auto output = std::make_unique<AlsaOutput>("null", 48000.0, 256);
    // The raw pointer is taken before the engine takes ownership; it stays usable only while
    // `engine` lives, which covers every use in this test.
    AlsaOutput* alsa = output.get();
    Engine engine(std::move(output));
    auto sine = std::make_shared<SineNode>(440.0, 0.5f);
    engine.attach(sine);
    engine.connect(sine, engine.mainMixerNode(), engine.outputFormat());
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.start(&error)) << error;
    // One second's worth of frames at 48 kHz. On the null device these only arrive as fast as real
    // time lets them.
    ASSERT_TRUE(waitForFrames(*alsa, 48000));
    // The device takes samples at once; the output hands them over no faster than they play (a bound a slow machine
    // only stays further below): at most the device's buffer of three periods, and the period just written before
    // the output waits, ahead of the clock. The frames are read before the clock, so the clock cannot lag them.
    const uint64_t deliveredBefore = alsa->framesDelivered();
    const double elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // For example, 1.0 s after the start at most 48000 + 4 × 256 = 49024 frames may have been
    // handed over.
    EXPECT_LE(static_cast<double>(deliveredBefore), elapsedSeconds * 48000.0 + (3 + 1) * 256);
    // A later render sample time on the sine shows that the engine really pulled the graph, not
    // just the device.
    EXPECT_GT(sine->lastRenderSampleTime(), 0);
    EXPECT_EQ(alsa->failure(), "");
    engine.stop();
    const uint64_t delivered = alsa->framesDelivered();
    // 20 ms is 960 frames at 48 kHz, well over one 256-frame period, so any pull after stop would
    // change the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(alsa->framesDelivered(), delivered) << "nothing is pulled after stop";
}

TEST(AlsaOutput, AMissingDeviceIsAClearErrorNotAHang) {
    // A device name that cannot be opened must make start return false with the device named in
    // the error, and leave the engine stopped.
    Engine engine(std::make_unique<AlsaOutput>("tunedeck_no_such_device"));
    std::string error;
    EXPECT_FALSE(engine.start(&error));
    EXPECT_NE(error.find("cannot open ALSA PCM device 'tunedeck_no_such_device'"), std::string::npos) << error;
    EXPECT_FALSE(engine.isRunning());
}

TEST(EngineThreads, GraphChangesWhileTheOutputThreadPulls) {
    // 64-frame periods make cycles short, so the graph changes in the loop fall between many pulls
    // of the output thread.
    auto output = std::make_unique<AlsaOutput>("null", 48000.0, 64);
    AlsaOutput* alsa = output.get();
    Engine engine(std::move(output));
    auto sine = std::make_shared<SineNode>(440.0, 0.5f);
    auto reverb = std::make_shared<ReverbNode>();
    auto eq = std::make_shared<EqualizerNode>(3);
    auto limiter = std::make_shared<LimiterNode>();
    for (const std::shared_ptr<Node>& node : {std::shared_ptr<Node>(sine), std::shared_ptr<Node>(reverb),
                                              std::shared_ptr<Node>(eq), std::shared_ptr<Node>(limiter)})
        engine.attach(node);
    const AudioFormat format = engine.outputFormat();
    ASSERT_TRUE(engine.start());
    // Each round rebuilds the chain sine → reverb → eq → limiter → mixer and changes every node's
    // settings. It then waits for 256 more frames, four periods, so the thread renders the changed
    // graph. Finally it cuts the chain at eq and detaches and re-attaches reverb, so the next
    // round connects again from a broken graph.
    for (int round = 0; round < 50; ++round) {
        engine.connect(sine, reverb, format);
        engine.connect(reverb, eq, format);
        engine.connect(eq, limiter, format);
        engine.connect(limiter, engine.mainMixerNode(), format);
        reverb->setWetDryMix(static_cast<float>(round));
        // `round % 13` keeps the preset index between 0 and 12.
        reverb->loadFactoryPreset(static_cast<ReverbPreset>(round % 13));
        eq->bands()[1]->setGain(static_cast<float>(round % 12));
        eq->bands()[1]->setBypass(round % 2 == 0);
        limiter->setSettings({0.001 * (round % 20), 0.05, 6.0, -1.0});
        engine.mainMixerNode()->setOutputVolume(0.5f);
        const uint64_t before = alsa->framesDelivered();
        ASSERT_TRUE(waitForFrames(*alsa, before + 256));
        engine.disconnectNodeOutput(eq);
        engine.detach(reverb);
        engine.attach(reverb);
    }
    engine.stop();
    EXPECT_EQ(alsa->failure(), "");
}

TEST(EngineThreads, AnInstrumentJoinsTheRunningGraphAndHearsMIDIFromAnotherThread) {
    auto output = std::make_unique<AlsaOutput>("null", 48000.0, 128);
    AlsaOutput* alsa = output.get();
    Engine engine(std::move(output));
    // The engine is started before the instrument is attached, so the unit joins a graph that is
    // already being pulled.
    ASSERT_TRUE(engine.start());
    auto unit = std::make_shared<audiounit_testing::RecordingInstrument>();
    auto instrument = std::make_shared<UnitNode>(unit);
    auto limiter = std::make_shared<LimiterNode>();
    engine.attach(instrument);
    engine.attach(limiter);
    ASSERT_TRUE(engine.connect(instrument, limiter, engine.outputFormat()));
    ASSERT_TRUE(engine.connect(limiter, engine.mainMixerNode(), engine.outputFormat()));
    // Connecting into the running graph must allocate the unit's render resources; detaching below
    // must free them.
    EXPECT_TRUE(unit->renderResourcesAllocated());

    const auto schedule = unit->scheduleMIDIEventBlock();
    // A note-on on channel 1 every 200 µs spreads the 100 events over about 20 ms, which is
    // several 128-frame cycles of about 2.7 ms each.
    std::thread midiInput([&] {
        for (uint8_t note = 0; note < 100; ++note) {
            const uint8_t message[] = {0x90, note, 100};
            schedule(kAUEventSampleTimeImmediate, 0, 3, message);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    midiInput.join();
    testsupport::waitUntil([&] { return unit->seenCount() >= 100; });
    ASSERT_EQ(unit->seenCount(), 100U);
    // The notes must arrive complete, with none lost or doubled, and in the order they were
    // scheduled from the other thread.
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(unit->seen(i).bytes[1], i);
    engine.detach(instrument);
    EXPECT_FALSE(unit->renderResourcesAllocated());
    engine.stop();
    EXPECT_EQ(alsa->failure(), "");
}
