#pragma once
// The bytes of a standard MIDI file of one track with noteCount short notes in a row, over all sixteen channels:
// about eight bytes a note, so 2.6 million notes make a song of 20 MB, for tests of what a long song costs; and one
// as long that plays nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace testsupport {

// A standard MIDI file of the one track whose events (ended by its end of track) are track.
inline std::string oneTrackMidiFile(std::string track) {
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string length(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) length[i] = static_cast<char>(track.size() >> (24 - 8 * i));
    return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + length + track;
}

inline std::string longMidiFile(std::size_t noteCount) {
    std::string track;
    track.reserve(noteCount * 8 + 4);
    for (std::size_t i = 0; i < noteCount; ++i) {
        const auto channel = static_cast<char>(i % 16);
        const auto key = static_cast<char>(36 + i * 7 % 60);
        // A note-on one tick after the note before, and its note-off (a note-on of velocity 0) one tick later.
        track += {'\x01', static_cast<char>('\x90' | channel), key, '\x64'};
        track += {'\x01', static_cast<char>('\x90' | channel), key, '\x00'};
    }
    return oneTrackMidiFile(std::move(track));
}

// A song of one track of textCount text events (eight bytes each) and nothing else: nothing in it plays.
inline std::string longTextMidiFile(std::size_t textCount) {
    std::string track;
    for (std::size_t i = 0; i < textCount; ++i) track += std::string("\x00\xFF\x01\x04text", 8);
    return oneTrackMidiFile(std::move(track));
}

}  // namespace testsupport
