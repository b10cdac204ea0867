// A song whose length passes what a sound file counts is refused by every program that renders songs, in one line,
// before its first frame, and nothing is written.
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/korvelshell/ProgramLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void appendVariableLength(std::vector<uint8_t>& out, uint32_t value)
{
    std::vector<uint8_t> groups{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7) {
        groups.push_back(static_cast<uint8_t>(0x80 | (value & 0x7F)));
    }
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

// 60,000 program changes 2^28 - 1 ticks apart at one tick a beat and the slowest tempo (16.78 s a beat): about
// 2.7e14 seconds, so that its frames at 48 kHz pass what 63 bits count, in a file of 300 KB.
void writeOverlongSong(const fs::path& path)
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x00};
    for (int i = 0; i < 60000; i++) {
        appendVariableLength(track, 0x0FFFFFFF);
        track.push_back(0x00); // running status: another program change
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 'M', 'T', 'r', 'k'};
    for (const int shift : {24, 16, 8, 0}) {
        file.push_back(static_cast<uint8_t>(track.size() >> shift));
    }
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

using testsupport::readFile;

TEST(SongRender, ASongLongerThanASoundFileCountsIsRefusedInOneLineBeforeItsFirstFrame)
{
    testsupport::TestFolder folder;
    const fs::path work = folder.path() / "work";
    fs::create_directory(work);
    const fs::path song = work / "endless.mid";
    writeOverlongSong(song);
    const fs::path wav = work / "out.wav";
    struct Case {
        std::string name;
        std::string command; // run in work, standard error to a file
        std::string line;    // how the one line starts
        bool chatter;        // the library's progress texts share standard error
    };
    const std::vector<Case> cases = {
        {"korvelshell", std::string(buildpaths::korvelshellProgram()) + " -o out.wav '" + buildpaths::productBank() + "' endless.mid",
         "korvelshell: 'out.wav' would take more than 9.22 EB for ", true},
        // The host says so when a render reaches its first frame.
        {"host",
         "env TUNEDECK_TEST_HOLD_RENDER_AT_SECONDS=0 TUNEDECK_DOCUMENTS='" + (folder.path() / "Documents").string() +
             "' " + buildpaths::hostProgram() + " --render out.wav --midi endless.mid",
         "Orvo-Tunedeck2: error: 'out.wav' would take more than 9.22 EB for ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = folder.path() / (c.name + ".err");
        int exitCode = 0;
        // A render that got past the check would write for hours: the time limit ends it.
        testsupport::runCommand("cd '" + work.string() + "' && timeout 60 " + c.command + " </dev/null 2>'" +
                                    errors.string() + "'",
                                exitCode);
        const std::string err = c.chatter ? korvelshell_test::programLines(readFile(errors)) : readFile(errors);
        EXPECT_NE(exitCode, 0);
        EXPECT_NE(exitCode, 124) << "still rendering after a minute";
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        EXPECT_NE(err.find(" of sound, more than a sound file holds\n"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(wav));
        EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1) << "only the song";
    }
}

} // namespace
