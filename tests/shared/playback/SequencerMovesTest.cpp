// What the file player's moves leave on the channels: a write after a seek stands, a short loop plays its passes
// back to back inside a cycle, and a long song sought across its snapshots gives every channel the state of playing
// from the start.

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "shared/events/ChannelStates.h"
#include "shared/playback/AUMIDISequencer.h"
#include "shared/playback/SequencerSong.h"
#include "tests/shared/playback/PlayerFixture.h"

namespace {

constexpr AUAudioFrameCount kFrames = 512;

class Moves : public ::testing::Test {
public:
    void load(std::vector<SongEvent> song, bool looping = false) {
        loadAndStart(*player, std::move(song), looping, [&] { cycle(); });
    }
    // One render cycle; what it sends also goes to the synthesizer model.
    std::vector<Out> cycle() {
        auto out = collect(player->process(now, kFrames));
        drainTempoMarkers(*player);
        now += kFrames;
        for (const Out& event : out) synthesizer.take(event.bytes.data(), event.bytes.size());
        return out;
    }

    std::shared_ptr<AUMIDISequencer> player = AUMIDISequencer::create();
    AUEventSampleTime now = 512;
    // What the synthesizer holds after the messages the player sent.
    ChannelStates synthesizer;
};

// Channel 0 at volume 90, pan 30, program 2 and reverb send 10 from the start, then a note on every beat to beat 8.
std::vector<SongEvent> settingSong() {
    std::vector<SongEvent> song{{0.0, b({0xB0, 7, 90})}, {0.0, b({0xB0, 10, 30})}, {0.0, b({0xC0, 2})},
                                {0.0, b({0xB0, 91, 10})}};
    for (int beat = 0; beat < 8; ++beat) {
        song.push_back({static_cast<double>(beat), b({0x90, 60 + beat, 100})});
        song.push_back({beat + 0.5, b({0x80, 60 + beat, 0})});
    }
    return song;
}

TEST_F(Moves, AWriteAfterASeekInTheSameCycleStandsOverTheSeeksRestore) {
    struct Case {
        const char* name;
        std::function<void(AUMIDISequencer&)> commands;
        std::uint8_t controller;  // 128: the program
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"a level after a seek", [](AUMIDISequencer& p) { p.seekToPosition(0.25); p.sendSetting(0, 0xB0, 7, 32); }, 7,
         32},
        {"a level after a seek to an event",
         [](AUMIDISequencer& p) { p.seekToEvent(6); p.sendSetting(0, 0xB0, 7, 32); }, 7, 32},
        {"a pan after a seek", [](AUMIDISequencer& p) { p.seekToPosition(0.5); p.sendSetting(0, 0xB0, 10, 100); }, 10,
         100},
        {"a program after a seek", [](AUMIDISequencer& p) { p.seekToPosition(0.5); p.sendSetting(0, 0xC0, 7, 0); },
         128, 7},
        {"a controller sent after a seek", [](AUMIDISequencer& p) { p.seekToPosition(0.5); p.sendEvent(0, 0xB0, 91, 64); },
         91, 64},
        // Written before the seek, the level gives way to the song's own, as playing from the start would.
        {"a level before a seek", [](AUMIDISequencer& p) { p.sendSetting(0, 0xB0, 7, 32); p.seekToPosition(0.5); }, 7,
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player = AUMIDISequencer::create();
        synthesizer = ChannelStates{};
        load(settingSong());
        for (int i = 0; i < 40; ++i) cycle();
        c.commands(*player);
        cycle();
        const ChannelStates::Channel& channel = synthesizer.channel(0);
        EXPECT_EQ(c.controller == 128 ? channel.program : channel.controllers[c.controller], c.expected);
    }
}

// A loop of 200 samples at 512-frame cycles: each pass begins where the last ended, inside the cycle.
TEST_F(Moves, ALoopShorterThanACyclePlaysEveryPassBackToBack) {
    player->setSamplerate(4096.0);  // 2048 samples a beat
    constexpr double kSample = 1.0 / 2048.0;
    load({{0.0, b({0x90, 60, 100})}, {100 * kSample, b({0x80, 60, 0})}, {200 * kSample, b({0xB0, 1, 0})}}, true);
    std::vector<AUEventSampleTime> onsets;
    for (int i = 0; i < 8; ++i) {
        for (const Out& event : cycle()) {
            if (event.bytes[0] == 0x90 && event.bytes[2] > 0) onsets.push_back(event.time);
        }
    }
    ASSERT_GE(onsets.size(), 8U * kFrames / 200 - 2);
    for (std::size_t i = 1; i < onsets.size(); ++i) EXPECT_EQ(onsets[i] - onsets[i - 1], 200) << "pass " << i;
    // One wrap after each pass, the last one's perhaps still to come.
    EXPECT_GE(player->loopCount(), static_cast<std::int64_t>(onsets.size()) - 1);
    EXPECT_LE(player->loopCount(), static_cast<std::int64_t>(onsets.size()));
}

// Every channel message the synthesizer acts on, on five channels, for 5,000 events.
std::shared_ptr<SequencerSong> longSong() {
    auto song = std::make_shared<SequencerSong>();
    std::mt19937 random(47);
    const auto draw = [&](int below) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, below - 1)(random)); };
    for (int index = 0; index < 5000; ++index) {
        const auto channel = static_cast<std::uint8_t>(index % 5);
        std::array<std::uint8_t, 3> bytes{};
        switch (draw(9)) {
            case 0: bytes = {static_cast<std::uint8_t>(0xC0 | channel), draw(128), 0}; break;
            case 1: bytes = {static_cast<std::uint8_t>(0xB0 | channel), draw(2) == 0 ? std::uint8_t{0} : std::uint8_t{32}, draw(3)}; break;
            case 2: bytes = {static_cast<std::uint8_t>(0xB0 | channel), draw(120), draw(128)}; break;
            case 3: bytes = {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(96 + draw(6)), draw(3)}; break;
            case 4: bytes = {static_cast<std::uint8_t>(0xB0 | channel), 6, draw(128)}; break;
            case 5: bytes = {static_cast<std::uint8_t>(0xE0 | channel), draw(128), draw(128)}; break;
            case 6: bytes = {static_cast<std::uint8_t>(0xB0 | channel), 99, 120}; break;
            default: bytes = {static_cast<std::uint8_t>(0x90 | channel), draw(128), draw(128)}; break;
        }
        const std::uint32_t length = (bytes[0] & 0xF0) == 0xC0 ? 2 : 3;
        song->events.push_back(std::make_shared<AUMIDIEventEx>(8, bytes.data(), length, index * 10));
    }
    song->prepare();
    return song;
}

std::vector<std::array<std::uint8_t, 3>> restored(const ChannelStates& states) {
    std::vector<std::array<std::uint8_t, 3>> messages;
    states.restore(ChannelStates::kAllChannels, [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        messages.push_back({status, data1, data2});
    });
    return messages;
}

TEST(SequencerSongStates, ALongSongSoughtAcrossItsSnapshotsHoldsWhatPlayingFromTheStartHolds) {
    const auto song = longSong();
    ASSERT_GE(song->states.size(), 4U) << "the song crosses several snapshots";
    constexpr std::size_t kInterval = SequencerSong::kStateInterval;
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}, kInterval - 1, kInterval, kInterval + 1,
                                    2 * kInterval - 1, 2 * kInterval, 2 * kInterval + 1, 3 * kInterval - 1,
                                    3 * kInterval, 3 * kInterval + 1, 4 * kInterval, 4 * kInterval + 7,
                                    song->size() - 1, song->size()}) {
        ChannelStates straight;
        for (std::size_t at = 0; at < index; ++at) straight.take(song->events[at]->data(), song->events[at]->length());
        EXPECT_EQ(restored(song->statesBefore(index)), restored(straight)) << "before event " << index;
    }
}

}  // namespace
