// The shells' line reader on what users hand a shell: lines of every length up to megabytes, from a file, a pipe and a
// terminal, with the line ends of every system; a sound bank, random bytes, foreign bytes late in a file and lines
// past the limit, refused in one sentence naming the input and the line for the first fault met; a read that fails.
#include "sampler/src/shell/korvel_cmd_lines.h"
#include "tests/sampler/support/sf2_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using korvel_cmd::CommandLines;
using korvel_cmd::kLongestCommandLine;
using korvel_cmd::kLongestTerminalLine;

// A descriptor on text as one of the roads gives it: a file, or a pipe whose writer runs beside the reader.
struct Input {
  int fd = -1;
  std::thread writer;

  Input(const std::string& text, bool pipe) {
    if (!pipe) {
      const std::string path = sf2::scratch_path("lines.txt");
      std::ofstream(path, std::ios::binary) << text;
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      return;
    }
    // A reader that refuses stops reading: the writer's next write fails, and must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe(ends) != 0) return;
    fd = ends[0];
    writer = std::thread([text, out = ends[1]] {
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(out, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(out);
    });
  }
  ~Input() {
    if (fd >= 0) ::close(fd);
    if (writer.joinable()) writer.join();
  }
};

// Every line the reader gives, and its refusal of what follows ("" when it read to the end).
struct Reading {
  std::vector<std::string> lines;
  std::string refusal;
};

Reading readAll(int fd) {
  CommandLines reader(fd);
  Reading reading;
  std::string line;
  for (CommandLines::Read read; (read = reader.next(line)) != CommandLines::Read::end;) {
    if (read == CommandLines::Read::refused) {
      reading.refusal = reader.refusal("the input");
      EXPECT_EQ(reader.next(line), CommandLines::Read::end) << "nothing after a refusal";
      break;
    }
    reading.lines.push_back(line);
  }
  return reading;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(CommandLines, EveryLineIsReadWholeWhateverItsLength) {
  const std::size_t lengths[] = {0,    1,    1022, 1023,  1024,  1025,  4095,    4096,    4097,
                                 65535, 65536, 65537, kMiB, 4 * kMiB, kLongestCommandLine};
  for (const bool pipe : {false, true}) {
    for (const std::size_t length : lengths) {
      SCOPED_TRACE((pipe ? "a pipe, " : "a file, ") + std::to_string(length) + " bytes");
      const std::string comment = length == 0 ? "" : "#" + std::string(length - 1, 'x');
      // A tab and UTF-8 are text; the last line has no line end.
      const Input input("noteon 0 60 100\r\n" + comment + "\nset\tsynth.gain 0.5 # Grüße\nrender 100", pipe);
      const Reading reading = readAll(input.fd);
      EXPECT_EQ(reading.refusal, "");
      ASSERT_EQ(reading.lines.size(), 4u);
      EXPECT_EQ(reading.lines[0], "noteon 0 60 100");
      EXPECT_TRUE(reading.lines[1] == comment) << reading.lines[1].size() << " bytes";
      EXPECT_EQ(reading.lines[2], "set\tsynth.gain 0.5 # Grüße");
      EXPECT_EQ(reading.lines[3], "render 100");
    }
  }
}

// Line ends as files from every system write them, a byte-order mark, and a line of exactly the longest length whose
// end (or the input's end) comes in a later read than its last byte.
TEST(CommandLines, LineEndsOfEverySystemAndALineAtTheLimitWhereverItsEndIs) {
  constexpr std::size_t kBlock = 64 * 1024; // the reader's block: a file is read in reads of this size
  const std::string atLimit(kLongestCommandLine, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"line feeds", "a\nb\n\nc", {"a", "b", "", "c"}},
      {"carriage returns and line feeds", "a\r\nb\r\n\r\nc\r\n", {"a", "b", "", "c"}},
      {"carriage returns", "a\rb\r\rc\r", {"a", "b", "", "c"}},
      {"a mix", "a\r\n\nb\r\rc\n\r", {"a", "", "b", "", "c", ""}},
      {"a carriage return ending one read, its line feed beginning the next",
       std::string(kBlock - 1, 'a') + "\r\nb\r\n", {std::string(kBlock - 1, 'a'), "b"}},
      {"a byte-order mark", "\xEF\xBB\xBF" "a\r\nb", {"a", "b"}},
      {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
      {"the longest line, its line end in the next read", atLimit + "\nb", {atLimit, "b"}},
      {"the longest line, a carriage return and a line feed after it", atLimit + "\r\nb", {atLimit, "b"}},
      {"the longest line at the input's end", atLimit, {atLimit}},
  };
  for (const bool pipe : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(pipe ? "a pipe, " : "a file, ") + c.name);
      const Input input(c.text, pipe);
      const Reading reading = readAll(input.fd);
      EXPECT_EQ(reading.refusal, "");
      EXPECT_TRUE(reading.lines == c.lines) << reading.lines.size() << " lines";
    }
  }
}

// Bytes with no meaning as text: a seed's worth of them.
std::string randomBytes(unsigned seed, std::size_t count) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

