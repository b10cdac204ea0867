// The one writer of the programs' standard output and standard error: each road into it (a stream, a descriptor, a
// formatted line, a progress line) shows the same text the same way, a line feed kept as the line end it is.
#include "filewriter/shown_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

std::string written(const std::function<void(std::FILE*)>& write)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    write(file);
    std::fflush(file);
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

TEST(ShownOutput, EveryRoadShowsTheTextByTheRuleAndKeepsItsLineEnds)
{
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain lines", "one\ntwo\n", "one\ntwo\n"},
        {"an escape sequence between lines", "a\x1b[2J\nb\n", "a\\x1b[2J\nb\n"},
        {"a carriage return and a bell", "\r\x07", "\\x0d\\x07"},
        {"a byte-order mark at the start", "\xef\xbb\xbfnoteon\n", "\\xef\\xbb\\xbfnoteon\n"},
        {"an override inside well-formed text", "M\xc3\xbcller \xe2\x80\xae" "fdp", "M\xc3\xbcller \\xe2\\x80\\xaefdp"},
        {"a zero", std::string("a\0b", 3), "a\\x00b"},
        {"longer than a line buffer", std::string(600, 'x') + "\x1b\n", std::string(600, 'x') + "\\x1b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written([&](std::FILE* f) { EXPECT_TRUE(filewriter::put(f, c.text)); }), c.shown);
        EXPECT_EQ(written([&](std::FILE* f) { EXPECT_TRUE(filewriter::put(fileno(f), c.text)); }), c.shown);
        EXPECT_EQ(written([&](std::FILE* f) { EXPECT_TRUE(filewriter::print(f, "<%s>", c.text.c_str())); }),
                  "<" + c.shown.substr(0, c.shown.find("\\x00")) + ">");
        EXPECT_EQ(written([&](std::FILE* f) { EXPECT_TRUE(filewriter::rewrite_line(f, c.text)); }),
                  "\r\x1b[K" + c.shown);
    }
}

TEST(ShownOutput, AFailedWriteIsSaid)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[1]);
    EXPECT_FALSE(filewriter::put(ends[0], "text")) << "the read end of a pipe takes no write";
    ::close(ends[0]);
}

} // namespace
