#pragma once
// The meta events whose data has one length only: end of track (none), tempo (3 bytes), SMPTE offset (5), time
// signature (4) and key signature (2). Every reader of songs takes one of another length as damage: it passes the
// event over, names its bytes as lost where they lie, and goes on with the track.
//
// Threads: any.

#include <cstddef>
#include <cstdint>

namespace midifile {

// The length the meta event of this type must have, or -1 for a type whose data may be of any length.
constexpr int fixed_meta_length(std::uint8_t type) {
  switch (type) {
    case 0x2F: return 0;
    case 0x51: return 3;
    case 0x54: return 5;
    case 0x58: return 4;
    case 0x59: return 2;
    default: return -1;
  }
}

// Whether a meta event of this type with length bytes of data is damaged by its length.
constexpr bool meta_length_is_wrong(std::uint8_t type, std::size_t length) {
  const int fixed = fixed_meta_length(type);
  return fixed >= 0 && length != static_cast<std::size_t>(fixed);
}

}  // namespace midifile
