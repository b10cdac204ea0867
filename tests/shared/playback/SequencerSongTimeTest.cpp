// The song's own time in the file player as the window drives it: cycles of changing sizes, the render block taking
// the tempo markers after each; the tempo after a jump, the pedals after a jump, and no drift over many minutes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/events/ChannelStates.h"
#include "shared/playback/AUMIDISequencer.h"
#include "tests/shared/playback/PlayerFixture.h"

namespace {

constexpr double kRate = 48000.0;

class SongTime : public ::testing::Test {
public:
    void load(std::vector<SongEvent> song, bool looping = false) {
        loadAndStart(*player, std::move(song), looping, [&] { cycle(); });
    }
    // One render cycle of a size between 1 and 1024 frames, the markers drained as the render block does.
    std::vector<Out> cycle() {
        const auto frames = static_cast<AUAudioFrameCount>(std::uniform_int_distribution<int>(1, 1024)(random));
        cycleStart = now;
        auto out = collect(player->process(now, frames));
        drainTempoMarkers(*player);
        now += frames;
        for (const Out& event : out) {
            if ((event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0) {
                noteOns.push_back(event);
            }
        }
        return out;
    }
    // Runs cycles until done() holds (at most limit cycles).
    void runUntil(const std::function<bool()>& done, int limit = 200000) {
        for (int i = 0; i < limit && !done(); ++i) {
            cycle();
        }
    }
    // Runs cycles until count more note-ons came; returns them.
    std::vector<Out> nextNoteOns(std::size_t count) {
        noteOns.clear();
        runUntil([&] { return noteOns.size() >= count; });
        return noteOns;
    }
    // Issues a command and runs the cycle that takes it; returns that cycle's start and messages.
    std::vector<Out> commandCycle(const std::function<void()>& command) {
        command();
        noteOns.clear();
        return cycle();
    }

    std::mt19937 random{38};
    std::shared_ptr<AUMIDISequencer> player = AUMIDISequencer::create();
    AUEventSampleTime now = 512;
    AUEventSampleTime cycleStart = 0;
    std::vector<Out> noteOns;
};

// A note of key at beats, a quarter beat long, on channel 0.
void addNote(std::vector<SongEvent>& song, double beats, int key) {
    song.push_back({beats, b({0x90, key, 100})});
    song.push_back({beats + 0.25, b({0x80, key, 0})});
}

// Notes on every beat from `from` up to (not including) `to`, key 60 + beat.
void addNotes(std::vector<SongEvent>& song, int from, int to) {
    for (int beat = from; beat < to; ++beat) {
        addNote(song, beat, 60 + beat);
    }
}

// 120 beats per minute (no marker) that turns to 60 at beat 4; notes on beats 0 to 7.
std::vector<SongEvent> slowingSong() {
    std::vector<SongEvent> song;
    addNotes(song, 0, 4);
    song.push_back(tempoMarker(4.0, 60));
    addNotes(song, 4, 8);
    return song;
}

// 60 beats per minute, then 180 from beat 8; notes on beats 0 to 15, a volume change at beat 16.
std::vector<SongEvent> quickeningSong() {
    std::vector<SongEvent> song{tempoMarker(0.0, 60)};
    addNotes(song, 0, 8);
    song.push_back(tempoMarker(8.0, 180));
    addNotes(song, 8, 16);
    song.push_back({16.0, b({0xB0, 7, 100})});
    return song;
}

struct TempoCase {
    std::string what;
    std::vector<SongEvent> song;
    bool looping;
    // Plays the song to the point of the jump and makes it; the cycle after the jump is the first of what is checked.
    std::function<void(SongTime&)> jump;
    // Frames of the next note-ons from the start of the first cycle after the jump.
    std::vector<AUEventSampleTime> frames;
    std::vector<int> keys;
    // The jump's own cycle began the next pass (a wrap): the frames count from that pass's first note.
    bool beganInTheJumpsCycle = false;
};

TEST_F(SongTime, AJumpTakesTheTempoThatHoldsAtTheNewPosition) {
    const std::vector<TempoCase> cases = {
        {"played again after its end", slowingSong(), false,
         [](SongTime& t) {
             t.runUntil([&] { return !t.player->isPlaying(); });
             t.player->start(0);
         },
         {0, 24000, 48000, 72000}, {60, 61, 62, 63}},
        {"looped", slowingSong(), true, [](SongTime& t) { t.runUntil([&] { return t.player->loopCount() == 1; }); },
         {0, 24000, 48000, 72000}, {60, 61, 62, 63}, true},
        {"sought back to its start", slowingSong(), false,
         [](SongTime& t) {
             t.runUntil([&] { return !t.noteOns.empty() && t.noteOns.back().bytes[1] == 65; });
             t.player->seekToPosition(0.0);
         },
         {0, 24000, 48000, 72000}, {60, 61, 62, 63}},
        {"stopped in its slow part and started again", slowingSong(), false,
         [](SongTime& t) {
             t.runUntil([&] { return !t.noteOns.empty() && t.noteOns.back().bytes[1] == 65; });
             t.player->stop();
             t.cycle();
             t.player->start(0);
         },
         {0, 24000, 48000}, {60, 61, 62}},
        // The last event at beat 16 is 384000 file samples; 0.09375 of it is beat 1.5.
        {"sought from its 180 part back into its 60 part", quickeningSong(), false,
         [](SongTime& t) {
             t.runUntil([&] { return !t.noteOns.empty() && t.noteOns.back().bytes[1] == 70; });
             t.player->seekToPosition(0.09375);
         },
         {24000, 72000, 120000}, {62, 63, 64}},
    };
    for (const TempoCase& c : cases) {
        SCOPED_TRACE(c.what);
        player = AUMIDISequencer::create();
        load(c.song, c.looping);
        c.jump(*this);
        AUEventSampleTime first = cycleStart;
        if (c.beganInTheJumpsCycle) {
            ASSERT_FALSE(noteOns.empty());
            first = noteOns.back().time;
            noteOns.erase(noteOns.begin(), noteOns.end() - 1);
        } else {
            noteOns.clear();
            cycle();
            first = cycleStart;
        }
        runUntil([&] { return noteOns.size() >= c.frames.size(); });
        ASSERT_GE(noteOns.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(noteOns[i].bytes[1], c.keys[i]) << i;
            EXPECT_EQ(noteOns[i].time - first, c.frames[i]) << "key " << c.keys[i];
        }
    }
}

// Channel 0 holds the pedal over its first note until beat 4; channel 1 plays a note at beat 6.
std::vector<SongEvent> pedalSong() {
    return {{0.0, b({0xB0, 64, 127})}, {0.0, b({0x90, 60, 100})}, {1.0, b({0x80, 60, 0})},
            {4.0, b({0xB0, 64, 0})},   {6.0, b({0x91, 64, 100})}, {7.0, b({0x81, 64, 0})}};
}

// A song that ends with the pedal of channel 2 down.
std::vector<SongEvent> pedalDownAtTheEnd() {
    return {{0.0, b({0x92, 60, 100})}, {0.5, b({0xB2, 64, 127})}, {1.0, b({0x82, 60, 0})}};
}

std::vector<std::vector<std::uint8_t>> releasesOf(std::initializer_list<int> channels) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int channel : channels) {
        for (int controller : {64, 66, 123}) {
            out.push_back(b({0xB0 + channel, controller, 0}));
        }
    }
    return out;
}

