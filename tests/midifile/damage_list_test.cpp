// The words every reader says for bytes passed over.

#include "midifile/damage_list.h"

#include <gtest/gtest.h>

namespace {

// Four places are named in full. After that only a count is given: one place "loses", more places
// "lose".
TEST(DamageList, NamesTheFirstPlacesAndCountsTheRest)
{
    midifile::damage_list damage;
    EXPECT_TRUE(damage.empty());
    damage.add(2, 2, 42, 1);
    // Per the text, the arguments are track, track count, byte offset and bytes lost. One byte
    // reads "that is", more read "that are".
    EXPECT_EQ(damage.text(), "track 2 of 2 loses 1 byte at byte 42 that is not a well-formed event");
    damage.add(2, 2, 50, 3);
    damage.add(3, 4, 60, 2);
    damage.add(3, 4, 70, 2);
    EXPECT_EQ(damage.text(), "track 2 of 2 loses 1 byte at byte 42 that is not a well-formed event; "
                             "track 2 of 2 loses 3 bytes at byte 50 that are not a well-formed event; "
                             "track 3 of 4 loses 2 bytes at byte 60 that are not a well-formed event; "
                             "track 3 of 4 loses 2 bytes at byte 70 that are not a well-formed event");
    damage.add(4, 4, 80, 1);
    // Taking the text from the last "; " isolates the summary that follows the four named places.
    EXPECT_EQ(damage.text().substr(damage.text().rfind("; ")),
              "; 1 more place loses bytes that are not a well-formed event");
    damage.add(4, 4, 90, 1);
    EXPECT_EQ(damage.text().substr(damage.text().rfind("; ")),
              "; 2 more places lose bytes that are not a well-formed event");
    EXPECT_FALSE(damage.empty());
}

} // namespace
