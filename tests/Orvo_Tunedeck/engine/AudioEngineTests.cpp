// The application's engine with the built instrument module: discovery through the registry, the effect chain, MIDI
// scheduled on the instrument from another thread, the instrument's MIDI output reaching the delegate, and the
// instrument's own view shown in the area given for it.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Orvo_Tunedeck/engine/AudioEngine.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MainQueueWait.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace {

// Frames per offline render call. At 48000 Hz one block is about 10.7 ms, and the loops below step
// time in these blocks.
constexpr uint32_t kBlock = 512;

// Matches substrings, unlike the whole-line helper in the connection tests, so a log line with a
// prefix or suffix still counts.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// An instrument without a view of its own; it renders silence.
class SilentInstrument final : public AUAudioUnit {
public:
    explicit SilentInstrument(const AudioComponentDescription& description) : AUAudioUnit(description) {}
    // The block zeroes every output buffer for the requested frame count, treating samples as
    // float, and reports success. It never reads the event list, so MIDI scheduled on this
    // instrument makes no sound.
    AUInternalRenderBlock internalRenderBlock() override {
        return [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount frames, int64_t,
                  AudioBufferList* out, const AURenderEvent*, const AURenderPullInputBlock&) {
            for (uint32_t b = 0; b < out->mNumberBuffers; ++b)
                std::memset(out->mBuffers[b].mData, 0, frames * sizeof(float));
            return foundation::noErr;
        };
    }
};

// Collects what the engine forwards from the instrument's MIDI output, keeping short messages and
// system-exclusive messages in separate lists, each in arrival order.
struct RecordingDelegate : AudioEngineDelegate {
    std::vector<std::vector<uint8_t>> shortMessages;
    std::vector<std::vector<uint8_t>> sysex;
    void onInstrumentMIDI(uint8_t status, uint8_t data1, uint8_t data2) override {
        shortMessages.push_back({status, data1, data2});
    }
    void onInstrumentSysEx(const std::vector<uint8_t>& bytes) override { sysex.push_back(bytes); }
};

// Stands between the instrument and the engine, counting the messages the instrument plays out.
struct CountingTap : AudioUnitBaseDelegate {
    AudioEngine* engine = nullptr;
    // The counters are atomic because onMIDI runs on the render thread while the test thread reads
    // them.
    std::atomic<size_t> sent{0};
    std::atomic<size_t> programChanges{0};
    void onFoundComponent(AudioUnitBase* unit) override { engine->onFoundComponent(unit); }
    void onMIDI(AudioUnitBase* unit, int64_t time, uint8_t cable, int64_t length, const uint8_t* data) override {
        ++sent;
        // Masking off the channel nibble makes every program change, 0xC0 through 0xCF, count
        // once.
        if ((data[0] & 0xF0) == 0xC0) ++programChanges;
        // Each message is still forwarded to the engine after counting, so the delegate should
        // receive exactly what the tap counted.
        engine->onMIDI(unit, time, cable, length, data);
    }
    void onParameter(AudioUnitBase* unit, uint64_t address, float value) override {
        engine->onParameter(unit, address, value);
    }
};

