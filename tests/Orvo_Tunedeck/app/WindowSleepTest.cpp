// The window program paused by its top row's stop button sleeps: its main thread wakes at most twice in a second, where
// the instrument view's display timer left running wakes it 60 times and the sound output's watch 4 times. The program is the real one, under
// the test's display (CI gives it one through xvfb).

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/Orvo_Tunedeck/app/WindowProgramRun.h"
#include "tests/Orvo_Tunedeck/app/X11WindowClose.h"
#include "tests/support/ChildWait.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// A song of about a minute: it plays on through the test.
constexpr std::size_t kSongNotes = 6000;
// Where the top row's stop button sits in the window at its first size.
constexpr int kStopX = 70;
constexpr int kStopY = 26;
// The main thread's wakes a paused window may take in a second, for what the display may send: fewer than the output
// watch alone would make (4 a second).
constexpr long kPausedWakes = 2;
// Seconds looked at, one by one, for the window to settle after the press (its overlay's bars sink, the panel shows
// the pause); a guard against hanging, not a measure.
constexpr int kSettleSeconds = 15;
// Seconds between presses of the stop button while the window has not settled.
constexpr int kPressEvery = 3;

// How often the thread tid of process pid gave up the processor by itself so far: each sleep in poll() that ended
// counts one. None once the thread is gone.
std::optional<long> sleepsOf(pid_t pid, pid_t tid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);) {
        constexpr std::string_view kField = "voluntary_ctxt_switches:";
        if (line.starts_with(kField)) return std::stol(line.substr(kField.size()));
    }
    return std::nullopt;
}

TEST(WindowSleep, APausedWindowsMainThreadWakesAtMostTwiceASecond) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const testsupport::TestFolder folder;
    const std::filesystem::path run = folder.path() / "run";
    const std::filesystem::path resources =
        windowprogram::selectionResources(folder.path(), {{"song.mid", testsupport::longMidiFile(kSongNotes)}});
    const pid_t pid = windowprogram::start(run, resources);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(windowprogram::waitUntilReading(run, pid, "song.mid")) << windowprogram::log(run).substr(0, 4000);

    // Wakes in each second after the press, until one second has few. A window shown under a busy display may not
    // take its first click yet: the press is made again every few seconds (a paused window stays paused).
    std::optional<long> wakes;
    for (int second = 0; second < kSettleSeconds && !(wakes && *wakes <= kPausedWakes); ++second) {
        if (second % kPressEvery == 0) ASSERT_TRUE(x11ClickInWindowOf(pid, kStopX, kStopY));
        const std::optional<long> before = sleepsOf(pid, pid);
        std::this_thread::sleep_for(1s);
        const std::optional<long> after = sleepsOf(pid, pid);
        ASSERT_TRUE(before && after) << "the program ended";
        wakes = *after - *before;
    }
    EXPECT_LE(*wakes, kPausedWakes) << "wakes of the paused window's main thread in a second";

    EXPECT_TRUE(x11CloseWindowsOf(pid));
    EXPECT_TRUE(testsupport::waitForChildOrKill(pid, 30s)) << "the close was not acted on";
}

}  // namespace
