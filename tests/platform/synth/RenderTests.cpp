// Rendering: pitch, the frame at which events take effect, and the unit's shape as a host sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/synth/MIDISynthComponent.h"
#include "sampler/src/sys/korvel_block.h"
#include "tests/platform/synth/SynthHarness.h"
#include "tests/platform/synth/SynthTestBanks.h"
#include "tests/support/TestFolder.h"

namespace synth_test {
namespace {

// The unit must look like an instrument to a host: no input bus, one output bus of two channels,
// no MIDI outputs. Registering it must also make exactly one component match
// kMIDISynthDescription, and instantiating that match must give a MIDISynthUnit.
TEST(MIDISynthShape, InstrumentWithOneStereoOutputAndNoMIDIOutput) {
    MIDISynthUnit unit;
    EXPECT_EQ(unit.inputBusses().count(), 0u);
    ASSERT_EQ(unit.outputBusses().count(), 1u);
    EXPECT_EQ(unit.outputBusses()[0]->format().channelCount, 2u);
    EXPECT_TRUE(unit.MIDIOutputNames().empty());
    EXPECT_TRUE(unit.isMusicDeviceOrEffect());

    AudioComponentRegistry registry;
    registerMIDISynth(registry);
    const auto found = registry.components(kMIDISynthDescription);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<MIDISynthUnit>(found[0].instantiate()), nullptr);
}

// Each test below runs once per bank format named by the parameter. SetUp writes the default
// two-program sine bank into a fresh folder, using the DLS writer for "sine.dls" and the SoundFont
// writer otherwise, and a failed write ends the test before its body runs.
class Rendering : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::filesystem::path bank = folder.path() / GetParam();
        ASSERT_TRUE(std::string(GetParam()) == "sine.dls" ? writeSineDLS(bank) : writeSineSoundFont(bank));
        bankPath = bank;
    }

    testsupport::TestFolder folder;
    std::filesystem::path bankPath;
};

TEST_P(Rendering, Key69OfProgram0SoundsAt440HzAtEveryOutputRate) {
    // The list mixes rates that report no latency in the OutputRates test (48000, 96000) with
    // rates that report the filter's delay there (22050, 176400, 192000), so pitch is checked on
    // both paths.
    for (const double rateHz : {48000.0, 44100.0, 96000.0, 22050.0, 176400.0, 192000.0}) {
        SCOPED_TRACE(rateHz);
        SynthHarness harness(rateHz);
        ASSERT_EQ(harness.loadBank(bankPath), foundation::noErr);
        EventList events;
        events.midi(0, 0x90, 69, 100);
        std::vector<float> note = harness.render(512, events.head());
        // Half a second of frames at each rate is appended to the 512 frames that hold the
        // note-on, so every rate gets the same stretch of time to measure.
        const std::vector<float> rest = harness.renderFor(static_cast<uint32_t>(rateHz / 2));
        note.insert(note.end(), rest.begin(), rest.end());
        // Program 0 is rooted at key 69, so key 69 plays the sine at its own pitch; the estimate
        // must land within 1 Hz of 440.
        EXPECT_NEAR(fundamentalHz(note, 2048, note.size(), rateHz), kRootFrequencyHz, 1.0);
    }
}

TEST_P(Rendering, NothingSoundsBeforeTheFrameOfTheNoteOn) {
    SynthHarness harness;
    ASSERT_EQ(harness.loadBank(bankPath), foundation::noErr);
    // The offsets are out of order and share one harness, which is why each round ends its note
    // and renders a second of release. Otherwise the tail of the previous note would make
    // firstSound return 0.
    for (const uint32_t offset : {0u, 256u, 100u, 511u}) {
        SCOPED_TRACE(offset);
        EventList events;
        events.midi(offset, 0x90, 69, 100);
        std::vector<float> buffer = harness.render(512, events.head());
        // A second buffer is appended because offset 511 allows the first sound at frame 512,
        // which lies past the end of the first buffer.
        const std::vector<float> next = harness.render(512);
        buffer.insert(buffer.end(), next.begin(), next.end());
        const size_t start = firstSound(buffer);
        EXPECT_GE(start, offset);
        // A voice's gain ramp starts from silence, so the first audible frame follows the note-on's frame.
        EXPECT_LE(start, offset + 1);
        EventList off;
        off.midi(0, 0x80, 69, 0);
        harness.render(512, off.head());
        harness.renderFor(48000);
    }
}

