// What a channel holds after a song's "reset all controllers" (controller 121), whichever road brings the song
// there: a seek to a place after the reset, a loop's second pass, and a stop against a unit that never played; and
// random songs sought to places all along them. Each
// case sets one kind of controller before the reset and (for some) again after it, and a note after the place sounds
// what the settings give it. The synthesizer is the measure: a twin fed every message the unit sends holds, just
// before the note, exactly what the twin of the song played straight holds, and the unit renders the note the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck_Extension/audiounit/ParameterDataByte.h"
#include "shared/events/MIDIBytes.h"
#include "shared/playback/SequencerSong.h"
#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"
#include "tests/support/CaseTestName.h"
#include "tests/peer/RandomSong.h"
#include "tests/peer/RandomSongCheck.h"
#include "tests/platform/synth/HeldChannel.h"
#include "tests/support/TestFolder.h"

namespace unit_test {
namespace {

using synth_test::HeldChannel;
using Message = std::vector<std::uint8_t>;
using Messages = std::vector<Message>;

// The song, in frames at 48 kHz: the settings, the reset, the settings after it, the place a seek lands on (a
// quarter of the song, a whole number of cycles), the note and its release, the song's last event. Events lie inside
// their cycles, never on a boundary. From the note's release to the end, and on to the note of a loop's second pass,
// the reverb a channel or its program's bank sends the note to rings out (CC91 at 60: -50 dB against the second
// pass's note with 1.1 s between them, -89 dB with 2.5 s).
constexpr AUEventSampleTime kCycle = 512;
constexpr AUEventSampleTime kOffset = 100;
constexpr AUEventSampleTime kReset = 10 * kCycle + kOffset;
constexpr AUEventSampleTime kAfterReset = 20 * kCycle + kOffset;
constexpr AUEventSampleTime kPlace = 64 * kCycle;
constexpr AUEventSampleTime kSongEnd = 256 * kCycle;
constexpr AUEventSampleTime kBeyond = kPlace + 3 * kCycle + kOffset;
constexpr AUEventSampleTime kNote = kPlace + 10 * kCycle + kOffset;
constexpr AUEventSampleTime kRelease = kNote + 20 * kCycle;
constexpr int kNoteCycles = 50;
// How far the note rendered by two roads may lie apart: what is left of a tail from before (a loop's first pass, the
// song before a stop).
constexpr double kRenderToleranceDecibels = -60.0;
constexpr std::size_t kChorusSend = 93;

Message cc(std::uint8_t controller, std::uint8_t value) { return {0xB0, controller, value}; }
Message program(std::uint8_t number) { return {0xC0, number}; }
Message bend(std::uint8_t lsb, std::uint8_t msb) { return {0xE0, lsb, msb}; }

struct Case {
    const char* name;
    Messages before;  // from the song's start, before the reset
    Messages after;   // after the reset, before the place
    Messages beyond;  // after the place, before the note
};

const Case kCases[] = {
    {"bank select MSB waiting for the next program", {cc(0, 8), cc(32, 0), program(16), cc(0, 1)}, {}, {program(17)}},
    {"bank select LSB set again after the reset", {cc(0, 0), cc(32, 1), program(5), cc(32, 2)}, {cc(32, 3)},
     {program(6)}},
    {"the bank its program took", {cc(0, 8), program(16)}, {}, {}},
    {"NRPN selection and generator offset", {cc(99, 120), cc(98, 48), cc(38, 0), cc(6, 90)}, {cc(98, 8), cc(6, 80)},
     {}},
    {"RPN selection", {cc(101, 0), cc(100, 0)}, {cc(6, 12)}, {bend(127, 127)}},
    {"bend range by data entry and increment", {cc(101, 0), cc(100, 0), cc(6, 12), cc(96, 0)},
     {cc(101, 0), cc(100, 0), cc(6, 5)}, {bend(0, 0)}},
    {"pedal the reset lifted", {cc(64, 127)}, {}, {}},
    {"pedal put down after the reset", {cc(64, 127)}, {cc(64, 100)}, {}},
    {"chorus and reverb sends", {cc(91, 100), cc(93, 100)}, {cc(91, 60), cc(93, 70)}, {}},
    {"reverb send", {cc(91, 100)}, {cc(91, 60)}, {}},
    {"a program whose bank sends to the reverb", {program(19)}, {}, {}},
    {"pan", {cc(10, 0)}, {}, {}},
    {"pan set again", {cc(10, 0)}, {cc(10, 110)}, {}},
    {"volume", {cc(7, 30)}, {}, {}},
    {"expression", {cc(11, 30)}, {cc(11, 90)}, {}},
    {"pitch bend", {bend(0, 100)}, {}, {}},
    {"pitch bend set again", {bend(0, 100)}, {bend(0, 20)}, {}},
};

// The case as a song on channel 1.
AUMIDISequencer::Events song(const Case& c) {
    AUMIDISequencer::Events events;
    const auto add = [&](AUEventSampleTime time, const Message& bytes) {
        events.push_back(std::make_shared<AUMIDIEventEx>(AURenderEventMIDI, bytes,
                                                         static_cast<std::uint32_t>(bytes.size()), time));
    };
    for (const Message& message : c.before) add(kOffset, message);
    add(kReset, cc(121, 0));
    for (const Message& message : c.after) add(kAfterReset, message);
    for (const Message& message : c.beyond) add(kBeyond, message);
    add(kNote, {0x90, 60, 100});
    add(kRelease, {0x80, 60, 0});
    add(kSongEnd, {0x80, 61, 0});
    return events;
}

// One unit and the twin of its synthesizer; what it renders is kept.
class Played : public UnitFixture {
public:
    void TestBody() override {}
    using UnitFixture::unit;

