// Meta events whose data has one length only (time signature, key signature, SMPTE offset), given another: both
// readers of songs (the library's file player and the host's song reader) pass the event over, name its bytes as
// damage where they lie, in the same words, and play the notes around it.
#include "tests/midifile/two_readers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

struct Case {
    const char* name;
    std::uint8_t type;
    std::uint8_t length;
    bool damaged;
};

// A note, the meta event (at byte 26 of the file, its data bytes all 1), another note.
two_readers::Bytes songWith(std::uint8_t type, std::uint8_t length)
{
    two_readers::Bytes events = two_readers::fromHex("00903c40");
    events.insert(events.end(), {0x00, 0xFF, type, length});
    events.insert(events.end(), length, 0x01);
    const two_readers::Bytes after = two_readers::fromHex("60803c0000903e4060803e0000ff2f00");
    events.insert(events.end(), after.begin(), after.end());
    return two_readers::oneTrack(events);
}

TEST(MetaLength, BothReadersPassOverAMetaEventOfTheWrongLengthNamingItAsDamage)
{
    const Case cases[] = {
        {"time signature of 3 bytes", 0x58, 3, true},  {"time signature of 4 bytes", 0x58, 4, false},
        {"time signature of 5 bytes", 0x58, 5, true},  {"key signature of 1 byte", 0x59, 1, true},
        {"key signature of 2 bytes", 0x59, 2, false},  {"key signature of 3 bytes", 0x59, 3, true},
        {"SMPTE offset of 4 bytes", 0x54, 4, true},    {"SMPTE offset of 5 bytes", 0x54, 5, false},
        {"SMPTE offset of 6 bytes", 0x54, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damage = c.damaged ? "track 1 of 1 loses " + std::to_string(4 + c.length) +
                                                   " bytes at byte 26 that are not a well-formed event"
                                             : "";
        const two_readers::Reads read = two_readers::bothRead(songWith(c.type, c.length));
        EXPECT_EQ(read.library, std::make_pair(2, damage));
        EXPECT_EQ(read.song, std::make_pair(2, damage));
    }
}

} // namespace
