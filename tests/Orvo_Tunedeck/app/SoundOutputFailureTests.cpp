// The program when what it writes into goes away or fails: a sound output whose device errors on write or whose pipe
// loses its reader, a WAV file past the file size limit, a summary into a closed pipe; and termination signals while
// the program waits in the open of its sound output. Every run has a time limit that ends it with SIGKILL, so a
// program that hangs fails the test instead of holding it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/Orvo_Tunedeck/app/HostProgramSpawn.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChildWait.h"
#include "tests/support/FailingSoundOutput.h"
#include "tests/support/FifoOpenWait.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// A time after which a run that has not ended counts as hanging; far beyond what any of these runs takes.
constexpr std::chrono::seconds kHangLimit{60};

using testsupport::readFile;

// A format 0 file of one note held for minutes at 120 beats per minute: it plays far longer than any test runs.
void writeLongNote(const fs::path& path) {
    const std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 14,
                                       0x00, 0x90, 60, 100,             // note on at once
                                       0x83, 0xC0, 0x00, 0x80, 60, 0,  // note off after 57,344 ticks (a minute)
                                       0x00, 0xFF, 0x2F, 0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// The program started in folder with arguments, standard output and standard error into files there. Killed when
// the test is done with it and it still runs.
class RunningProgram {
public:
    RunningProgram(const fs::path& folder, std::vector<std::string> arguments)
        : out_(folder / "stdout.txt"), err_(folder / "stderr.txt") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_ = spawnHostProgram(folder, std::move(arguments), {}, actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Its wait status once it ended; none when it was still running after kHangLimit.
    std::optional<int> waitForEnd() {
        std::optional<int> status = testsupport::waitForChild(pid_, kHangLimit);
        if (status) pid_ = -1;
        return status;
    }
    std::string error() const { return readFile(err_); }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
};

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// Headless play on an output that fails while it plays: one line naming the device and what failed, status 1, and
// no death by SIGPIPE.
TEST(SoundOutputFailure, HeadlessPlayEndsWithOneLineAndStatusOne) {
    for (const testsupport::FailingSoundOutput::Kind kind : testsupport::FailingSoundOutput::kKinds) {
        testsupport::TestFolder folder;
        testsupport::FailingSoundOutput output(kind, folder.path());
        SCOPED_TRACE(output.what());
        ASSERT_TRUE(output.ready());
        writeLongNote(folder.path() / "long.mid");
        const std::string& device = output.device();
        RunningProgram program(folder.path(), {"--headless", "--device", device, "long.mid"});
        ASSERT_TRUE(program.started());
        // Half a second of sound, then the reader goes.
        output.readThenLeave(48000 * 2 * sizeof(float) / 2, kHangLimit);
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status) << "the program hangs";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status) << "\n" << program.error();
        const std::string error = program.error();
        EXPECT_NE(error.find("Orvo-Tunedeck2: error: the sound output stopped: ALSA PCM device '" + device +
                             "' failed: "),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("--device"), std::string::npos) << "it says what to do: " << error;
    }
}

// A termination signal ends the program while it waits in the open of its sound output (a FIFO nobody reads), with
// and without a window.
TEST(SoundOutputFailure, TerminationSignalsEndAProgramWaitingInTheOutputsOpen) {
    std::vector<std::pair<std::string, int>> cases = {{"--headless", SIGTERM}, {"--headless", SIGINT}};
    if (std::getenv("DISPLAY") != nullptr) cases.emplace_back("", SIGTERM);
    for (const auto& [mode, signal] : cases) {
        SCOPED_TRACE(mode + " signal " + std::to_string(signal));
        testsupport::TestFolder folder;
        writeLongNote(folder.path() / "long.mid");
        const fs::path fifo = folder.path() / "sound.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> arguments = {"--device", testsupport::alsaFileDevice(fifo), "long.mid"};
        if (!mode.empty()) arguments.insert(arguments.begin(), mode);
        RunningProgram program(folder.path(), arguments);
        ASSERT_TRUE(program.started());
        EXPECT_TRUE(testsupport::reachesFifoOpen(program.pid(), kHangLimit));
        ::kill(program.pid(), signal);
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status) << "the signal did not end the program";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << describe(*status);
    }
}

