// Files dropped on the program's window are opened as files named on its command line are. Needs a display (CI
// gives it one through xvfb).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/SceneDelegate.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/app/WindowedHost.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DroppedFiles.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;

// Files are opened once through the command-line path as a reference; the same files are then
// dropped, and the errors, log lines and copies from the two paths must match.
TEST(FileDrop, EachDroppedFileIsCopiedOnceWithTheLinesOfACommandLineFile) {
    // The environment is set before GTK starts: its font threads read it while they run.
    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    const fs::path documents = folder.path() / "Documents";
    environment.set("TUNEDECK_DOCUMENTS", documents.string());
    // The skip comes after the environment is set, so the environment is restored however the test
    // ends.
    if (!windowAvailable()) GTEST_SKIP() << "no display";
    AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
    auto& queue = dispatch::MainQueue::shared();
    const auto hub = std::make_shared<ViewController>();
    hub->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
    // Draining runs the main-queue work that viewDidLoad posted, so the setup is finished before
    // any file is opened.
    queue.drain();

    const std::vector<fs::path> songs{folder.path() / "one.mid", folder.path() / "two words.mid"};
    for (const fs::path& file : songs)
        std::ofstream(file, std::ios::binary) << testsupport::smallMidiFile(file.filename().string());
    // Among the others, a file that is no MIDI file is named and left out of the documents.
    const fs::path notes = folder.path() / "notes.mid";
    std::ofstream(notes) << "not a MIDI file\n";
    const std::vector<fs::path> files{songs[0], notes, songs[1]};
    ui::GtkWindowHost host(std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100}), "drop test", queue);
    openDroppedFiles(host, std::make_shared<SceneDelegate>());
    // Log lines are collected from this point on, so the setup lines above are left out of the
    // comparison.
    foundation::LogCapture log;

    SceneDelegate commandLine;
    testing::internal::CaptureStderr();
    openInScene(commandLine, files);
    queue.drain();
    const std::string commandLineErrors = testing::internal::GetCapturedStderr();
    const std::vector<std::string> commandLineLines = log.lines();
    // The command-line copies are removed so that the drop must make them again; the ASSERT stops
    // the test if a copy was never made.
    for (const fs::path& file : songs) ASSERT_TRUE(fs::remove(documents / file.filename())) << file;
    // The log is cleared so that only the drop's lines are compared with commandLineLines.
    log.clear();

    std::vector<std::string> uris;
    for (const fs::path& file : files) uris.push_back(testsupport::DroppedFiles::uri(file));
    const testsupport::DroppedFiles dropped(uris);
    const testsupport::DroppedFiles remote({"http://example.com/three.mid"});
    // A URI that is not a local file is refused: drop() returns false, and nothing of it reaches
    // the documents.
    EXPECT_FALSE(host.drop(remote.value()));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(host.drop(dropped.value()));
    queue.drain();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("'" + notes.string() + "' is not a standard MIDI file"), std::string::npos) << errors;
    // The same stderr text shows that a drop reports problems in the same words as the command
    // line.
    EXPECT_EQ(errors, commandLineErrors);
    EXPECT_FALSE(fs::exists(documents / "notes.mid"));
    EXPECT_EQ(log.lines(), commandLineLines);
    for (const fs::path& file : songs) EXPECT_EQ(readFile(documents / file.filename()), readFile(file)) << file;
    // There is one openURL note per file named, the non-MIDI file included, so all three went
    // through the same path.
    EXPECT_EQ(std::count(commandLineLines.begin(), commandLineLines.end(), "Note: openURL() : scene:openURLContexts"),
              3);
    EXPECT_FALSE(fs::exists(documents / "three.mid"));

    host.close();
    MIDIConnection::shared().setDelegate(nullptr);
    // The MIDI delegate is cleared and the queue drained so that no pending work outlives the host
    // and the hub.
    queue.drain();
}

}  // namespace