TEST_F(SongTime, ASeekPastThePedalsReleaseLetsGoOfTheNoteAndThePedal) {
    load(pedalSong());
    runUntil([&] { return player->sequencerPositionV() > 48000; });
    // The last event at beat 7 is 168000 file samples; 0.75 of it is beat 5.25.
    const auto out = commandCycle([&] { player->seekToPosition(0.75); });
    std::vector<std::vector<std::uint8_t>> messages;
    for (const Out& event : out) {
        EXPECT_EQ(event.time, cycleStart);
        messages.push_back(event.bytes);
    }
    // Both channels of the song let go, the pedal and what it holds; then each gets the state of the new place: the
    // pedal the song lifted at beat 4 stays up, everything else as the song started.
    std::vector<std::vector<std::uint8_t>> expected = releasesOf({0, 1});
    ChannelStates atBeat5;
    atBeat5.take(0xB0, 64, 127);
    atBeat5.take(0xB0, 64, 0);
    atBeat5.restore(0b11, [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        expected.push_back((status & 0xF0) == 0xC0 ? b({status, data1}) : b({status, data1, data2}));
    });
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(messages.back(), b({0xB1, 64, 0}));
    const AUEventSampleTime jumped = cycleStart;
    const auto later = nextNoteOns(1);
    ASSERT_EQ(later.size(), 1U);
    EXPECT_EQ(later[0].bytes, b({0x91, 64, 100})) << "the song's next note is not cut";
    EXPECT_EQ(later[0].time - jumped, 144000 - 126000);
}

