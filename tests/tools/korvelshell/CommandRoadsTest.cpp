// korvelshell's commands on every road they arrive by (a command file, a pipe on standard input, a file run by
// "source", a terminal), fed what users hand the program: lines of every length up to megabytes, files from other
// systems, a real sound bank, random bytes, a zero past the first 4 KB, a line past the limit, endless zeros, an
// input that cannot be read, a file source cannot run. Lines of any length run and answer on standard output;
// anything else ends the commands with one line naming the input and the line, and status 1.
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/korvelshell/ProgramLines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using korvelshell_test::programLines;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

enum Road : unsigned { commandFile = 1, pipeOnStdin = 2, sourced = 4, terminal = 8 };
constexpr unsigned kEveryRoad = commandFile | pipeOnStdin | sourced | terminal;

const char* roadName(Road road)
{
    switch (road) {
    case commandFile: return "a command file";
    case pipeOnStdin: return "a pipe on standard input";
    case sourced: return "a file run by source";
    case terminal: return "a terminal";
    }
    return "";
}

std::string bankPath()
{
    const std::string path = sf2::scratch_path("roads.sf2");
    EXPECT_TRUE(sf2::general_bank().write(path));
    return path;
}

// korvelshell with bank, its standard input the terminal of a pty in its usual line mode (echo off), on which input
// is typed and then the end-of-file character; its standard output and error go to files.
ProgramRun runOnTerminal(const std::string& bank, const std::string& input)
{
    const std::string outFile = sf2::scratch_path("terminal.out");
    const std::string errFile = sf2::scratch_path("terminal.err");
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return {-1, "", "no pty"};
    }
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(slave, TCSANOW, &mode);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::close(master);
        ::execl(buildpaths::korvelshellProgram(), "korvelshell", bank.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    const std::string typed = input + "\x04";
    for (std::size_t at = 0; at < typed.size();) {
        const ssize_t n = ::write(master, typed.data() + at, typed.size() - at);
        if (n <= 0) {
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testsupport::readFile(outFile),
            testsupport::readFile(errFile)};
}

// korvelshell with bank and the commands in the file commands, reaching it by road.
ProgramRun runOn(Road road, const std::string& bank, const std::string& commands)
{
    if (road == terminal) {
        return runOnTerminal(bank, testsupport::readFile(commands));
    }
    const std::string program = std::string(buildpaths::korvelshellProgram()) + " " + bank;
    std::string command = program + " " + commands;
    if (road == pipeOnStdin) {
        command = "cat " + commands + " | " + program;
    } else if (road == sourced) {
        const std::string wrapper = sf2::scratch_path("wrapper.txt");
        testsupport::writeFile(wrapper, "source " + commands + "\n");
        command = program + " " + wrapper;
    }
    const std::string errFile = sf2::scratch_path("roads.err");
    ProgramRun run{};
    run.out = testsupport::runCommand(command + " 2>" + errFile, run.status);
    run.err = testsupport::readFile(errFile);
    return run;
}

// How each road names the commands in a line of the program's.
std::string inputNamed(Road road, const std::string& commands)
{
    switch (road) {
    case commandFile: return "the command file '" + commands + "'";
    case sourced: return "the file '" + commands + "'";
    default: return "standard input";
    }
}

// Whether text holds a byte a terminal would take as a command or cannot show: a control character but a line
// feed, DEL, or a byte past ASCII (the answers and the program's lines here are ASCII).
bool holdsRawBytes(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte >= 0x7f;
    });
}

constexpr const char* kRendered = "korvelshell: rendered 0.10 s of sound and kept none of it: no -o out.wav was given\n";

// Each road a test of its own, so that each stays short.
class KorvelShellCommandRoad : public ::testing::TestWithParam<Road> {};

