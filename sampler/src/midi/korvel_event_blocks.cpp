#include "sampler/src/midi/korvel_event_blocks.h"

#include "sampler/src/midi/korvel_midi_event.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t FIRST_BLOCK = std::size_t{1} << 10;
constexpr std::size_t LARGEST_BLOCK = std::size_t{1} << 18;
// Records follow each other in a block, each aligned as an event record is (not as malloc aligns, which would add a
// third to a 40-byte record).
constexpr std::size_t ALIGNMENT = alignof(korvel_midi_event_t);

} // namespace

void* _korvel_event_blocks_t::take(std::size_t bytes)
{
    bytes = (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    if (blocks_.empty() || size_ - used_ < bytes) {
        const std::size_t size = std::max(bytes, blocks_.empty() ? FIRST_BLOCK : std::min(2 * size_, LARGEST_BLOCK));
        // Left uninitialised: a block's pages are touched only as events fill them.
        std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[size]);
        if (block == nullptr) {
            return nullptr;
        }
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        used_ = 0;
        size_ = size;
    }
    void* room = blocks_.back().get() + used_;
    used_ += bytes;
    return room;
}

bool _korvel_event_blocks_t::keep(korvel_midi_event_t* evt)
{
    try {
        kept_.push_back(evt);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

_korvel_event_blocks_t::~_korvel_event_blocks_t()
{
    for (korvel_midi_event_t* evt : kept_) {
        // One at a time: the event's own link is the track's.
        evt->next = nullptr;
        delete_korvel_midi_event(evt);
    }
}