class HostedInstrument : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the documents folder into this test's temporary folder, so whatever the engine
        // writes there stays with this test.
        environment.set("TUNEDECK_DOCUMENTS", (folder.path() / "Documents").string());
        // A function-local static is initialised once per process, so the build's module folder is
        // added to the shared registry only once, however many tests run.
        static const bool searched = [] {
            AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
            return true;
        }();
        (void)searched;
    }
    void TearDown() override {
        // The engine is released before draining, so any work it queued runs now and not inside
        // the next test.
        player.reset();
        dispatch::MainQueue::shared().drain();
    }

    void makePlayer() {
        // Manual rendering at 48000 Hz uses no audio device. Samples exist only when a test calls
        // renderOffline.
        player = AudioEngine::create(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        player->delegate = &delegate;
        // Finding the instrument and building the chain finish through main-queue work, so the
        // player is ready only after this drain.
        dispatch::MainQueue::shared().drain();
    }

    // Renders blocks and returns the energy of the left channel.
    double render(int blocks) {
        std::vector<float> left(kBlock), right(kBlock);
        double energy = 0.0;
        for (int block = 0; block < blocks; ++block) {
            // The queue is drained after each block, so MIDI the instrument sent during that block
            // reaches the delegate before the next one renders.
            EXPECT_TRUE(player->engine->renderOffline(kBlock, left.data(), right.data()));
            // Sums the squares of the left samples. Silence gives 0, which is why the checks
            // compare against 1e-9 and 1e-3.
            for (const float sample : left) energy += static_cast<double>(sample) * sample;
            dispatch::MainQueue::shared().drain();
        }
        return energy;
    }

    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    foundation::LogCapture log;
    RecordingDelegate delegate;
    std::shared_ptr<AudioEngine> player;
};

TEST_F(HostedInstrument, FindsTheBuiltModuleAndBuildsTheChain) {
    makePlayer();
    ASSERT_NE(player->instrument, nullptr);
    // The registry's search finds exactly one matching component, the built module.
    ASSERT_EQ(player->instrument->_availableAudioUnits.size(), 1u);
    ASSERT_NE(player->instrument->audioUnit0, nullptr);
    EXPECT_EQ(player->instrument->audioUnit0->contextName(), "KWBL: Orvo Tunedeck Extension");
    const auto lines = log.lines();
    // Each of these texts comes from discovery or start-up. The streamed text names the one that
    // is missing.
    for (const char* text : {"type: aumu", "subtype: qBvn", "manufacturer: KWBL", "flags: 0x00000002",
                             "ExternalAudioUnit: An AudioUnit was found and will be instanciated.",
                             "AudioEngine::startEngine() : The audio engine was started."})
        EXPECT_TRUE(contains(lines, text)) << text;
    EXPECT_TRUE(player->engine->isRunning());

    ASSERT_NE(player->reverb, nullptr);
    EXPECT_EQ(player->reverb->factoryPreset(), audioengine::ReverbPreset::mediumRoom);
    EXPECT_FLOAT_EQ(player->reverbMix(), 33.0f);
    ASSERT_NE(player->eq, nullptr);
    const float frequencies[] = {40.0f, 440.0f, 12000.0f};
    for (size_t band = 0; band < 3; ++band) {
        const auto& settings = *player->eq->bands()[band];
        EXPECT_FLOAT_EQ(settings.frequency(), frequencies[band]);
        EXPECT_FLOAT_EQ(settings.bandwidth(), 3.0f);
        EXPECT_FLOAT_EQ(settings.gain(), 0.0f);
        EXPECT_FALSE(settings.bypass());
    }
    ASSERT_NE(player->limiter, nullptr);
    const auto& engine = *player->engine;
    // The reverb and the limiter both connect on bus 0 at the hardware format, read with opposite
    // direction flags.
    EXPECT_EQ(engine.connectionFormat(player->reverb.get(), 0, true), player->hardwareFormat);
    EXPECT_EQ(engine.connectionFormat(player->limiter.get(), 0, false), player->hardwareFormat);

    log.clear();
    // A second start only logs a warning and leaves the engine running.
    player->startEngine();
    dispatch::MainQueue::shared().drain();
    EXPECT_TRUE(contains(log.lines(), "AudioEngine::startEngine() : WARNING: The audio engine is already active."));
    EXPECT_TRUE(player->engine->isRunning());
}

