// What a channel holds across every operation that interrupts or moves a song, measured on the unit's rendered sound:
// one case for each way it once came out wrong, each beside its twin (the note heard before, or the song played
// straight through).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"
#include "tests/peer/SongSignal.h"
#include "tests/shared/playback/PlayerFixture.h"

namespace {

constexpr double kRateHz = 48000.0;
constexpr double kHeardDecibels = -50.0;
constexpr double kSilentDecibels = -90.0;
constexpr int kMute = 1016;
constexpr std::uint8_t kOrgan = 16;
constexpr std::uint8_t kStrings = 48;
constexpr std::uint8_t kSquareLead = 80;

// Songs count beats at 120 per minute: a beat is half a second.
std::vector<SongEvent> withTail(std::vector<SongEvent> song, double lastBeat) {
    song.push_back({lastBeat, b({0xB5, 7, 100})});
    return song;
}

// Organ on channel 1 with the pedal down from the start, note 60 played for a quarter of a second.
std::vector<SongEvent> heldOrgan() {
    return withTail({{0.0, b({0xC0, kOrgan})}, {0.0, b({0xB0, 64, 127})}, {0.0, b({0x90, 60, 100})},
                     {0.5, b({0x80, 60, 0})}},
                    40.0);
}

// Note-ons the unit's recorder holds.
std::size_t recordedNotes(OrvoTunedeck_AudioUnit& unit) {
    std::size_t count = 0;
    for (const auto& event : unit.getRecorderEvents()) {
        count += (event->data()[0] & 0xF0) == 0x90 && event->length() == 3 && event->data()[2] > 0 ? 1 : 0;
    }
    return count;
}

class ChannelStateFaults;

struct FaultCase {
    const char* name;
    std::function<void(ChannelStateFaults&)> run;
};

class ChannelStateFaults : public unit_test::UnitFixture, public ::testing::WithParamInterface<FaultCase> {
public:
    // The cases drive the unit and read what it sent.
    using UnitFixture::sent;
    using UnitFixture::unit;

    void song(std::vector<SongEvent> events, bool looping = false) {
        unit->sequencer()->setLooping(looping);
        unit->sequencer()->load(songConversion(std::move(events)), std::nullopt, true);
        dispatch::MainQueue::shared().drain();
    }
    // Starts the song as the window's play button does; song time 0 is the next render.
    void start() {
        unit->startSequencer();
        songStart_ = seconds();
    }
    // Renders cycle after cycle for seconds; host events (at their sample times) go with the first cycle.
    void render(double seconds, const EventListBuilder* events = nullptr) {
        const auto cycles = static_cast<int>(seconds * kRateHz / kFrames + 0.5);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            render(now_, cycle == 0 && events != nullptr ? events->head() : nullptr);
            for (std::size_t i = 0; i < kFrames; ++i) stereo_.insert(stereo_.end(), {left[i], right[i]});
            now_ += kFrames;
            dispatch::MainQueue::shared().drain();
        }
    }
    using UnitFixture::render;
    // The sample time of the next render.
    AUEventSampleTime now() const { return now_; }
    double seconds() const { return static_cast<double>(stereo_.size() / 2) / kRateHz; }
    double songStart() const { return songStart_; }
    double peak(double from, double to) const { return peertest::SongSignal(stereo_, kRateHz).peakDecibels(from, to); }
    std::optional<double> pitch(double from, double to) const {
        return peertest::SongSignal(stereo_, kRateHz).pitchHz(from, to);
    }

    // A figure for the report, printed and kept in the test's XML.
    void figure(const std::string& what, double value) {
        std::cout << "[ figure   ] " << GetParam().name << ": " << what << " " << value << "\n";
        RecordProperty(what, std::to_string(value));
    }
    // The note was heard before the operation and nothing sounds long after it.
    void expectHeardThenSilent(double heard, double after) {
        figure("heard dBFS", heard);
        figure("after dBFS", after);
        EXPECT_GT(heard, kHeardDecibels) << "the twin: the note sounds before";
        EXPECT_LT(after, kSilentDecibels);
    }

private:
    AUEventSampleTime now_ = kFrames;
    double songStart_ = 0.0;
    std::vector<float> stereo_;
};

