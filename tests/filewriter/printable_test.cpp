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

// The invisible format characters are shown as their bytes from the first to the last code point of each range, and
// the characters just outside a range as themselves.
TEST(Printable, FormatCharactersAreShownAndTheirNeighboursAreNot)
{
    const auto utf8 = [](char32_t c) {
        std::string text;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            text += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            text += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                     static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
        return text;
    };
    struct Case {
        char32_t character;
        bool shown_as_bytes;
    };
    const Case cases[] = {
        {0x00AC, false}, {0x00AD, true},  {0x00AE, false},  // soft hyphen
        {0x05FF, false}, {0x0600, true},  {0x0605, true},   {0x0606, false}, // Arabic number signs
        {0x06DD, true},  {0x070F, true},  {0x0890, true},   {0x0891, true},  {0x08E2, true},  {0x180E, true},
        {0x200A, false}, {0x200B, true},  {0x200D, true},   {0x200F, true},  {0x2010, false}, // zero width, marks
        {0x205F, false}, {0x2060, true},  {0x2064, true},   {0x2065, false}, // word joiner, invisible operators
        {0x2066, true},  {0x206F, true},  {0x2070, false},  // isolates, shaping controls
        {0xFEFE, false}, {0xFEFF, true},  {0xFF00, false},  // byte-order mark
        {0xFFF8, false}, {0xFFF9, true},  {0xFFFB, true},   {0xFFFC, false}, // interlinear annotation
        {0x110BD, true}, {0x110CD, true}, {0x1342F, false}, {0x13430, true}, {0x1343F, true}, {0x13440, false},
        {0x1BCA0, true}, {0x1BCA3, true}, {0x1D172, false}, {0x1D173, true}, {0x1D17A, true}, {0x1D17B, false},
        {0xE0000, false}, {0xE0001, true}, {0xE0002, false}, {0xE0020, true}, {0xE007F, true}, {0xE0080, false},
    };
    for (const Case& c : cases) {
        const std::string text = utf8(c.character);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.character));
        EXPECT_EQ(filewriter::plain_length(text), c.shown_as_bytes ? 0u : text.size());
    }
}

} // namespace
