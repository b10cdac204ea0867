// Names holding every kind of character a user may hand the program, on every road by which the program prints one:
// the refusals of its command line, the progress line of a render on a terminal, the -v log of a render and of
// headless play, and the summaries. Each road shows the name by the one rule of filewriter/printable.h, and nothing
// it prints carries a byte that rule would change (the progress line's own "return, erase the line" aside).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "filewriter/printable.h"
#include "tests/Orvo_Tunedeck/app/HostProgramSpawn.h"
#include "tests/support/ChildWait.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::kForeignNames;

// A format 0 file: one note of a quarter at 120 beats per minute.
void writeSong(const fs::path& path) {
    const char song[] = "MThd\0\0\0\6\0\0\0\1\1\xE0"
                        "MTrk\0\0\0\x0D\0\x90\x3C\x64\x83\x60\x80\x3C\0\0\xFF\x2F\0";
    std::ofstream(path, std::ios::binary).write(song, sizeof song - 1);
}

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with arguments, no display and its documents in folder, standard output and error into files.
ProgramRun runHost(const fs::path& folder, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const fs::path out = folder / "out.txt";
    const fs::path err = folder / "err.txt";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> variables = {"DISPLAY=", "WAYLAND_DISPLAY="};
    variables.insert(variables.end(), environment.begin(), environment.end());
    const pid_t child = spawnHostProgram(folder, arguments, variables, actions);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (child < 0) return run;
    if (const auto status = testsupport::waitForChildOrKill(child); status && WIFEXITED(*status))
        run.status = WEXITSTATUS(*status);
    run.out = testsupport::readFile(out);
    run.err = testsupport::readFile(err);
    return run;
}

// The lines of text that the rule would show otherwise than they are; none when the text is all shown as it is.
std::vector<std::string> linesNotShownAsTheyAre(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (filewriter::printable(line) != line) found.push_back(line);
    return found;
}

// Every name of the table at once, so that one run carries each kind of character.
std::string joined(std::string part(const testsupport::ForeignName&)) {
    std::string text;
    for (const testsupport::ForeignName& name : kForeignNames) text += (text.empty() ? "" : " ") + part(name);
    return text;
}

std::string given(const testsupport::ForeignName& name) { return name.given; }
std::string shown(const testsupport::ForeignName& name) { return name.shown; }

TEST(ForeignNames, EachRefusalOfTheCommandLineShowsTheArgumentByTheRule) {
    testsupport::TestFolder folder;
    struct Road {
        const char* kind;
        std::vector<std::string> (*arguments)(const std::string& name);
        std::string (*says)(const std::string& shown);
    };
    const Road roads[] = {
        {"an unknown option", [](const std::string& name) { return std::vector<std::string>{"--" + name}; },
         [](const std::string& shown) { return "unknown option '--" + shown + "' (see --help)"; }},
        {"a sound set", [](const std::string& name) { return std::vector<std::string>{"--sound-set", name}; },
         [](const std::string& shown) {
             return "--sound-set '" + shown + "' is not a sound set: use 0, 1, 2, 3, 4 or 5";
         }},
        {"a size",
         [](const std::string& name) { return std::vector<std::string>{"--picture", "p.png", "--size", name}; },
         [](const std::string& shown) {
             return "--size '" + shown + "' is not a size: use WIDTHxHEIGHT, as 720x640";
         }},
        {"a song given twice",
         [](const std::string& name) {
             return std::vector<std::string>{"--render", "out.wav", "--midi", name, "--midi", "b.mid"};
         },
         [](const std::string& shown) {
             return "--midi is given twice ('" + shown + "' and 'b.mid'): a run takes one";
         }},
    };
    // One name holds every kind of character: each kind on its own is the rule's own test.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.kind);
        const ProgramRun run = runHost(folder.path(), road.arguments(joined(given)));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Orvo-Tunedeck2: " + road.says(joined(shown)) + "\n");
    }
}

