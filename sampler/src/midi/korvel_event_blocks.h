// The blocks a track's events lie in, one after the other: the blocks grow from a kilobyte to 256 KiB, so that a
// track of millions of events takes little more than their size, and a track of few events little memory. Events
// made alone (new_korvel_midi_event) that the track was given are kept too, each where it is, and freed with the
// blocks.
//
// Thread contract: that of its track (made and filled on the control thread).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

typedef struct _korvel_midi_event_t korvel_midi_event_t;

struct _korvel_event_blocks_t {
    // Room for the bytes, aligned for an event record; none when memory runs out. What it gives stays where it is
    // until the blocks are deleted.
    void* take(std::size_t bytes);
    // Keeps the event (made by new_korvel_midi_event) until the blocks are deleted: true; false when memory runs
    // out, and the caller keeps it.
    bool keep(korvel_midi_event_t* evt);

    _korvel_event_blocks_t() = default;
    _korvel_event_blocks_t(const _korvel_event_blocks_t&) = delete;
    _korvel_event_blocks_t& operator=(const _korvel_event_blocks_t&) = delete;
    ~_korvel_event_blocks_t();

private:
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<korvel_midi_event_t*> kept_; // owned
    std::size_t used_ = 0; // of the last block
    std::size_t size_ = 0; // of the last block
};
