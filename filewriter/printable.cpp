#include "filewriter/printable.h"

#include <cstdio>
#include <iterator>

namespace filewriter {
namespace {

constexpr std::size_t shown_width = 4; // \xHH

// The lead bytes of well-formed UTF-8 sequences, each with the range its second byte must lie in (the later ones lie
// in 0x80 to 0xBF): the Unicode Standard's table of well-formed byte sequences (chapter 3, table 3-7), which leaves
// out overlong forms, surrogates and code points above U+10FFFF.
struct LeadBytes {
    unsigned char first_lead;
    unsigned char last_lead;
    unsigned char lowest_second;
    unsigned char highest_second;
    std::size_t length;
};

constexpr LeadBytes lead_bytes[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The length of the well-formed UTF-8 sequence of more than one byte that begins text; 0 when there is none.
std::size_t sequence_length(std::string_view text)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    for (const LeadBytes& lead : lead_bytes) {
        if (byte(0) < lead.first_lead || byte(0) > lead.last_lead) {
            continue;
        }
        if (text.size() < lead.length || byte(1) < lead.lowest_second || byte(1) > lead.highest_second) {
            return 0;
        }
        for (std::size_t at = 2; at < lead.length; ++at) {
            if (byte(at) < 0x80 || byte(at) > 0xBF) {
                return 0;
            }
        }
        return lead.length;
    }
    return 0;
}

// Characters that act on the line rather than show on it: the C1 controls (a terminal may take U+009B for an escape);
// the line and paragraph separators, which break a line where the window draws it; and every format character
// (general category Cf), which is invisible where it stands: the marks, embeddings, overrides and isolates of a
// writing direction turn what follows them around (a name "a\u202Egpj.exe" reads "aexe.jpg"), and the zero-width
// ones, the byte-order mark, the soft hyphen and the tags make two names that differ look the same.
struct CodePoints {
    char32_t first;
    char32_t last;
};

constexpr CodePoints acting_on_the_line[] = {
    {0x0080, 0x009F},   // C1 controls
    {0x00AD, 0x00AD},   // soft hyphen
    {0x0600, 0x0605},   // Arabic number signs
    {0x061C, 0x061C},   // Arabic letter mark
    {0x06DD, 0x06DD},   // Arabic end of ayah
    {0x070F, 0x070F},   // Syriac abbreviation mark
    {0x0890, 0x0891},   // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},   // Arabic disputed end of ayah
    {0x180E, 0x180E},   // Mongolian vowel separator
    {0x200B, 0x200F},   // zero-width space, non-joiner and joiner; left-to-right and right-to-left marks
    {0x2028, 0x2029},   // line and paragraph separators
    {0x202A, 0x202E},   // embeddings, their end and overrides
    {0x2060, 0x2064},   // word joiner and the invisible operators
    {0x2066, 0x206F},   // isolates and their end, and the deprecated shaping controls
    {0xFEFF, 0xFEFF},   // zero-width no-break space, the byte-order mark
    {0xFFF9, 0xFFFB},   // interlinear annotation
    {0x110BD, 0x110BD}, // Kaithi number sign
    {0x110CD, 0x110CD}, // Kaithi number sign above
    {0x13430, 0x1343F}, // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3}, // shorthand format controls
    {0x1D173, 0x1D17A}, // musical symbol beams, ties and phrases
    {0xE0001, 0xE0001}, // language tag
    {0xE0020, 0xE007F}, // tag characters
};

constexpr bool ascending(const CodePoints* ranges, std::size_t count)
{
    for (std::size_t at = 0; at < count; ++at) {
        if (ranges[at].first > ranges[at].last || (at > 0 && ranges[at - 1].last >= ranges[at].first)) {
            return false;
        }
    }
    return true;
}
static_assert(ascending(acting_on_the_line, std::size(acting_on_the_line)), "ranges ascend and do not overlap");

// The code point of the well-formed sequence of length bytes that begins text.
char32_t code_point(std::string_view text, std::size_t length)
{
    constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(text[0]) & lead_bits[length];
    for (std::size_t at = 1; at < length; ++at) {
        value = (value << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
    }
    return value;
}

bool acts_on_the_line(char32_t character)
{
    for (const CodePoints& range : acting_on_the_line) {
        if (character >= range.first && character <= range.last) {
            return true;
        }
    }
    return false;
}

// Appends text's character of length bytes (0: its first byte, shown) to out at length; false when it does not fit in
// capacity with a closing zero.
bool append(std::string_view text, std::size_t plain, char* out, std::size_t capacity, std::size_t& length)
{
    const std::size_t width = plain == 0 ? shown_width : plain;
    if (length + width >= capacity) {
        return false;
    }
    if (plain == 0) {
        std::snprintf(out + length, shown_width + 1, "\\x%02x", static_cast<unsigned char>(text[0]));
    } else {
        text.copy(out + length, plain);
    }
    length += width;
    return true;
}

} // namespace

std::size_t plain_length(std::string_view text)
{
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    }
    const std::size_t length = sequence_length(text);
    return length != 0 && !acts_on_the_line(code_point(text, length)) ? length : 0;
}

std::size_t copy_printable(std::string_view text, char* out, std::size_t capacity)
{
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t plain = plain_length(text.substr(at));
        if (!append(text.substr(at), plain, out, capacity, length)) {
            break;
        }
        at += plain == 0 ? 1 : plain;
    }
    out[length] = '\0';
    return length;
}

std::string printable(std::string_view text)
{
    std::string shown;
    char one[shown_width + 1];
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t plain = plain_length(text.substr(at));
        std::size_t length = 0;
        append(text.substr(at), plain, one, sizeof one, length);
        shown.append(one, length);
        at += plain == 0 ? 1 : plain;
    }
    return shown;
}

} // namespace filewriter
