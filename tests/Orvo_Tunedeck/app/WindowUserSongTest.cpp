// The window program goes on with its selection after a song tapped in the User list is refused, when a song of the
// selection ended while that song was read: the test holds the read open (TUNEDECK_TEST_HOLD_SONG_READS_WHILE) until
// the playing song has ended, then lets it go. The program is the real one, under the test's display (CI gives it one
// through xvfb); the test taps through its window as a user does.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/Orvo_Tunedeck/app/WindowProgramRun.h"
#include "tests/Orvo_Tunedeck/app/X11WindowClose.h"
#include "tests/support/ChildWait.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The selection's song: a second or two, so that it ends, and is drawn again, over and over while the test taps.
constexpr std::size_t kSelectionNotes = 150;
// Well past what is read at once, so that the file worker reads it.
constexpr std::size_t kLongBytes = 128 * 1024;
// Where the window, at its first size, shows the panel's "MIDI Collection" button, and in the list it opens the User
// tab and the User song's row (the third: the documents' Presets folder and default.mid come first).
constexpr int kCollectionX = 205;
constexpr int kCollectionY = 437;
constexpr int kUserTabX = 370;
constexpr int kUserTabY = 74;
constexpr int kUserSongX = 300;
constexpr int kUserSongY = 205;
// How long a tap is given to show in the log before it is made again: a window under a busy display may not take
// the first one.
constexpr auto kTapAgainAfter = 3s;

constexpr const char* kReadingUserSong = "AudioUnitViewController::loadFile() : Reading 'user.mid'.";
constexpr const char* kSongEnd = "sequencer complete";

struct Case {
    const char* name;
    std::string bytes;    // of the User song
    const char* refusal;  // what the alert says of it
};

const Case kCases[] = {
    {"text events alone", testsupport::longTextMidiFile(kLongBytes / 8),
     "has nothing to play: its tracks hold no notes or other MIDI messages"},
    {"a damaged header", std::string("MThd\0\0\0\x02", 8) + std::string(kLongBytes, '\0'),
     "is damaged (its header has 2 bytes, not 6)"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Where text is in what the program of run logged, after from; npos when it is not (yet).
std::size_t logged(const fs::path& run, const std::string& text, std::size_t from = 0) {
    return from == std::string::npos ? std::string::npos : windowprogram::log(run).find(text, from);
}

// Taps (x, y) in the window of pid until the log holds text after from, at most for the wait limit; whether it came.
bool tapUntilLogged(pid_t pid, const fs::path& run, int x, int y, const std::string& text, std::size_t from) {
    const auto until = std::chrono::steady_clock::now() + testsupport::kWaitLimit;
    while (std::chrono::steady_clock::now() < until) {
        if (!x11ClickInWindowOf(pid, x, y)) return false;
        if (testsupport::waitUntil([&] { return logged(run, text, from) != std::string::npos; }, kTapAgainAfter, 20ms))
            return true;
    }
    return false;
}

class WindowUserSong : public ::testing::TestWithParam<Case> {};

TEST_P(WindowUserSong, ARefusedUserSongReadWhileASelectionSongEndsIsFollowedByTheNextSong) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const Case& c = GetParam();
    const testsupport::TestFolder folder;
    const fs::path run = folder.path() / "run";
    const fs::path hold = folder.path() / "hold reads";
    const fs::path resources = windowprogram::selectionResources(
        folder.path(), {{"short.mid", testsupport::longMidiFile(kSelectionNotes)}});
    fs::create_directories(run / "Documents");
    testsupport::writeFile(run / "Documents" / "user.mid", c.bytes);
    testsupport::writeFile(hold, "");
    const pid_t pid = windowprogram::start(run, resources, {}, {"TUNEDECK_TEST_HOLD_SONG_READS_WHILE=" + hold.string()});
    ASSERT_GT(pid, 0);
    const auto fail = [&](const std::string& what) {
        testsupport::waitForChildOrKill(pid, 0ms);
        const std::string said = windowprogram::log(run);
        return what + "; the log ends:\n" + said.substr(said.size() - std::min<std::size_t>(said.size(), 4000));
    };
    const bool shown = testsupport::waitUntil(
        [&] { return logged(run, "Reading 'short.mid'.") != std::string::npos && x11ShowsWindowOf(pid); },
        testsupport::kWaitLimit, 20ms);
    ASSERT_TRUE(shown) << fail("the window did not play its selection");

    // The list opens on the factory songs, which this selection's resources hold none of: a tap on a row before the
    // User tab is shown picks nothing.
    ASSERT_TRUE(tapUntilLogged(pid, run, kCollectionX, kCollectionY, "showFiles", 0)) << fail("the list did not open");
    const auto until = std::chrono::steady_clock::now() + testsupport::kWaitLimit;
    bool tapped = false;
    while (!tapped && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(x11ClickInWindowOf(pid, kUserTabX, kUserTabY)) << fail("no window to tap");
        std::this_thread::sleep_for(1s);
        tapped = tapUntilLogged(pid, run, kUserSongX, kUserSongY, kReadingUserSong, 0);
    }
    ASSERT_TRUE(tapped) << fail("the User song was not tapped");

    // Its read held, the selection's song ends.
    const std::size_t reading = logged(run, kReadingUserSong);
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged(run, kSongEnd, reading) != std::string::npos; },
                                       testsupport::kWaitLimit, 20ms))
        << fail("the selection's song did not end during the read");
    fs::remove(hold);

    // The alert names the refusal and says the selection goes on, and its next song is read, started and played to
    // its end.
    const std::string alert =
        "AudioUnitViewController::loadFile() : 'user.mid' " + std::string(c.refusal) +
        "; the next song of the selection plays instead.";
    const bool playsOn = testsupport::waitUntil(
        [&] {
            std::size_t at = reading;
            for (const char* next : {"plays instead.", "Reading 'short.mid'.", "AUMIDISequencer::start()", kSongEnd})
                at = logged(run, next, at);
            return at != std::string::npos;
        },
        testsupport::kWaitLimit, 20ms);
    const std::string said = windowprogram::log(run).substr(reading);
    EXPECT_NE(said.find(alert), std::string::npos) << said;
    EXPECT_TRUE(playsOn) << "no song played after the refusal:\n" << said;

    EXPECT_TRUE(x11CloseWindowsOf(pid)) << "no window to close";
    const std::optional<int> status = testsupport::waitForChildOrKill(pid, 30s);
    ASSERT_TRUE(status) << "the close was not acted on";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << windowprogram::describe(*status);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowUserSong, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
    return name;
});

}  // namespace
