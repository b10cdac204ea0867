// Each song named on the program's command line is read once: the window's copy into the documents checks the bytes
// it copies, and headless play plays the song its check read, copying the same bytes. The runs are the program
// itself, its opens of each song counted by the kernel; the window's needs a display (CI gives it one through xvfb).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/Orvo_Tunedeck/app/HostProgramSpawn.h"
#include "tests/support/ChildWait.h"
#include "tests/support/FailingSoundOutput.h"
#include "tests/support/FileOpens.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// Far beyond what a run here takes; a run past it counts as hanging.
constexpr std::chrono::seconds kHangLimit{60};

using testsupport::readFile;

// A song of one track: a name of nameBytes bytes, then four sixteenth notes at 120 beats per minute (half a second).
std::string song(std::size_t nameBytes) {
    std::string length;
    for (std::size_t rest = nameBytes; rest > 0 || length.empty(); rest >>= 7)
        length.insert(length.begin(), static_cast<char>((rest & 0x7F) | (length.empty() ? 0 : 0x80)));
    std::string track = std::string("\x00\xFF\x03", 3) + length + std::string(nameBytes, 'n');
    for (const char key : {60, 64, 67, 72}) track += {'\x00', '\x90', key, '\x64', '\x18', '\x80', key, '\x00'};
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string size(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) size[i] = static_cast<char>(track.size() >> (24 - 8 * i));
    return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + size + track;
}

struct LaunchRun {
    testsupport::TestFolder folder;
    // Small, large enough to be read away from the window's main queue, cut short, and no MIDI file.
    std::vector<fs::path> songs{folder.path() / "small.mid", folder.path() / "large.mid", folder.path() / "cut.mid"};
    fs::path notes = folder.path() / "notes.mid";
    fs::path documents = folder.path() / "Documents";
    // The bytes of each song, as written here (the test reads no file it counts the opens of).
    std::vector<std::string> bytes{song(8), song(200'000), song(8).substr(0, song(8).size() - 12)};
    std::string error;

    LaunchRun() {
        for (std::size_t i = 0; i < songs.size(); ++i) std::ofstream(songs[i], std::ios::binary) << bytes[i];
        std::ofstream(notes) << "not a MIDI file\n";
    }

    // Starts the program with arguments and the files, each watched from before the start; until (given the run's
    // standard error) says the run has done what it reads the files for, then SIGTERM, unless it ended by itself.
    // The opens of each file, in the order of files.
    std::vector<int> run(std::vector<std::string> arguments, const std::vector<fs::path>& files,
                         const std::function<bool(const std::string& error)>& until) {
        testsupport::FileOpens opens(files);
        EXPECT_TRUE(opens.watching());
        const fs::path errFile = folder.path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        arguments.insert(arguments.begin(), {"--device", testsupport::alsaFileDevice("/dev/null")});
        for (const fs::path& file : files) arguments.push_back(file.string());
        const pid_t pid = spawnHostProgram(folder.path(), arguments, {}, actions);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(pid, 0);
        std::optional<int> status;
        // A run ended by the SIGTERM says so in its status; one that ended by itself did what was asked.
        int expected = 0;
        const auto limit = std::chrono::steady_clock::now() + kHangLimit;
        while (pid > 0 && !status && std::chrono::steady_clock::now() < limit) {
            status = testsupport::waitForChild(pid, std::chrono::milliseconds(20));
            if (!status && until(readFile(errFile))) {
                ::kill(pid, SIGTERM);
                expected = 128 + SIGTERM;
                status = testsupport::waitForChildOrKill(pid, kHangLimit);
                break;
            }
        }
        if (!status && pid > 0) testsupport::waitForChildOrKill(pid, std::chrono::milliseconds(0));
        EXPECT_TRUE(status) << "the program hangs";
        if (!status) return {};
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == expected) << "status " << *status;
        error = readFile(errFile);
        std::vector<int> counts;
        for (const fs::path& file : files) counts.push_back(opens.of(file));
        return counts;
    }

    bool copied() const {
        for (std::size_t i = 0; i < songs.size(); ++i)
            if (readFile(documents / songs[i].filename()) != bytes[i]) return false;
        return true;
    }
};

TEST(LaunchFileReads, TheWindowReadsEachFileOnceToCopyItAndToSayWhatIsWrongWithIt) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    LaunchRun launch;
    std::vector<fs::path> files = launch.songs;
    files.push_back(launch.notes);
    // Done once every song is copied and the file that cannot be played is named.
    const std::vector<int> opens = launch.run({}, files, [&](const std::string& error) {
        return launch.copied() && error.find("notes.mid") != std::string::npos;
    });
    EXPECT_EQ(opens, std::vector<int>(files.size(), 1)) << launch.error;
    EXPECT_TRUE(launch.copied());
    EXPECT_FALSE(fs::exists(launch.documents / "notes.mid"));
    EXPECT_NE(launch.error.find("'" + launch.notes.string() + "' is not a standard MIDI file; it was not copied"),
              std::string::npos)
        << launch.error;
    EXPECT_NE(launch.error.find("'" + launch.songs[2].string() + "' is cut short"), std::string::npos)
        << launch.error;
    EXPECT_NE(launch.error.find("; it plays as far as it is whole"), std::string::npos) << launch.error;
}

TEST(LaunchFileReads, HeadlessPlayReadsEachFileOnceToCheckCopyAndPlayIt) {
    LaunchRun launch;
    // Played to their ends: the run ends by itself.
    const std::vector<int> opens =
        launch.run({"--headless"}, launch.songs, [](const std::string&) { return false; });
    EXPECT_EQ(opens, std::vector<int>(launch.songs.size(), 1)) << launch.error;
    EXPECT_TRUE(launch.copied());
    // What is lost of the file cut short is said once, as it plays.
    const std::string cut = "'" + launch.songs[2].string() + "' is cut short";
    const std::size_t said = launch.error.find(cut);
    EXPECT_NE(said, std::string::npos) << launch.error;
    EXPECT_EQ(launch.error.find(cut, said + 1), std::string::npos) << launch.error;
}

}  // namespace
