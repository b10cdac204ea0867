/*
 * Tests the control side of AUMIDISequencer. Each test drives the player in fixed 512-frame render
 * cycles on an advancing sample clock and checks several things: the order and times of messages
 * queued between cycles, which raw messages are refused, mute and solo filtering, channel moves,
 * rate and tempo clamps, settings replayed after resets, and a staged song that replaces the
 * playing one at a loop wrap. Log lines reach the capture only after the main queue is drained, so
 * every log check drains it first.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "shared/playback/AUMIDISequencer.h"
#include "tests/shared/playback/PlayerFixture.h"

namespace {

// Every cycle renders this many frames, and the clock starts at this value, so the first cycle
// covers samples 512 to 1023.
constexpr AUAudioFrameCount kFrames = 512;

// Log lines are handed over through the main queue, so they appear in the capture only after it
// runs.
std::vector<std::string> drainedLines(const foundation::LogCapture& capture) {
    dispatch::MainQueue::shared().drain();
    return capture.lines();
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Control : public ::testing::Test {
protected:
    // Each call renders one cycle starting at now and then moves now on by kFrames, so returned
    // event times are absolute sample times that follow on without gaps.
    std::vector<Out> cycle() {
        auto out = collect(player->process(now, kFrames));
        now += kFrames;
        return out;
    }
    // Loads and starts song; returns the first cycle.
    std::vector<Out> play(std::vector<SongEvent> song) {
        // The next process call takes the load, and start comes before that call, so the cycle
        // returned here already plays the song from its first event.
        player->load(songConversion(std::move(song)), std::nullopt, true);
        player->start(0);
        return cycle();
    }

    foundation::LogCapture capture;
    std::shared_ptr<AUMIDISequencer> player = AUMIDISequencer::create();
    AUEventSampleTime now = kFrames;
};

TEST_F(Control, QueuedMessagesReleaseTheSongsNotesAndLeaveFirst) {
    // 0.03 beats = 720 samples: due 208 frames into the second cycle.
    play({{0.0, b({0x90, 60, 100})}, {0.0, b({0x91, 64, 90})}, {0.03, b({0x90, 67, 80})}, {8.0, b({0x80, 60, 0})}});
    // Sends program 5 on channel 2. It waits for the next cycle and leaves at that cycle's first
    // frame, after the releases of the notes the song is holding.
    player->sendEvent(2, 0xC0, 5, 0);
    const AUEventSampleTime t = now;
    // This cycle covers samples 1024 to 1535, and the song's 0.03-beat note at 720 samples from
    // the song's start falls 208 frames into it.
    const auto out = cycle();
    ASSERT_EQ(out.size(), 4U);
    EXPECT_EQ(out[0].bytes, b({0x90, 60, 0}));
    EXPECT_EQ(out[1].bytes, b({0x91, 64, 0}));
    EXPECT_EQ(out[2].bytes, b({0xC2, 5})) << "a program change carries one data byte";
    EXPECT_EQ(out[2].cable, 1);
    EXPECT_EQ(out[3].bytes, b({0x90, 67, 80}));  // the song's event of the same cycle comes after
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].time, t);
    }
    EXPECT_EQ(out[3].time, t + 208);
}

// Three messages are refused and logged: the 257-byte one, the empty one, and the channel 0x60
// whose status would pass 0xFF.
TEST_F(Control, DataMessagesKeepTheirBytesAndOversizeOrOverflowingOnesAreRefused) {
    std::vector<std::uint8_t> sysex(256, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    player->sendEvent(b({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    player->sendEvent(sysex);
    player->sendEvent(std::vector<std::uint8_t>(257, 0xF0));
    player->sendEvent(std::vector<std::uint8_t>{});
    player->sendEvent(0x60, 0xB0, 1, 2);  // 0xB0 + 0x60 > 0xFF
    player->sendEvent(0x4F, 0xB0, 1, 2);  // 0xFF exactly
    const auto out = cycle();
    ASSERT_EQ(out.size(), 3U);
    EXPECT_EQ(out[0].bytes, b({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(out[0].type, AURenderEventMIDISysEx);
    EXPECT_EQ(out[0].cable, 0);
    EXPECT_EQ(out[1].bytes, sysex);
    EXPECT_EQ(out[2].bytes, b({0xFF})) << "a system reset is one byte";
    const auto lines = drainedLines(capture);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("AUMIDISequencer::sendEvent() : ERROR: "); }),
              3);
}

TEST_F(Control, SoloAfterMuteAllLetsEveryChannelPassAndCutsTheOthers) {
    player->muteAll();
    player->solo(3);
    const auto out = cycle();
    // muteAll's sixteen All Notes Off, then solo's fifteen.
    ASSERT_EQ(out.size(), 31U);
    std::vector<std::uint8_t> soloed;
    for (std::size_t i = 16; i < out.size(); ++i) {
        EXPECT_EQ(out[i].bytes[1], 123);
        soloed.push_back(out[i].bytes[0]);
    }
    // Channel 3 is the soloed one, so solo sends no All Notes Off for it.
    EXPECT_EQ(std::count(soloed.begin(), soloed.end(), 0xB3), 0);
    EXPECT_EQ(player->channelFilter().size(), 16U);
}

TEST_F(Control, MutedChannelsAreFilteredAndUnmutedOnesPlayAgain) {
    player->mute(1);
    // Channel 1 is muted before the first cycle, so both of its beat-0 events are dropped and only
    // channel 0's note gets through.
    const auto first = songEventsOnly(play({{0.0, b({0x90, 60, 100})}, {0.0, b({0x91, 61, 100})},
                                            {0.03, b({0x91, 62, 100})}, {8.0, b({0x80, 60, 0})}}));
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].bytes, b({0x90, 60, 100}));
    player->unmute(1);
    EXPECT_EQ(player->channelFilter().size(), 16U);
    std::vector<Out> later;
    // Four cycles reach sample 2560 of the song. That is past the channel 1 note at 720 but far
    // short of beat 8 at 192000, so exactly one song event should appear.
    for (int i = 0; i < 4; ++i) {
        for (const Out& event : songEventsOnly(cycle())) {
            later.push_back(event);
        }
    }
    ASSERT_EQ(later.size(), 1U);
    EXPECT_EQ(later[0].bytes, b({0x91, 62, 100}));
}

TEST_F(Control, SetChannelMovesChannelMessagesOnlyAndRefusesChannelSixteen) {
    const std::vector<SongEvent> song = {{0.0, b({0x93, 60, 100})}, {0.0, b({0xE0, 0, 64})},
                                         {0.0, b({0xF0, 0x7E, 0xF7})}, {0.0, b({0xFF, 0x01, 0x00})},
                                         tempoMarker(0.0, 120)};
    player->load(songConversion(song), std::nullopt, true);
    // The comma expression runs a cycle first, so the player has taken the load before the event
    // list is read.
    const auto original = (cycle(), player->getEventList());
    player->setChannel(5);
    // Channel 16 is outside 0–15, so it is refused and logged, and the current channel stays 5.
    player->setChannel(16);
    cycle();
    const auto moved = player->getEventList();
    ASSERT_EQ(moved.size(), original.size());
    std::vector<std::uint8_t> statuses;
    for (const auto& event : moved) {
        statuses.push_back(event->data()[0]);
    }
    // Only channel voice statuses move to channel 5; system exclusive, meta and the tempo marker
    // (0xFD) keep their status bytes.
    EXPECT_EQ(statuses, b({0x95, 0xE5, 0xF0, 0xFF, 0xFD}));
    EXPECT_EQ(original[0]->data()[0], 0x93);  // the song handed in is never written
    EXPECT_EQ(player->currentChannel(), 5);
    EXPECT_TRUE(contains(drainedLines(capture), "AUMIDISequencer::ERROR: The channel is invalid."));
}

TEST_F(Control, ClampsAndResetKeepTheRate) {
    // Rates are clamped to the range 0.1–10, as the next asserts show: 0.01 becomes 0.1 and 50
    // becomes 10.
    player->setRate(0.01);
    EXPECT_DOUBLE_EQ(player->getRate(), 0.1);
    player->setRate(50.0);
    EXPECT_DOUBLE_EQ(player->getRate(), 10.0);
    player->setRate(2.0);
    player->setTempoFactor(0.0);
    // The tempo factor of 0 reads back as the 0.1 floor only after a cycle has taken it.
    cycle();
    EXPECT_DOUBLE_EQ(player->getTempoFactor(), 0.1);
    // After reset and a cycle, the rate set before the reset stays, while the tempo factor goes
    // back to 1 and the song is gone.
    player->reset();
    cycle();
    EXPECT_DOUBLE_EQ(player->getRate(), 2.0);
    EXPECT_DOUBLE_EQ(player->getTempoFactor(), 1.0);
    EXPECT_TRUE(player->isEmpty());
}

// Settings come back once after the resets that took them: after a stop asked for and when asked to; not when nothing
// reset them (the song's end leaves the channels as the song left them), and not when a newer one of their kind went
// out after the reset. Other messages are not kept.
TEST_F(Control, KeptSettingsGoOutOnceAfterTheResetsThatTookThem) {
    struct Case {
        const char* name;
        std::function<void(AUMIDISequencer&)> act;
        std::vector<std::vector<std::uint8_t>> sent;  // besides the resets and releases
    };
    const Case cases[] = {
        {"nothing", [](AUMIDISequencer&) {}, {}},
        {"a stop", [](AUMIDISequencer& p) { p.stop(); }, {b({0xB1, 7, 90}), b({0xC1, 40})}},
        {"a start (which stops first) and the song's end in its first cycle, which resets nothing",
         [](AUMIDISequencer& p) {
             p.load(songConversion({{0.0, b({0x90, 60, 100})}}), std::nullopt, true);
             p.start(0);
         },
         {b({0xB1, 7, 90}), b({0xC1, 40}), b({0x90, 60, 100})}},
        {"a restore", [](AUMIDISequencer& p) { p.restoreSettings(); }, {b({0xB1, 7, 90}), b({0xC1, 40})}},
        {"a stop, then a newer volume",
         [](AUMIDISequencer& p) {
             p.stop();
             p.sendSetting(1, 0xB0, 7, 100);
         },
         {b({0xB1, 7, 100}), b({0xC1, 40})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh player, but now keeps counting up across cases.
        player = AUMIDISequencer::create();
        player->sendSetting(1, 0xB0, 7, 90);
        player->sendSetting(1, 0xC0, 40, 0);
        // This controller goes out through sendEvent, not sendSetting, so it never appears among
        // the replayed settings.
        player->sendEvent(2, 0xB0, 10, 5);
        cycle();
        c.act(*player);
        std::vector<std::vector<std::uint8_t>> sent;
        // Three cycles are enough for a replay to appear, and they show it is sent only once.
        for (int cycles = 0; cycles < 3; ++cycles) {
            for (const Out& event : songEventsOnly(cycle())) sent.push_back(event.bytes);
        }
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(Control, OnlyChannelSettingsAreKept) {
    player->sendSetting(1, 0x90, 60, 100);
    player->sendSetting(1, 0xB0, 64, 127);
    player->sendSetting(16, 0xC0, 1, 0);
    // Nothing at all goes out: not the note-on, not the pedal controller 64, and not the message
    // for channel 16.
    EXPECT_TRUE(cycle().empty());
    EXPECT_TRUE(contains(drainedLines(capture), "AUMIDISequencer::sendSetting() : ERROR: The status 144 on channel 1 "
                                                "with data 60 is no channel setting; the message is not sent."));
}

TEST_F(Control, StartWithoutASongLogsAndStaysStopped) {
    player->start(0);
    // The cycle still returns 80 messages even though no song plays.
    EXPECT_EQ(cycle().size(), 80U);
    EXPECT_FALSE(player->isPlaying());
    const auto lines = drainedLines(capture);
    EXPECT_EQ(lines, (std::vector<std::string>{"AUMIDISequencer::stop()", "AUMIDISequencer::seek(0.0)",
                                               "AUMIDISequencer::start() at 0",
                                               "AUMIDISequencer::ERROR: There is no MIDI data available for playing."}));
}

TEST_F(Control, DumpoutPrintsEveryEvent) {
    // At the 48000 rate that the first test's 720-sample figure implies, beat 1.0 becomes sample
    // 24000. The two-byte program change is printed with three fields.
    player->load(songConversion({{0.0, b({0x90, 60, 100})}, {1.0, b({0xC0, 5})}}), std::nullopt, true);
    cycle();
    dispatch::MainQueue::shared().drain();
    // Clearing here drops the load's own log lines, so only dumpout's lines remain to compare.
    capture.clear();
    player->dumpout();
    EXPECT_EQ(drainedLines(capture),
              (std::vector<std::string>{"AUMIDISequencer: The following MIDI data is loaded and scheduled for playing: ",
                                        " - 0 : (144, 60, 100)", " - 24000 : (192, 5, 0)"}));
}

// Records each delegate callback in the order it arrives; the calls reach it through the main
// queue.
class Recorder : public AUMIDISequencerDelegate {
public:
    void onSequencerEnd() override { calls.push_back("end"); }
    void onSequencerLoop(std::int64_t loopCount) override { calls.push_back("loop " + std::to_string(loopCount)); }
    void onSequencerFileLoaded() override { calls.push_back("loaded"); }
    std::vector<std::string> calls;
};

TEST_F(Control, AStagedSongIsSwappedInAtTheNextWrapAndTheDelegateHearsOfIt) {
    auto delegate = std::make_shared<Recorder>();
    player->setDelegate(delegate);
    // At a rate of 4096 a beat is 2048 samples. The first song's 1.0-beat end therefore falls
    // after four cycles, and the staged song's 0.5 beat takes two cycles.
    player->setSamplerate(4096.0);
    player->setLooping(true);
    play({{0.0, b({0x90, 60, 100})}, {1.0, b({0x80, 60, 0})}});
    // The staged song is named and, per the expected calls, is reported as loaded before the
    // second wrap. It plays from that wrap on, with "loop 2" and "loop 3" for its passes.
    player->load(songConversion({{0.0, b({0x92, 70, 100})}, {0.5, b({0x82, 70, 0})}}), std::string("next.mid"),
                 false);
    player->start(0);
    // The notes played (each pass begins by giving the channels the song's start state).
    std::vector<Out> song;
    for (int i = 0; i < 8; ++i) {
        for (const Out& event : songEventsOnly(cycle())) {
            // The mask 0xE0 keeps statuses 0x80–0x9F, which covers both note-offs and note-ons.
            if ((event.bytes[0] & 0xE0) == 0x80) song.push_back(event);
        }
    }
    dispatch::MainQueue::shared().drain();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"loaded", "loop 1", "loaded", "loop 2", "loop 3"}));
    ASSERT_GE(song.size(), 4U);
    EXPECT_EQ(song[0].bytes, b({0x90, 60, 100}));
    // Entries 0 and 1 are the first song's single pass, so entry 2 is the first note of the
    // swapped-in song.
    EXPECT_EQ(song[2].bytes, b({0x92, 70, 100}));
    EXPECT_DOUBLE_EQ(player->getDurationInBeats(), 0.5);
    EXPECT_EQ(player->currentFile(), std::optional<std::string>("next.mid"));
}

}  // namespace
