// What the instrument promises its host, one short case per road that once broke it: settings made on a muted
// channel, a reset while a song plays, banks written before or after their program, state saved and restored into
// a second unit, the recorder's start and stop against what was already rendered, host automation not yet applied
// when the state is read, and saves that fail on a full disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "filewriter/file_writer.h"
#include "shared/musicsequence/MIDISequence.h"
#include "tests/Orvo_Tunedeck_Extension/audiounit/SynthChannelModel.h"
#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"
#include "tests/support/CaseTestName.h"

namespace unit_test {
namespace {

// Addresses of channel 0's settings; the other channels' addresses follow each base in order, one
// per channel.
constexpr int64_t kMute = 1016;
constexpr int64_t kLevel = 1032;
constexpr int64_t kPan = 1048;
constexpr int64_t kBankLSB = 1080;
constexpr int64_t kProgram = 1096;

// Every write of the file writer fails as on a full disk while it lives.
class FullDisk {
public:
    // Installs the hook for the whole file writer, so every save made while this object lives goes
    // through it.
    FullDisk() { filewriter::set_step_hook(&full); }
    // Clears the hook again, so later cases write normally.
    ~FullDisk() { filewriter::set_step_hook(nullptr); }
    // Copying is deleted because each copy's destructor would clear the shared hook, ending the
    // full disk while the original still lives.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    // Only the synced step reports ENOSPC, and every earlier step returns 0, so a save fails at
    // the point where it commits its data.
    static int full(filewriter::step at) { return at == filewriter::step::synced ? ENOSPC : 0; }
};

// A unit with its channels at their start values, and a model of its synthesizer fed from every render.
class HostPromises : public UnitFixture {
public:
    using UnitFixture::folder;
    using UnitFixture::unit;

    // The fixture is built by hand in the parameterized test rather than by TEST_F, so it must
    // fill in gtest's pure virtual TestBody.
    void TestBody() override {}
    // Declared public so the parameterized test, and the case that builds a second unit, can call
    // it directly.
    void TearDown() override { UnitFixture::TearDown(); }
    void SetUp() override {
        UnitFixture::SetUp();
        // Queues every start value, and the render after it feeds them into the model, so each
        // case begins with the tree and the model in agreement.
        unit->initializeParameters();
        renderNext();
        // Runs the hand-offs that the first render left for the main queue before a case starts
        // writing.
        dispatch::MainQueue::shared().drain();
    }

    // One buffer at the next time; what it sends reaches the synthesizer model.
    void renderNext(const AURenderEvent* events = nullptr) {
        // Renders at time_ and then advances by one buffer, so consecutive calls render
        // consecutive buffers.
        render(time_, events);
        time_ += kFrames;
        // Feeds each message to the model in the order it was sent, and clears the list so the
        // next render does not feed it twice.
        for (const SentMessage& message : sent) synth.take(message.bytes);
        sent.clear();
    }

    void renderSeconds(double seconds) {
        // Counts whole buffers at 48000 Hz whatever rate the unit runs at, and rounds up, so at
        // least the given time is rendered.
        for (double done = 0.0; done < seconds; done += kFrames / 48000.0) renderNext();
    }

    // Deallocates, and allocates again at rateHz, as a host does when its rate changes.
    void reallocate(double rateHz) {
        // Taken before deallocation, so it reflects the rate the synthesizer was built at.
        const double before = SynthChannelModel::libraryRateHz(unit->getSamplerate());
        unit->deallocateRenderResources();
        ASSERT_TRUE(unit->outputBusses()[0]->setFormat(AudioFormat::standard(rateHz, 2)));
        allocate();
        // The model is restarted only when libraryRateHz maps the old and new rates to different
        // values; otherwise it keeps its channel settings, the same as the unit.
        if (SynthChannelModel::libraryRateHz(rateHz) != before) synth.restart();
    }

    // An empty string means the tree and the model agree on every setting.
    std::string disagreements() { return treeDisagreements(*unit, synth); }

    // Matches only the status byte, which carries the channel, and the first data byte, so a note
    // off or a different velocity does not count.
    bool recorded(std::uint8_t status, std::uint8_t note) {
        for (const auto& event : unit->getRecorderEvents()) {
            if (event->data()[0] == status && event->data()[1] == note) return true;
        }
        return false;
    }

