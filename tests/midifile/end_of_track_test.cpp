// An end-of-track event of the wrong length, read by both readers of songs (the library's file player and the
// host's song reader): each ends the track there, plays nothing after it, and names the event's bytes as damage in
// the same words.
#include "tests/midifile/two_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using two_readers::Bytes;
using two_readers::fromHex;
using two_readers::oneTrack;

struct Case {
    const char* name;
    Bytes file;
    int notes;          // the notes both readers keep
    std::string damage; // what both name as lost, empty for none
};

TEST(EndOfTrack, BothReadersEndTheTrackAtAnEndOfTrackEventOfAnyLengthAndNameOneWithDataAsDamage)
{
    const Case cases[] = {
        // Found by fuzzing: five tracks announced, the first cut short, its end-of-track event carrying two bytes.
        {"two bytes of data in a track cut short", fromHex("4d546864000000060001000500c04d54726b0307a12000ff2f02000000966c40"),
         0, "track 1 of 5 loses 6 bytes at byte 22 that are not a well-formed event"},
        {"one byte of data in a whole track", oneTrack(fromHex("00903c4000ff2f01000083603c00")), 1,
         "track 1 of 1 loses 5 bytes at byte 26 that are not a well-formed event"},
        {"no data: the ordinary end", oneTrack(fromHex("00903c4000ff2f000083603c00")), 1, ""},
        {"a note before and after", oneTrack(fromHex("00903c40603c0000ff2f0100003e40")), 1,
         "track 1 of 1 loses 5 bytes at byte 29 that are not a well-formed event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const two_readers::Reads read = two_readers::bothRead(c.file);
        EXPECT_EQ(read.library, std::make_pair(c.notes, c.damage));
        EXPECT_EQ(read.song, std::make_pair(c.notes, c.damage));
    }
}

} // namespace
