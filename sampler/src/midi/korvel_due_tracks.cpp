#include "sampler/src/midi/korvel_due_tracks.h"

#include <algorithm>
#include <new>

namespace {

// The heap keeps the earliest on top: by tick, then by track.
template <typename Due> bool later(const Due& a, const Due& b)
{
    return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
}

} // namespace

bool korvel_due_tracks_t::reserve(std::size_t tracks)
{
    if (tracks <= room_) {
        return true;
    }
    std::unique_ptr<due[]> heap(new (std::nothrow) due[tracks]);
    if (heap == nullptr) {
        return false;
    }
    std::copy(heap_.get(), heap_.get() + size_ + taken_, heap.get());
    heap_ = std::move(heap);
    room_ = tracks;
    return true;
}

void korvel_due_tracks_t::rewind(const std::vector<korvel_track_t*>& tracks) noexcept
{
    size_ = 0;
    taken_ = 0;
    for (std::size_t i = 0; i < tracks.size() && size_ < room_; i++) {
        if (tracks[i]->cur != nullptr) {
            heap_[size_++] = {korvel_track_next_tick(tracks[i]), static_cast<std::uint32_t>(i)};
        }
    }
    std::make_heap(heap_.get(), heap_.get() + size_, later<due>);
}

std::size_t korvel_due_tracks_t::take_earliest(uint64_t ticks) noexcept
{
    taken_ = 0;
    if (size_ == 0 || heap_[0].tick > ticks) {
        return 0;
    }
    const uint64_t tick = heap_[0].tick;
    // Each one taken goes to the end of the heap, the first taken last.
    while (size_ > 0 && heap_[0].tick == tick) {
        std::pop_heap(heap_.get(), heap_.get() + size_, later<due>);
        size_--;
        taken_++;
    }
    return taken_;
}

std::uint32_t korvel_due_tracks_t::taken(std::size_t i) const noexcept
{
    return heap_[size_ + taken_ - 1 - i].track;
}

void korvel_due_tracks_t::put_back(const std::vector<korvel_track_t*>& tracks) noexcept
{
    const std::size_t end = size_ + taken_;
    // size_ never passes the one read next, so each goes back into a place already read.
    for (std::size_t at = size_; at < end; at++) {
        const std::uint32_t track = heap_[at].track;
        if (tracks[track]->cur != nullptr) {
            heap_[size_++] = {korvel_track_next_tick(tracks[track]), track};
            std::push_heap(heap_.get(), heap_.get() + size_, later<due>);
        }
    }
    taken_ = 0;
}