TEST_P(Rendering, ANoteSoundsFromTheFrameOfItsNoteOn) {
    // Each onset uses a fresh harness, so no earlier voice or tail can shift the first sound.
    const auto onset = [&](uint32_t offset) {
        SynthHarness harness;
        EXPECT_EQ(harness.loadBank(bankPath), foundation::noErr);
        EventList events;
        events.midi(offset, 0x90, 69, 100);
        return firstSound(harness.render(512, events.head()));
    };
    const size_t ramp = onset(0);
    ASSERT_LE(ramp, 1u) << "the gain ramp of a note starts from silence at its first frame";
    // Every later note must start exactly its offset after the measured ramp. For example, with a
    // ramp of 1, offset 100 must first sound at frame 101.
    for (const uint32_t offset : {1u, 100u, 255u, 300u}) EXPECT_EQ(onset(offset), offset + ramp) << offset;
}

TEST_P(Rendering, DataBytesAbove127AreMaskedNotRefused) {
    SynthHarness harness;
    ASSERT_EQ(harness.loadBank(bankPath), foundation::noErr);
    // 197 and 356 keep only their low seven bits, 69 and 100, so this must act as an ordinary
    // note-on for key 69 at velocity 100 and sound at 440 Hz.
    EXPECT_EQ(harness.unit().musicDeviceMIDIEvent(0x90, 69 + 128, 100 + 256, 0), foundation::noErr);
    const std::vector<float> note = harness.renderFor(14336);
    EXPECT_NEAR(fundamentalHz(note, 2048, note.size()), kRootFrequencyHz, 1.0);
}

// A host's reset ends the sound at once, the reverb's tail included; all sounds off ends the notes and lets the tail
// ring. Both at a rate the library renders at and at one it doubles.
TEST_P(Rendering, AResetEndsTheReverbTailAtOnce) {
    // A full reverb send (CC 91 at 127) goes out with the note, then a quarter second plays. Then
    // comes either the host reset or CC 120, and the peak is taken over the next tenth of a
    // second.
    const auto peakAfter = [&](double rateHz, bool reset) {
        SynthHarness harness(rateHz);
        EXPECT_EQ(harness.loadBank(bankPath), foundation::noErr);
        EventList events;
        events.midi(0, 0xB0, 91, 127).midi(0, 0x90, 69, 100);
        harness.render(512, events.head());
        harness.renderFor(static_cast<uint32_t>(rateHz / 4));
        if (reset) {
            harness.unit().reset();
        } else {
            EXPECT_EQ(harness.unit().musicDeviceMIDIEvent(0xB0, 120, 0, 0), foundation::noErr);
        }
        float peak = 0.0f;
        for (const float sample : harness.renderFor(static_cast<uint32_t>(rateHz / 10))) {
            peak = std::max(peak, std::abs(sample));
        }
        return peak;
    };
    for (const double rateHz : {12000.0, 48000.0}) {
        SCOPED_TRACE(rateHz);
        EXPECT_GT(peakAfter(rateHz, false), 1e-3f);
        // The all-sound-off peak must stay above 1e-3, meaning the tail still rings, while after a
        // reset the peak must fall below 1e-5.
        EXPECT_LT(peakAfter(rateHz, true), 1e-5f);
    }
}

// Every Rendering test runs twice, named by file, and SetUp picks the writer from that name.
INSTANTIATE_TEST_SUITE_P(BothFormats, Rendering, ::testing::Values("sine.sf2", "sine.dls"));

