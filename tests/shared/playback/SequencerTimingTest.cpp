/*
 * Checks where and when a single player places its output, driving it cycle by cycle from one
 * thread. The Timing fixture owns a fresh player and the sample time now, which starts at kFrames
 * and advances by each cycle's length. load hands the song to loadAndStart with a callback that
 * runs cycles, and songEvents filters out the player's own reset messages. The cases cover rate
 * and sample-rate scaling, the reset burst at start, loop wraps, the non-looping end, tempo
 * markers, late events, seeking, progress, pause and continue, and conversion again after a
 * sample-rate change. At the default rate one beat is 24000 file samples.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "shared/events/MIDIBytes.h"
#include "shared/events/ChannelStates.h"
#include "shared/playback/AUMIDISequencer.h"
#include "tests/shared/playback/PlayerFixture.h"

namespace {

// This is both the cycle length and the first sample time; starting at kFrames keeps every fixture
// cycle after time zero, where no song events are scheduled.
constexpr AUAudioFrameCount kFrames = 512;

// A player with song loaded and started, driven cycle by cycle from sample time kFrames on.
class Timing : public ::testing::Test {
protected:
    void load(std::vector<SongEvent> song, bool looping = false) {
        loadAndStart(*player, std::move(song), looping, [&] { cycle(); });
    }
    // Processes one cycle starting at now and advances now by its length, so consecutive calls
    // cover contiguous frames.
    std::vector<Out> cycle(AUAudioFrameCount frames = kFrames) {
        auto out = collect(player->process(now, frames));
        now += frames;
        return out;
    }
    // Runs cycles until the song's events (not the player's own messages) total count; returns them.
    std::vector<Out> songEvents(std::size_t count, int maxCycles = 2000) {
        std::vector<Out> all;
        // maxCycles bounds the loop, so a player that stops emitting returns fewer events and the
        // caller's size assertion fails instead of the test hanging.
        for (int i = 0; i < maxCycles && all.size() < count; ++i) {
            for (const Out& event : songEventsOnly(cycle())) {
                all.push_back(event);
            }
        }
        return all;
    }

    foundation::LogCapture capture;
    std::shared_ptr<AUMIDISequencer> player = AUMIDISequencer::create();
    AUEventSampleTime now = kFrames;
};

struct RateCase {
    double rate;
    AUEventSampleTime expected;
};

TEST_F(Timing, NoteAtBeatOneComesOutAtTheScaledFrame) {
    // Beat 1 is 24000 file samples, and output frames are file samples divided by the rate, so
    // rate 2 gives 12000 and rate 0.5 gives 48000.
    for (const RateCase c : {RateCase{1.0, 24000}, RateCase{2.0, 12000}, RateCase{0.5, 48000}}) {
        // A fresh player and clock per case, with the rate set before load, so no case inherits
        // state from the one before.
        player = AUMIDISequencer::create();
        now = kFrames;
        player->setRate(c.rate);
        load({{0.0, b({0xC0, 5})}, {1.0, b({0x90, 60, 100})}});
        const AUEventSampleTime first = now;
        const auto events = songEvents(2);
        ASSERT_EQ(events.size(), 2U) << c.rate;
        // The program change at beat 0 lands on the first frame after load; the note's offset from
        // that frame is the scaled beat.
        EXPECT_EQ(events[0].time, first);
        EXPECT_EQ(events[1].time - first, c.expected) << c.rate;
        EXPECT_EQ(events[1].bytes, b({0x90, 60, 100}));
    }
}

TEST_F(Timing, RateTwoPlacesAnEventSixHundredFileSamplesAheadAtThreeHundred) {
    player->setRate(2.0);
    player->setSamplerate(1200.0);  // beat 1 = 600 file samples
    load({{1.0, b({0x90, 60, 100})}, {100.0, b({0x80, 60, 0})}});
    const AUEventSampleTime first = now;
    const auto out = songEventsOnly(cycle());
    ASSERT_EQ(out.size(), 1U);
    // 600 file samples divided by rate 2 give 300 frames after the start.
    EXPECT_EQ(out[0].time, first + 300);
}

TEST_F(Timing, StartSendsTheResetsAheadOfTheFirstSongEvents) {
    load({{0.0, b({0xC3, 7})}, {0.0, b({0x93, 64, 90})}, {4.0, b({0x83, 64, 0})}});
    const AUEventSampleTime first = now;
    const auto out = cycle();
    // 82 is 16 pedal releases, plus 32 all-notes-off in two rounds over 16 channels, plus 16
    // reset-all-controllers, plus 16 program changes to 0, plus the 2 song events.
    ASSERT_EQ(out.size(), 82U);
    // Pedals up before the notes are let go of, so that nothing hangs under a pedal.
    for (std::size_t c = 0; c < 16; ++c) {
        EXPECT_EQ(out[c].bytes, b({0xB0 + static_cast<int>(c), 64, 0}));
    }
    for (std::size_t i = 16; i < 48; ++i) {
        EXPECT_EQ(out[i].bytes, b({0xB0 + static_cast<int>(i % 16), 123, 0})) << i;
    }
    for (std::size_t c = 0; c < 16; ++c) {
        EXPECT_EQ(out[48 + c].bytes, b({0xB0 + static_cast<int>(c), 121, 0}));
        EXPECT_EQ(out[64 + c].bytes, b({0xC0 + static_cast<int>(c), 0})) << "a program change carries one data byte";
    }
    // The song's own events follow the resets in file order, on the same frame.
    EXPECT_EQ(out[80].bytes, b({0xC3, 7}));
    EXPECT_EQ(out[81].bytes, b({0x93, 64, 90}));
    for (const Out& event : out) {
        EXPECT_EQ(event.time, first);
        EXPECT_EQ(event.cable, 1);
    }
}

TEST_F(Timing, CyclesAtOrBeforeTimeZeroScheduleNoSongEvents) {
    load({{0.0, b({0x90, 60, 100})}, {1.0, b({0x80, 60, 0})}});
    // A cycle at sample time 0 emits only the 80 reset messages and leaves the position at 0; the
    // first song event waits for the next cycle, at frame kFrames.
    EXPECT_EQ(collect(player->process(0, kFrames)).size(), 80U);
    EXPECT_EQ(player->sequencerPositionV(), 0);
    const auto out = collect(player->process(kFrames, kFrames));
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].time, kFrames);
}

TEST_F(Timing, LoopWrapsAndCountsAndReleasesTheRunningNotes) {
    // Last event at 2048 file samples: with 512 frames a pass takes 4 cycles.
    player->setSamplerate(4096.0);
    load({{0.0, b({0x90, 60, 100})}, {1.0, b({0x91, 62, 100})}}, true);
    std::vector<std::int64_t> counts;
    for (int i = 0; i < 12; ++i) {
        const auto out = cycle();
        counts.push_back(player->loopCount());
        if (i == 3) {
            // The first pass ends at the cycle's end: both notes released there, the channels as the song starts
            // them, then the second pass from 0 at the same frame.
            const auto released =
                std::find_if(out.begin(), out.end(), [](const Out& event) { return event.bytes == b({0x90, 60, 0}); });
            ASSERT_NE(released, out.end());
            ASSERT_LT(released + 1, out.end());
            EXPECT_EQ(released[1].bytes, b({0x91, 62, 0}));
            EXPECT_EQ(out.back().bytes, b({0x90, 60, 100}));
            // now has already advanced past this cycle, so this time is the cycle's end frame.
            EXPECT_EQ(out.back().time, now);
            EXPECT_EQ(released->time, now);
        }
        if (i == 4) {
            EXPECT_TRUE(songEventsOnly(out).empty()) << "the second pass began in the cycle before";
        }
    }
    // Wraps happen at the end of cycles 3, 7 and 11; after three wraps the start time sits three
    // passes of 2048 file samples in.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(player->sequencerStartTime(), 3 * 2048);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(Timing, NonLoopingEndStopsPastTheEndAndContinuePlaysFromTheBeginning) {
    player->setSamplerate(4096.0);
    load({{0.0, b({0x90, 60, 100})}, {1.0, b({0x80, 60, 0})}});
    // Four 512-frame cycles reach the last event at 2048 file samples.
    for (int i = 0; i < 4; ++i) {
        cycle();
    }
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GE(player->sequencerPositionV(), player->getDurationInSamples());
    EXPECT_DOUBLE_EQ(player->getProgress(), 1.0);
    EXPECT_GE(player->getPositionInSeconds(), player->getDurationInSeconds());
    // The song's releases on its channel, pedal first; nothing is reset, so the last notes fade as they sound.
    const auto end = cycle();
    ASSERT_EQ(end.size(), 2U);
    EXPECT_EQ(end[0].bytes, b({0xB0, 64, 0}));
    EXPECT_EQ(end[1].bytes, b({0xB0, 123, 0}));
    EXPECT_EQ(player->sequencerPositionV(), 2048);  // a stopped player does not move
    player->_continue();
    const AUEventSampleTime resumed = now;
    const auto out = cycle();
    // The channel as the song starts it, then the song.
    std::size_t restored = 0;
    // Counts the messages a default ChannelStates sends when restoring with argument 1, so the
    // expectation follows that class's contents rather than a fixed number.
    ChannelStates{}.restore(1, [&](std::uint8_t, std::uint8_t, std::uint8_t) { ++restored; });
    ASSERT_EQ(out.size(), restored + 1);
    EXPECT_EQ(out[0].bytes, b({0xB0, 121, 0}));
    EXPECT_EQ(out[3].bytes, b({0xC0, 0}));
    EXPECT_EQ(out.back().bytes, b({0x90, 60, 100}));
    EXPECT_EQ(out.back().time, resumed);
}

// The last event is consumed without being sent: the song still ends (or loops).
TEST_F(Timing, ASkippedLastEventEndsTheSong) {
    // The last event is one of three: a system-exclusive message, a tempo marker, or a note on
    // channel 13, which is muted below; each sits at beat 1.
    const std::vector<SongEvent> lasts = {{1.0, b({0xF0, 0x7E, 0xF7})}, tempoMarker(1.0, 120),
                                          {1.0, b({0x9D, 60, 100})}};
    for (const SongEvent& last : lasts) {
        player = AUMIDISequencer::create();
        player->setSamplerate(4096.0);
        player->mute(13);
        load({{0.0, b({0x90, 60, 100})}, last});
        // Five cycles go past the four that a 2048-sample pass takes at 4096 Hz with 512 frames.
        for (int i = 0; i < 5; ++i) {
            cycle();
        }
        EXPECT_FALSE(player->isPlaying()) << int(last.bytes[0]);
    }
}

TEST_F(Timing, DueTempoMarkersAreCopiedIntoSpecialEventsAndTheSongStaysAsLoaded) {
    player->setSamplerate(4096.0);
    player->mute(13);
    player->setStatusFilter({0xF0});
    load({tempoMarker(0.0, 60), {0.5, b({0x90, 60, 100})}, {1.0, b({0x80, 60, 0})}}, true);
    const AUEventSampleTime first = now;
    cycle();
    // The marker due in the first cycle is copied with that cycle's first frame, a length of 9 and
    // the tempo 60 in byte 2.
    ASSERT_EQ(player->specialEvents().size(), 1U);
    const AUMIDIEvent& marker = player->specialEvents()[0];
    EXPECT_EQ(marker.eventSampleTime, first);
    EXPECT_EQ(marker.length, 9U);
    EXPECT_EQ(midiBytes(marker)[2], 60);
    // The song's own marker keeps its file time, so every later pass plays normally.
    EXPECT_EQ(player->getEventList()[0]->pEvent()->eventSampleTime, 0);
    // Cleared so that the count checked after the loop holds only markers from later passes.
    player->specialEvents().clear();
    // At the marker's 60 beats per minute a pass of 2048 file samples takes eight cycles.
    std::size_t noteOns = 0;
    for (int i = 0; i < 80; ++i) {
        for (const Out& event : cycle()) {
            // Releases go out as velocity 0 or as note-offs, so only velocity 100 counts; 80
            // cycles at 8 per pass give 10 passes.
            noteOns += event.bytes[0] == 0x90 && event.bytes[2] == 100 ? 1 : 0;
        }
    }
    EXPECT_EQ(noteOns, 10U);
    EXPECT_EQ(player->specialEvents().size(), 10U);
    EXPECT_EQ(player->loopCount(), 10);
}

// The song's markers set the tempo factor from their own frame on; the render block's factor from them a cycle later
// is the same.
TEST_F(Timing, TempoMarkersSetTheTempoFactorFromTheirOwnFrame) {
    // A marker of 240 at beat 0 gives a tempo factor of 240 / 120 = 2 before the note at beat 4 is
    // reached.
    load({tempoMarker(0.0, 240), {0.0, b({0xC0, 5})}, {4.0, b({0x90, 60, 100})}, {8.0, b({0x80, 60, 0})}});
    const AUEventSampleTime first = now;
    std::vector<Out> notes;
    for (int i = 0; i < 400 && notes.empty(); ++i) {
        for (const Out& event : songEventsOnly(cycle())) {
            if (event.bytes[0] == 0x90) {
                notes.push_back(event);
            }
        }
        drainTempoMarkers(*player);
    }
    EXPECT_DOUBLE_EQ(player->getTempoFactor(), 2.0);
    ASSERT_EQ(notes.size(), 1U);
    // Beat 4 is 96000 file samples, all of them at factor 2.
    EXPECT_EQ(notes[0].time - first, 96000 / 2);
}

TEST_F(Timing, LateNoteOffsGoOutAtOnceAndLateNoteOnsAreDropped) {
    // Four events sit at beat 0 and a note-off at beat 8; after the seek below, the first four are
    // behind the play position.
    load({{0.0, b({0x90, 60, 100})}, {0.0, b({0xB0, 7, 90})}, {0.0, b({0x80, 61, 0})}, {0.0, b({0x90, 62, 0})},
          {8.0, b({0x80, 60, 0})}});
    cycle();
    player->seekToEvent(0);  // the play position stays: events 0 to 3 are now late
    std::vector<Out> out;
    // Only events stamped kAUEventSampleTimeImmediate are the late ones sent at once.
    for (const Out& event : cycle()) {
        if (event.time == kAUEventSampleTimeImmediate) {
            out.push_back(event);
        }
    }
    // The late note-on with velocity 100 is dropped; the controller, the note-off and the
    // velocity-0 note-on, which acts as a release, go out.
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0].bytes, b({0xB0, 7, 90}));
    EXPECT_EQ(out[1].bytes, b({0x80, 61, 0}));
    EXPECT_EQ(out[2].bytes, b({0x90, 62, 0}));
    // The warning reaches the capture through the main queue, so the comma expression drains the
    // queue before the lines are read.
    const auto lines = (dispatch::MainQueue::shared().drain(), capture.lines());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "AUMIDISequencer::WARNING: A MIDI events is out of the timeframe (in the past) and will be "
                        "scheduled now."),
              lines.end());
}

struct SeekCase {
    double value;
    std::int64_t positionV;
    std::int64_t index;
};

TEST_F(Timing, SeekToAFractionMovesThePositionAndTheNextEvent) {
    // Events at 0, 96000, 240000, 240000 and 480000 file samples.
    const std::vector<SongEvent> song({{0.0, b({0x90, 60, 100})}, {4.0, b({0x80, 60, 0})}, {10.0, b({0x90, 61, 100})},
          {10.0, b({0x90, 62, 100})}, {20.0, b({0x80, 61, 0})}});
    // Loaded without starting, so process applies each seek without moving the position; the
    // song's 480000 samples are the whole range.
    player->load(songConversion(song), std::nullopt, true);
    // 0.5 lands on 240000, whose first event is index 2; 1.5 clamps to the end at 480000, index 4;
    // -1 clamps to 0; 0.25 gives 120000, whose next event is again index 2.
    for (const SeekCase c : {SeekCase{0.5, 240000, 2}, SeekCase{1.5, 480000, 4}, SeekCase{-1.0, 0, 0},
                             SeekCase{0.25, 120000, 2}}) {
        player->seekToPosition(c.value);
        player->process(now, kFrames);  // stopped: the seek takes effect, nothing moves
        EXPECT_EQ(player->sequencerPositionV(), c.positionV) << c.value;
        EXPECT_EQ(player->getCurrentEventIndex(), c.index) << c.value;
    }
}

TEST_F(Timing, ProgressAndDurationsFollowThePosition) {
    player->setSamplerate(44100.0);
    player->load(songConversion({{0.0, b({0x90, 60, 100})}, {3.0, b({0x80, 60, 0})}}), std::nullopt, true);
    EXPECT_EQ(player->getProgress(), 0.0);
    player->process(now, kFrames);
    // At 44100 Hz a beat is 22050 samples, so 3 beats give 66150 samples, or 1.5 seconds; the
    // durations are read after a process call.
    EXPECT_EQ(player->getDurationInSamples(), 66150);
    EXPECT_DOUBLE_EQ(player->getDurationInSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(player->getDurationInBeats(), 3.0);
    player->seekToPosition(0.5);
    player->process(now, kFrames);
    // Half of 66150 is 33075 samples, which is 1.5 beats or 0.75 seconds.
    EXPECT_EQ(player->sequencerPositionV(), 33075);
    EXPECT_DOUBLE_EQ(player->getProgress(), 0.5);
    EXPECT_DOUBLE_EQ(player->getCurrentPositionInBeats(), 1.5);
    EXPECT_DOUBLE_EQ(player->getPositionInSeconds(), 0.75);
}

TEST_F(Timing, PauseAndContinueShiftTheStartTimeAndKeepThePosition) {
    load({{0.0, b({0x90, 60, 100})}, {1.0, b({0x91, 61, 100})}, {4.0, b({0x80, 60, 0})}});
    // Ten cycles leave the position short of the note at beat 1, at 24000.
    for (int i = 0; i < 10; ++i) {
        cycle();
    }
    const std::int64_t position = player->sequencerPositionV();
    const std::int64_t start = player->sequencerStartTime();
    player->pause();
    cycle();
    // Together with the paused cycle the pause lasts 96000 frames; the start time absorbs them,
    // while the position moves only by the resumed cycle.
    now += 96000 - kFrames;
    player->_continue();
    cycle();
    EXPECT_EQ(player->sequencerStartTime(), start + 96000);
    EXPECT_EQ(player->sequencerPositionV(), position + kFrames);
    const auto events = songEvents(1);
    ASSERT_EQ(events.size(), 1U);
    // The next song event is the beat-1 note, so nothing before it is replayed and it is not
    // skipped.
    EXPECT_EQ(events[0].bytes, b({0x91, 61, 100}));
}

TEST_F(Timing, ASongLoadedBeforeTheRateIsSetIsConvertedAgain) {
    load({{0.0, b({0x90, 60, 100})}, {2.0, b({0x80, 60, 0})}});
    for (int i = 0; i < 4; ++i) {
        cycle();
    }
    // The song was converted at 48000 Hz; changing the sample rate converts it again and rescales
    // the position.
    player->setSamplerate(44100.0);
    cycle();
    EXPECT_EQ(player->getDurationInSamples(), 44100);
    EXPECT_DOUBLE_EQ(player->getDurationInSeconds(), 1.0);
    // 2048 frames at 48000 Hz scale to 1881.6, truncated to 1881; adding the 512-frame cycle after
    // the change gives 2393.
    EXPECT_EQ(player->sequencerPositionV(), static_cast<std::int64_t>(4 * kFrames * 44100.0 / 48000.0) + kFrames);
}

TEST_F(Timing, BothListsEmptyGiveNothing) {
    // With no song and no queued messages, process returns null but still records the cycle's
    // sample time.
    EXPECT_EQ(player->process(now, kFrames), nullptr);
    EXPECT_EQ(player->currentSampleTime(), now);
}

}  // namespace
