// The most events the library's file player holds of a file: a file of more is refused before its events are made.
#include "sampler/src/midi/korvel_player.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/sampler/support/midi_fixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using midi_fixture::Bytes;
using midi_fixture::chunk;
using midi_fixture::header;

// The most events the player holds of a file, by its number.
constexpr size_t EVENT_LIMIT = 23068672;

// One track of `changes` program changes (two bytes an event in running status), then `extra` events of four bytes
// each (delta time and a three-byte event) and the track's end.
Bytes dense_track(size_t changes, size_t extra, const Bytes& event)
{
    Bytes events(3 + 2 * (changes - 1) + 4 * extra + 4);
    events[1] = 0xC0;
    size_t at = 3;
    for (size_t i = 1; i < changes; i++, at += 2) {
        events[at + 1] = static_cast<uint8_t>(i & 0x7F);
    }
    for (size_t i = 0; i < extra; i++, at += 4) {
        std::copy(event.begin(), event.end(), events.begin() + static_cast<long>(at) + 1);
    }
    events[at + 1] = 0xFF;
    events[at + 2] = 0x2F;
    return midi_fixture::cat({header(0, 1, 96), chunk("MTrk", events)});
}

struct OverTheLimit {
    const char* name;
    size_t extra; // besides the program changes
    Bytes event;  // each extra event
};

// A file of one event more than the player holds is refused naming the limit, whatever the events' kinds, and nothing
// of it is kept. All its events are counted before any is made: the load holds little more than the file's bytes
// (where it made the events first, it would hold 20 bytes of records a byte).
TEST(LibraryEventLimit, AFileOfOneEventMoreThanThePlayerHoldsIsRefusedNamingTheLimitBeforeItsEventsAreMade)
{
    const OverTheLimit cases[] = {
        {"program changes", 0, {}},
        {"markers", 1000000, {0xFF, 0x06, 0x00}},
        {"lyrics", 1000000, {0xFF, 0x05, 0x00}},
        {"system exclusive", 1000000, {0xF0, 0x01, 0xF7}},
    };
    for (const OverTheLimit& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = dense_track(EVENT_LIMIT + 1 - c.extra, c.extra, c.event);
        const std::string path = midi_fixture::write("dense.mid", file);
        korvel_player_t* player = new_korvel_player(nullptr);
        korvel_test::LogCapture log;
        const testsupport::HeapPeak heap;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(korvel_player_load(player, path.c_str()), -1);
        ::testing::internal::GetCapturedStdout();
        if (testsupport::HeapPeak::available()) {
            EXPECT_LT(heap.peakBytes(), file.size() + (1u << 20));
        }
        EXPECT_EQ(log.texts(KORVEL_ERR),
                  std::vector<std::string>{"The MIDI file holds more than 23068672 events, the most the player holds"});
        EXPECT_EQ(player->ntracks, 0);
        EXPECT_EQ(player->events, nullptr);
        delete_korvel_player(player);
    }
}

} // namespace
