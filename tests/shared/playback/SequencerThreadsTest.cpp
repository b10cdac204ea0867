/*
 * Drives one player from two threads at once: a render thread calls process with random cycle
 * lengths, while the main thread issues a random mix of transport, song, channel and rate
 * commands. Between those commands it queues numbered controller and system-exclusive messages.
 * Each numbered message encodes its counter, so the render thread can decode it from the event
 * list that process returns. The test demands that every counter arrives exactly once and in
 * order, and that every system-exclusive body arrives unchanged. The main queue is drained now and
 * then and again at the end, because messages that cannot enter the ring at once are handed over
 * through it.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "shared/events/MIDIBytes.h"
#include "shared/playback/AUMIDISequencer.h"
#include "tests/shared/playback/PlayerFixture.h"
#include "tests/support/MainQueueWait.h"

namespace {

// Counters ride in controller messages: channel and controller 102 to 117 carry the high part, the value the low
// seven bits. The player's own controllers (64, 121, 123) stay outside that range.
constexpr int kFirstCounterController = 102;

// Splits the counter into its low seven bits and a high part spread over channel and controller:
// counter 4000 gives high 31, so channel 1, controller 117 and value 32. Counters below 4000 keep
// the high part under 32, so only channels 0 and 1 are used.
void queueCounter(AUMIDISequencer& player, int counter) {
    const int high = counter >> 7;
    player.sendEvent(static_cast<std::uint8_t>(high / 16), 0xB0, static_cast<std::uint8_t>(kFirstCounterController + high % 16),
                     static_cast<std::uint8_t>(counter & 0x7F));
}

// System-exclusive messages of varying length carry a second counter and a checkable body.
std::vector<std::uint8_t> sysexFor(int counter) {
    // The bytes are the start byte, the 0x7D byte the render thread matches on, the counter's high
    // and low seven bits, counter % 200 body bytes and the end byte. Counter 450 gives 3 and 66,
    // then 50 body bytes starting at 66, for a length of 55.
    std::vector<std::uint8_t> bytes{0xF0, 0x7D, static_cast<std::uint8_t>(counter >> 7),
                                    static_cast<std::uint8_t>(counter & 0x7F)};
    const int body = counter % 200;
    for (int i = 0; i < body; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((counter + i) & 0x7F));
    }
    bytes.push_back(0xF7);
    return bytes;
}

// A tempo marker from 60 to 179 is followed by eight short notes a quarter beat apart on channels
// 0 to 2, with keys from 40 to 79, all varied by seed.
std::vector<SongEvent> smallSong(int seed) {
    std::vector<SongEvent> song;
    song.push_back(tempoMarker(0.0, static_cast<std::uint8_t>(60 + seed % 120)));
    for (int i = 0; i < 8; ++i) {
        const auto key = static_cast<std::uint8_t>(40 + (seed + i) % 40);
        song.push_back({i * 0.25, b({0x90 + (i % 3), key, 100})});
        song.push_back({i * 0.25 + 0.2, b({0x80 + (i % 3), key, 0})});
    }
    return song;
}

TEST(SequencerThreads, CommandsAndQueuedMessagesCrossToTheRenderThreadWholeAndInOrder) {
    constexpr int kCounters = 4000;
    constexpr int kSysex = 600;
    foundation::LogCapture capture;
    auto player = AUMIDISequencer::create();

    // giveUp lets the main thread end the render loop even when the handover times out; renderDone
    // is set whenever that loop ends.
    std::atomic<bool> renderDone{false};
    std::atomic<bool> giveUp{false};
    // Written only by the render thread, and read by the main thread only after join.
    std::vector<int> counters;
    std::vector<int> sysexCounters;
    bool sysexIntact = true;
    std::thread render([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<AUAudioFrameCount> frames(64, 1024);
        AUEventSampleTime now = 1;
        while (!giveUp && (counters.size() < static_cast<std::size_t>(kCounters) ||
                           sysexCounters.size() < static_cast<std::size_t>(kSysex))) {
            const AUAudioFrameCount count = frames(random);
            // Only counter controllers and 0x7D system-exclusive messages are recorded, so the
            // player's own resets and the song's notes pass unrecorded.
            for (const AURenderEvent* entry = player->process(now, count); entry != nullptr; entry = entry->head.next) {
                const AUMIDIEvent& event = entry->MIDI;
                const std::uint8_t* bytes = midiBytes(event);
                if ((bytes[0] & 0xF0) == 0xB0 && bytes[1] >= kFirstCounterController &&
                    bytes[1] < kFirstCounterController + 16) {
                    // This is the inverse of queueCounter: channel 1, controller 117 and value 32
                    // decode to 31 * 128 + 32 = 4000.
                    const int high = (bytes[0] & 0x0F) * 16 + (bytes[1] - kFirstCounterController);
                    counters.push_back(high * 128 + bytes[2]);
                } else if (bytes[0] == 0xF0 && event.length >= 5 && bytes[1] == 0x7D) {
                    const int counter = bytes[2] * 128 + bytes[3];
                    // Rebuilds the expected message from its own counter and compares every byte,
                    // so a truncated or spliced message clears the flag.
                    sysexIntact = sysexIntact && std::vector<std::uint8_t>(bytes, bytes + event.length) == sysexFor(counter);
                    sysexCounters.push_back(counter);
                }
            }
            AsideEventList& markers = player->specialEvents();
            for (std::size_t i = 0; i < markers.size(); ++i) {
                // Byte 2 of a marker is divided by 120, so a marker of 240 sets factor 2.0;
                // clearing the list afterwards keeps the next cycle from applying the same markers
                // again.
                player->setTempoFactorFromMarkers(midiBytes(markers[i])[2] / 120.0);
            }
            markers.clear();
            now += count;
            // Paced like a sound card, loosely: unpaced, the loop reports wraps faster than the main queue logs them.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        renderDone = true;
    });

    std::mt19937 random(11);
    int counter = 0;
    int sysex = 0;
    int operation = 0;
    // Counters and system-exclusive messages are issued in increasing order, interleaved at random
    // with commands; cases 14 to 19 queue counters and case 10 queues system-exclusive messages.
    while (counter < kCounters || sysex < kSysex) {
        switch (random() % 20) {
            case 0: player->start(0); break;
            case 1: player->stop(); break;
            case 2: player->pause(); break;
            case 3: player->_continue(); break;
            case 4: player->seekToPosition(std::uniform_real_distribution<double>(0.0, 1.0)(random)); break;
            case 5: player->setRate(0.5 + (random() % 40) / 10.0); break;
            // The seed is the operation count, so each load brings a different tempo and different
            // keys.
            case 6: player->load(songConversion(smallSong(operation)), std::nullopt, random() % 2 == 0); break;
            case 7: player->setLooping(random() % 2 == 0); break;
            case 8: random() % 2 == 0 ? player->mute(static_cast<std::uint8_t>(random() % 16))
                                      : player->unmute(static_cast<std::uint8_t>(random() % 16)); break;
            case 9: player->setSamplerate(random() % 2 == 0 ? 44100.0 : 48000.0); break;
            case 10:
                if (sysex < kSysex) {
                    player->sendEvent(sysexFor(sysex++));
                }
                break;
            case 11:
                (void)player->getProgress();
                (void)player->getDurationInSeconds();
                (void)player->isPlaying();
                (void)player->getRunningNotesCount();
                break;
            case 12: player->setChannel(static_cast<std::uint8_t>(random() % 16)); break;
            case 13: random() % 8 == 0 ? player->reset() : player->solo(static_cast<std::uint8_t>(random() % 16)); break;
            default:
                if (counter < kCounters) {
                    queueCounter(*player, counter++);
                }
                break;
        }
        // Draining every 64 operations hands over queued messages that could not enter the ring
        // yet, while the main thread keeps producing.
        if (++operation % 64 == 0) {
            dispatch::MainQueue::shared().drain();
        }
    }
    // Whatever could not enter the ring yet is handed over by the main queue's timer.
    EXPECT_TRUE(testsupport::drainMainQueueUntil([&] { return renderDone.load(); }))
        << "the render thread never saw every event";
    // Set after the wait whether or not it succeeded, so the join cannot block on a render loop
    // that is still waiting for events.
    giveUp = true;
    render.join();
    dispatch::MainQueue::shared().drain();

    // Stops, resets and loads in between must neither drop nor reorder queued messages, so exactly
    // 0 to 3999 in order is required.
    std::vector<int> expected(kCounters);
    for (int i = 0; i < kCounters; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(counters, expected);
    std::vector<int> expectedSysex(kSysex);
    for (int i = 0; i < kSysex; ++i) {
        expectedSysex[i] = i;
    }
    EXPECT_EQ(sysexCounters, expectedSysex);
    EXPECT_TRUE(sysexIntact);
}

}  // namespace
