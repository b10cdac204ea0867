#pragma once
// The bytes of a standard MIDI file of one track that holds its name and a program change, for tests that need a
// file that plays (a song of no notes, which lasts for the instrument's tail) and differs by name from the next one.

#include <cstddef>
#include <string>

namespace testsupport {

inline std::string smallMidiFile(const std::string& trackName) {
    const std::string track = std::string("\x00\xFF\x03", 3) + static_cast<char>(trackName.size()) + trackName +
                              std::string("\x00\xC0\x00\x00\xFF\x2F\x00", 7);
    std::string length(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) length[i] = static_cast<char>(track.size() >> (24 - 8 * i));
    return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + length + track;
}

}  // namespace testsupport