// Pause (by each of its roads) while the song holds its pedal: 3 s later nothing sounds.
void pauseUnderThePedal(ChannelStateFaults& t, const std::function<void(OrvoTunedeck_AudioUnit&)>& pause) {
    t.song(heldOrgan());
    t.start();
    t.render(0.75);
    const double heard = t.peak(0.5, 0.75);
    pause(*t.unit);
    t.render(3.0);
    t.expectHeardThenSilent(heard, t.peak(t.seconds() - 0.5, t.seconds()));
}

// Organ on channel 0 with the pedal down from the start and a note struck 12 frames before the end of the 101st
// cycle of the song, released half a beat later; the pedal is lifted only at beat 40.
constexpr int kStruckCycle = 100;
std::vector<SongEvent> noteJustBeforeACycleEnds() {
    const double struck = (kStruckCycle * 512.0 + 500.0) / (kRateHz / 2.0);
    return withTail({{0.0, b({0xC0, kOrgan})}, {0.0, b({0xB0, 64, 127})}, {struck, b({0x90, 60, 100})},
                     {struck + 0.5, b({0x80, 60, 0})}, {40.0, b({0xB0, 64, 0})}},
                    40.5);
}

// The song above moved (by move) in the cycle after its note was struck: the move silences the note, and the pedal
// the song holds at the new place does not keep it.
void noteStruckJustBeforeAMove(ChannelStateFaults& t, const std::function<void(OrvoTunedeck_AudioUnit&)>& move,
                               bool looping = false) {
    t.song(noteJustBeforeACycleEnds(), looping);
    t.start();
    t.render((kStruckCycle + 1) * 512.0 / kRateHz);
    move(*t.unit);
    const double moved = t.seconds();
    t.render(3.0);
    const double after = t.peak(moved + 2.5, moved + 3.0);
    t.figure("3 s after the move dBFS", after);
    EXPECT_LT(after, kSilentDecibels);
}

// The host's pedal down, then a reset of the controllers (sent by reset), a mute and an unmute of channel 0: a later
// organ note ends at its release.
void resetThenMuteAndUnmute(ChannelStateFaults& t, const std::function<void(ChannelStateFaults&)>& reset) {
    EventListBuilder down;
    down.midi(t.now(), {0xB0, 64, 127});
    t.render(0.1, &down);
    reset(t);
    t.render(0.1);
    t.unit->setParameter(kMute, 1.0f);
    t.render(0.1);
    t.unit->setParameter(kMute, 0.0f);
    t.render(0.1);
    EventListBuilder note;
    note.midi(t.now(), {0xC0, kOrgan}).midi(t.now(), {0x90, 60, 100});
    const double struck = t.seconds();
    t.render(0.5, &note);
    EventListBuilder off;
    off.midi(t.now(), {0x80, 60, 0});
    t.render(3.5, &off);
    t.expectHeardThenSilent(t.peak(struck + 0.2, struck + 0.5), t.peak(t.seconds() - 0.5, t.seconds()));
}