    // A fresh unit with the start values a song's start gives (its tree's start levels would differ from a stopped
    // unit's, which no reset is to blame for); its twin starts where the unit's synthesizer starts, at the tree's
    // levels and pans.
    void open() {
        SetUp();
        unit->initializeParameters();
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            const auto value = [&](int64_t base) { return parameterDataByte(unit->getParameter(base + channel)); };
            const std::uint8_t volume[3] = {static_cast<std::uint8_t>(0xB0 | channel), 7, value(1032)};
            const std::uint8_t pan[3] = {static_cast<std::uint8_t>(0xB0 | channel), 10, value(1048)};
            twin.send(volume, 3);
            twin.send(pan, 3);
        }
    }
    void close() { TearDown(); }

    void load(const Case& c, bool looping) {
        unit->sequencer()->setLooping(looping);
        unit->sequencer()->load([c](double) { return song(c); }, std::nullopt, true);
        dispatch::MainQueue::shared().drain();
    }

    // count cycles; host events go with the first.
    void cycles(int count, const AURenderEvent* events = nullptr) {
        for (int cycle = 0; cycle < count; ++cycle) {
            sent.clear();
            render(now_, cycle == 0 ? events : nullptr);
            now_ += kFrames;
            for (const SentMessage& message : sent) twin.send(message.bytes.data(), message.bytes.size());
            for (std::size_t i = 0; i < kFrames; ++i) stereo.insert(stereo.end(), {left[i], right[i]});
            dispatch::MainQueue::shared().drain();
        }
    }
    // Cycles up to the one in which the song's event at songFrame falls, the song having started cycles ago.
    void cyclesUntil(AUEventSampleTime songFrame, AUEventSampleTime startedAt) {
        cycles(static_cast<int>(startedAt + songFrame / kCycle - rendered()));
    }
    AUEventSampleTime rendered() const { return static_cast<AUEventSampleTime>(stereo.size() / 2 / kFrames); }