TEST_F(HostedInstrument, TheInstrumentsViewFillsTheAreaGivenBeforeOrAfterItArrives) {
    // Both orders are tried: the area is given before the view controller arrives, or after it.
    // Either way the view must end up as the area's only subview, filling its bounds.
    for (const bool areaFirst : {true, false}) {
        SCOPED_TRACE(areaFirst ? "area given first" : "area given later");
        const auto area = std::make_shared<ui::View>(ui::Rect{0, 52, 480, 308});
        player = AudioEngine::create(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        if (areaFirst) player->setPluginView(area);
        dispatch::MainQueue::shared().drain();
        ASSERT_NE(player->instrumentViewController, nullptr);
        if (!areaFirst) {
            // The controller exists at this point, but until an area is given its view is placed
            // nowhere.
            EXPECT_TRUE(area->subviews().empty());
            player->setPluginView(area);
        }
        const auto view = player->instrumentViewController->viewPointer();
        EXPECT_EQ(area->subviews(), std::vector<std::shared_ptr<ui::View>>{view});
        EXPECT_EQ(view->frame(), area->bounds());
        player.reset();
        dispatch::MainQueue::shared().drain();
    }
    // Neither order goes through openAUView, since no log line carries its prefix.
    EXPECT_FALSE(contains(log.lines(), "AudioEngine::openAUView()"));
}

TEST_F(HostedInstrument, AUnitAskedForItsViewShowsItInTheGivenContainer) {
    player = AudioEngine::create(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
    dispatch::MainQueue::shared().drain();
    ASSERT_NE(player->instrument->audioUnit0, nullptr);
    const auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 300, 200});
    // openAUView only queues the work; the controller and its view arrive on the next main-queue
    // turn.
    player->openAUView(player->instrument->audioUnit0, container);
    EXPECT_TRUE(container->subviews().empty()) << "the view controller arrives later, on the main queue";
    dispatch::MainQueue::shared().drain();
    ASSERT_NE(player->instrumentViewController, nullptr);
    const auto view = player->instrumentViewController->viewPointer();
    EXPECT_EQ(container->subviews(), std::vector<std::shared_ptr<ui::View>>{view});
    EXPECT_EQ(view->frame(), container->bounds());

    log.clear();
    // A unit without a view of its own gives exactly one "VC is nil" error line.
    player->openAUView(std::make_shared<SilentInstrument>(AudioEngine::kInstrumentDescription), container);
    dispatch::MainQueue::shared().drain();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AudioEngine::openAUView() : ERROR: VC is nil."), 1);
}

TEST_F(HostedInstrument, AnInstrumentWithoutAViewIsLoggedAndShowsNothing) {
    // A local registry that holds only the silent instrument, under the engine's instrument
    // description, is given to this engine in place of the shared one.
    AudioComponentRegistry registry;
    registry.registerComponent(AudioEngine::kInstrumentDescription, "KWBL: Silent", 1,
                               [](const AudioComponentDescription& d) { return std::make_shared<SilentInstrument>(d); });
    const auto area = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 100});
    player = AudioEngine::create(std::make_unique<audioengine::ManualRenderingOutput>(48000.0), registry);
    player->setPluginView(area);
    dispatch::MainQueue::shared().drain();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AudioEngine::openAUView() : ERROR: VC is nil."), 1);
    EXPECT_EQ(player->instrumentViewController, nullptr);
    EXPECT_TRUE(area->subviews().empty());
    // A missing view does not stop the engine.
    EXPECT_TRUE(player->engine->isRunning());
}

TEST_F(HostedInstrument, NothingMatchingLeavesTheEngineWithoutInstrument) {
    // With an empty registry, discovery finds nothing. No reverb is made and the engine is never
    // started.
    AudioComponentRegistry empty;
    player = AudioEngine::create(std::make_unique<audioengine::ManualRenderingOutput>(48000.0), empty);
    dispatch::MainQueue::shared().drain();
    EXPECT_TRUE(contains(log.lines(), "ExternalAudioUnit::ERROR: No audio units found, based on this description."));
    EXPECT_EQ(player->instrument->audioUnit0, nullptr);
    EXPECT_EQ(player->reverb, nullptr);
    EXPECT_FALSE(player->engine->isRunning());

    // Both send paths log their own refusal instead of reaching a unit that does not exist.
    player->sendMIDI(0x90, 60, 100);
    player->sendNoteOn(0, 60, 100, 0);
    dispatch::MainQueue::shared().drain();
    EXPECT_TRUE(
        contains(log.lines(), "AudioEngine::sendMIDI() : WARNING: Audio Unit not available yet for MIDI messges."));
    EXPECT_TRUE(contains(log.lines(), "AudioEngine::sendNoteOn() : ERROR: Audio Unit not available."));
}

