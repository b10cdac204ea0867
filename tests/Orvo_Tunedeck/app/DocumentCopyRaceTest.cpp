// Programs bringing the same song into the documents at one moment leave one copy of it, whatever the folder held:
// each racer is a process of its own, released together.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/BuildPaths.h"
#include "tests/support/ChildWait.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

using testsupport::writeFile;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A racer started and held at its standard input until release() closes it.
class Racer {
public:
    Racer(const fs::path& source, const fs::path& folder, const fs::path& output) {
        std::array<int, 2> gate{};
        if (::pipe2(gate.data(), O_CLOEXEC) != 0) return;
        gate_ = gate[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = buildpaths::copyRacer(), from = source.string(), into = folder.string();
        char* argv[] = {program.data(), from.data(), into.data(), nullptr};
        if (::posix_spawn(&pid_, buildpaths::copyRacer(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(gate[0]);
    }
    ~Racer() {
        release();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    void release() {
        if (gate_ >= 0) ::close(gate_);
        gate_ = -1;
    }
    // The exit status, or -1 when it has not ended within the time given.
    int wait(std::chrono::seconds limit) {
        const std::optional<int> status = testsupport::waitForChild(pid_, limit);
        if (!status) return -1;
        pid_ = -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }

private:
    pid_t pid_ = -1;
    int gate_ = -1;
};

TEST(DocumentCopyRace, ProgramsBringingOneSongAtOnceLeaveOneCopy) {
    const std::string song = testsupport::smallMidiFile("song");
    const std::string other = testsupport::smallMidiFile("other");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> before;  // the documents' files as the racers start
        std::vector<std::string> after;                           // the names there once all have ended
        std::string copy;                                         // the name every racer says holds the song
    };
    const std::vector<Case> cases = {
        {"an empty folder", {}, {"song.mid"}, "song.mid"},
        {"another song of the name there", {{"song.mid", other}}, {"song 2.mid", "song.mid"}, "song 2.mid"},
        {"two other songs of the name there",
         {{"song.mid", other}, {"song 2.mid", testsupport::smallMidiFile("another")}},
         {"song 2.mid", "song 3.mid", "song.mid"}, "song 3.mid"},
        {"a copy there of which nothing plays", {{"song.mid", song.substr(0, 20)}}, {"song.mid"}, "song.mid"},
    };
    // Three racers a round take each name at once often enough for a copy made twice to show within a few rounds.
    constexpr int kRounds = 8;
    constexpr int kRacers = 3;
    const testsupport::TestFolder scratch;
    const fs::path source = scratch.path() / "song.mid";
    writeFile(source, song);
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            const fs::path documents = scratch.path() / "Documents";
            fs::remove_all(documents);
            fs::create_directories(documents);
            for (const auto& [name, content] : one.before) writeFile(documents / name, content);
            std::vector<fs::path> said;
            std::vector<std::unique_ptr<Racer>> racers;
            for (int racer = 0; racer < kRacers; ++racer) {
                said.push_back(scratch.path() / ("said " + std::to_string(racer)));
                racers.push_back(std::make_unique<Racer>(source, documents, said.back()));
                ASSERT_TRUE(racers.back()->started());
            }
            for (const auto& racer : racers) racer->release();
            for (const auto& racer : racers) ASSERT_EQ(racer->wait(std::chrono::seconds(60)), 0);
            ASSERT_EQ(namesIn(documents), one.after);
            EXPECT_EQ(testsupport::readFile(documents / one.copy), song);
            for (const fs::path& output : said) EXPECT_EQ(testsupport::readFile(output), one.copy + "\n");
        }
    }
}

}  // namespace
