// The shells' line reader on what users hand a shell: lines of every length up to megabytes, from a file and a pipe;
// a sound bank, random bytes, foreign bytes late in a file and lines past the limit, refused in one sentence naming
// the input and the line; a read that fails.
#include "sampler/src/shell/korvel_cmd_lines.h"
#include "tests/sampler/support/sf2_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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
      ASSERT_EQ(reading.lines.size(), 5u);
      EXPECT_EQ(reading.lines[0], "noteon 0 60 100");
      EXPECT_EQ(reading.lines[1], "");
      EXPECT_TRUE(reading.lines[2] == comment) << reading.lines[2].size() << " bytes";
      EXPECT_EQ(reading.lines[3], "set\tsynth.gain 0.5 # Grüße");
      EXPECT_EQ(reading.lines[4], "render 100");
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

TEST(CommandLines, AReadThatFailsIsRefused) {
  // A folder opens for reading, and every read of it fails.
  const int folder = ::open(sf2::scratch_path("").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(readAll(folder).refusal, "cannot read line 1 of the input: Is a directory");
  ::close(folder);
}

}  // namespace
