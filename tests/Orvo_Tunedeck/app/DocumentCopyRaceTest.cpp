// Two programs bringing the same song into the documents at one moment leave one copy of it, whatever the folder
// held: each racer is a process of its own, released together.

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
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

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
        std::string program = DOCUMENT_COPY_RACER, from = source.string(), into = folder.string();
        char* argv[] = {program.data(), from.data(), into.data(), nullptr};
        if (::posix_spawn(&pid_, DOCUMENT_COPY_RACER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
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
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int gate_ = -1;
};

TEST(DocumentCopyRace, TwoProgramsBringingOneSongLeaveOneCopy) {
    const std::string song = testsupport::smallMidiFile("song");
    const std::string other = testsupport::smallMidiFile("other");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> before;  // the documents' files as the racers start
        std::vector<std::string> after;                           // the names there once both have ended
        std::string copy;                                         // the name both racers say holds the song
    };
    const std::vector<Case> cases = {
        {"an empty folder", {}, {"song.mid"}, "song.mid"},
        {"another song of the name there", {{"song.mid", other}}, {"song 2.mid", "song.mid"}, "song 2.mid"},
        {"two other songs of the name there",
         {{"song.mid", other}, {"song 2.mid", testsupport::smallMidiFile("another")}},
         {"song 2.mid", "song 3.mid", "song.mid"}, "song 3.mid"},
        {"a copy there of which nothing plays", {{"song.mid", song.substr(0, 20)}}, {"song.mid"}, "song.mid"},
    };
    constexpr int kRounds = 20;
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
            const fs::path said[2] = {scratch.path() / "first.txt", scratch.path() / "second.txt"};
            Racer first(source, documents, said[0]);
            Racer second(source, documents, said[1]);
            ASSERT_TRUE(first.started() && second.started());
            first.release();
            second.release();
            ASSERT_EQ(first.wait(std::chrono::seconds(60)), 0);
            ASSERT_EQ(second.wait(std::chrono::seconds(60)), 0);
            ASSERT_EQ(namesIn(documents), one.after);
            EXPECT_EQ(testsupport::readFile(documents / one.copy), song);
            for (const fs::path& output : said) EXPECT_EQ(testsupport::readFile(output), one.copy + "\n");
        }
    }
}

}  // namespace
