// The blocks a track's events lie in, one after the other. A block begins with this header; the track holds its
// newest block, which leads to the ones made before it. The first block has room for the first record alone and each
// one after it twice the room of the one before, up to 256 KiB: a track of millions of events takes little more than
// their size, and a file of many tracks of an event or two no more than those events. Events made alone
// (new_korvel_midi_event) that the track was given are kept too, each where it is, and freed with the blocks.
//
// Thread contract: that of its track (made and filled on the control thread).
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _korvel_midi_event_t korvel_midi_event_t;

struct _korvel_event_blocks_t {
    struct kept_event;

    _korvel_event_blocks_t* older; // the block made before this one; none for the first
    kept_event* kept;              // given events whose record of keeping lies in this block
    std::uint32_t size;            // bytes of room after the header
    std::uint32_t used;
};

// Room for the bytes in the newest block, or in a new one that becomes the newest (*newest may be none: the first is
// made), aligned for an event record; none when memory runs out. What it gives stays where it is until the blocks are
// freed.
void* korvel_event_blocks_take(_korvel_event_blocks_t** newest, std::size_t bytes);
// Keeps the event (made by new_korvel_midi_event) until the blocks are freed: true; false when memory runs out, and
// the caller keeps it.
bool korvel_event_blocks_keep(_korvel_event_blocks_t** newest, korvel_midi_event_t* evt);
// Frees the newest block, every block before it and the events they keep. None is accepted.
void korvel_event_blocks_free(_korvel_event_blocks_t* newest);
