// Programs bringing songs of one name into the documents at one moment leave one copy of each song, whatever the
// folder held: each racer is a process of its own, released together.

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

TEST(DocumentCopyRace, ProgramsBringingSongsOfOneNameAtOnceLeaveOneCopyOfEach) {
    const std::string song = testsupport::smallMidiFile("song");
    const std::string other = testsupport::smallMidiFile("other");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> before;  // the documents' files as the racers start
        bool sameSong;                                            // every racer brings song, or each a song of its own
        std::vector<std::string> after;                           // the names there once all have ended
        std::string copy;                                         // with one song, the name every racer says holds it
    };
    const std::vector<Case> cases = {
        {"an empty folder", {}, true, {"song.mid"}, "song.mid"},
        {"another song of the name there", {{"song.mid", other}}, true, {"song 2.mid", "song.mid"}, "song 2.mid"},
        {"two other songs of the name there",
         {{"song.mid", other}, {"song 2.mid", testsupport::smallMidiFile("another")}}, true,
         {"song 2.mid", "song 3.mid", "song.mid"}, "song 3.mid"},
        {"a copy there of which nothing plays", {{"song.mid", song.substr(0, 20)}}, true, {"song.mid"}, "song.mid"},
        {"different songs onto a copy of which nothing plays", {{"song.mid", song.substr(0, 20)}}, false,
         {"song 2.mid", "song 3.mid", "song.mid"}, ""},
    };
    // Three racers a round take each name at once often enough for a copy made twice to show within a few rounds.
    constexpr int kRounds = 8;
    constexpr int kRacers = 3;
    const testsupport::TestFolder scratch;
    // Racer r brings sources[r], each named song.mid: one song for all, or a song of its own.
    std::vector<fs::path> sources;
    std::vector<std::string> songs;
    for (int racer = 0; racer < kRacers; ++racer) {
        songs.push_back(testsupport::smallMidiFile("song of racer " + std::to_string(racer)));
        sources.push_back(scratch.path() / ("racer " + std::to_string(racer)) / "song.mid");
        writeFile(sources.back(), songs.back());
    }
    const fs::path sameSource = scratch.path() / "song.mid";
    writeFile(sameSource, song);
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
                racers.push_back(std::make_unique<Racer>(one.sameSong ? sameSource : sources[racer], documents,
                                                         said.back()));
                ASSERT_TRUE(racers.back()->started());
            }
            for (const auto& racer : racers) racer->release();
            for (const auto& racer : racers) ASSERT_EQ(racer->wait(std::chrono::seconds(60)), 0);
            ASSERT_EQ(namesIn(documents), one.after);
            for (int racer = 0; racer < kRacers; ++racer) {
                // Each racer names the copy that holds what it brought.
                std::string name = testsupport::readFile(said[racer]);
                if (!name.empty() && name.back() == '\n') name.pop_back();
                if (one.sameSong) EXPECT_EQ(name, one.copy);
                EXPECT_EQ(testsupport::readFile(documents / name), one.sameSong ? song : songs[racer]) << name;
            }
        }
    }
}

}  // namespace
