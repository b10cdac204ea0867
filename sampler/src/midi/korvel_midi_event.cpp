/*
 * Makes, frees and reads the MIDI event records. Each event made alone gets its full data room and
 * value-initialised fields, and freeing walks the track links onward from the event given. The
 * controller, program and pitch accessors call the key and velocity ones, so every such name reads
 * or writes one of the record's two parameters.
 */
#include "sampler/src/midi/korvel_midi_event.h"

#include "sampler/src/sys/korvel_file_limits.h"
#include "sampler/src/sys/korvel_sys.h"

#include <new>

extern "C" {

korvel_midi_event_t* new_korvel_midi_event(void)
{
    // The data lies right after the record, so the allocation adds KORVEL_MIDI_EVENT_DATA bytes;
    // nothrow turns a failed allocation into null rather than an exception.
    void* room = ::operator new(sizeof(korvel_midi_event_t) + KORVEL_MIDI_EVENT_DATA, std::nothrow);
    if (room == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    // The empty braces zero every named field, next included, while the data bytes stay unset.
    return new (room) korvel_midi_event_t{};
}

korvel_midi_event_t* korvel_create_midi_event(void)
{
    return new_korvel_midi_event();
}

int delete_korvel_midi_event(korvel_midi_event_t* evt)
{
    while (evt != nullptr) {
        // next must be read before the record is freed, and ::operator delete matches the
        // ::operator new that gave the room.
        korvel_midi_event_t* next = evt->next;
        ::operator delete(evt);
        evt = next;
    }
    return 0;
}

int korvel_midi_events_fit(long count)
{
    // A count equal to the limit still fits.
    return count <= KORVEL_MIDI_EVENT_LIMIT ? 1 : 0;
}

int korvel_midi_event_get_type(const korvel_midi_event_t* evt)
{
    return evt->type;
}

int korvel_midi_event_set_type(korvel_midi_event_t* evt, int type)
{
    evt->type = static_cast<unsigned char>(type);
    return 0;
}

int korvel_midi_event_get_channel(const korvel_midi_event_t* evt)
{
    return evt->channel;
}

int korvel_midi_event_set_channel(korvel_midi_event_t* evt, int chan)
{
    evt->channel = static_cast<unsigned char>(chan);
    return 0;
}

int korvel_midi_event_get_key(const korvel_midi_event_t* evt)
{
    return static_cast<int>(evt->param1);
}

int korvel_midi_event_set_key(korvel_midi_event_t* evt, int key)
{
    // Masked to the 24 bits of param1, so a key of 0x1234567 is kept as 0x234567.
    evt->param1 = static_cast<uint32_t>(key) & 0xFFFFFF;
    return 0;
}

int korvel_midi_event_get_velocity(const korvel_midi_event_t* evt)
{
    return static_cast<int>(evt->param2);
}

int korvel_midi_event_set_velocity(korvel_midi_event_t* evt, int vel)
{
    // Masked to the 8 bits of param2: 300 is kept as 44.
    evt->param2 = static_cast<uint32_t>(vel) & 0xFF;
    return 0;
}

int korvel_midi_event_get_control(const korvel_midi_event_t* evt)
{
    return korvel_midi_event_get_key(evt);
}

int korvel_midi_event_set_control(korvel_midi_event_t* evt, int ctrl)
{
    return korvel_midi_event_set_key(evt, ctrl);
}

int korvel_midi_event_get_value(const korvel_midi_event_t* evt)
{
    return korvel_midi_event_get_velocity(evt);
}

int korvel_midi_event_set_value(korvel_midi_event_t* evt, int val)
{
    return korvel_midi_event_set_velocity(evt, val);
}

int korvel_midi_event_get_program(const korvel_midi_event_t* evt)
{
    return korvel_midi_event_get_key(evt);
}

int korvel_midi_event_set_program(korvel_midi_event_t* evt, int prog)
{
    return korvel_midi_event_set_key(evt, prog);
}

int korvel_midi_event_get_pitch1(const korvel_midi_event_t* evt)
{
    return korvel_midi_event_get_key(evt);
}

int korvel_midi_event_set_pitch1(korvel_midi_event_t* evt, int val)
{
    return korvel_midi_event_set_key(evt, val);
}

int korvel_midi_event_get_pitch2(const korvel_midi_event_t* evt)
{
    return korvel_midi_event_get_velocity(evt);
}

int korvel_midi_event_set_pitch2(korvel_midi_event_t* evt, int val)
{
    return korvel_midi_event_set_velocity(evt, val);
}

int korvel_midi_event_is_note_off(const korvel_midi_event_t* evt)
{
    return evt->type == 0x80 || (evt->type == 0x90 && evt->param2 == 0);
}

} // extern "C"