TEST_F(HostedInstrument, MIDIScheduledFromAnotherThreadSounds) {
    makePlayer();
    // Before any note, four blocks render silence; the 1e-9 bound allows only rounding.
    EXPECT_LT(render(4), 1e-9);
    std::atomic<bool> sent{false};
    // A program change and then note 69 at velocity 110 are sent from a second thread while this
    // thread keeps rendering.
    std::thread midiInput([&] {
        player->sendMIDI(0xC0, 0);
        player->sendMIDI(0x90, 69, 110);
        sent = true;
    });
    while (!sent) render(1);
    midiInput.join();
    // Forty blocks, 20480 frames or about 0.43 s, must carry clearly more energy than silence.
    EXPECT_GT(render(40), 1e-3);
    // The instrument sends what it played out on its MIDI output; the delegate hears it on the main queue.
    EXPECT_NE(std::find(delegate.shortMessages.begin(), delegate.shortMessages.end(),
                        std::vector<uint8_t>{0x90, 69, 110}),
              delegate.shortMessages.end());
}

TEST_F(HostedInstrument, InstrumentOutputReachesTheDelegateWholeAtAnyLength) {
    makePlayer();
    const uint8_t programChange[] = {0xC3, 5};
    const uint8_t dataFirst[] = {0x3C, 0x40, 0x00};
    std::vector<uint8_t> sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7};
    // Longer than one hand-off entry to the main queue, and longer than many.
    std::vector<std::vector<uint8_t>> longSysex;
    // Four lengths are tried, each message starting with 0xF0 and ending with 0xF7 with 0x11
    // between. A lost or doubled piece would change the length the delegate sees.
    for (const size_t length : {223u, 224u, 1000u, 20000u}) {
        std::vector<uint8_t>& bytes = longSysex.emplace_back(length, uint8_t{0x11});
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
    }
    player->onMIDI(nullptr, 0, 0, 2, programChange);
    // A message whose first byte is a data byte has no status, and is expected not to reach the
    // delegate in either list.
    player->onMIDI(nullptr, 0, 0, 3, dataFirst);
    // A length of 0 carries nothing, so this call adds nothing, even though the pointer is valid.
    player->onMIDI(nullptr, 0, 0, 0, programChange);
    player->onMIDI(nullptr, 0, 0, static_cast<int64_t>(sysex.size()), sysex.data());
    for (const auto& bytes : longSysex)
        player->onMIDI(nullptr, 0, 0, static_cast<int64_t>(bytes.size()), bytes.data());
    // A program change after the long messages must still arrive whole and only once.
    player->onMIDI(nullptr, 0, 0, 2, programChange);
    dispatch::MainQueue::shared().drain();
    // The delegate's short form carries missing data bytes as 0.
    EXPECT_EQ(delegate.shortMessages, (std::vector<std::vector<uint8_t>>{{0xC3, 5, 0}, {0xC3, 5, 0}}));
    // The delegate's sysex list must equal the short sysex followed by the four long ones, in the
    // order they were passed in.
    longSysex.insert(longSysex.begin(), sysex);
    EXPECT_EQ(delegate.sysex, longSysex);
}