// The -v log and the summary of a render, and of headless play, of a song whose name and target hold every kind of
// character: the log names them, and every line of both is shown as it is.
TEST(ForeignNames, TheDetailLogAndTheSummaryShowTheNamesByTheRule) {
    testsupport::TestFolder folder;
    const std::string name = joined(given);
    const fs::path song = folder.path() / (name + ".mid");
    writeSong(song);
    const fs::path wav = folder.path() / (name + ".wav");
    const struct {
        const char* road;
        std::vector<std::string> arguments;
    } cases[] = {
        {"render", {"-v", "--render", wav.string(), "--midi", song.string()}},
        {"headless play", {"-v", "--headless", "--device", "null", song.string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const ProgramRun run = runHost(folder.path(), c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(joined(shown)), std::string::npos) << "the log names the song";
        EXPECT_NE(run.out.find(joined(shown)), std::string::npos) << "the summary names the song";
        EXPECT_EQ(linesNotShownAsTheyAre(run.err), std::vector<std::string>{});
        EXPECT_EQ(linesNotShownAsTheyAre(run.out), std::vector<std::string>{});
    }
}

// The program on a terminal of its own: what it wrote there, and how it ended.
struct TerminalRun {
    int status = -1;
    std::string seen;
};

// Renders with every standard stream on a new terminal; the render holds at its first tenth of a second until the
// terminal's end of input, which is typed only once the progress line's quiet second has passed.
TerminalRun renderOnTerminal(const fs::path& folder, const std::vector<std::string>& arguments) {
    TerminalRun run;
    int terminal = -1;
    int program = -1;
    termios settings{};
    if (::openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0) return run;
    ::tcgetattr(program, &settings);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(program, TCSANOW, &settings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_adddup2(&actions, program, stream);
    posix_spawn_file_actions_addclose(&actions, terminal);
    const pid_t child = spawnHostProgram(
        folder, arguments, {"DISPLAY=", "WAYLAND_DISPLAY=", "TUNEDECK_TEST_HOLD_RENDER_AT_SECONDS=0.1"}, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(program);
    bool released = false;
    for (char chunk[4096];;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(testsupport::kChildHangLimit.count() * 1000)) <= 0) break;
        const ssize_t count = ::read(terminal, chunk, sizeof chunk);
        if (count <= 0) break;  // the program's end closed the terminal (EIO)
        run.seen.append(chunk, static_cast<size_t>(count));
        if (!released && run.seen.find("render held at frame") != std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            const char endOfInput = 4;
            released = ::write(terminal, &endOfInput, 1) == 1;
        }
    }
    ::close(terminal);
    if (child < 0) return run;
    if (const auto status = testsupport::waitForChildOrKill(child); status && WIFEXITED(*status))
        run.status = WEXITSTATUS(*status);
    return run;
}

// Text without every occurrence of part; how many there were in count.
std::string without(std::string text, const std::string& part, size_t& count) {
    count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at), ++count)
        text.erase(at, part.size());
    return text;
}

TEST(ForeignNames, TheProgressLineOnATerminalShowsTheSongsNameByTheRule) {
    testsupport::TestFolder folder;
    const fs::path song = folder.path() / (joined(given) + ".mid");
    writeSong(song);
    const TerminalRun run =
        renderOnTerminal(folder.path(), {"--render", (folder.path() / "out.wav").string(), "--midi", song.string()});
    ASSERT_EQ(run.status, 0) << run.seen;
    size_t wipes = 0;
    size_t lineEnds = 0;
    const std::string lines = without(without(run.seen, "\r\033[K", wipes), "\r", lineEnds);
    EXPECT_GE(wipes, 2u) << "the progress line was written and wiped: " << run.seen;
    EXPECT_NE(lines.find("Orvo-Tunedeck2: rendering '" + joined(shown) + ".mid' "), std::string::npos) << lines;
    EXPECT_EQ(linesNotShownAsTheyAre(lines), std::vector<std::string>{});
}

}  // namespace
