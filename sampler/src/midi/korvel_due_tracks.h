// The order in which the file player takes its tracks: those that still hold events, by the tick of their next event
// and, at one tick, by their number in the file. A binary heap in room made on the control thread, so that finding
// the tracks due at a tick costs in step with them (and the logarithm of the tracks), whatever the number of tracks.
//
// Thread contract: reserve() and the destructor on the control thread; the rest on the thread that runs the player,
// never allocating.
#pragma once

#include "sampler/src/midi/korvel_track.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct korvel_due_tracks_t {
    // Room for that many tracks: true; false when memory runs out (the room held stays).
    bool reserve(std::size_t tracks);
    // Takes in every track that holds an event at its position, as far as the room goes.
    void rewind(const std::vector<korvel_track_t*>& tracks) noexcept;
    // Takes out the tracks whose next event lies at the earliest tick, when that tick is at most `ticks`: their count,
    // each then the track taken(i), in file order; 0 when none is due.
    std::size_t take_earliest(uint64_t ticks) noexcept;
    std::uint32_t taken(std::size_t i) const noexcept;
    // Puts back, at the tick of its next event, each track taken that still holds one.
    void put_back(const std::vector<korvel_track_t*>& tracks) noexcept;
    // Whether no track holds an event.
    bool empty() const noexcept { return size_ == 0; }

private:
    struct due {
        uint64_t tick;
        std::uint32_t track;
    };

    std::unique_ptr<due[]> heap_;
    std::size_t room_ = 0;
    std::size_t size_ = 0;  // of the heap; the tracks taken lie right after it
    std::size_t taken_ = 0;
};
