#pragma once
// What a reader of standard MIDI files passed over as damage (track_scan.h), in the words every reader uses:
// "track 2 of 3 loses 1 byte at byte 42 that is not a well-formed event". A file of many such places names the
// first few and counts the rest, so that the text stays short whatever the file holds.
//
// Threads: any thread except the render thread.

#include <cstddef>
#include <string>
#include <vector>

namespace midifile {

class damage_list {
public:
    // count bytes of track (counted from 1) of tracks, at offset in the file, were passed over.
    void add(std::size_t track, std::size_t tracks, std::size_t offset, std::size_t count);
    bool empty() const { return shown_.empty(); }
    // The places, joined by "; ".
    std::string text() const;

private:
    std::vector<std::string> shown_;
    std::size_t more_ = 0;
};

} // namespace midifile