    SynthChannelModel synth;
    // Starts one buffer in, so the render in SetUp uses kFrames and the first case render uses 2 *
    // kFrames.
    AUEventSampleTime time_ = kFrames;
};

struct Case {
    const char* name;
    std::function<void(HostPromises&)> run;
};

// Each case runs on its own fixture built by the parameterized test, so no state carries from one
// case to the next.
const Case kCases[] = {
    {"settings made on a muted channel sound once it is unmuted",
     [](HostPromises& t) {
         // Mutes channel 0 before anything else, so the level, pan and program below are written
         // while it is muted.
         t.unit->setParameter(kMute, 1.0f);
         t.unit->setParameter(kLevel, byteValue(30));
         t.unit->setParameter(kPan, byteValue(10));
         t.unit->setParameter(kProgram, byteValue(40));
         t.renderNext();
         t.unit->setParameter(kMute, 0.0f);
         t.renderNext();
         EXPECT_EQ(t.disagreements(), "");
         EXPECT_EQ(t.synth[0].volume, 30);
         EXPECT_EQ(t.synth[0].program, 40);
     }},
    {"a level set before muting survives a reallocation while muted",
     [](HostPromises& t) {
         t.unit->setParameter(kLevel, byteValue(30));
         t.renderNext();
         t.unit->setParameter(kMute, 1.0f);
         t.renderNext();
         // Rebuilds the render resources at a new rate while the channel is still muted, so the
         // level must survive both the mute and the rebuild.
         t.reallocate(96000.0);
         t.renderNext();
         t.unit->setParameter(kMute, 0.0f);
         t.renderNext();
         EXPECT_EQ(t.disagreements(), "");
         EXPECT_EQ(t.synth[0].volume, 30);
     }},
    {"a reset while a song plays gives the synthesizer the tree's settings back",
     [](HostPromises& t) {
         AUMIDISequencer::Events song;
         // Gives every channel a volume of 127, a pan of 127 and program 11, all different from
         // the tree, so the song pulls the synthesizer away from it.
         for (std::uint8_t channel = 0; channel < 16; ++channel) {
             song.push_back(std::make_shared<AUMIDIEventEx>(
                 AURenderEventMIDI, std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xB0 | channel), 7, 127}, 3, 0));
             song.push_back(std::make_shared<AUMIDIEventEx>(
                 AURenderEventMIDI, std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xB0 | channel), 10, 127}, 3, 0));
             song.push_back(std::make_shared<AUMIDIEventEx>(
                 AURenderEventMIDI, std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xC0 | channel), 11, 0}, 2, 0));
         }
         song.push_back(std::make_shared<AUMIDIEventEx>(AURenderEventMIDI, std::vector<std::uint8_t>{0x90, 60, 100},
                                                        3, 480000));
         // The loader returns the same events whatever value it is called with.
         t.unit->sequencer()->load([song](double) { return song; }, std::nullopt, true);
         t.unit->sequencer()->start(t.time_);
         t.renderSeconds(2.1);
         // Proves that the song moved the synthesizer away from the tree, so the agreement after
         // the reset is caused by the reset itself.
         ASSERT_NE(t.disagreements(), "");
         t.unit->reset();
         t.renderNext();
         EXPECT_EQ(t.disagreements(), "");
     }},
    {"a bank written after its program takes effect",
     [](HostPromises& t) {
         // The program is written first, so the bank select arrives after its program change and
         // has to be made to sound anyway.
         t.unit->setParameter(kProgram, byteValue(5));
         t.unit->setParameter(kBankLSB, byteValue(76));
         t.renderNext();
         EXPECT_EQ(t.disagreements(), "");
         EXPECT_EQ(t.synth[0].bankLSB, 76);
     }},
    {"a host's bank automation applied after a later program write on the main queue takes effect",
     [](HostPromises& t) {
         EventListBuilder events;
         // Automation of channel 0's bank inside a render, after which the program is written on
         // the main queue.
         events.parameter(0, AURenderEventParameter, 0, static_cast<AUParameterAddress>(kBankLSB), byteValue(88));
         t.renderNext(events.head());
         t.unit->setParameter(kProgram, byteValue(7));
         // The drain must apply the program without putting back a bank older than the automated
         // one.
         dispatch::MainQueue::shared().drain();
         t.renderNext();
         EXPECT_EQ(t.disagreements(), "");
         EXPECT_EQ(t.synth[0].bankLSB, 88);
         EXPECT_EQ(t.synth[0].program, 7);
     }},
    {"a bank restored after a reallocation comes before the program written next",
     [](HostPromises& t) {
         t.unit->setParameter(kBankLSB, byteValue(76));
         t.renderNext();
         // At 176400 Hz the model restarts only if libraryRateHz places it apart from 48000 Hz.
         t.reallocate(176400.0);
         t.unit->setParameter(kProgram, byteValue(3));
         t.renderNext();
         EXPECT_EQ(t.disagreements(), "");
     }},
    {"a full state restored into a second unit plays the first unit's instrument",
     [](HostPromises& t) {
         t.unit->setParameter(kProgram, byteValue(16));
         t.unit->setParameter(kBankLSB, byteValue(1));
         t.renderNext();
         const auto state = t.unit->fullState();
         // Built by hand like the main fixture, so it needs an explicit SetUp here and its own
         // TearDown at the end.
         HostPromises second;
         second.SetUp();
         second.unit->setFullState(state);
         second.renderNext();
         EXPECT_EQ(second.disagreements(), "");
         // Compares against what the first unit's synthesizer actually received, not against the
         // values written.
         EXPECT_EQ(second.synth[0].bankLSB, t.synth[0].bankLSB);
         EXPECT_EQ(second.synth[0].program, t.synth[0].program);
         second.TearDown();
     }},
    {"a note rendered while recording is recorded though the main queue has not run before the stop",
     [](HostPromises& t) {
         t.unit->startRecorder();
         t.unit->sendNoteOn(0, 60, 100, 0);
         t.renderNext();
         // Stops straight after the render with no drain in between, so the note must already have
         // been handed to the recorder.
         t.unit->stopRecorder();
         EXPECT_TRUE(t.recorded(0x90, 60));
     }},
    {"notes rendered before the recorder starts are not recorded",
     [](HostPromises& t) {
         for (std::uint8_t note = 60; note < 64; ++note) t.unit->sendNoteOn(0, note, 100, 0);
         t.renderNext();
         t.unit->startRecorder();
         t.renderNext();
         // Runs any hand-offs queued before the start, so stale notes get their chance to reach
         // the recorder before the stop.
         dispatch::MainQueue::shared().drain();
         t.unit->stopRecorder();
         for (std::uint8_t note = 60; note < 64; ++note) EXPECT_FALSE(t.recorded(0x90, note)) << int{note};
     }},
    {"the full state holds host automation the main queue has not applied yet",
     [](HostPromises& t) {
         EventListBuilder events;
         events.parameter(0, AURenderEventParameter, 0, static_cast<AUParameterAddress>(kPan), 0.9f);
         t.renderNext(events.head());
         // Reads the state while the automated pan is still waiting on the main queue, then
         // restores it; the drain after it must not replace 0.9.
         t.unit->setFullState(t.unit->fullState());
         dispatch::MainQueue::shared().drain();
         EXPECT_FLOAT_EQ(t.unit->getParameter(kPan), 0.9f);
     }},
    {"a user preset holds host automation the main queue has not applied yet",
     [](HostPromises& t) {
         EventListBuilder events;
         events.parameter(0, AURenderEventParameter, 0, static_cast<AUParameterAddress>(kPan), 0.9f);
         t.renderNext(events.head());
         ASSERT_TRUE(t.unit->saveUserPreset("automated.aupreset"));
         // Moves the pan away, so the load has to bring 0.9 back from the file.
         t.unit->setParameter(kPan, 0.2f);
         ASSERT_TRUE(t.unit->loadUserPreset("automated.aupreset"));
         EXPECT_FLOAT_EQ(t.unit->getParameter(kPan), 0.9f);
     }},
    {"saves on a full disk say that they failed",
     [](HostPromises& t) {
         // Records one note first, so the recorder has something to write and its save reaches the
         // writer.
         t.unit->startRecorder();
         t.unit->sendNoteOn(0, 60, 100, 0);
         t.renderNext();
         t.unit->stopRecorder();
         const auto documents = t.folder.path() / "Documents";
         auto sequence = MIDISequence::create();
         // Comes into force only after the recording and the empty sequence exist, so only the
         // five saves below meet the full disk.
         const FullDisk full;
         EXPECT_FALSE(t.unit->saveRecorder(documents / "take.mid"));
         EXPECT_FALSE(sequence->saveToFile(documents / "song.mid"));
         EXPECT_FALSE(t.unit->sequencer()->saveMIDIFile(documents / "player.mid"));
         EXPECT_FALSE(t.unit->saveUserPreset("full.aupreset"));
         EXPECT_FALSE(t.unit->savePresetFile("full.aupreset"));
     }},
};

class HostPromiseCase : public ::testing::TestWithParam<Case> {};

// Builds the fixture, runs the case and tears it down by hand, since each case's fixture is a
// value and not a gtest fixture.
TEST_P(HostPromiseCase, Holds) {
    HostPromises fixture;
    fixture.SetUp();
    GetParam().run(fixture);
    fixture.TearDown();
}

// Names each instance after its case, using the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, HostPromiseCase, ::testing::ValuesIn(kCases), testsupport::caseTestName<Case>);

}  // namespace
}  // namespace unit_test