TEST(RenderEvents, AnEventAfterTheBufferTakesEffectInIt) {
    testsupport::TestFolder folder;
    const std::filesystem::path bank = folder.path() / "sine.sf2";
    ASSERT_TRUE(writeSineSoundFont(bank));
    SynthHarness harness;
    ASSERT_EQ(harness.loadBank(bank), foundation::noErr);
    EventList events;
    // The offset of 100000 lies far past this 512-frame buffer. The event must not be dropped, and
    // the next buffer must carry the note with an RMS above 0.01.
    events.midi(100000, 0x90, 69, 100);
    harness.render(512, events.head());
    const std::vector<float> next = harness.render(512);
    EXPECT_GT(rms(next, 0, next.size()), 0.01);
}

// However a host splits the output into buffers, the samples are the same: the filter keeps its history, and doubling
// keeps the second frame of a pair that an odd buffer could not take.
TEST(OutputRates, BufferSizesDoNotChangeTheOutput) {
    testsupport::TestFolder folder;
    const std::filesystem::path bank = folder.path() / "sine.sf2";
    ASSERT_TRUE(writeSineSoundFont(bank));
    const auto play = [&](double rateHz, uint32_t bufferFrames) {
        SynthHarness harness(rateHz);
        EXPECT_EQ(harness.loadBank(bank), foundation::noErr);
        EXPECT_EQ(harness.unit().musicDeviceMIDIEvent(0x90, 69, 100, 0), foundation::noErr);
        std::vector<float> played;
        // Buffers of 331 frames overshoot 8192 (25 of them make 8275), so the result is cut back
        // to 8192 before the exact comparison with the two 4096-frame buffers.
        while (played.size() < 8192) {
            const std::vector<float> part = harness.render(bufferFrames);
            played.insert(played.end(), part.begin(), part.end());
        }
        played.resize(8192);
        return played;
    };
    for (const double rateHz : {22050.0, 48000.0, 192000.0}) {
        SCOPED_TRACE(rateHz);
        const std::vector<float> whole = play(rateHz, 4096);
        // One-frame and odd-sized buffers split every pair of doubled frames and every stretch of
        // filter history, yet each sample must match exactly.
        for (const uint32_t bufferFrames : {1u, 7u, 331u}) EXPECT_EQ(play(rateHz, bufferFrames), whole) << bufferFrames;
    }
}

// Rates the library cannot render at are reached through the half-band filter, whose delay the unit reports.
TEST(OutputRates, From12000To192000HzWithTheFilterDelayAsLatency) {
    // latencyFrames is the unit's latency in seconds times the rate. For example, 15.5 frames at
    // 12000 Hz is about 1.29 ms.
    struct Case {
        double rateHz;
        bool allocates;
        double latencyFrames;
    };
    const Case cases[] = {
        {11025.0, false, 0.0}, {12000.0, true, 15.5},  {22050.0, true, 15.5},   {24000.0, true, 0.0},
        {96000.0, true, 0.0},  {176400.0, true, 31.0}, {192000.0, true, 31.0}, {192001.0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateHz);
        MIDISynthUnit unit;
        ASSERT_TRUE(unit.outputBusses()[0]->setFormat(AudioFormat::standard(c.rateHz, 2)));
        // 11025 and 192001 Hz lie outside the supported range, so allocation must throw
        // AudioUnitStatusError.
        if (!c.allocates) {
            EXPECT_THROW(unit.allocateRenderResources(), AudioUnitStatusError);
            continue;
        }
        unit.allocateRenderResources();
        // The 24000 and 96000 Hz cases must report no latency, while the others report the
        // filter's delay.
        EXPECT_DOUBLE_EQ(unit.latency() * c.rateHz, c.latencyFrames);
    }
}

TEST(RenderEvents, RenderingBeforeAllocationIsRefused) {
    // Calling the render block before allocateRenderResources must return
    // kAudioUnitErr_Uninitialized, not render.
    MIDISynthUnit unit;
    std::vector<float> left(64), right(64);
    AudioBufferList buffers = stereoBufferList(left.data(), right.data(), 64);
    AudioTimeStamp timestamp;
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(unit.renderBlock()(&flags, &timestamp, 64, 0, &buffers, nullptr, nullptr),
              foundation::kAudioUnitErr_Uninitialized);
}

}  // namespace
}  // namespace synth_test