const FaultCase kCases[] = {
    {"PauseUnderThePedal", [](ChannelStateFaults& t) {
         pauseUnderThePedal(t, [](OrvoTunedeck_AudioUnit& unit) { unit.pauseSequencer(); });
     }},
    {"PlayPauseToggleUnderThePedal", [](ChannelStateFaults& t) {
         pauseUnderThePedal(t, [](OrvoTunedeck_AudioUnit& unit) { unit.toggleSequencer(); });
     }},
    {"HostTransportStopUnderThePedal", [](ChannelStateFaults& t) {
         pauseUnderThePedal(t, [](OrvoTunedeck_AudioUnit& unit) {
             unit.setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, 0.0f);
         });
     }},
    // Continuing puts the song's pedal back down: a note released after it rings on as the song holds it.
    {"ContinueGivesThePedalBack", [](ChannelStateFaults& t) {
         t.song(withTail({{0.0, b({0xC0, kOrgan})}, {0.0, b({0xB0, 64, 127})}, {3.0, b({0x90, 60, 100})},
                          {3.2, b({0x80, 60, 0})}},
                         40.0));
         t.start();
         t.render(0.5);
         t.unit->pauseSequencer();
         t.render(1.0);
         t.unit->continueSequencer();
         const double resumed = t.seconds();
         // The note is 1 s of song time after the pause, its release 0.1 s later.
         t.render(2.0);
         const double held = t.peak(resumed + 1.4, resumed + 1.6);
         t.figure("held after its release dBFS", held);
         EXPECT_GT(held, kHeardDecibels);
     }},
    {"SongMuteUnderThePedal", [](ChannelStateFaults& t) {
         t.song(heldOrgan());
         t.start();
         t.render(0.75);
         const double heard = t.peak(0.5, 0.75);
         t.unit->setParameter(kMute, 1.0f);
         t.render(3.0);
         t.expectHeardThenSilent(heard, t.peak(t.seconds() - 0.5, t.seconds()));
     }},
    {"HostMuteUnderThePedal", [](ChannelStateFaults& t) {
         EventListBuilder down;
         down.midi(t.now(), {0xC0, kOrgan}).midi(t.now(), {0xB0, 64, 127}).midi(t.now(), {0x90, 60, 100});
         t.render(0.25, &down);
         EventListBuilder up;
         up.midi(t.now(), {0x80, 60, 0});
         t.render(0.5, &up);
         const double heard = t.peak(0.5, 0.75);
         t.unit->setParameter(kMute, 1.0f);
         t.render(3.0);
         t.expectHeardThenSilent(heard, t.peak(t.seconds() - 0.5, t.seconds()));
     }},
    // The song lifts its pedal while the channel is muted; after the unmute, its next note ends when it is released.
    {"PedalLiftedWhileMuted", [](ChannelStateFaults& t) {
         t.song(withTail({{0.0, b({0xC0, kOrgan})}, {0.0, b({0xB0, 64, 127})}, {2.0, b({0xB0, 64, 0})},
                          {4.0, b({0x90, 60, 100})}, {4.4, b({0x80, 60, 0})}},
                         40.0));
         t.start();
         t.render(0.5);
         t.unit->setParameter(kMute, 1.0f);
         t.render(1.0);
         t.unit->setParameter(kMute, 0.0f);
         t.render(3.5);
         const double start = t.songStart();
         t.expectHeardThenSilent(t.peak(start + 2.05, start + 2.15), t.peak(start + 4.0, start + 4.5));
     }},
    // A note 90 frames after an automated unmute sounds and goes out; one 90 frames after an automated mute does not.
    {"AutomatedUnmuteAtItsFrame", [](ChannelStateFaults& t) {
         t.unit->setParameter(kMute, 1.0f);
         t.render(0.1);
         t.unit->startRecorder();
         t.sent.clear();
         EventListBuilder events;
         events.parameter(t.now() + 100, AURenderEventParameter, 0, kMute, 0.0f)
             .midi(t.now() + 190, {0x90, 60, 100});
         const double from = t.seconds();
         t.render(0.4, &events);
         const double heard = t.peak(from + 0.1, from + 0.4);
         t.figure("note after the unmute dBFS", heard);
         EXPECT_GT(heard, kHeardDecibels);
         bool sent = false;
         for (const auto& message : t.sent) sent = sent || message.bytes == std::vector<std::uint8_t>{0x90, 60, 100};
         EXPECT_TRUE(sent);
         t.unit->stopRecorder();
         EXPECT_EQ(recordedNotes(*t.unit), 1U) << "the note is recorded";
         EXPECT_EQ(t.unit->getParameter(kMute), 0.0f) << "the tree takes the unmute";
     }},
    {"AutomatedMuteAtItsFrame", [](ChannelStateFaults& t) {
         t.render(0.1);
         t.unit->startRecorder();
         t.sent.clear();
         EventListBuilder events;
         events.parameter(t.now() + 100, AURenderEventParameter, 0, kMute, 1.0f)
             .midi(t.now() + 190, {0x90, 60, 100})
             .midi(t.now() + 190, {0x91, 64, 100});
         const double from = t.seconds();
         t.render(0.4, &events);
         for (const auto& message : t.sent) EXPECT_NE(message.bytes[0], 0x90) << "no note on the muted channel";
         t.unit->stopRecorder();
         EXPECT_EQ(recordedNotes(*t.unit), 1U) << "only the other channel's note is recorded";
         // The twin: channel 2's note sounds.
         t.figure("other channel dBFS", t.peak(from + 0.1, from + 0.4));
         EXPECT_GT(t.peak(from + 0.1, from + 0.4), kHeardDecibels);
         EXPECT_EQ(t.unit->getParameter(kMute), 1.0f) << "the tree takes the mute";
     }},
    // Strings at expression 30, the song's last event the note's release: the release fades as it does when the song
    // goes on.
    {"SongEndKeepsTheExpression", [](ChannelStateFaults& t) {
         const std::vector<SongEvent> notes = {{0.0, b({0xC0, kStrings})}, {0.0, b({0xB0, 11, 30})},
                                               {0.0, b({0x90, 60, 100})}, {2.0, b({0x80, 60, 0})}};
         double release[2];
         for (int goesOn = 0; goesOn < 2; ++goesOn) {
             t.song(goesOn != 0 ? withTail(notes, 40.0) : notes);
             t.start();
             t.render(2.0);
             const double start = t.songStart();
             release[goesOn] = t.peak(start + 1.03, start + 1.3);
             t.unit->stopSequencer();
             t.render(1.0);
         }
         t.figure("release at the song's end dBFS", release[0]);
         t.figure("release as the song goes on dBFS", release[1]);
         EXPECT_NEAR(release[0], release[1], 1.0);
     }},
    {"SongEndKeepsTheBend", [](ChannelStateFaults& t) {
         const std::vector<SongEvent> notes = {{0.0, b({0xC0, kStrings})}, {0.0, b({0xE0, 0, 0x60})},
                                               {0.0, b({0x90, 69, 100})}, {2.0, b({0x80, 69, 0})}};
         std::optional<double> fading[2];
         for (int goesOn = 0; goesOn < 2; ++goesOn) {
             t.song(goesOn != 0 ? withTail(notes, 40.0) : notes);
             t.start();
             t.render(2.0);
             const double start = t.songStart();
             fading[goesOn] = t.pitch(start + 1.03, start + 1.2);
             t.unit->stopSequencer();
             t.render(1.0);
         }
         ASSERT_TRUE(fading[0] && fading[1]);
         t.figure("fading pitch at the song's end Hz", *fading[0]);
         t.figure("fading pitch as the song goes on Hz", *fading[1]);
         EXPECT_NEAR(*fading[0] / *fading[1], 1.0, 0.01);
     }},
    // The song ends with its bend up; the next pass starts as the first did.
    {"LoopStartsUnbent", [](ChannelStateFaults& t) {
         t.song({{0.0, b({0xC0, kSquareLead})}, {0.0, b({0x90, 69, 100})}, {0.5, b({0x80, 69, 0})},
                 {1.0, b({0xE0, 0, 0x7F})}},
                true);
         t.start();
         t.render(1.0);
         const double start = t.songStart();
         const auto first = t.pitch(start + 0.05, start + 0.2);
         const auto second = t.pitch(start + 0.55, start + 0.7);
         ASSERT_TRUE(first && second);
         t.figure("first pass Hz", *first);
         t.figure("second pass Hz", *second);
         EXPECT_NEAR(*second / *first, 1.0, 0.01);
     }},
    // A seek into the second part (square lead, volume 30, bend range 12, pedal down) plays its note as the song
    // played from the start does: the same level, pitch and pedal.
    {"SeekGivesTheStateOfTheNewPlace", [](ChannelStateFaults& t) {
         t.song({{0.0, b({0xC0, kOrgan})}, {0.0, b({0xB0, 7, 127})}, {0.5, b({0x90, 60, 100})},
                 {1.0, b({0x80, 60, 0})}, {8.0, b({0xC0, kSquareLead})}, {8.0, b({0xB0, 7, 30})},
                 {8.0, b({0xB0, 101, 0})}, {8.0, b({0xB0, 100, 0})}, {8.0, b({0xB0, 6, 12})},
                 {8.0, b({0xE0, 0, 0x50})}, {8.0, b({0xB0, 64, 127})}, {10.0, b({0x90, 57, 100})},
                 {11.0, b({0x80, 57, 0})}, {14.0, b({0xB0, 64, 0})}});
         // Straight through: the note sounds from 5 s to 5.5 s, held by the pedal after.
         t.start();
         t.render(6.0);
         const double start = t.songStart();
         const double straightLevel = t.peak(start + 5.1, start + 5.4);
         const auto straightPitch = t.pitch(start + 5.1, start + 5.4);
         const double straightHeld = t.peak(start + 5.7, start + 5.9);
         t.unit->stopSequencer();
         t.render(1.0);
         // From the start of the first part, then a seek to beat 9 (of the last event's 14): the note 0.5 s later.
         t.start();
         t.render(0.5);
         t.unit->seekSequencer(9.0 / 14.0);
         const double seek = t.seconds();
         t.render(1.5);
         const double seekLevel = t.peak(seek + 0.6, seek + 0.9);
         const auto seekPitch = t.pitch(seek + 0.6, seek + 0.9);
         const double seekHeld = t.peak(seek + 1.2, seek + 1.4);
         ASSERT_TRUE(straightPitch && seekPitch);
         t.figure("straight dBFS", straightLevel);
         t.figure("after the seek dBFS", seekLevel);
         t.figure("straight Hz", *straightPitch);
         t.figure("after the seek Hz", *seekPitch);
         t.figure("straight held dBFS", straightHeld);
         t.figure("after the seek held dBFS", seekHeld);
         EXPECT_NEAR(seekLevel, straightLevel, 1.0);
         EXPECT_NEAR(*seekPitch / *straightPitch, 1.0, 0.01);
         EXPECT_GT(straightHeld, kHeardDecibels);
         EXPECT_NEAR(seekHeld, straightHeld, 2.0);
     }},
    {"NoteStruckJustBeforeASeek", [](ChannelStateFaults& t) {
         noteStruckJustBeforeAMove(t, [](OrvoTunedeck_AudioUnit& unit) { unit.seekSequencer(0.75); });
     }},
    {"NoteStruckJustBeforeAMute", [](ChannelStateFaults& t) {
         noteStruckJustBeforeAMove(t, [](OrvoTunedeck_AudioUnit& unit) { unit.setParameter(kMute, 1.0f); });
     }},
    {"HostResetThenMuteAndUnmute", [](ChannelStateFaults& t) {
         resetThenMuteAndUnmute(t, [](ChannelStateFaults& f) {
             EventListBuilder reset;
             reset.midi(f.now(), {0xB0, 121, 0});
             f.render(0.1, &reset);
         });
     }},
    {"PanicThenMuteAndUnmute", [](ChannelStateFaults& t) {
         resetThenMuteAndUnmute(t, [](ChannelStateFaults& f) { f.unit->setParameter(1183, 1.0f); });
     }},
    // A reverb send from the start (0, then 127), a note at 0.5 to 1 s, the send changed at 2 s: sought back from
    // 2.8 s to 0.25 s, the note rings out as wet (or as dry) as it does played straight.
    {"SeekBackBeforeAReverbSendChange", [](ChannelStateFaults& t) {
         for (const std::uint8_t send : {std::uint8_t{0}, std::uint8_t{127}}) {
             SCOPED_TRACE(static_cast<int>(send));
             t.song({{0.0, b({0xC0, kSquareLead})}, {0.0, b({0xB0, 91, send})}, {1.0, b({0x90, 69, 100})},
                     {2.0, b({0x80, 69, 0})}, {4.0, b({0xB0, 91, static_cast<std::uint8_t>(127 - send)})},
                     {8.0, b({0xB0, 1, 0})}});
             t.start();
             t.render(2.0);
             const double start = t.songStart();
             const double straightTail = std::max(t.peak(start + 1.3, start + 1.8), kSilentDecibels);
             t.render(0.8);
             t.unit->seekSequencer(0.5 / 8.0);
             const double seek = t.seconds();
             t.render(2.0);
             // The note comes 0.25 s after the seek and is released 0.5 s later.
             const double seekTail = std::max(t.peak(seek + 1.05, seek + 1.55), kSilentDecibels);
             t.figure(send == 0 ? "dry tail played straight dBFS" : "wet tail played straight dBFS", straightTail);
             t.figure(send == 0 ? "dry tail after the seek dBFS" : "wet tail after the seek dBFS", seekTail);
             EXPECT_NEAR(seekTail, straightTail, 1.5);
             t.unit->stopSequencer();
             t.render(3.0);
         }
     }},
    // A host note on a channel nothing set plays at the level the tree says (100), as after a window's start.
    {"OneSongOneLevel", [](ChannelStateFaults& t) {
         EventListBuilder fresh;
         fresh.midi(t.now(), {0x90, 60, 100});
         t.render(0.3, &fresh);
         EventListBuilder off;
         off.midi(t.now(), {0x80, 60, 0});
         t.render(3.0, &off);
         const double freshLevel = t.peak(0.1, 0.3);
         EventListBuilder told;
         told.midi(t.now(), {0xB0, 7, 100}).midi(t.now() + 1, {0x90, 60, 100});
         const double from = t.seconds();
         t.render(0.3, &told);
         const double toldLevel = t.peak(from + 0.1, from + 0.3);
         t.figure("fresh unit dBFS", freshLevel);
         t.figure("volume 100 dBFS", toldLevel);
         EXPECT_GT(freshLevel, kHeardDecibels);
         EXPECT_NEAR(freshLevel, toldLevel, 0.25);
     }},
};

TEST_P(ChannelStateFaults, Holds) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Table, ChannelStateFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