    synth_test::MessageSynth twin;
    std::vector<float> stereo;

private:
    AUEventSampleTime now_ = kFrames;
};

// How far b's render from frame `from` lies from a's, against a's level there: decibels.
double renderDifferenceDecibels(const Played& a, const Played& b, std::size_t fromFrame) {
    double signal = 0.0;
    double difference = 0.0;
    const std::size_t end = std::min(a.stereo.size(), b.stereo.size());
    for (std::size_t i = fromFrame * 2; i < end; ++i) {
        signal += static_cast<double>(a.stereo[i]) * a.stereo[i];
        const double d = static_cast<double>(a.stereo[i]) - b.stereo[i];
        difference += d * d;
    }
    if (signal == 0.0) return difference == 0.0 ? -300.0 : 300.0;
    return 10.0 * std::log10(std::max(difference, 1e-30) / signal);
}

class ChannelReset : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        straight.open();
        moved.open();
    }
    void TearDown() override {
        moved.close();
        straight.close();
    }

    // The straight play, started after idle cycles: it plays the song from its start, held at the cycle of its note.
    void playStraight(int idle) {
        straight.load(GetParam(), false);
        straight.cycles(idle);
        straight.unit->startSequencer();
        straight.cyclesUntil(kNote, straight.rendered());
    }

    void expectTheSame(const char* road) {
        SCOPED_TRACE(road);
        const HeldChannel expected = straight.twin.held(0);
        const HeldChannel got = moved.twin.held(0);
        EXPECT_TRUE(got == expected) << "moved/straight:" << got.differences(expected);
        const std::size_t noteFrame = static_cast<std::size_t>(straight.rendered() * kCycle);
        straight.cycles(kNoteCycles);
        moved.cycles(kNoteCycles);
        const double difference = renderDifferenceDecibels(straight, moved, noteFrame);
        std::cout << "[ figure   ] " << GetParam().name << ", " << road << ": render difference " << difference
                  << " dB\n";
        // The chorus's sweep stands where the frames it processed left it, which a loop's first pass or a song
        // played before a stop moved on: a chorused note is held to the synthesizer's record alone there. (Only CC93
        // counts here: no case plays a program whose bank sends to the chorus, which would come out 15 dB apart.)
        const bool chorused = expected.controllers[kChorusSend] > 0;
        if (!chorused || std::string(road) == "seek") EXPECT_LT(difference, kRenderToleranceDecibels);
    }

    Played straight;
    Played moved;
};

TEST_P(ChannelReset, ASeekPastTheResetGivesWhatPlayingStraightGives) {
    // The moved play starts, plays the settings before the reset, and is sought to the place: the note then falls
    // on the straight play's frame.
    constexpr int kPlayedCycles = 5;
    playStraight(0);
    moved.load(GetParam(), false);
    const int idle = static_cast<int>(kPlace / kCycle) - kPlayedCycles;
    moved.cycles(idle);
    moved.unit->startSequencer();
    const AUEventSampleTime startedAt = moved.rendered();
    moved.cycles(kPlayedCycles);
    moved.unit->seekSequencer(static_cast<double>(kPlace) / static_cast<double>(kSongEnd));
    moved.cyclesUntil(kNote - kPlace, startedAt + kPlayedCycles);
    expectTheSame("seek");
}

TEST_P(ChannelReset, ALoopsSecondPassGivesWhatPlayingStraightGives) {
    playStraight(static_cast<int>(kSongEnd / kCycle));
    moved.load(GetParam(), true);
    moved.unit->startSequencer();
    moved.cyclesUntil(kSongEnd + kNote, moved.rendered());
    expectTheSame("loop");
}

TEST_P(ChannelReset, AStoppedUnitHoldsWhatAFreshOneHolds) {
    moved.load(GetParam(), false);
    moved.unit->startSequencer();
    moved.cyclesUntil(kRelease, moved.rendered());
    moved.unit->stopSequencer();
    // Long enough for the song's last note and its reverb to have rung out (the church organ's: -62 dB against the
    // next note after 200 cycles, -93 dB after 300).
    moved.cycles(300);
    straight.cycles(static_cast<int>(moved.rendered()));
    EventListBuilder note;
    const AUEventSampleTime at = (moved.rendered() + 1) * kCycle;
    note.midi(at, {0x90, 60, 100});
    straight.cycles(1, note.head());
    moved.cycles(1, note.head());
    expectTheSame("stop");
}

