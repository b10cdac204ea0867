// The blocks a track's events lie in, one after the other: the blocks grow from a kilobyte to 256 KiB, so that a
// track of millions of events takes little more than their size, and a track of few events little memory.
//
// Thread contract: that of its track (made and filled on the control thread).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct _korvel_event_blocks_t {
    // Room for the bytes, aligned for an event record; none when memory runs out. What it gives stays where it is
    // until the blocks are deleted.
    void* take(std::size_t bytes);

private:
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t used_ = 0; // of the last block
    std::size_t size_ = 0; // of the last block
};
