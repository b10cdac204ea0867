// The window program answers its user whatever comes: a song of its selection that it cannot play is named in an
// alert and the next one plays; an alert for many files fits the window and Return answers it; a close of the window
// as a window manager sends it ends the program while an alert waits, while a large song loads and just after a
// song's end. The program is the real one, under the test's display (CI gives it one through xvfb).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/Orvo_Tunedeck/app/WindowProgramRun.h"
#include "tests/Orvo_Tunedeck/app/X11WindowClose.h"
#include "tests/support/ChildWait.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// About 20 MB of notes: its read takes seconds, under the sanitizers tens of them.
constexpr std::size_t kLargeSongNotes = 2'600'000;
// A song of a fraction of a second.
constexpr std::size_t kShortSongNotes = 40;
// How long a program told to end may take to be gone: generous for the sanitizers' exit on a busy machine, far below
// what the rest of a large song's read would take.
constexpr std::chrono::seconds kEndLimit{30};
// The size the window opens at.
constexpr int kWindowWidth = 720;
constexpr int kWindowHeight = 640;
// Files a file manager hands the program at once that are not MIDI files: more than the window has lines for.
constexpr int kForeignFiles = 14;

// A whole MIDI file whose one track holds nothing but its end.
const std::string kOnlyTheEnd("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xFF\x2F\0", 26);

// The selections the cases play.
enum class Selection { large, shortSong, withUnplayable };

std::vector<std::pair<std::string, std::string>> songsOf(Selection selection) {
    switch (selection) {
        case Selection::large:
            return {{"long.mid", testsupport::longMidiFile(kLargeSongNotes)}};
        case Selection::shortSong:
            return {{"short.mid", testsupport::longMidiFile(kShortSongNotes)}};
        case Selection::withUnplayable:
            return {{"empty.mid", kOnlyTheEnd}, {"short.mid", testsupport::longMidiFile(kShortSongNotes)}};
    }
    return {};
}

// What the test does once the program's log says `after`.
enum class Act {
    close,              // closes the window
    answerAlertByKey,   // looks at the alert over the window, types Return, looks again, then closes the window
    seeAlertThenClose,  // waits for an alert over the window, then closes the window
};

struct Case {
    const char* name;
    Selection selection;
    int foreignFiles;   // files that are not MIDI named at launch
    const char* after;  // the log line the act waits for (empty: the window shown is enough)
    const char* then;   // a log line that must follow it before the act (may be empty)
    std::chrono::milliseconds delay;
    Act act;
};

const Case kCases[] = {
    {"a song of the selection it cannot play", Selection::withUnplayable, 0,
     "'empty.mid' has nothing to play: its tracks hold no notes or other MIDI messages; the next song of the selection plays instead.",
     "AudioUnitViewController::loadFile() : Reading 'short.mid'.", 0ms, Act::seeAlertThenClose},
    {"fourteen files that are not MIDI", Selection::shortSong, kForeignFiles, "", "", 0ms, Act::answerAlertByKey},
    {"closed while an alert waits", Selection::shortSong, kForeignFiles, "", "", 0ms, Act::seeAlertThenClose},
    {"closed while a large song loads", Selection::large, 0,
     "AudioUnitViewController::loadFile() : Reading 'long.mid'.", "", 700ms, Act::close},
    {"closed as a song has ended", Selection::shortSong, 0, "sequencer complete", "", 0ms, Act::close},
    {"closed a second after a song's end", Selection::shortSong, 0, "sequencer complete", "", 1000ms, Act::close},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The alert's box as the window shows it: the pixels of its light grey, which nothing under the alert's dimmed
// backdrop is as light as. None when too few pixels are.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::size_t pixels = 0;
};

bool alertGrey(std::uint32_t pixel) {
    const auto red = static_cast<int>(pixel >> 16 & 0xFF);
    const auto green = static_cast<int>(pixel >> 8 & 0xFF);
    const auto blue = static_cast<int>(pixel & 0xFF);
    return red == green && green == blue && red >= 245 && red <= 250;
}

std::optional<Box> alertBox(const X11WindowPicture& picture) {
    Box box{picture.width, picture.height, -1, -1, 0};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!alertGrey(picture.pixels[static_cast<std::size_t>(y) * picture.width + x])) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y),
                   box.pixels + 1};
        }
    }
    // A box at least 200 x 100 points.
    if (box.pixels < 20'000) return std::nullopt;
    return box;
}

std::optional<Box> shownAlert(pid_t pid) {
    const std::optional<X11WindowPicture> picture = x11PictureOfWindowOf(pid);
    return picture ? alertBox(*picture) : std::nullopt;
}

// The alert over the window fits in it, and Return answers it.
void answerAlertByKey(pid_t pid) {
    std::optional<Box> box;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (box = shownAlert(pid)).has_value(); }, testsupport::kWaitLimit,
                                       50ms))
        << "no alert over the window";
    const std::optional<X11WindowPicture> picture = x11PictureOfWindowOf(pid);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, kWindowWidth);
    EXPECT_EQ(picture->height, kWindowHeight);
    EXPECT_GT(box->top, 0) << "the alert's title is off the window";
    EXPECT_LT(box->bottom, picture->height - 1) << "the alert's button is off the window";
    EXPECT_GT(box->left, 0);
    EXPECT_LT(box->right, picture->width - 1);
    ASSERT_TRUE(x11TypeInWindowOf(pid, "Return"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shownAlert(pid); }, testsupport::kWaitLimit, 50ms))
        << "Return did not answer the alert";
}

// Each case a test of its own, so that they may run side by side.
class WindowAnswers : public ::testing::TestWithParam<Case> {};

TEST_P(WindowAnswers, TheWindowNamesWhatItCannotPlayFitsItsAlertsAndActsOnEveryClose) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const Case& c = GetParam();
    const testsupport::TestFolder folder;
    const fs::path run = folder.path() / "run";
    const fs::path resources = windowprogram::selectionResources(folder.path(), songsOf(c.selection));
    std::vector<std::string> files;
    for (int i = 0; i < c.foreignFiles; ++i) {
        const fs::path file = folder.path() / ("notes " + std::to_string(i) + ".txt");
        testsupport::writeFile(file, "not a song\n");
        files.push_back(file.string());
    }
    const pid_t pid = windowprogram::start(run, resources, files);
    ASSERT_GT(pid, 0);
    const auto ready = [&] {
        const std::string said = windowprogram::log(run);
        const std::size_t at = said.find(c.after);
        return at != std::string::npos && said.find(c.then, at) != std::string::npos && x11ShowsWindowOf(pid);
    };
    const bool came = testsupport::waitUntil(ready, testsupport::kWaitLimit, 20ms);
    if (!came) testsupport::waitForChildOrKill(pid, 0ms);
    ASSERT_TRUE(came) << windowprogram::log(run).substr(0, 4000);
    std::this_thread::sleep_for(c.delay);
    if (c.act == Act::answerAlertByKey) answerAlertByKey(pid);
    if (c.act == Act::seeAlertThenClose) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return shownAlert(pid).has_value(); }, testsupport::kWaitLimit,
                                           50ms))
            << "no alert over the window";
    }
    EXPECT_TRUE(x11CloseWindowsOf(pid)) << "no window to close";
    const std::optional<int> status = testsupport::waitForChildOrKill(pid, kEndLimit);
    const std::string said = windowprogram::log(run);
    ASSERT_TRUE(status) << "the close was not acted on; the log ends:\n"
                        << said.substr(said.size() - std::min<std::size_t>(said.size(), 3000));
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << windowprogram::describe(*status);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowAnswers, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
    return name;
});

}  // namespace