TEST_F(SongTime, ALoopingSongThatEndsWithThePedalDownLetsGoOfItAtTheWrap) {
    load(pedalDownAtTheEnd(), true);
    std::vector<Out> out;
    for (int i = 0; i < 1000 && player->loopCount() == 0; ++i) {
        out = cycle();
    }
    ASSERT_EQ(player->loopCount(), 1);
    std::vector<std::vector<std::uint8_t>> messages;
    for (const Out& event : out) {
        messages.push_back(event.bytes);
    }
    // After the song's last event, at its frame: the releases, then the channel as the song starts it (its pedal up),
    // then the next pass, which starts as the song does.
    std::vector<std::vector<std::uint8_t>> expected{b({0x82, 60, 0})};
    for (const auto& release : releasesOf({2})) {
        expected.push_back(release);
    }
    ChannelStates{}.restore(0b100, [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        expected.push_back((status & 0xF0) == 0xC0 ? b({status, data1}) : b({status, data1, data2}));
    });
    expected.push_back(b({0x92, 60, 100}));
    ASSERT_GE(messages.size(), expected.size());
    const std::vector<std::vector<std::uint8_t>> tail(messages.end() - static_cast<long>(expected.size()),
                                                      messages.end());
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(tail[tail.size() - 2], b({0xB2, 64, 0}));
    EXPECT_EQ(out.back().time, out[out.size() - expected.size()].time) << "the next pass begins at the wrap's frame";
}

// Beats to seconds through a list of (beat, beats per minute) changes, 120 before the first.
double secondsAt(const std::vector<std::pair<double, double>>& tempos, double beats) {
    double seconds = 0.0;
    double at = 0.0;
    double bpm = 120.0;
    for (const auto& [changeBeats, changeBpm] : tempos) {
        if (changeBeats > beats) {
            break;
        }
        seconds += (changeBeats - at) * 60.0 / bpm;
        at = changeBeats;
        bpm = changeBpm;
    }
    return seconds + (beats - at) * 60.0 / bpm;
}

TEST_F(SongTime, ManyMinutesOfChangingTemposKeepEveryNoteOnItsFrame) {
    // Tempos between 96 and 140 beats per minute, changing every 12 beats, for about 14 minutes; notes on every
    // quarter of a beat of varying length.
    const std::vector<double> bpms = {96.0, 140.0, 113.7, 128.0, 101.3, 137.9, 120.0, 99.0};
    std::vector<std::pair<double, double>> tempos;
    std::vector<SongEvent> song;
    for (int beat = 0; beat < 1700; ++beat) {
        if (beat % 12 == 0) {
            const double bpm = bpms[static_cast<std::size_t>(beat / 12) % bpms.size()];
            tempos.emplace_back(beat, bpm);
            song.push_back(tempoMarker(beat, bpm));
        }
        for (int quarter = 0; quarter < 4; ++quarter) {
            const double at = beat + quarter * 0.25;
            song.push_back({at, b({0x90, 40 + (beat + quarter) % 40, 100})});
            song.push_back({at + 0.125 * (1 + quarter % 2), b({0x80, 40 + (beat + quarter) % 40, 0})});
        }
    }
    std::stable_sort(song.begin(), song.end(), [](const SongEvent& x, const SongEvent& y) { return x.beats < y.beats; });
    load(song);
    cycle();
    const AUEventSampleTime songStart = cycleStart;
    std::vector<Out> played;
    while (player->isPlaying()) {
        for (const Out& event : songEventsOnly(cycle())) {
            played.push_back(event);
        }
    }
    ASSERT_EQ(played.size(), song.size() - tempos.size() - 1) << "all but the first note-on and the markers";
    std::size_t next = 0;
    std::int64_t worst = 0;
    for (const SongEvent& event : song) {
        if (event.bytes[0] == 0xFD || (event.beats == 0.0 && event.bytes[0] == 0x90)) {
            continue;
        }
        const auto expected = static_cast<AUEventSampleTime>(songStart + secondsAt(tempos, event.beats) * kRate);
        const std::int64_t off = played[next].time - expected;
        worst = std::max(worst, std::abs(off));
        ASSERT_LE(std::abs(off), 1) << "beat " << event.beats << " at " << secondsAt(tempos, event.beats) << " s";
        ++next;
    }
    EXPECT_GT(secondsAt(tempos, song.back().beats), 14 * 60.0);
    RecordProperty("worst_frames", static_cast<int>(worst));
}

}  // namespace