// A note, a line of length bytes (without its line end), and a render. A comment of any length is passed over and
// the note heard; an unknown command of that length fails as one answer naming where it was read; an echo's answer of
// any length reaches standard output whole. A terminal passes a line whole up to 4,094 bytes: a longer line is
// refused, never run cut.
TEST_P(KorvelShellCommandRoad, LinesOfEveryLengthRun)
{
    const Road road = GetParam();
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    constexpr std::size_t kTerminalLine = 4094;
    enum Kind { comment, unknownCommand, echo };
    struct Case {
        std::size_t length;
        Kind kind;
    };
    const Case cases[] = {{1022, comment},  {1023, comment},  {1024, comment},  {1025, comment},
                          {4094, comment},  {4095, comment},  {4096, comment},  {4097, comment},
                          {65536, comment}, {kMiB, comment},  {4 * kMiB, comment}, {1100, unknownCommand},
                          {4094, echo},     {5001, echo},     {65535, echo}};
    const std::string bank = bankPath();
    for (const Case& c : cases) {
        if (road == terminal && c.length > 65536) {
            continue;
        }
        const std::string commands = sf2::scratch_path("long.txt");
        std::string line = "#" + std::string(c.length - 1, 'c');
        std::string answer; // what the line answers
        if (c.kind == unknownCommand) {
            line = std::string(c.length, 'x');
            answer = "line 2 of " + inputNamed(road, commands) + ": unknown command: " + line + " (try help)\n";
        } else if (c.kind == echo) {
            // Two-byte characters, so that a cut answer would end inside one.
            std::string word = "e\xc3\xa9";
            while (word.size() + 2 <= c.length - 5) {
                word += "\xc3\xa9";
            }
            word.resize(c.length - 5, 'e');
            line = "echo " + word;
            answer = word + "\n";
        }
        ASSERT_EQ(line.size(), c.length);
        testsupport::writeFile(commands, "noteon 0 60 100\n" + line + "\nrender 100\n");
        SCOPED_TRACE(std::string(roadName(road)) + ", a line of " + std::to_string(c.length) + " bytes, " +
                     (c.kind == comment ? "a comment" : c.kind == echo ? "an echo" : "an unknown command"));
        const ProgramRun run = runOn(road, bank, commands);
        if (road == terminal && c.length > kTerminalLine) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(programLines(run.err),
                      "korvelshell: line 2 of standard input is longer than a terminal passes whole: a line typed "
                      "holds at most 4094 bytes; give longer lines in a command file\n");
            EXPECT_EQ(run.out, "");
        } else if (c.kind == unknownCommand) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(programLines(run.err), "korvelshell: some commands failed\n");
            EXPECT_TRUE(run.out == answer) << run.out.size() << " bytes answered";
        } else {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(programLines(run.err), kRendered);
            EXPECT_TRUE(run.out == answer) << run.out.size() << " bytes answered";
        }
    }
}

// Bytes with no meaning as text: a seed's worth of them.
std::string randomBytes(unsigned seed, std::size_t count)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// What is no text or too long ends the commands on every road in one line that names the input and the line for the
// first fault met, with status 1, and none of its bytes reaches the terminal. Lines end as files from other systems
// end them.
TEST_P(KorvelShellCommandRoad, WhatIsNoTextIsRefusedInOneLineNamingTheInputAndTheLine)
{
    const Road road = GetParam();
    std::string block;
    for (int i = 0; i < 65; i++) {
        block += "# a comment line of sixty-four bytes, less its line end........\n";
    }
    const std::string notText = "{input} is not a text file (line ";
    struct Case {
        const char* name;
        std::string content;
        unsigned roads;
        std::string said; // how the one line begins, {input} standing for the input's name
    };
    const Case cases[] = {
        {"the product's bank", testsupport::readFile(buildpaths::productBank()), kEveryRoad & ~terminal,
         notText + "1, byte "},
        {"random bytes of seed 1", randomBytes(1, 64 * 1024), kEveryRoad & ~terminal, notText},
        {"random bytes of seed 2", randomBytes(2, 64 * 1024), kEveryRoad & ~terminal, notText},
        {"a zero past the first 4 KB", block + std::string("noteon 0 60 100\nren\0der 100\n", 28),
         kEveryRoad & ~terminal, notText + "67, byte 4179 is \\x00): commands are read as lines of text\n"},
        {"a byte that is no UTF-8", "noteon 0 60 100\n# caf\xe9\nrender 100\n", kEveryRoad,
         notText + "2, byte 21 is \\xe9): commands are read as lines of text\n"},
        {"an escape sequence", "noteon 0 60 100\n\x1b[2Jrender 100\n", kEveryRoad,
         notText + "2, byte 16 is \\x1b): commands are read as lines of text\n"},
        {"a line one byte past the limit", "noteon 0 60 100\n#" + std::string(std::size_t{16} << 20, 'c') + "\n",
         kEveryRoad & ~terminal,
         "line 2 of {input} is longer than 16 MiB: a command line holds at most 16 MiB\n"},
        {"zeros without a line end past the limit", std::string((std::size_t{16} << 20) + 2, '\0'),
         kEveryRoad & ~terminal, notText + "1, byte 0 is \\x00): commands are read as lines of text\n"},
        {"carriage returns and line feeds", "noteon 0 60 100\r\nrender 100\r\n\x1b[2J\r\n", kEveryRoad & ~terminal,
         notText + "3, byte 29 is \\x1b): commands are read as lines of text\n"},
    };
    const std::string bank = bankPath();
    const std::string commands = sf2::scratch_path("foreign.txt");
    for (const Case& c : cases) {
        if ((c.roads & road) == 0) {
            continue;
        }
        testsupport::writeFile(commands, c.content);
        SCOPED_TRACE(std::string(roadName(road)) + ", " + c.name);
        const ProgramRun run = runOn(road, bank, commands);
        EXPECT_EQ(run.status, 1);
        std::string said = c.said;
        said.replace(said.find("{input}"), 7, inputNamed(road, commands));
        said = "korvelshell: " + said;
        const std::string lines = programLines(run.err);
        EXPECT_EQ(lines.rfind(said, 0), 0u) << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_EQ(run.out.find("unknown command"), std::string::npos) << run.out;
        EXPECT_FALSE(holdsRawBytes(run.out)) << run.out;
        EXPECT_FALSE(holdsRawBytes(lines)) << lines;
    }
}

