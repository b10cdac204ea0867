/*
 * Keeps a track's events in a singly linked list, with a cursor (`cur`) and the tick reached
 * (`ticks`) for the player. Events are either built in room taken from the track's blocks
 * (`korvel_track_new_event`) or handed in and kept by the blocks (`korvel_track_add_event`). Both
 * paths pass the same event limit and the same append. `korvel_track_reset` and
 * `korvel_track_next_tick` give the player the tick of each track's next event.
 */
#include "sampler/src/midi/korvel_track.h"

#include "sampler/src/midi/korvel_event_blocks.h"
#include "sampler/src/sys/korvel_file_limits.h"
#include "sampler/src/sys/korvel_sys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The copy is made before the old text is freed, so on out of memory the field keeps its old text;
// a null text clears the field.
int set_text(char** field, const char* text)
{
    char* copy = nullptr;
    if (text != nullptr) {
        copy = strdup(text);
        if (copy == nullptr) {
            return korvel_log(KORVEL_ERR, "Out of memory");
        }
    }
    std::free(*field);
    *field = copy;
    return 0;
}

// Whether the track may take one more event, within what the player holds. false after the refusal is logged.
bool has_room(const korvel_track_t* track)
{
    // Checked before any room is taken, so a refused event leaves the track unchanged.
    if (korvel_midi_events_fit(track->count + 1) == 0) {
        korvel_log(KORVEL_ERR, "A track holds at most %ld events, the most the player holds", KORVEL_MIDI_EVENT_LIMIT);
        return false;
    }
    return true;
}

void append(korvel_track_t* track, korvel_midi_event_t* evt)
{
    // Cleared so the appended event ends the list, whatever link it held before.
    evt->next = nullptr;
    if (track->first == nullptr) {
        track->first = evt;
        // The cursor is set only for the first event, so a freshly built track plays from its
        // start without a reset.
        track->cur = evt;
    } else {
        track->last->next = evt;
    }
    track->last = evt;
    track->count++;
}

} // namespace

extern "C" {

korvel_track_t* new_korvel_track(int num)
{
    auto* track = new (std::nothrow) korvel_track_t{};
    if (track == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    track->num = num;
    return track;
}

int delete_korvel_track(korvel_track_t* track)
{
    if (track == nullptr) {
        return 0;
    }
    std::free(track->name);
    std::free(track->copyright);
    std::free(track->instrument);
    // The events are plain records: freeing their blocks frees them, and the events the track was given.
    korvel_event_blocks_free(track->blocks);
    delete track;
    return 0;
}

int korvel_track_set_name(korvel_track_t* track, const char* name)
{
    return set_text(&track->name, name);
}

int korvel_track_set_copyright(korvel_track_t* track, const char* text)
{
    return set_text(&track->copyright, text);
}

int korvel_track_set_instrument(korvel_track_t* track, const char* text)
{
    return set_text(&track->instrument, text);
}

const char* korvel_track_get_name(const korvel_track_t* track)
{
    return track->name;
}

uint64_t korvel_track_get_duration(const korvel_track_t* track)
{
    // The sum of the deltas is the tick of the last event, e.g. deltas 0, 96, 48 give 144; 64 bits
    // keep many 32-bit deltas from wrapping.
    uint64_t duration = 0;
    for (const korvel_midi_event_t* evt = track->first; evt != nullptr; evt = evt->next) {
        duration += evt->dtime;
    }
    return duration;
}

int korvel_track_count_events(const korvel_track_t* track, int* on, int* off)
{
    int count = 0;
    int ons = 0;
    int offs = 0;
    for (const korvel_midi_event_t* evt = track->first; evt != nullptr; evt = evt->next) {
        count++;
        ons += evt->type == 0x90 ? 1 : 0;
        offs += evt->type == 0x80 ? 1 : 0;
    }
    if (on != nullptr) {
        *on = ons;
    }
    if (off != nullptr) {
        *off = offs;
    }
    return count;
}

korvel_midi_event_t* korvel_track_new_event(korvel_track_t* track, uint32_t data_len)
{
    // Too long data is cut to the limit here, while `korvel_track_add_event` refuses it.
    data_len = std::min<uint32_t>(data_len, KORVEL_MIDI_EVENT_DATA);
    if (!has_room(track)) {
        return nullptr;
    }
    void* room = korvel_event_blocks_take(&track->blocks, sizeof(korvel_midi_event_t) + data_len);
    if (room == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    // The room holds the zeroed record plus data_len bytes after it.
    auto* evt = new (room) korvel_midi_event_t{};
    evt->data_len = static_cast<uint16_t>(data_len);
    append(track, evt);
    return evt;
}

int korvel_track_add_event(korvel_track_t* track, korvel_midi_event_t* evt)
{
    if (evt->data_len > KORVEL_MIDI_EVENT_DATA) {
        return korvel_log(KORVEL_ERR, "An event's data is at most %d bytes", KORVEL_MIDI_EVENT_DATA);
    }
    if (!has_room(track)) {
        return -1;
    }
    // The event is linked only once the blocks keep it, so a failure leaves the list as it was.
    if (!korvel_event_blocks_keep(&track->blocks, evt)) {
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
    append(track, evt);
    return 0;
}

korvel_midi_event_t* korvel_track_first_event(korvel_track_t* track)
{
    track->cur = track->first;
    return track->cur;
}

korvel_midi_event_t* korvel_track_next_event(korvel_track_t* track)
{
    if (track->cur != nullptr) {
        track->cur = track->cur->next;
    }
    return track->cur;
}

int korvel_track_reset(korvel_track_t* track)
{
    track->cur = track->first;
    track->ticks = 0;
    return 0;
}

uint64_t korvel_track_next_tick(const korvel_track_t* track)
{
    // The tick reached plus the delta of the event under the cursor, e.g. 96 + 48 = 144; at the
    // end UINT64_MAX, which no 32-bit tick count reaches, so the player finds nothing due.
    return track->cur != nullptr ? static_cast<uint64_t>(track->ticks) + track->cur->dtime : UINT64_MAX;
}

} // extern "C"
