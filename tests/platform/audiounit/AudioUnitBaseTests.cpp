/*
 * Tests the audio unit base through the recording instrument, a unit that renders 0.25 into every
 * sample it writes and keeps each event it is handed. The Render helper makes one render call with
 * a stereo buffer list and a sample timestamp, and keeps the status. The tests cover render
 * preconditions, buffers the unit supplies itself, bus formats, scheduled and host MIDI merged in
 * time order, music device calls, full state, user presets and the unit's self-description. User
 * presets go to a folder named by an environment variable, which UserPresetsFolder sets for one
 * test's life.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/PropertyList.h"
#include "tests/platform/audiounit/RecordingInstrument.h"
#include "tests/support/ScratchRoot.h"

using namespace audiounit_testing;

namespace {

// Renders once in its constructor. Both channels start at -1, so any sample the unit writes shows
// as a change, and a refused render leaves them at -1.
struct Render {
    std::vector<float> left = std::vector<float>(4096, -1.0f);
    std::vector<float> right = std::vector<float>(4096, -1.0f);
    // Starts with zero frames, and the constructor replaces it. Left and right are declared first,
    // so their data already exists when this initializer runs.
    AudioBufferList buffers = stereoBufferList(left.data(), right.data(), 0);
    foundation::OSStatus status = 0;

    Render(AUAudioUnit& unit, int64_t sampleTime, uint32_t frames, const AURenderEvent* events = nullptr,
           bool withBuffers = true, int64_t bus = 0) {
        // Null data pointers ask the unit to supply its own buffers, which
        // ProvidesBuffersWhenTheHostPassesNone checks.
        buffers = withBuffers ? stereoBufferList(left.data(), right.data(), frames)
                              : stereoBufferList(nullptr, nullptr, frames);
        AudioTimeStamp timestamp;
        timestamp.mSampleTime = static_cast<double>(sampleTime);
        timestamp.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        // The render block takes the action flags, timestamp, frame count, output bus, buffers and
        // the head of the event list, with no pull-input block passed.
        status = unit.renderBlock()(&flags, &timestamp, frames, bus, &buffers, events, {});
    }
};

std::shared_ptr<AUParameterTree> twoParameterTree() {
    constexpr auto rw = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    return AUParameterTree::createTree(
        {AUParameterTree::createParameter("gain", "Gain", 7, 0, 1, kAudioUnitParameterUnit_Generic, std::nullopt, rw),
         AUParameterTree::createParameter("tune", "Tune", 900, -12, 12, kAudioUnitParameterUnit_RelativeSemiTones,
                                          std::nullopt, rw)});
}

// Only turns user preset support on. A plain recording instrument refuses a save with
// kAudio_UnimplementedError.
class UserPresetInstrument : public RecordingInstrument {
public:
    bool supportsUserPresets() const override { return true; }
};

// Points the user presets at a fresh folder for the test's life.
class UserPresetsFolder {
public:
    // Removes whatever a previous run left in the folder, so each test starts with no user
    // presets. It also overwrites any value the variable already had.
    UserPresetsFolder() {
        folder_ = testsupport::scratchRoot() / "audiounit-user-presets";
        std::filesystem::remove_all(folder_);
        setenv("TUNEDECK_USER_PRESETS", folder_.c_str(), 1);
    }
    // Unsets the variable but leaves the folder and its files in place.
    ~UserPresetsFolder() { unsetenv("TUNEDECK_USER_PRESETS"); }
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace

TEST(AudioUnitBase, RendersOnlyWhenAllocatedAndWithinTheFrameMaximum) {
    RecordingInstrument unit;
    // Nothing is allocated yet, so a render is refused before its frame count matters.
    EXPECT_EQ(Render(unit, 0, 64).status, foundation::kAudioUnitErr_Uninitialized);
    unit.setMaximumFramesToRender(512);
    unit.allocateRenderResources();
    EXPECT_TRUE(unit.renderResourcesAllocated());

    struct Case {
        uint32_t frames;
        int64_t bus;
        foundation::OSStatus status;
    };
    // With a maximum of 512, exactly 512 frames are taken and 513 are too many. Bus 1 is refused
    // because the instrument has only output bus 0.
    for (const Case& c : {Case{512, 0, foundation::noErr}, Case{513, 0, foundation::kAudioUnitErr_TooManyFramesToProcess},
                          Case{64, 1, foundation::kAudioUnitErr_InvalidElement}}) {
        Render render(unit, 0, c.frames, nullptr, true, c.bus);
        EXPECT_EQ(render.status, c.status) << c.frames << " frames, bus " << c.bus;
        EXPECT_EQ(render.left[0], c.status == foundation::noErr ? 0.25f : -1.0f) << "refused renders write nothing";
    }
    unit.deallocateRenderResources();
    // Releasing the resources brings back the same refusal as never allocating them.
    EXPECT_EQ(Render(unit, 0, 64).status, foundation::kAudioUnitErr_Uninitialized);
}

TEST(AudioUnitBase, ProvidesBuffersWhenTheHostPassesNone) {
    RecordingInstrument unit;
    unit.allocateRenderResources();
    Render render(unit, 0, 128, nullptr, false);
    ASSERT_EQ(render.status, foundation::noErr);
    ASSERT_NE(render.buffers.mBuffers[0].mData, nullptr);
    // Each channel gets its own memory, and the byte size matches the frames asked for: 128
    // floats.
    ASSERT_NE(render.buffers.mBuffers[1].mData, render.buffers.mBuffers[0].mData);
    EXPECT_EQ(static_cast<float*>(render.buffers.mBuffers[1].mData)[127], 0.25f);
    EXPECT_EQ(render.buffers.mBuffers[0].mDataByteSize, 128 * sizeof(float));

    unit.deallocateRenderResources();
    // The bus setting is changed while the resources are released and then allocated again. A host
    // that passes no buffers then has nothing to render into and gets InvalidElement.
    unit.outputBusses()[0]->setShouldAllocateBuffer(false);
    unit.allocateRenderResources();
    EXPECT_EQ(Render(unit, 0, 128, nullptr, false).status, foundation::kAudioUnitErr_InvalidElement);
}

TEST(AudioUnitBase, BusFormatsChangeOnlyWhileNotAllocated) {
    RecordingInstrument unit;
    EXPECT_EQ(unit.inputBusses().count(), 0U);
    ASSERT_EQ(unit.outputBusses().count(), 1U);
    AUAudioUnitBus& bus = *unit.outputBusses()[0];
    // The output bus starts at 48 kHz stereo. Six channels are refused, while a new rate is
    // accepted as long as nothing is allocated.
    EXPECT_EQ(bus.format(), AudioFormat::standard(48000.0, 2));
    EXPECT_FALSE(bus.setFormat(AudioFormat::standard(44100.0, 6)));
    EXPECT_TRUE(bus.setFormat(AudioFormat::standard(44100.0, 2)));
    unit.allocateRenderResources();
    EXPECT_FALSE(bus.setFormat(AudioFormat::standard(96000.0, 2)));
    // The 96 kHz change refused after allocation leaves the 44.1 kHz rate set earlier.
    EXPECT_EQ(bus.format().sampleRate, 44100.0);

    // The five description fields are type, subtype, manufacturer, flags and mask. An 'aufx'
    // effect gets one input bus, where the instrument has none.
    RecordingInstrument effect({fourCC("aufx"), fourCC("efct"), fourCC("Test"), 0, 0});
    EXPECT_EQ(effect.inputBusses().count(), 1U);
}

TEST(AudioUnitBase, ScheduledMIDIJoinsTheNextRenderOnceAndInTimeOrderWithTheHostsEvents) {
    RecordingInstrument unit;
    unit.allocateRenderResources();
    const auto schedule = unit.scheduleMIDIEventBlock();
    ASSERT_TRUE(schedule);
    const uint8_t noteOn[] = {0x90, 60, 100};
    const uint8_t noteOff[] = {0x80, 60, 0};
    // The immediate time sorts ahead of every sample time, so this note comes out first.
    schedule(kAUEventSampleTimeImmediate, 0, 3, noteOn);
    schedule(1010, 0, 3, noteOff);

    // The host's own list: a note at 1005 and a parameter event at 1020.
    AURenderEvent hostNote{};
    // The fields are next, sample time, type, reserved, length, cable and three data bytes. The
    // parameter event below sets address 7 to 0.5.
    hostNote.MIDI = {nullptr, 1005, AURenderEventMIDI, 0, 3, 0, {0x91, 64, 90}};
    AURenderEvent hostParameter{};
    hostParameter.parameter = {nullptr, 1020, AURenderEventParameter, {0, 0, 0}, 0, 7, 0.5f};
    hostNote.MIDI.next = &hostParameter;

    // The expected order is immediate, host note at 1005, scheduled note off at 1010, host
    // parameter at 1020. This is the two lists merged by time.
    ASSERT_EQ(Render(unit, 1000, 64, &hostNote).status, foundation::noErr);
    ASSERT_EQ(unit.seenCount(), 4U);
    EXPECT_EQ(unit.seen(0).time, kAUEventSampleTimeImmediate);
    EXPECT_EQ(unit.seen(0).bytes[0], 0x90);
    EXPECT_EQ(unit.seen(1).time, 1005);
    EXPECT_EQ(unit.seen(1).bytes[0], 0x91);
    EXPECT_EQ(unit.seen(2).time, 1010);
    EXPECT_EQ(unit.seen(2).bytes[0], 0x80);
    EXPECT_EQ(unit.seen(3).type, AURenderEventParameter);
    // The merge must not relink the host's own events into the unit's list.
    EXPECT_EQ(hostNote.MIDI.next, &hostParameter) << "the host's list is left as it was";

    ASSERT_EQ(Render(unit, 1064, 64).status, foundation::noErr);
    // The seen count is cumulative, so staying at 4 shows the scheduled events were used up by the
    // first render.
    EXPECT_EQ(unit.seenCount(), 4U) << "delivered once";
}

TEST(AudioUnitBase, ScheduledSystemExclusiveKeepsItsBytesAndOverlongMessagesAreDropped) {
    RecordingInstrument unit;
    unit.allocateRenderResources();
    const auto schedule = unit.scheduleMIDIEventBlock();
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // One byte over the queue's message limit, so this message is dropped rather than cut short.
    std::vector<uint8_t> overlong(ScheduledMIDIQueue::kMaximumMessageBytes + 1, 0xF0);
    schedule(kAUEventSampleTimeImmediate, 1, 6, sysex);
    schedule(kAUEventSampleTimeImmediate, 0, static_cast<int64_t>(overlong.size()), overlong.data());
    // A zero-length message is dropped as well. Together with the overlong one, that makes the two
    // drops counted below.
    schedule(kAUEventSampleTimeImmediate, 0, 0, sysex);
    Render(unit, 0, 32);
    ASSERT_EQ(unit.seenCount(), 1U);
    // The six bytes from cable 1 arrive whole as one SysEx event, ending in its 0xF7.
    EXPECT_EQ(unit.seen(0).type, AURenderEventMIDISysEx);
    EXPECT_EQ(unit.seen(0).length, 6);
    EXPECT_EQ(unit.seen(0).bytes[5], 0xF7);
    EXPECT_EQ(unit.droppedScheduledMIDICount(), 2U);
}

TEST(AudioUnitBase, MusicDeviceCallsQueueShortMessagesAndPropertiesAreRefusedByDefault) {
    RecordingInstrument unit;
    unit.allocateRenderResources();
    // 0xC9 is a program change, which carries one data byte. The last argument is an offset in
    // frames that is added to the immediate time.
    EXPECT_EQ(unit.musicDeviceMIDIEvent(0xC9, 130, 0, 7), foundation::noErr);
    EXPECT_EQ(unit.musicDeviceMIDIEvent(0x90, 60, 100, 0), foundation::noErr);
    Render(unit, 0, 32);
    ASSERT_EQ(unit.seenCount(), 2U);
    EXPECT_EQ(unit.seen(0).time, kAUEventSampleTimeImmediate + 7);
    EXPECT_EQ(unit.seen(0).length, 2) << "a program change has two bytes";
    // 130 & 0x7F = 2: the status byte's high bit is stripped from data bytes.
    EXPECT_EQ(unit.seen(0).bytes[1], 130 & 0x7F) << "data bytes keep seven bits";
    EXPECT_EQ(unit.seen(1).length, 3);

    const uint32_t on = 1;
    // The base has no properties of its own, so both setting and reading a synth property are
    // refused.
    EXPECT_EQ(unit.setProperty(kAUMIDISynthProperty_EnablePreload, kAudioUnitScope_Global, 0, &on, sizeof on),
              foundation::kAudioUnitErr_InvalidProperty);
    uint32_t read = 0;
    EXPECT_EQ(unit.getProperty(kAUMIDISynthProperty_EnablePreload, kAudioUnitScope_Global, 0, &read, sizeof read),
              foundation::kAudioUnitErr_InvalidProperty);
    RecordingInstrument generator({fourCC("augn"), fourCC("gene"), fourCC("Test"), 0, 0});
    // A generator takes no MIDI, so music device calls are unimplemented for it.
    EXPECT_EQ(generator.musicDeviceMIDIEvent(0x90, 60, 100, 0), foundation::kAudio_UnimplementedError);
}

TEST(AudioUnitBase, OnlyUnitsThatTakeMIDIOfferTheScheduleBlock) {
    RecordingInstrument generator({fourCC("augn"), fourCC("gene"), fourCC("Test"), 0, 0});
    // Only music devices and effects take MIDI, so a generator gets an empty schedule block.
    EXPECT_FALSE(generator.scheduleMIDIEventBlock());
    EXPECT_FALSE(generator.isMusicDeviceOrEffect());
    RecordingInstrument instrument;
    EXPECT_TRUE(instrument.isMusicDeviceOrEffect());
}

TEST(AudioUnitBase, KeepsTheHostsMIDIOutputBlockAndTheBypassSwitch) {
    RecordingInstrument unit;
    EXPECT_FALSE(unit.MIDIOutputEventBlock());
    std::vector<uint8_t> sent;
    // The stored block is called as given, and the bytes it receives come back through sent.
    unit.setMIDIOutputEventBlock([&](AUEventSampleTime, uint8_t, int64_t length, const uint8_t* bytes) {
        sent.assign(bytes, bytes + length);
        return foundation::noErr;
    });
    const uint8_t message[] = {0xB0, 7, 100};
    ASSERT_TRUE(unit.MIDIOutputEventBlock());
    EXPECT_EQ(unit.MIDIOutputEventBlock()(0, 0, 3, message), foundation::noErr);
    EXPECT_EQ(sent, (std::vector<uint8_t>{0xB0, 7, 100}));

    EXPECT_FALSE(unit.shouldBypassEffect());
    unit.setShouldBypassEffect(true);
    EXPECT_TRUE(unit.shouldBypassEffect());
}

// The state written by fullState is taken back by a unit with the same description and ignored by
// one with a different subtype.
TEST(AudioUnitBase, FullStateCarriesTheParametersBackToAUnitOfTheSameKind) {
    RecordingInstrument source;
    source.setParameterTree(twoParameterTree());
    source.parameterTree()->parameterWithAddress(7)->setValue(0.75f);
    source.parameterTree()->parameterWithAddress(900)->setValue(-3.0f);
    const auto state = source.fullState();
    ASSERT_TRUE(state);

    // Through a property list file and back, as a host would keep it.
    const auto file = testsupport::scratchRoot() / "audiounit-full-state.plist";
    std::string error;
    // Writing the state to a property list file and reading it back shows it holds only values
    // that format keeps.
    ASSERT_TRUE(foundation::writePlistFile(file, foundation::PlistValue(*state), error)) << error;
    const auto read = foundation::readPlistFile(file, error);
    ASSERT_TRUE(read && read->root.dictionary()) << error;

    RecordingInstrument same;
    same.setParameterTree(twoParameterTree());
    same.setFullState(*read->root.dictionary());
    EXPECT_EQ(same.parameterTree()->parameterWithAddress(7)->value(), 0.75f);
    EXPECT_EQ(same.parameterTree()->parameterWithAddress(900)->value(), -3.0f);

    // The 'othr' subtype differs from the recording instrument's default description.
    RecordingInstrument other({fourCC("aumu"), fourCC("othr"), fourCC("Test"), 0, 0});
    other.setParameterTree(twoParameterTree());
    other.setFullState(*state);
    EXPECT_EQ(other.parameterTree()->parameterWithAddress(7)->value(), 0.0f) << "another kind of unit ignores it";
}

TEST(AudioUnitBase, UserPresetsAreSavedListedAppliedAndDeletedWithTheirStatusErrors) {
    UserPresetsFolder folder;
    UserPresetInstrument unit;
    unit.setParameterTree(twoParameterTree());
    // Runs the operation and expects an AudioUnitStatusError with the given status. Returning
    // without a throw counts as a failure.
    auto expectStatus = [](auto&& operation, foundation::OSStatus status) {
        try {
            operation();
            ADD_FAILURE() << "no error, expected " << status;
        } catch (const AudioUnitStatusError& error) {
            EXPECT_EQ(error.status(), status) << error.what();
        }
    };

    unit.parameterTree()->parameterWithAddress(7)->setValue(0.6f);
    unit.saveUserPreset({-1, "Warm"});
    unit.parameterTree()->parameterWithAddress(7)->setValue(0.1f);
    unit.saveUserPreset({-1, "Cold"});
    // Warm was saved first, yet the list is in name order, numbered -1, -2 down that order. The -1
    // passed to each save only marks it as a user preset.
    EXPECT_EQ(unit.userPresets(), (std::vector<AUAudioUnitPreset>{{-1, "Cold"}, {-2, "Warm"}}));

    unit.setCurrentPreset(AUAudioUnitPreset{-2, "Warm"});
    EXPECT_EQ(unit.parameterTree()->parameterWithAddress(7)->value(), 0.6f);
    EXPECT_EQ(unit.currentPreset(), (AUAudioUnitPreset{-2, "Warm"}));

    // A user number with no file and a factory number with no preset both leave the current preset
    // and the parameters as they were.
    unit.setCurrentPreset(AUAudioUnitPreset{-5, "Missing"});
    EXPECT_EQ(unit.currentPreset(), (AUAudioUnitPreset{-2, "Warm"})) << "a preset that cannot be applied changes nothing";
    unit.setCurrentPreset(AUAudioUnitPreset{0, "No such factory preset"});
    EXPECT_EQ(unit.currentPreset(), (AUAudioUnitPreset{-2, "Warm"}));

    // The same lookups that fail quietly in setCurrentPreset throw a status here.
    expectStatus([&] { unit.presetStateFor({-5, "Missing"}); }, foundation::kAudioUnitErr_InvalidFilePath);
    // Factory presets have numbers of 0 or more, so a user preset may not take one.
    expectStatus([&] { unit.saveUserPreset({3, "Factory number"}); }, foundation::kAudioUnitErr_InvalidPropertyValue);
    // A name that climbs out of the folder is refused. The last check confirms no file appeared
    // beside the folder.
    expectStatus([&] { unit.saveUserPreset({-1, "../escape"}); }, foundation::kAudioUnitErr_InvalidPropertyValue);
    expectStatus([&] { unit.deleteUserPreset({-9, "Missing"}); }, foundation::kAudioUnitErr_InvalidFilePath);
    expectStatus([&] { RecordingInstrument().saveUserPreset({-1, "x"}); }, foundation::kAudio_UnimplementedError);

    std::filesystem::create_directories(unit.userPresetsFolder());
    // A file with the preset extension is listed as a preset even though it cannot be read.
    // Reading it fails with InvalidFilePath, like a missing preset.
    std::ofstream(unit.userPresetsFolder() / "Broken.aupreset") << "not a property list";
    expectStatus([&] { unit.presetStateFor({-1, "Broken"}); }, foundation::kAudioUnitErr_InvalidFilePath);

    unit.deleteUserPreset({-2, "Warm"});
    // Deleting the preset that is current clears the current preset.
    EXPECT_FALSE(unit.currentPreset());
    EXPECT_EQ(unit.userPresets().size(), 2U);  // Broken and Cold
    EXPECT_FALSE(std::filesystem::exists(folder.path() / ".." / "escape.aupreset"));
}

TEST(AudioUnitBase, DescribesItselfWithNeutralDefaults) {
    RecordingInstrument unit;
    // The identity string splits at ": " into the maker's name and the unit's name.
    unit.setComponentIdentity("Test Maker: Recorder", 7);
    unit.setContextName("in a test");
    EXPECT_EQ(unit.audioUnitName(), "Recorder");
    EXPECT_EQ(unit.manufacturerName(), "Test Maker");
    EXPECT_EQ(unit.componentVersion(), 7U);
    EXPECT_EQ(unit.contextName(), "in a test");
    EXPECT_EQ(unit.latency(), 0.0);
    EXPECT_EQ(unit.tailTime(), 0.0);
    EXPECT_TRUE(unit.channelCapabilities().empty());
    EXPECT_TRUE(unit.MIDIOutputNames().empty());
    // With two view configurations offered, the unit supports both, by index.
    EXPECT_EQ(unit.supportedViewConfigurations({{}, {}}), (std::vector<size_t>{0, 1}));
    unit.setParameterTree(twoParameterTree());
    // Asked for one parameter for the overview, it gives the first address in the tree.
    EXPECT_EQ(unit.parametersForOverview(1), (std::vector<AUParameterAddress>{7}));
}