// Random songs (their resets of all controllers among every other channel message) sought to places all along them
// by the player alone: at each place every channel of the synthesizer holds what the player's start and the song's
// messages before that place give it. Each song is first played a little, so that the seek leaves a channel that
// played something else. Seeds 6 and 7 in CI: resets of theirs once left controllers 0 and 32 behind at 21 and 27 of
// the 40 places; TUNEDECK_RANDOM_SONGS and TUNEDECK_RANDOM_SEED run more by hand.
TEST(ChannelResetRandomSongs, ASeekGivesEveryChannelWhatPlayingStraightGives) {
    constexpr int kPlaces = 40;
    constexpr int kPlayedCycles = 3;
    testsupport::TestFolder folder;
    for (const std::uint32_t seed : peertest::songSeeds(2, 6)) {
        const auto path = peertest::writeRandomSong(peertest::randomSong(seed), folder.path(), "song" + std::to_string(seed));
        const AUMIDISequencer::ReadFile file = AUMIDISequencer::readMIDIFile(path, {});
        ASSERT_NE(file.song, nullptr);
        const SequencerSong& events = *file.song;
        int differing = 0;
        int bankSelectDiffering = 0;
        for (int place = 1; place <= kPlaces; ++place) {
            const double fraction = place / (kPlaces + 1.0);
            const auto position = static_cast<AUEventSampleTime>(static_cast<double>(events.lastSampleTime()) * fraction);
            const std::size_t index = events.firstIndexAtOrAfter(position);
            synth_test::MessageSynth straight;
            synth_test::MessageSynth moved;
            AUEventSampleTime now = kCycle;
            const auto cycle = [&](AUMIDISequencer& player, synth_test::MessageSynth& twin) {
                for (const AURenderEvent* event = player.process(now, kCycle); event != nullptr; event = event->head.next) {
                    twin.send(midiBytes(event->MIDI), event->MIDI.length);
                }
                player.specialEvents().clear();
                now += kCycle;
            };
            {
                // Straight: the player's start, then the song's messages up to the place.
                auto player = AUMIDISequencer::create();
                player->loadMIDIFile(file, true);
                cycle(*player, straight);
                player->start(0);
                player->pause();
                cycle(*player, straight);
                for (std::size_t at = 0; at < index; ++at) {
                    const AUMIDIEventEx& event = *events.events[at];
                    if (event.length() > 0 && event.data()[0] < 0xF0) straight.send(event.data(), event.length());
                }
            }
            {
                auto player = AUMIDISequencer::create();
                player->loadMIDIFile(file, true);
                cycle(*player, moved);
                player->start(0);
                for (int played = 0; played < kPlayedCycles; ++played) cycle(*player, moved);
                player->pause();
                cycle(*player, moved);
                player->seekToPosition(fraction);
                cycle(*player, moved);
            }
            bool differs = false;
            bool bankSelectDiffers = false;
            for (int channel = 0; channel < 16; ++channel) {
                const HeldChannel expected = straight.held(channel);
                const HeldChannel got = moved.held(channel);
                differs |= !(got == expected);
                bankSelectDiffers |= got.controllers[0] != expected.controllers[0] ||
                                     got.controllers[32] != expected.controllers[32];
                EXPECT_TRUE(got == expected) << "seed " << seed << ", place " << place << ", channel " << channel + 1
                                             << ": moved/straight:" << got.differences(expected);
            }
            differing += differs ? 1 : 0;
            bankSelectDiffering += bankSelectDiffers ? 1 : 0;
        }
        std::cout << "[ figure   ] seed " << seed << ": " << differing << " of " << kPlaces
                  << " places differ, controllers 0 or 32 at " << bankSelectDiffering << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChannelReset, ::testing::ValuesIn(kCases), testsupport::caseTestName<Case>);

}  // namespace
}  // namespace unit_test