// The instrument's MIDI output after a quiet while: the message the render thread hands over wakes the main queue
// at once (the descriptor its loop polls turns readable), so that it goes out to the MIDI ports without waiting for
// a look on a clock.
TEST_F(HostedInstrument, TheInstrumentsOutputWakesTheMainQueueAtOnceAfterQuiet) {
    makePlayer();
    // Polls the main queue's wake descriptor with a zero timeout. A result of 1 means the
    // descriptor is readable now, without running the queue.
    const auto woken = [] {
        pollfd wake{dispatch::MainQueue::shared().wakeDescriptor(), POLLIN, 0};
        return ::poll(&wake, 1, 0) == 1;
    };
    // The queue is settled first, so the descriptor starts unreadable and any later readability
    // comes from the hand-off.
    testsupport::settleMainQueue();
    ASSERT_FALSE(woken()) << "quiet";
    const uint8_t noteOn[] = {0x90, 60, 100};
    // The hand-off is made from a separate thread, as the render thread would make it. Joining
    // first ensures it is done before the check.
    std::thread render([&] { player->onMIDI(nullptr, 0, 0, 3, noteOn); });
    render.join();
    EXPECT_TRUE(woken());
    dispatch::MainQueue::shared().drain();
    EXPECT_EQ(delegate.shortMessages, (std::vector<std::vector<uint8_t>>{{0x90, 60, 100}}));
}

TEST_F(HostedInstrument, AMessageTheHandOffCannotTakeWholeIsDroppedWithoutHarmingTheNext) {
    makePlayer();
    // More than the hand-off to the main queue holds at once: the message is cut off and dropped whole.
    std::vector<uint8_t> tooLong(300000, uint8_t{0x22});
    tooLong.front() = 0xF0;
    tooLong.back() = 0xF7;
    const std::vector<uint8_t> next = {0xF0, 0x01, 0x02, 0x03, 0xF7};
    player->onMIDI(nullptr, 0, 0, static_cast<int64_t>(tooLong.size()), tooLong.data());
    dispatch::MainQueue::shared().drain();
    player->onMIDI(nullptr, 0, 0, static_cast<int64_t>(next.size()), next.data());
    dispatch::MainQueue::shared().drain();
    // Only the short message arrives, so dropping the long one left no partial bytes in front of
    // it.
    EXPECT_EQ(delegate.sysex, std::vector<std::vector<uint8_t>>{next});
}

