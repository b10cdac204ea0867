/*
 * Runs the built program's render mode on a song with the peer's bank and reads back its WAV, with
 * its home, configuration, data and documents folders pointed at a folder inside the test's
 * folder.
 */
#include "tests/peer/ProgramRender.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/peer/PeerRoadTest.h"
#include "tests/support/TestFolder.h"
#include "tests/support/BuildPaths.h"

namespace peertest {

SongSignal programRender(const std::filesystem::path& song, const std::filesystem::path& folder) {
    const std::filesystem::path wav = folder / "program-render.wav";
    std::filesystem::create_directories(folder / "home");
    int exitCode = 0;
    // Its settings and documents in the test's folder, its instrument module where the build puts it.
    const std::string said = testsupport::runCommand(
        "HOME='" + (folder / "home").string() + "' XDG_CONFIG_HOME='" + (folder / "home").string() +
            "' XDG_DATA_HOME='" + (folder / "home").string() + "' TUNEDECK_DOCUMENTS='" +
            (folder / "home").string() + "' TUNEDECK_AUDIO_MODULE_PATH='" + buildpaths::audioModules() + "' '" +
            buildpaths::hostProgram() + "' --render '" + wav.string() + "' --midi '" + song.string() + "' --soundfont '" +
            peerBank().string() + "' 2>&1",
        exitCode);
    // EXPECT lets the function go on, so a failed run still returns what fromWav reads.
    EXPECT_EQ(exitCode, 0) << "the program's render: " << said;
    return SongSignal::fromWav(wav);
}

}  // namespace peertest
