// The window program told to end while it reads a song of 20 MB: a SIGTERM, a Ctrl-C (SIGINT) and a close of its
// window as a window manager sends it each end the process with the status of what ended it, the read called off
// rather than waited for. The program is the real one, its only song the large one it loads as it starts; it needs a
// display (CI gives it one through xvfb).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/Orvo_Tunedeck/app/WindowProgramRun.h"
#include "tests/Orvo_Tunedeck/app/X11WindowClose.h"
#include "tests/support/ChildWait.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// About 20 MB of notes: its read takes many seconds, under the sanitizers tens of them.
constexpr std::size_t kSongNotes = 2'600'000;
// How long a program told to end may take to be gone: generous for the sanitizers' exit on a busy machine, and far
// below what the rest of the read would take.
constexpr std::chrono::seconds kEndLimit{15};

const char kReading[] = "AudioUnitViewController::loadFile() : Reading 'long.mid'.";
const char kCalledOff[] = "AudioUnitViewController::loadFile() : The load of 'long.mid' was called off.";

TEST(WindowLoadEnd, ASignalOrAClosedWindowEndsTheProgramWhileALargeSongLoads) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    struct Case {
        const char* name;
        int signal;  // 0: the window is closed
        int status;  // the program's exit status
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"Ctrl-C", SIGINT, 128 + SIGINT},
        {"the window closed", 0, 0},
    };
    const testsupport::TestFolder folder;
    const fs::path resources =
        windowprogram::selectionResources(folder.path(), {{"long.mid", testsupport::longMidiFile(kSongNotes)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run in a folder of its own, with its own documents.
        const fs::path run = folder.path() / c.name;
        const fs::path log = run / "stderr.txt";
        const pid_t pid = windowprogram::start(run, resources);
        ASSERT_GT(pid, 0);
        // Told once its window is shown and the song's read has begun.
        const bool loading = testsupport::waitUntil(
            [&] {
                return testsupport::readFile(log).find(kReading) != std::string::npos && x11ShowsWindowOf(pid);
            },
            testsupport::kWaitLimit, std::chrono::milliseconds(20));
        if (!loading) testsupport::waitForChildOrKill(pid, std::chrono::milliseconds(0));
        ASSERT_TRUE(loading) << testsupport::readFile(log);
        if (c.signal != 0) {
            ::kill(pid, c.signal);
        } else {
            EXPECT_TRUE(x11CloseWindowsOf(pid));
        }
        const std::optional<int> status = testsupport::waitForChildOrKill(pid, kEndLimit);
        const std::string said = testsupport::readFile(log);
        ASSERT_TRUE(status) << "the program goes on after it was told to end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << windowprogram::describe(*status);
        // It was still reading when told, and the read gave up.
        EXPECT_NE(said.find(kCalledOff), std::string::npos) << said.substr(said.size() - std::min<std::size_t>(said.size(), 2000));
    }
}

}  // namespace