TEST(CommandLines, WhatIsNoTextOrTooLongIsRefusedNamingTheLineAndTheByte) {
  std::string bank;
  {
    const std::string path = sf2::scratch_path("lines.sf2");
    ASSERT_TRUE(sf2::general_bank().write(path));
    std::ifstream in(path, std::ios::binary);
    bank.assign(std::istreambuf_iterator<char>(in), {});
  }
  // 4,160 bytes of comments, so that what follows lies past the first 4 KB.
  std::string block;
  for (int i = 0; i < 65; i++) block += "# a comment line of sixty-four bytes, less its line end........\n";
  ASSERT_EQ(block.size(), 4160u);
  struct Case {
    const char* name;
    std::string text;
    std::size_t linesBefore;
    std::string refusal; // whole, or how it begins
  };
  const std::string notText = "the input is not a text file (";
  const std::string textOnly = "): commands are read as lines of text";
  const Case cases[] = {
      {"a sound bank", bank, 0, notText + "line 1, byte "},
      {"a zero past the first 4 KB", block + std::string("echo one\nren\0der 100\n", 21), 66,
       notText + "line 67, byte 4172 is \\x00" + textOnly},
      {"an escape sequence past the first 4 KB", block + "\x1b[2Jbogus\n", 65,
       notText + "line 66, byte 4160 is \\x1b" + textOnly},
      {"a byte that is no UTF-8", "# caf\xe9\n", 0, notText + "line 1, byte 5 is \\xe9" + textOnly},
      {"a C1 control in UTF-8", "echo a\n# \xc2\x9b" "2J\n", 1, notText + "line 2, byte 9 is \\xc2" + textOnly},
      {"a line one byte past the limit", "echo a\n#" + std::string(kLongestCommandLine, 'x') + "\necho b\n", 1,
       "line 2 of the input is longer than 16 MiB: a command line holds at most 16 MiB"},
      {"the limit's length without a line end after it", "#" + std::string(kLongestCommandLine, 'x'), 0,
       "line 1 of the input is longer than 16 MiB: a command line holds at most 16 MiB"},
      {"zeros past the limit without a line end", std::string(kLongestCommandLine + 2, '\0'), 0,
       notText + "line 1, byte 0 is \\x00" + textOnly},
      {"a zero late in a line past the limit",
       "echo a\n" + std::string(kMiB, 'x') + '\0' + std::string(kLongestCommandLine, 'x'), 1, notText + "line 2, byte " + std::to_string(7 + kMiB) + " is \\x00" + textOnly},
      {"a zero past the limit of a line", "#" + std::string(kLongestCommandLine, 'x') + '\0', 0,
       "line 1 of the input is longer than 16 MiB"},
      {"line numbers of carriage returns and line feeds", "echo a\r\necho b\r\n\x7f\r\n", 2,
       notText + "line 3, byte 16 is \\x7f" + textOnly},
  };
  for (const bool pipe : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(pipe ? "a pipe, " : "a file, ") + c.name);
      const Input input(c.text, pipe);
      const Reading reading = readAll(input.fd);
      EXPECT_EQ(reading.lines.size(), c.linesBefore);
      EXPECT_EQ(reading.refusal.substr(0, c.refusal.size()), c.refusal);
      EXPECT_EQ(reading.refusal.find('\n'), std::string::npos);
    }
  }
  // Random bytes end at the first line that holds a byte no text has, whichever seed made them.
  for (unsigned seed = 1; seed <= 20; seed++) {
    SCOPED_TRACE("random bytes of seed " + std::to_string(seed));
    const Input input(randomBytes(seed, 64 * 1024), true);
    const Reading reading = readAll(input.fd);
    EXPECT_EQ(reading.refusal.rfind(notText + "line " + std::to_string(reading.lines.size() + 1) + ", byte ", 0), 0u)
        << reading.refusal;
  }
}

// A terminal in line mode passes at most 4,095 bytes of a line and drops what is typed past them: a line of that
// length may be what is left of a longer one, so it is refused, never run cut.
TEST(CommandLines, ATerminalsLineIsTakenWholeOrRefused) {
  const std::string tooLong = "line 2 of the input is longer than a terminal passes whole: a line typed holds at most "
                              "4094 bytes; give longer lines in a command file";
  struct Case {
    std::size_t length;
    std::string refusal;
  };
  const Case cases[] = {{1, ""}, {kLongestTerminalLine, ""}, {4095, tooLong}, {4096, tooLong}, {5000, tooLong}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes typed");
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(slave, TCSANOW, &mode);
    // Typed line by line, as a person types, then the end-of-file character.
    std::thread typist([master, line = std::string(c.length, 'x')] {
      for (const std::string& typed : {std::string("echo a\n"), line + "\n", std::string("\x04")}) {
        EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      }
    });
    const Reading reading = readAll(slave);
    typist.join();
    EXPECT_EQ(reading.refusal, c.refusal);
    EXPECT_EQ(reading.lines.size(), c.refusal.empty() ? 2u : 1u);
    if (c.refusal.empty() && reading.lines.size() == 2) EXPECT_EQ(reading.lines[1].size(), c.length);
    ::close(slave);
    ::close(master);
  }
}

TEST(CommandLines, AReadThatFailsIsRefused) {
  // A folder opens for reading, and every read of it fails.
  const int folder = ::open(sf2::scratch_path("").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(readAll(folder).refusal, "cannot read line 1 of the input: Is a directory");
  ::close(folder);
}

}  // namespace
