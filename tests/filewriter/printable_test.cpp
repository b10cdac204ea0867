// A line cut to a fixed buffer (the library's log, the writer's messages) keeps each character whole: a UTF-8
// character or a \xHH that does not fit is left out with the rest, never cut in two.
#include "filewriter/printable.h"
#include "tests/support/ForeignNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, ACutLineEndsOnAWholeCharacter)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t capacity; // the closing zero included
        std::string kept;
    };
    const Case cases[] = {
        {"all fits", "ab\x01", 8, "ab\\x01"},
        {"a shown byte one short", "ab\x01", 6, "ab"},
        {"a three-byte character one short", "ab\xe2\x82\xac", 5, "ab"},
        {"a three-byte character that fits", "ab\xe2\x82\xac", 6, "ab\xe2\x82\xac"},
        {"nothing fits", "\x1b", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[16];
        const std::size_t length = filewriter::copy_printable(c.text, out, c.capacity);
        EXPECT_EQ(std::string(out, length), c.kept);
        EXPECT_EQ(out[length], '\0');
    }
}

TEST(Printable, APlainCharacterIsMeasuredWhole)
{
    EXPECT_EQ(filewriter::plain_length(""), 0u);
    EXPECT_EQ(filewriter::plain_length("a"), 1u);
    EXPECT_EQ(filewriter::plain_length("\t"), 0u);
    EXPECT_EQ(filewriter::plain_length("\n"), 0u);
    EXPECT_EQ(filewriter::plain_length("\xc3\xbc!"), 2u);
    EXPECT_EQ(filewriter::plain_length("\xf0\x9f\x8e\xb9"), 4u);
    EXPECT_EQ(filewriter::plain_length("\xf0\x9f\x8e"), 0u);
}

// One rule for every kind of character a name may hold; the whole text and a cut copy of it agree.
TEST(Printable, EachKindOfCharacterShowsAsItselfOrAsItsBytes)
{
    for (const testsupport::ForeignName& c : testsupport::kForeignNames) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(filewriter::printable(c.given), c.shown);
        char out[64];
        EXPECT_EQ(std::string(out, filewriter::copy_printable(c.given, out, sizeof out)), c.shown);
        EXPECT_EQ(filewriter::printable(c.shown), c.shown) << "shown text is shown as it is";
    }
}

} // namespace
