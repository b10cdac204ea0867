#pragma once
// Names as users hand them to the programs (a file's name may hold any byte but a slash and a zero), one of each kind
// of character, with how every line the programs print and every alert the window shows gives them: well-formed
// printable UTF-8 as it is, every other byte and each byte of a character that acts on the line or hides on it as
// \xHH. All of them joined by spaces, with an extension, still fit the 255 bytes of one file's name.

#include <string>

namespace testsupport {

struct ForeignName {
    const char* kind;
    std::string given;
    std::string shown;
};

inline const ForeignName kForeignNames[] = {
    {"an escape sequence", "\x1b[31mred", "\\x1b[31mred"},
    {"a newline", "two\nlines", "two\\x0alines"},
    {"a tab", "tab\there", "tab\\x09here"},
    {"a control byte", "bell\x01", "bell\\x01"},
    {"a delete", "del\x7f", "del\\x7f"},
    {"a C1 control, next line", "next\xc2\x85line", "next\\xc2\\x85line"},
    {"a C1 control, the terminal's escape", "csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
    {"a lone 0xFF", "lone\xff", "lone\\xff"},
    {"a byte that is no UTF-8", "caf\xe9", "caf\\xe9"},
    {"a sequence cut short", "cut\xe2\x82 end", "cut\\xe2\\x82 end"},
    {"an overlong slash", "over\xc0\xaf", "over\\xc0\\xaf"},
    {"a surrogate", "half\xed\xa0\x80", "half\\xed\\xa0\\x80"},
    {"past U+10FFFF", "far\xf4\x90\x80\x80", "far\\xf4\\x90\\x80\\x80"},
    {"a line separator", "line\xe2\x80\xa8sep", "line\\xe2\\x80\\xa8sep"},
    {"a paragraph separator", "par\xe2\x80\xa9sep", "par\\xe2\\x80\\xa9sep"},
    {"a right-to-left override and its end", "rtl \xe2\x80\xae" "evil\xe2\x80\xac",
     "rtl \\xe2\\x80\\xaeevil\\xe2\\x80\\xac"},
    {"a left-to-right isolate", "iso\xe2\x81\xa6late", "iso\\xe2\\x81\\xa6late"},
    {"a right-to-left mark", "mark\xe2\x80\x8f", "mark\\xe2\\x80\\x8f"},
    {"an Arabic letter mark", "alm\xd8\x9c", "alm\\xd8\\x9c"},
    {"a byte-order mark", "\xef\xbb\xbf" "bom", "\\xef\\xbb\\xbfbom"},
    {"a zero-width space", "zw\xe2\x80\x8bsp", "zw\\xe2\\x80\\x8bsp"},
    {"a zero-width joiner", "zw\xe2\x80\x8dj", "zw\\xe2\\x80\\x8dj"},
    {"a word joiner", "w\xe2\x81\xa0j", "w\\xe2\\x81\\xa0j"},
    {"a soft hyphen", "soft\xc2\xad", "soft\\xc2\\xad"},
    {"a tag character", "tag\xf3\xa0\x81\x81", "tag\\xf3\\xa0\\x81\\x81"},
    {"well-formed Latin", "M\xc3\xbcller", "M\xc3\xbcller"},
    {"CJK", "\xe6\x9b\xb2\xe7\x9b\xae", "\xe6\x9b\xb2\xe7\x9b\xae"},
    {"an emoji", "keys \xf0\x9f\x8e\xb9", "keys \xf0\x9f\x8e\xb9"},
};

}  // namespace testsupport
