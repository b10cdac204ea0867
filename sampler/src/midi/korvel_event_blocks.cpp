#include "sampler/src/midi/korvel_event_blocks.h"

#include "sampler/src/midi/korvel_midi_event.h"

#include <algorithm>
#include <cstdlib>
#include <new>

struct _korvel_event_blocks_t::kept_event {
    korvel_midi_event_t* evt;
    kept_event* next;
};

namespace {

constexpr std::size_t LARGEST_BLOCK = std::size_t{1} << 18;
// Records follow each other in a block, each aligned as an event record is (not as malloc aligns, which would add a
// third to a 40-byte record).
constexpr std::size_t ALIGNMENT = alignof(korvel_midi_event_t);
constexpr std::size_t HEADER = (sizeof(_korvel_event_blocks_t) + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;

std::byte* room_of(_korvel_event_blocks_t* block)
{
    return reinterpret_cast<std::byte*>(block) + HEADER;
}

} // namespace

void* korvel_event_blocks_take(_korvel_event_blocks_t** newest, std::size_t bytes)
{
    bytes = (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    _korvel_event_blocks_t* block = *newest;
    if (block == nullptr || block->size - block->used < bytes) {
        const std::size_t size = std::max(bytes, block == nullptr ? 0 : std::min<std::size_t>(2 * block->size, LARGEST_BLOCK));
        // Left uninitialised: a block's pages are touched only as events fill them.
        void* memory = std::malloc(HEADER + size);
        if (memory == nullptr) {
            return nullptr;
        }
        block = new (memory) _korvel_event_blocks_t{*newest, nullptr, static_cast<std::uint32_t>(size), 0};
        *newest = block;
    }
    void* room = room_of(block) + block->used;
    block->used += static_cast<std::uint32_t>(bytes);
    return room;
}

bool korvel_event_blocks_keep(_korvel_event_blocks_t** newest, korvel_midi_event_t* evt)
{
    void* room = korvel_event_blocks_take(newest, sizeof(_korvel_event_blocks_t::kept_event));
    if (room == nullptr) {
        return false;
    }
    (*newest)->kept = new (room) _korvel_event_blocks_t::kept_event{evt, (*newest)->kept};
    return true;
}

void korvel_event_blocks_free(_korvel_event_blocks_t* newest)
{
    while (newest != nullptr) {
        for (_korvel_event_blocks_t::kept_event* kept = newest->kept; kept != nullptr; kept = kept->next) {
            // One at a time: the event's own link is the track's.
            kept->evt->next = nullptr;
            delete_korvel_midi_event(kept->evt);
        }
        _korvel_event_blocks_t* older = newest->older;
        std::free(newest);
        newest = older;
    }
}