TEST_F(HostedInstrument, EveryMessageOfTheFirstSongStartReachesTheMainQueueThoughItIsBusyMeanwhile) {
    // The instrument's view connects and starts a song of its start-up selection; then the main queue is kept busy
    // (as with a window being built) for the song's first three seconds, which the output renders meanwhile.
    const auto area = std::make_shared<ui::View>(ui::Rect{0, 0, 680, 580});
    player = AudioEngine::create(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
    player->delegate = &delegate;
    player->setPluginView(area);
    // The tap sits between instrument and engine only for the measured stretch; the engine is made
    // the instrument's delegate again afterwards.
    CountingTap tap;
    tap.engine = player.get();
    player->instrument->delegate = &tap;
    dispatch::MainQueue::shared().drain();
    ASSERT_NE(player->instrumentViewController, nullptr);
    std::vector<float> left(kBlock), right(kBlock);
    // The first block alone carries the start burst, and its count is read before anything else
    // renders.
    ASSERT_TRUE(player->engine->renderOffline(kBlock, left.data(), right.data()));
    const size_t burst = tap.sent.load();
    // With no drain in between, messages pile up in the hand-off. The loop runs for frames 512 to
    // 143872, which is 281 blocks; with the first block that makes 144384 frames, just over 3 s at
    // 48000 Hz.
    for (uint32_t frames = kBlock; frames < 3 * 48000; frames += kBlock)
        ASSERT_TRUE(player->engine->renderOffline(kBlock, left.data(), right.data()));
    dispatch::MainQueue::shared().drain();
    // The tap lives on this stack frame, so the engine is put back as delegate before the tap goes
    // out of scope.
    player->instrument->delegate = player.get();

    // The start comes in one block: the resets and programs of all sixteen channels and the song's first events,
    // some four hundred and fifty messages at once (the bound keeps the test from passing on a start that sends
    // little); the song's notes follow.
    EXPECT_GT(burst, 400u);
    EXPECT_GE(tap.programChanges.load(), 16u);
    EXPECT_GT(tap.sent.load(), burst);
    // Every message the tap forwarded, short or sysex, must reach the delegate. Any drop makes the
    // sum smaller than the count.
    EXPECT_EQ(delegate.shortMessages.size() + delegate.sysex.size(), tap.sent.load());
    // No log line may report messages that were not sent, which rules out an overflow of the
    // hand-off during the busy stretch.
    EXPECT_FALSE(contains(log.lines(), "were not sent"));
}

TEST_F(HostedInstrument, SystemExclusiveLengthIsLimitedToTheBytesGiven) {
    makePlayer();
    const uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The second argument asks for 4000 bytes while only 6 are given. The length must be cut to 6,
    // so nothing scheduled on the unit is dropped.
    player->sendMIDI(std::span<const uint8_t>(bytes), 4000);
    render(2);
    EXPECT_EQ(player->instrument->audioUnit0->droppedScheduledMIDICount(), 0u);
}

TEST_F(HostedInstrument, ChangingTheSoundSetStartsOverWithANewEngineAndInstrument) {
    makePlayer();
    const auto firstEngine = player->engine;
    const auto firstInstrument = player->instrument;
    log.clear();
    // The current engine stops at once. The new engine and instrument only appear after a
    // main-queue turn.
    player->changeSoundfont(4);
    EXPECT_EQ(player->currentSoundfont, 4);
    EXPECT_FALSE(firstEngine->isRunning());
    dispatch::MainQueue::shared().drain();
    ASSERT_NE(player->engine, firstEngine);
    ASSERT_NE(player->instrument, firstInstrument);
    ASSERT_NE(player->instrument->audioUnit0, nullptr);
    EXPECT_TRUE(player->engine->isRunning());
    // The new engine keeps the manual output's rate of 48000 Hz.
    EXPECT_EQ(player->hardwareFormat.sampleRate, 48000.0);
    // Row 4 is the bank "soundfont7".
    EXPECT_TRUE(contains(log.lines(), "soundfont7.sf2 was successfully loaded."));
    player->sendMIDI(0x90, 69, 110);
    EXPECT_GT(render(40), 1e-3);
}

TEST_F(HostedInstrument, CreateMakesTheUnitAtOnceAndRefusesUnsupportedTypes) {
    const auto engine =
        std::make_shared<audioengine::Engine>(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
    const auto unit = std::make_shared<ExternalAudioUnit>(engine);
    // With this description, create builds the unit at once and names it by its second argument.
    const AudioComponentDescription description{0x61756D75, 0x7142766E, 0x4B57424C, 2, 0};
    unit->create(description, "sync");
    EXPECT_EQ(unit->componentDescription.componentSubType, description.componentSubType);
    ASSERT_NE(unit->audioUnit0, nullptr) << "made before any main-queue turn";
    EXPECT_EQ(unit->audioUnit0->contextName(), "sync");
    // Creating from a description directly skips the registry search, so the list of available
    // units stays empty.
    EXPECT_TRUE(unit->_availableAudioUnits.empty()) << "no registry list was made";
    dispatch::MainQueue::shared().drain();
    EXPECT_TRUE(contains(log.lines(), "ExternalAudioUnit::create(): The audio unit reports MIDI output names. "
                                      "Assigning a handling block."));

    const auto other = std::make_shared<ExternalAudioUnit>(engine);
    // A unit of a different type is refused: audioUnit0 stays null and an error is logged.
    other->create({0x61756F75, 0, 0, 0, 0}, "output");
    dispatch::MainQueue::shared().drain();
    EXPECT_EQ(other->audioUnit0, nullptr);
    EXPECT_TRUE(contains(log.lines(), "ExternalAudioUnit::ERROR: Unit type is not supported."));
    // Without an engine, create only logs an error.
    const auto noEngine = std::make_shared<ExternalAudioUnit>(nullptr);
    noEngine->create(description, "none");
    dispatch::MainQueue::shared().drain();
    EXPECT_TRUE(contains(log.lines(), "ExternalAudioUnit::ERROR: Engine is nil."));
}

}  // namespace
