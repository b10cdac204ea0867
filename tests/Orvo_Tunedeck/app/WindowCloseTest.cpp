// The window program closed while sound-set choices wait for the settings' lock, which another program holds while
// stopped: the close ends the program at once and cleanly, whatever its file worker was waiting for, and says that the
// set that plays, the last one chosen, will not be known at the next start. The program is the real one, under the
// test's display (CI gives it one through xvfb); the sets are chosen by clicks in its configuration screen.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Orvo_Tunedeck/identity/ApplicationIdentity.h"
#include "tests/Orvo_Tunedeck/app/WindowProgramRun.h"
#include "tests/Orvo_Tunedeck/app/X11WindowClose.h"
#include "tests/support/ChildWait.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A song of about a minute: it plays on through each run.
constexpr std::size_t kSongNotes = 6000;
// Where the top row's configuration button sits, and the sound sets' switches on the configuration screen, in the
// window at its first size.
constexpr int kConfigurationX = 158;
constexpr int kConfigurationY = 26;
constexpr int kSwitchX = 678;
constexpr int kFirstSwitchY = 118;
constexpr int kRowHeight = 44;
// A point that the configuration screen shows white and the main screen dark.
constexpr int kBlankX = 400;
constexpr int kBlankY = 40;
// Seconds between clicks while the window has not answered one (a busy display may not take the first).
constexpr auto kClickAgain = 3s;
// The settings' lock is waited for far longer than any run: only the close can end the wait.
constexpr const char* kEndlessLockWait = "TUNEDECK_TEST_LOCK_WAIT_SECONDS=3600";
// How long the program may take to be gone once closed: generous for the sanitizers' exit on a busy machine, far
// below the lock's wait.
constexpr auto kEndLimit = 30s;
// Runs of the whole case: a close races the file worker's work, so one run alone can pass by luck.
constexpr int kRuns = 3;
const char kBankLoaded[] = "was successfully loaded.";

bool configurationShown(pid_t pid) {
    const std::optional<X11WindowPicture> picture = x11PictureOfWindowOf(pid);
    return picture && picture->width > kBlankX && picture->height > kBlankY &&
           picture->pixels[static_cast<std::size_t>(kBlankY) * picture->width + kBlankX] == 0xFFFFFF;
}

// Clicks at (x, y), again every kClickAgain, until the configuration screen is shown or not as wanted.
bool clickUntil(pid_t pid, int x, int y, bool wanted) {
    for (auto until = std::chrono::steady_clock::now() + testsupport::kWaitLimit;
         std::chrono::steady_clock::now() < until;) {
        if (!x11ClickInWindowOf(pid, x, y)) return false;
        if (testsupport::waitUntil([&] { return configurationShown(pid) == wanted; }, kClickAgain, 50ms)) return true;
    }
    return false;
}

// Opens the configuration screen and switches row on, which closes the screen.
void chooseSoundSet(pid_t pid, int row) {
    ASSERT_TRUE(clickUntil(pid, kConfigurationX, kConfigurationY, true)) << "the configuration screen did not open";
    ASSERT_TRUE(clickUntil(pid, kSwitchX, kFirstSwitchY + row * kRowHeight, false)) << "row " << row << " not taken";
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(WindowClose, AClosedWindowEndsAtOnceAndNamesTheLastSoundSetThatWaitedForTheSettingsLock) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const testsupport::TestFolder folder;
    const fs::path resources =
        windowprogram::selectionResources(folder.path(), {{"song.mid", testsupport::longMidiFile(kSongNotes)}});
    for (int runNumber = 0; runNumber < kRuns; ++runNumber) {
        SCOPED_TRACE("run " + std::to_string(runNumber));
        const fs::path run = folder.path() / ("run " + std::to_string(runNumber));
        const fs::path settings = run / "config" / "OrvoTunedeck";
        const fs::path lock = settings / ("." + std::string(kApplicationBundleIdentifier) + ".plist.lock");
        fs::create_directories(settings);
        testsupport::writeFile(lock, "");
        testsupport::StoppedLockHolder holder(lock);
        ASSERT_TRUE(holder.holds());
        const pid_t pid = windowprogram::start(run, resources, {},
                                               {"XDG_CONFIG_HOME=" + (run / "config").string(), kEndlessLockWait});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(windowprogram::waitUntilReading(run, pid, "song.mid")) << windowprogram::log(run).substr(0, 4000);

        // Set 3's bank is read before its write waits for the lock; sets 4 and 5 are chosen while it waits.
        const auto choose = [&] {
            const std::size_t loaded = countOf(windowprogram::log(run), kBankLoaded);
            ASSERT_NO_FATAL_FAILURE(chooseSoundSet(pid, 3));
            ASSERT_TRUE(testsupport::waitUntil([&] { return countOf(windowprogram::log(run), kBankLoaded) > loaded; },
                                               testsupport::kWaitLimit, 20ms));
            for (const int row : {4, 5}) ASSERT_NO_FATAL_FAILURE(chooseSoundSet(pid, row));
        };
        choose();
        if (HasFatalFailure()) testsupport::waitForChildOrKill(pid, 0ms);
        ASSERT_FALSE(HasFatalFailure());
        std::this_thread::sleep_for(300ms);

        EXPECT_TRUE(x11CloseWindowsOf(pid)) << "no window to close";
        const auto closed = std::chrono::steady_clock::now();
        const std::optional<int> status = testsupport::waitForChildOrKill(pid, kEndLimit);
        std::printf("gone %.2f s after the close\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count());
        const std::string said = windowprogram::log(run);
        const std::string end = said.substr(said.size() - std::min<std::size_t>(said.size(), 3000));
        ASSERT_TRUE(status) << "the program goes on after its window was closed; the log ends:\n" << end;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << windowprogram::describe(*status) << "\n"
                                                                       << end;
        EXPECT_EQ(countOf(said, "sound set 5 plays, but the next start will not know it"), 1u) << end;
        for (const char* earlier : {"sound set 3 plays", "sound set 4 plays"})
            EXPECT_EQ(said.find(earlier), std::string::npos) << end;
    }
}

}  // namespace
