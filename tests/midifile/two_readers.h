// A song read by both readers of songs, the library's file player and the host's song reader: the notes each keeps
// and the damage each names, so that tests can hold the two to one rule.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace two_readers {

using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(const std::string& hex);
// A file of format 0, 192 ticks a beat, holding one track of these event bytes.
Bytes oneTrack(const Bytes& events);

// The notes the library's player holds for the file at path, and its damage warning (without its lead words).
std::pair<int, std::string> libraryReads(const std::string& path);
// The notes the song reader holds for the file (read both ways it reads songs, which must agree), and the damage its
// fault names.
std::pair<int, std::string> songReaderReads(const Bytes& file);

struct Reads {
    std::pair<int, std::string> library;
    std::pair<int, std::string> song;
};
// The file read by both, the library's from a file in a scratch folder.
Reads bothRead(const Bytes& file);

}  // namespace two_readers
