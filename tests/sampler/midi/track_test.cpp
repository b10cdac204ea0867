// A track of the file player: an event given to it is the track's own from then on (the very event, which its caller
// may go on filling in), data of any length is kept or refused, and the events a player holds are limited by number.
#include "sampler/src/midi/korvel_midi_event.h"
#include "sampler/src/midi/korvel_track.h"
#include "tests/sampler/support/korvel_log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Track = std::unique_ptr<korvel_track_t, decltype(&delete_korvel_track)>;

Track make_track()
{
    return Track(new_korvel_track(0), &delete_korvel_track);
}

TEST(Track, KeepsTheVeryEventItIsGivenWhichItsCallerMayGoOnFillingIn)
{
    Track track = make_track();
    korvel_midi_event_t* made = korvel_track_new_event(track.get(), 0);
    ASSERT_NE(made, nullptr);
    korvel_midi_event_t* given = new_korvel_midi_event();
    ASSERT_NE(given, nullptr);
    korvel_midi_event_set_type(given, 0x90);
    ASSERT_EQ(korvel_track_add_event(track.get(), given), 0);
    // Filled in after it was added: the track sees what its caller sets.
    korvel_midi_event_set_key(given, 60);
    korvel_midi_event_set_velocity(given, 100);
    given->dtime = 12;

    ASSERT_EQ(track->first, made);
    ASSERT_EQ(track->last, given);
    EXPECT_EQ(made->next, given);
    EXPECT_EQ(korvel_midi_event_get_velocity(track->last), 100);
    int on = 0;
    EXPECT_EQ(korvel_track_count_events(track.get(), &on, nullptr), 2);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(korvel_track_get_duration(track.get()), 12u);

    // Events made after it follow it; deleting the track frees both kinds (the sanitizer's leak check sees the rest).
    korvel_midi_event_t* after = korvel_track_new_event(track.get(), 3);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(given->next, after);
}

struct DataCase {
    unsigned int data_len;
    int result;
    std::vector<std::string> errors;
};

// The event's data: up to the room new_korvel_midi_event gives it, kept as it is; beyond, refused, and the caller
// keeps its event.
TEST(Track, KeepsAGivenEventsDataOfAnyLengthWithinItsRoomAndRefusesLonger)
{
    const DataCase cases[] = {
        {0, 0, {}},
        {1, 0, {}},
        {256, 0, {}},
        {257, -1, {"An event's data is at most 256 bytes"}},
        {32767, -1, {"An event's data is at most 256 bytes"}},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.data_len);
        Track track = make_track();
        korvel_midi_event_t* evt = new_korvel_midi_event();
        ASSERT_NE(evt, nullptr);
        korvel_midi_event_set_type(evt, KORVEL_MIDI_SYSEX);
        evt->data_len = static_cast<uint16_t>(c.data_len) & 0x7FFF;
        for (unsigned int i = 0; i < c.data_len && i < KORVEL_MIDI_EVENT_DATA; i++) {
            evt->data[i] = static_cast<unsigned char>(i * 7);
        }
        korvel_test::LogCapture log;
        EXPECT_EQ(korvel_track_add_event(track.get(), evt), c.result);
        EXPECT_EQ(log.texts(KORVEL_ERR), c.errors);
        if (c.result != 0) {
            EXPECT_EQ(track->first, nullptr);
            delete_korvel_midi_event(evt);
            continue;
        }
        ASSERT_EQ(track->last, evt);
        ASSERT_EQ(track->last->data_len, c.data_len);
        for (unsigned int i = 0; i < c.data_len; i++) {
            ASSERT_EQ(track->last->data[i], static_cast<unsigned char>(i * 7)) << i;
        }
    }
}

struct FitCase {
    long events;
    int fits;
};

// The most events a player holds of a file, in all its tracks, by its number.
TEST(Track, ThePlayerHolds23068672EventsAndNotOneMore)
{
    const FitCase cases[] = {{0, 1}, {1, 1}, {23068671, 1}, {23068672, 1}, {23068673, 0}, {34602008, 0}};
    for (const FitCase& c : cases) {
        EXPECT_EQ(korvel_midi_events_fit(c.events), c.fits) << c.events;
    }
}

// A track filled to the most a player holds takes no event more, made or given: 23068672 events of 40 bytes, 880 MiB.
TEST(Track, TakesAsManyEventsAsThePlayerHoldsAndRefusesOneMoreMadeOrGiven)
{
    constexpr long LIMIT = 23068672;
    Track track = make_track();
    long made = 0;
    for (long i = 0; i < LIMIT; i++) {
        made += korvel_track_new_event(track.get(), 0) != nullptr ? 1 : 0;
    }
    ASSERT_EQ(made, LIMIT);
    korvel_midi_event_t* const last = track->last;
    korvel_test::LogCapture log;
    EXPECT_EQ(korvel_track_new_event(track.get(), 0), nullptr);
    korvel_midi_event_t* given = new_korvel_midi_event();
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(korvel_track_add_event(track.get(), given), -1);
    delete_korvel_midi_event(given);
    EXPECT_EQ(log.texts(KORVEL_ERR), std::vector<std::string>(2, "A track holds at most 23068672 events, the most the "
                                                                  "player holds"));
    EXPECT_EQ(track->count, LIMIT);
    EXPECT_EQ(track->last, last);
    EXPECT_EQ(last->next, nullptr);
}

} // namespace
