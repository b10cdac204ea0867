// The MIDI event record of the file reader and player: one event of a track, with its tick times (filled at load),
// and the accessors of its two parameters. A song holds millions of them, so the record is small: see the sizes below.
//
// Thread contract: events are made and deleted while loading, on the control thread; the accessors may be called
// from any thread that owns the event.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { KORVEL_MIDI_EVENT_DATA = 256 };

// Event types besides the channel messages 0x80..0xE0.
enum {
    KORVEL_MIDI_LYRIC = 5,
    KORVEL_MIDI_MARKER = 6,
    KORVEL_MIDI_TEMPO = 0x51,
    KORVEL_MIDI_OTHER_META = 127,
    KORVEL_MIDI_SYSEX = 0xF0,
    KORVEL_MIDI_RESET = 0xFF
};

typedef struct _korvel_player_event_t korvel_player_event_t;
typedef struct _korvel_midi_event_t korvel_midi_event_t;

// What the player's flat event list shows of an event: loading links the events of every track into one list, in
// file order, track after track. The record is the first part of the track's own event (korvel_midi_event_t), so the
// list takes no memory of its own; it also keeps the few fields of that event that fit in its room. (The track's event
// extends this record as a C++ base, so the header is for C++ callers, as every caller of the library's player is.)
struct _korvel_player_event_t {
    korvel_player_event_t* next; // in the flat list
    unsigned int global_index;   // in its file, from 1
    uint32_t time;               // absolute ticks
    uint32_t param1 : 24;        // key, controller, program, pitch value or tempo
    uint32_t param2 : 8;         // velocity or value
    unsigned char type;
    unsigned char channel;
    uint16_t data_len : 15; // of the track event's data
    // A note-off that ends a note begun at its own tick in its track (set when the player loads the track).
    uint16_t ends_note_of_its_tick : 1;
};

// One event of a track: 40 bytes, and its data (text, meta or system-exclusive bytes, at most
// KORVEL_MIDI_EVENT_DATA) right after it. A track keeps its events in blocks of its own (korvel_track_new_event);
// one made alone (new_korvel_midi_event) has room for the most data.
struct _korvel_midi_event_t : korvel_player_event_t {
    korvel_midi_event_t* next; // in its track
    uint32_t dtime;            // ticks since the previous event of the track
    unsigned int index;        // in its track, from 1
    unsigned char data[];
};

// A cleared event with room for KORVEL_MIDI_EVENT_DATA bytes of data, for a track to take
// (korvel_track_add_event); none with "Out of memory".
korvel_midi_event_t* new_korvel_midi_event(void);
korvel_midi_event_t* korvel_create_midi_event(void);
// Frees the event and every event that follows it, each made by new_korvel_midi_event (a track frees its own). 0.
int delete_korvel_midi_event(korvel_midi_event_t* evt);
// 1 when the player holds that many events of a file, in all its tracks: at most KORVEL_MIDI_EVENT_LIMIT
// (korvel_file_limits.h), 23068672; else 0.
int korvel_midi_events_fit(long count);

int korvel_midi_event_get_type(const korvel_midi_event_t* evt);
int korvel_midi_event_set_type(korvel_midi_event_t* evt, int type);
int korvel_midi_event_get_channel(const korvel_midi_event_t* evt);
int korvel_midi_event_set_channel(korvel_midi_event_t* evt, int chan);
// Key, control, program and pitch1 are the first parameter; velocity, value and pitch2 the second.
int korvel_midi_event_get_key(const korvel_midi_event_t* evt);
int korvel_midi_event_set_key(korvel_midi_event_t* evt, int key);
int korvel_midi_event_get_velocity(const korvel_midi_event_t* evt);
int korvel_midi_event_set_velocity(korvel_midi_event_t* evt, int vel);
int korvel_midi_event_get_control(const korvel_midi_event_t* evt);
int korvel_midi_event_set_control(korvel_midi_event_t* evt, int ctrl);
int korvel_midi_event_get_value(const korvel_midi_event_t* evt);
int korvel_midi_event_set_value(korvel_midi_event_t* evt, int val);
int korvel_midi_event_get_program(const korvel_midi_event_t* evt);
int korvel_midi_event_set_program(korvel_midi_event_t* evt, int prog);
int korvel_midi_event_get_pitch1(const korvel_midi_event_t* evt);
int korvel_midi_event_set_pitch1(korvel_midi_event_t* evt, int val);
int korvel_midi_event_get_pitch2(const korvel_midi_event_t* evt);
int korvel_midi_event_set_pitch2(korvel_midi_event_t* evt, int val);
// Whether the event ends a note: a note-off, or a note-on of velocity 0.
int korvel_midi_event_is_note_off(const korvel_midi_event_t* evt);

#ifdef __cplusplus
}

static_assert(sizeof(korvel_player_event_t) == 24 && sizeof(korvel_midi_event_t) == 40,
              "a song holds millions of events: a two-byte event of the file takes 40 bytes");
static_assert(KORVEL_MIDI_EVENT_DATA < (1 << 15), "data_len holds the longest data");
#endif