// Headless play of a file ends with the status of what ended it, as the program's other forms do: 128 plus the
// number of a termination signal that stopped it (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP), and 1 when a song
// played but could not be brought into the documents (here their folder cannot be made: a file has its name).
TEST(SoundOutputFailure, HeadlessFilePlayEndsWithTheStatusOfWhatEndedIt) {
    struct Case {
        const char* name;
        int signal;  // 0: none; the song plays to its end
        bool documentsBlocked;
        int status;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, false, 130, ""},
        {"SIGTERM", SIGTERM, false, 143, ""},
        {"SIGHUP", SIGHUP, false, 129, ""},
        {"a song not copied", 0, true, 1, "was not copied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestFolder folder;
        // The long note for a play that a signal ends; a short one for one that ends by itself.
        if (c.signal != 0) {
            writeLongNote(folder.path() / "song.mid");
        } else {
            const std::vector<uint8_t> shortNote = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                                    'M', 'T', 'r', 'k', 0, 0, 0, 12,
                                                    0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
            std::ofstream(folder.path() / "song.mid", std::ios::binary)
                .write(reinterpret_cast<const char*>(shortNote.data()), static_cast<std::streamsize>(shortNote.size()));
        }
        if (c.documentsBlocked) std::ofstream(folder.path() / "Documents") << "a file where the folder should be";
        RunningProgram program(folder.path(),
                               {"--headless", "--device", testsupport::alsaFileDevice("/dev/null"), "song.mid"});
        ASSERT_TRUE(program.started());
        if (c.signal != 0) {
            // Once it says it plays the file, it is in its play loop.
            testsupport::waitUntil(
                [&] { return readFile(folder.path() / "stdout.txt").find("playing '") != std::string::npos; },
                kHangLimit, std::chrono::milliseconds(10));
            ::kill(program.pid(), c.signal);
        }
        const std::optional<int> status = program.waitForEnd();
        ASSERT_TRUE(status) << "the program hangs";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << describe(*status) << "\n"
                                                                            << program.error();
        EXPECT_NE(program.error().find(c.says), std::string::npos) << program.error();
    }
}

// A render whose WAV file passes the file size limit says so in one line and ends with status 1 (SIGXFSZ does not
// end it); one whose summary goes into a pipe that was closed writes its whole file all the same (SIGPIPE does not
// end it).
TEST(SoundOutputFailure, ARenderMeetsAFailingWriteWithALineAndAClosedPipeWithItsWholeFile) {
    testsupport::TestFolder folder;
    const fs::path midi = folder.path() / "short.mid";
    // One second of a note at the default tempo.
    const std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 13,
                                       0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    const std::string program = "timeout -k 5 60 env TUNEDECK_DOCUMENTS='" + (folder.path() / "Documents").string() +
                                "' '" + buildpaths::hostProgram() + "' --render ";

    const fs::path limited = folder.path() / "limited.wav";
    int exitCode = -1;
    // A limit of 256 KiB: the five seconds of the render need about 1.9 MB.
    const std::string output = testsupport::runCommand(
        "ulimit -f 256; " + program + "'" + limited.string() + "' --midi '" + midi.string() + "' 2>&1", exitCode);
    EXPECT_EQ(exitCode, 1) << output;
    EXPECT_NE(output.find("Orvo-Tunedeck2: error: "), std::string::npos) << output;
    EXPECT_NE(output.find("limited.wav"), std::string::npos) << "the line names the file: " << output;
    EXPECT_FALSE(fs::exists(limited));

    const fs::path piped = folder.path() / "piped.wav";
    const fs::path status = folder.path() / "status.txt";
    testsupport::runCommand("(" + program + "'" + piped.string() + "' --midi '" + midi.string() +
                                "' 2>&1; echo $? >'" + status.string() + "') | true",
                            exitCode);
    EXPECT_EQ(readFile(status), "0\n");
    int soxiCode = -1;
    EXPECT_NE(testsupport::runCommand("soxi -s '" + piped.string() + "' 2>/dev/null", soxiCode), "");
    EXPECT_EQ(soxiCode, 0);
}

}  // namespace
