// Shell loops and their streams: line reading (line ends, end of input, over-long lines), formatted answers,
// command files, the text helpers, and a command handler deleted with its instance.
#include "sampler/src/shell/korvel_cmd_text.h"
#include "sampler/src/shell/korvel_shell.h"
#include "sampler/src/korvelsynth.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/sampler/support/shell_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using korvel_test::captureStdout;
using korvel_test::ShellFixture;

// A descriptor from which the text can be read, ending after it: a file, which holds any length.
int inputOf(const std::string& text) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  EXPECT_EQ(write(fileno(file), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // The duplicate keeps the open file reachable after fclose releases the stream's own descriptor,
  // so the caller gets the only remaining handle.
  const int fd = dup(fileno(file));
  std::fclose(file);
  // The duplicate shares the file offset, which the write left at the end, so it must be rewound
  // or the first read would see end of input.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Reads until read returns 0 at end of input; a failing read (-1) also stops the loop and returns
// what was gathered so far.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

std::string writeFile(const std::string& name, const std::string& text) {
  std::string path = sf2::scratch_path(name);
  // Binary mode keeps line ends such as \r\n byte for byte, which the sourcing tests depend on.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Runs the shell loop in this thread on the input; its failed-line count and its answers.
std::pair<int, std::string> runShell(ShellFixture& shell, const std::string& input) {
  int in = inputOf(input);
  std::FILE* answers = std::tmpfile();
  korvel_shell_t loop;
  // The loop reads commands from `in` and writes every answer to the temporary file's descriptor.
  korvel_shell_init(&loop, shell.settings, shell.handler, in, fileno(answers));
  // Blocks in this thread until the input ends or a quit line is read.
  int failed = korvel_shell_run(&loop);
  close(in);
  // The answers were written at the shared offset, which now sits at their end, so rewind before
  // reading them back.
  lseek(fileno(answers), 0, SEEK_SET);
  std::string text = readAll(fileno(answers));
  std::fclose(answers);
  return {failed, text};
}

TEST(ShellStreams, GetsSplitsLinesAtEitherLineEnd) {
  int in = inputOf("one\r\ntwo\rthree");
  char line[16];
  std::vector<std::pair<int, std::string>> got;
  // Capped at five reads so a reader that never reports end of input cannot loop for ever.
  for (int i = 0; i < 5; i++) {
    int n = korvel_istream_gets(in, line, sizeof line);
    got.emplace_back(n, line);
    if (n == 0) break;
  }
  close(in);
  // Each \r and each \n ends a line on its own, so the \n after "one\r" yields an empty line; 1
  // means a line end was read, 0 means the text ran into end of input.
  std::vector<std::pair<int, std::string>> expected = {{1, "one"}, {1, ""}, {1, "two"}, {0, "three"}};
  EXPECT_EQ(got, expected);
}

TEST(ShellStreams, GetsRefusesOverlongLinesAndTinyBuffers) {
  char line[8];
  int in = inputOf("1234567\n");
  // With an 8-byte buffer, seven characters before the line end are refused, while six, as below,
  // are accepted.
  EXPECT_EQ(korvel_istream_gets(in, line, sizeof line), -1);
  close(in);
  in = inputOf("123456\n");
  EXPECT_EQ(korvel_istream_gets(in, line, sizeof line), 1);
  EXPECT_STREQ(line, "123456");
  // A one-byte buffer can hold no character besides the terminator and is refused.
  EXPECT_EQ(korvel_istream_gets(in, line, 1), -1);
  close(in);
  // An invalid descriptor gives a negative result rather than a line.
  EXPECT_LT(korvel_istream_gets(-1, line, sizeof line), 0);
}

// An answer of any length goes out whole, a character that straddles the old 4 KB buffer's end among them.
TEST(ShellStreams, PrintfWritesAnswersOfAnyLengthWhole) {
  std::string straddling(4093, 'x');
  // The two bytes of é sit at offsets 4093 and 4094, just below 4096, and the text continues past
  // them.
  straddling += "\xc3\xa9 and on";
  // Lengths just below, at and above 4096 bytes, plus one of a mebibyte, check that no size is cut
  // short.
  const std::string answers[] = {"", "a", std::string(4094, 'x'), std::string(4095, 'x'), std::string(4096, 'x'),
                                 straddling, std::string(std::size_t{1} << 20, 'y')};
  for (const std::string& answer : answers) {
    SCOPED_TRACE(std::to_string(answer.size()) + " bytes");
    std::FILE* file = std::tmpfile();
    // The return value must be the full byte count written, not a capped or partial count.
    EXPECT_EQ(korvel_ostream_printf(fileno(file), "%s", answer.c_str()), static_cast<int>(answer.size()));
    lseek(fileno(file), 0, SEEK_SET);
    // EXPECT_TRUE reports only the expression on failure, so a mismatch does not dump
    // megabyte-long strings.
    EXPECT_TRUE(readAll(fileno(file)) == answer);
    std::fclose(file);
  }
}

TEST(ShellText, Helpers) {
  struct NumberCase {
    const char* text;
    int number;
  };
  for (const NumberCase& c : std::vector<NumberCase>{
           {"", 1}, {"12", 1}, {"-3.5", 1}, {"+", 1}, {"..", 1}, {"1e3", 0}, {"0x10", 0}, {" 1", 0}}) {
    EXPECT_EQ(korvel_is_number(c.text), c.number) << c.text;
  }
  EXPECT_EQ(korvel_is_empty(" \t\r\n"), 1);
  EXPECT_EQ(korvel_is_empty(" x"), 0);

  // HOME is saved so it can be restored once the test has replaced and then removed it.
  const char* home = std::getenv("HOME");
  std::string saved = home != nullptr ? home : "";
  setenv("HOME", "/home/player", 1);
  char out[32];
  korvel_expand_path("~/banks/a.sf2", out, sizeof out);
  EXPECT_STREQ(out, "/home/player/banks/a.sf2");
  // Only a bare ~ followed by / is expanded; ~user is left as written.
  korvel_expand_path("~user/a.sf2", out, sizeof out);
  EXPECT_STREQ(out, "~user/a.sf2");
  korvel_expand_path("~/a-very-long-folder-name/and/more", out, sizeof out);
  // In the 32-byte buffer the expansion is cut to its first 30 characters, as asserted here.
  EXPECT_EQ(std::string(out), std::string("/home/player/a-very-long-folder-name").substr(0, 30));
  EXPECT_STREQ(korvel_get_userconf(out, sizeof out), "/home/player/.korvelsynth");
  unsetenv("HOME");
  // With HOME unset there is no user configuration path, and ~ below stays unexpanded.
  EXPECT_EQ(korvel_get_userconf(out, sizeof out), nullptr);
  korvel_expand_path("~/a.sf2", out, sizeof out);
  EXPECT_STREQ(out, "~/a.sf2");
  // HOME is restored only if it existed; if it was unset before, it stays unset.
  if (home != nullptr) setenv("HOME", saved.c_str(), 1);
  // The system configuration path does not depend on HOME.
  EXPECT_STREQ(korvel_get_sysconf(out, sizeof out), "/etc/korvelsynth.conf");
}

TEST(ShellLoop, RunsLinesUntilQuitAndCountsFailures) {
  ShellFixture shell;
  auto [failed, text] = runShell(shell, "echo a\r\nnoteon 1\n\n# note\nnosuch\nquit\necho never\n");
  EXPECT_EQ(failed, 2);
  // An unknown name is said with where it was read.
  const std::string unknown = "\nline 5 of the shell's input (descriptor ";
  ASSERT_NE(text.find(unknown), std::string::npos) << text;
  // 28 bytes are "a\n" (2) followed by "noteon: too few arguments\n" (26).
  EXPECT_EQ(text.substr(0, 28), "a\nnoteon: too few arguments\n");
  EXPECT_TRUE(text.ends_with("): unknown command: nosuch (try help)\ncheers!\n")) << text;
}

TEST(ShellLoop, LastLineWithoutLineEndRuns) {
  ShellFixture shell;
  // The final line lacks a line end yet runs, and no failure is counted for it.
  auto [failed, text] = runShell(shell, "echo a\necho b");
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(text, "a\nb\n");
}

// The shell loop and a sourced file take lines of any length, and end at a line that is no text, which the log names
// with the input and the line and which counts as a failed line.
TEST(ShellLoop, LongLinesRunAndALineThatIsNoTextEndsTheLoopAsAFailure) {
  struct Case {
    const char* name;
    std::string input;
    int failed;
    std::string answers;
    std::string error; // the one error the log holds, or "" for none
  };
  // An echo of 1,100 characters shows that long lines run whole rather than being refused as
  // over-long.
  const std::string long1100 = "echo " + std::string(1100, 'y') + "\n";
  const Case cases[] = {
      {"a line of 1,100 bytes", "echo a\n" + long1100 + "echo b\n", 0, "a\n" + std::string(1100, 'y') + "\nb\n", ""},
      {"a comment of a megabyte", "echo a\n#" + std::string(1 << 20, 'c') + "\necho b\n", 0, "a\nb\n", ""},
      {"a zero in the third line", std::string("echo a\necho b\necho \0c\necho d\n", 29), 1, "a\nb\n",
       "is not a text file (line 3, byte 19 is \\x00): commands are read as lines of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs once through the shell loop and once as a sourced file, which must report the
    // same failures and answers.
    for (const bool sourced : {false, true}) {
      SCOPED_TRACE(sourced ? "sourced" : "the shell's loop");
      ShellFixture shell;
      korvel_test::LogCapture log;
      int failed = 0;
      std::string answers;
      // The log names the loop's input by this prefix; a sourced file replaces it with its quoted
      // path.
      std::string input = "the shell's input (descriptor ";
      if (sourced) {
        const std::string path = writeFile("sourced.txt", c.input);
        input = "the file '" + path + "'";
        // korvel_source writes its answers to standard output, which captureStdout collects.
        answers = captureStdout([&] { failed = korvel_source(shell.handler, path.c_str()); });
      } else {
        std::tie(failed, answers) = runShell(shell, c.input);
      }
      EXPECT_EQ(failed, c.failed);
      EXPECT_EQ(answers, c.answers);
      const std::vector<std::string> errors = log.texts(KORVEL_ERR);
      if (c.error.empty()) {
        EXPECT_TRUE(errors.empty());
      } else {
        ASSERT_EQ(errors.size(), 1u);
        // rfind at position 0 returns 0 only when the error starts with the input's name.
        EXPECT_EQ(errors[0].rfind(input, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
      }
    }
  }
}

TEST(ShellLoop, ThreadlessShellRunsBeforeItIsReturned) {
  ShellFixture shell;
  int in = inputOf("echo here\n");
  std::FILE* answers = std::tmpfile();
  // The last argument 0 asks for no thread, so the whole input has been run by the time the shell
  // is returned.
  korvel_shell_t* loop = new_korvel_shell(shell.settings, shell.handler, in, fileno(answers), 0);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->thread, nullptr);
  lseek(fileno(answers), 0, SEEK_SET);
  EXPECT_EQ(readAll(fileno(answers)), "here\n");
  // The shell is deleted before its input descriptor is closed.
  delete_korvel_shell(loop);
  close(in);
  std::fclose(answers);
}

TEST(ShellSource, RunsEveryLineOfAFileWhereTheAnswersGo) {
  ShellFixture shell;
  // noteon 0 is the one failing line; the \r\n ends and the missing final line end must not change
  // what runs.
  std::string path = writeFile("commands.txt", "echo one\r\n# skipped\nnoteon 0\r\necho last");
  int failed = 0;
  std::string text = captureStdout([&] { failed = korvel_source(shell.handler, path.c_str()); });
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(text, "one\nnoteon: too few arguments\nlast\n");

  korvel_test::Answer answer;
  // Run as a command, source sends the file's answers into the command's answer and nothing to
  // standard output.
  text = captureStdout([&] { answer = shell.run("source " + path); });
  // The result is -1 because one line in the file failed.
  EXPECT_EQ(answer.result, -1);
  EXPECT_EQ(answer.text, "one\nnoteon: too few arguments\nlast\n");
  EXPECT_EQ(text, "");
}

TEST(ShellSource, MissingFileIsSaidAndQuitEndsOnlyTheFile) {
  ShellFixture shell;
  {
    korvel_test::LogCapture log;
    // A file that cannot be opened gives -1 and one error in the log naming the path and the
    // system's reason.
    EXPECT_EQ(korvel_source(shell.handler, "/nonexistent/commands.txt"), -1);
    const std::vector<std::string> said{"'/nonexistent/commands.txt', which cannot be opened: No such file or directory"};
    EXPECT_EQ(log.texts(KORVEL_ERR), said);
  }
  korvel_test::Answer missing = shell.run("source /nonexistent/commands.txt");
  EXPECT_EQ(missing.result, -1);
  // Through the command, the same reason is answered with the "source: " prefix.
  EXPECT_EQ(missing.text, "source: '/nonexistent/commands.txt', which cannot be opened: No such file or directory\n");
  EXPECT_EQ(shell.run("source").text, "source: too few arguments.\n");

  std::string path = writeFile("quits.txt", "echo in\nquit\necho after\n");
  korvel_test::Answer quits = shell.run("source " + path);
  // Quit ends only the sourced file: its lines stop at quit, yet the source command itself
  // succeeds with 0.
  EXPECT_EQ(quits.result, 0);
  EXPECT_EQ(quits.text, "in\ncheers!\n");
}

// A file that source cannot run (not there, a FIFO, a folder, a device that reads for ever, no text) ends every loop
// it is run from, there, in one line of the log that names the file and the line, as a failed line; a file that
// runs answers where the loop answers.
TEST(ShellSource, AFileItCannotRunEndsTheLoopInOneLineNamingItAndTheLine) {
  const std::string fifo = sf2::scratch_path("commands.fifo");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An empty name gives the scratch folder itself, which source must refuse.
  const std::string folder = sf2::scratch_path("");
  // The explicit length 12 keeps the zeros, the first at byte 4, which the text check reports.
  const std::string bank = writeFile("bank.txt", std::string("RIFF\0\0\0\0sfbk", 12));
  // get synth.gain answers 0.500, as checked below.
  const std::string good = writeFile("good.txt", "echo inner\nget synth.gain\n");
  struct Case {
    std::string sourced;
    std::string error; // "" when the file runs
  };
  const std::string input = "line 2 of the shell's input (descriptor ";
  const Case cases[] = {
      {"/nonexistent/a.txt", "sources '/nonexistent/a.txt', which cannot be opened: No such file or directory"},
      {fifo, "sources '" + fifo + "', which is a FIFO: commands are sourced from a regular file"},
      {folder, "sources '" + folder + "', which is a folder: commands are sourced from a regular file"},
      {"/dev/zero", "sources '/dev/zero', which is a device: commands are sourced from a regular file"},
      {bank, "the file '" + bank + "' is not a text file (line 1, byte 4 is \\x00)"},
      {good, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourced);
    ShellFixture shell;
    korvel_test::LogCapture log;
    const auto [failed, answers] = runShell(shell, "echo before\nsource " + c.sourced + "\necho after\n");
    const std::vector<std::string> errors = log.texts(KORVEL_ERR);
    if (c.error.empty()) {
      EXPECT_EQ(failed, 0);
      EXPECT_EQ(answers, "before\ninner\n0.500\nafter\n");
      EXPECT_TRUE(errors.empty());
      continue;
    }
    EXPECT_EQ(failed, 1);
    // The failed source ends the loop, so echo after never runs.
    EXPECT_EQ(answers, "before\n");
    ASSERT_EQ(errors.size(), 1u);
    // Open and kind errors carry the loop's location before the text; a no-text error starts with
    // the file's own name.
    if (c.error.starts_with("sources")) {
      EXPECT_EQ(errors[0].rfind(input, 0), 0u) << errors[0];
      EXPECT_TRUE(errors[0].ends_with(") " + c.error)) << errors[0];
    } else {
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    }
  }
  ::unlink(fifo.c_str());
}

TEST(ShellSource, FileThatSourcesItselfStopsAtTheNestingLimit) {
  ShellFixture shell;
  std::string path = sf2::scratch_path("self.txt");
  // The file echoes x and then sources itself, recursing until the nesting limit stops it.
  std::ofstream(path) << "echo x\nsource " << path << "\n";
  korvel_test::Answer answer = shell.run("source " + path);
  EXPECT_EQ(answer.result, -1);
  std::string expected;
  // Sixteen x lines run before the seventeenth nested source is refused.
  for (int i = 0; i < 16; i++) expected += "x\n";
  EXPECT_EQ(answer.text, expected + "source: too deeply nested\n");
}

TEST(ShellInstance, FinalisingAnInstanceDeletesItsCommandHandler) {
  korvel_test::LogCapture log;
  std::string bank = sf2::scratch_path("general.sf2");
  ASSERT_TRUE(sf2::general_bank().write(bank));
  constexpr unsigned int kId = 7301;
  std::string text = captureStdout([&] {
    // All calls run inside captureStdout because the instance reports its steps on standard
    // output.
    ASSERT_EQ(KorvelInitialize("/tmp", bank.c_str(), kId), 0);
    EXPECT_EQ(korvelsynth_set_cmd_handler(kId, new_korvel_cmd_handler(KorvelGetSynth(kId))), 0);
    // A replaced handler is deleted at once.
    EXPECT_EQ(korvelsynth_set_cmd_handler(kId, new_korvel_cmd_handler(KorvelGetSynth(kId))), 0);
    // An id with no instance is refused with -1.
    EXPECT_EQ(korvelsynth_set_cmd_handler(kId + 1, nullptr), -1);
    EXPECT_EQ(KorvelFinalize(kId), 0);
  });
  // The finalizing message must be followed at once by the message that the command handler was
  // deleted.
  EXPECT_NE(text.find("Soundfont Synthesizer: Der Synthesizer wird finalisiert... \n"
                      "Soundfont Synthesizer: Der Kommando Handler wurde gelöscht. \n"),
            std::string::npos)
      << text;
}

}  // namespace