// A file that source cannot run (not there, a FIFO, a folder, a device that reads for ever) ends the commands there
// in one line naming it and the line that sources it, with status 1: nothing after it runs.
TEST_P(KorvelShellCommandRoad, AFileSourceCannotRunEndsTheCommandsThere)
{
    const Road road = GetParam();
    const std::string fifo = sf2::scratch_path("commands.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = sf2::scratch_path("");
    struct Case {
        std::string sourced;
        std::string why;
    };
    const std::string regular = ": commands are sourced from a regular file";
    const Case cases[] = {
        {"/nonexistent/commands.txt", "cannot be opened: No such file or directory"},
        {fifo, "is a FIFO" + regular},
        {folder, "is a folder" + regular},
        {"/dev/zero", "is a device" + regular},
    };
    const std::string bank = bankPath();
    const std::string commands = sf2::scratch_path("sources.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(roadName(road)) + ", " + c.sourced);
        testsupport::writeFile(commands, "echo before\nsource " + c.sourced + "\necho after\nrender 100\n");
        const ProgramRun run = runOn(road, bank, commands);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(programLines(run.err), "korvelshell: line 2 of " + inputNamed(road, commands) + " sources '" +
                                             c.sourced + "', which " + c.why + "\n");
        EXPECT_EQ(run.out, "before\n");
    }
    ::unlink(fifo.c_str());
}

// A command file from another system runs as it means: a byte-order mark before its first line is passed over, and a
// carriage return before a line feed ends one line, so what is said of a line names the line the file's editor
// shows; a library's warning names it too.
TEST_P(KorvelShellCommandRoad, AFileFromAnotherSystemRunsAsItMeans)
{
    const Road road = GetParam();
    if (road == terminal) {
        return; // a terminal gives neither: it makes a carriage return a line feed
    }
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" "echo one\nsettuning 0 5 5\nrender 100\n"},
        {"carriage returns and line feeds", "echo one\r\nsettuning 0 5 5\r\nrender 100\r\n"},
        {"both", "\xEF\xBB\xBF" "echo one\r\nsettuning 0 5 5\r\nrender 100\r\n"},
    };
    const std::string bank = bankPath();
    const std::string commands = sf2::scratch_path("foreign-system.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(roadName(road)) + ", " + c.name);
        testsupport::writeFile(commands, c.content);
        const ProgramRun run = runOn(road, bank, commands);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("one\n", 0), 0u) << run.out;
        EXPECT_EQ(programLines(run.err), "korvelsynth: warning: No tuning at bank 5, prog 5 (line 2 of " +
                                             inputNamed(road, commands) + ")\nkorvelshell: some commands failed\n");
    }
}

std::string roadTestName(const ::testing::TestParamInfo<Road>& info)
{
    switch (info.param) {
    case commandFile: return "CommandFile";
    case pipeOnStdin: return "Pipe";
    case sourced: return "Source";
    case terminal: return "Terminal";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, KorvelShellCommandRoad,
                         ::testing::Values(commandFile, pipeOnStdin, sourced, terminal), roadTestName);

// Standard input that is no list of commands is refused for the first fault met: a folder cannot be read, endless
// zeros are no text (not a line too long).
TEST(KorvelShellCommandInput, StandardInputIsRefusedForItsFirstFault)
{
    struct Case {
        std::string input;
        std::string said;
    };
    const Case cases[] = {
        {sf2::scratch_path(""), "korvelshell: cannot read line 1 of standard input: Is a directory\n"},
        {"/dev/zero", "korvelshell: standard input is not a text file (line 1, byte 0 is \\x00): commands are read as "
                      "lines of text\n"},
    };
    const std::string bank = bankPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ProgramRun run = runOn(commandFile, bank, "< " + c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(programLines(run.err), c.said);
    }
}

} // namespace
