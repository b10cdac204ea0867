#pragma once
// The main screen with the hosted instrument in a real GTK window, for the tests that look at it: a fixture whose hub
// plays through a manual output with the start-up song of few busy channels, a run of the window from a command line
// and the settings, taps through the window, and a probe of the main thread while the window loads something.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/MainViewController.h"
#include "Orvo_Tunedeck/app/SoundChoice.h"
#include "Orvo_Tunedeck/app/WindowedHost.h"
#include "Orvo_Tunedeck/configuration/ConfigurationViewController.h"
#include "Orvo_Tunedeck/configuration/SwitchCell.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "Orvo_Tunedeck/settings/PersistentAppData.h"
#include "Orvo_Tunedeck/settings/SoundSetMemory.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/HostSpin.h"
#include "tests/support/MainQueueWait.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace windowtests {

using Clock = std::chrono::steady_clock;

// A tap through the window on the middle of a rectangle of view.
inline void tap(ui::GtkWindowHost& host, ui::View& view, ui::Rect inView) {
    const ui::Rect at = host.root().convertRectFrom(inView, &view);
    host.pointer().press(host.root(), {at.midX(), at.midY()});
    host.pointer().release({at.midX(), at.midY()});
}

// The main thread's processor time so far: it grows only while the thread works, not while it waits for the X
// server, a lock or its turn on a busy machine.
inline Clock::duration mainThreadWork() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// What the main thread does while the window loads something: each turn of the window's loop (and each other step
// the test takes on the main thread) timed on the wall clock and in the thread's own work, with a task kept queued on
// the main queue that counts its turns. The last one queued runs before the probe goes, for it writes into the probe.
class MainQueueProbe {
public:
    ~MainQueueProbe() { letTheLastRun(); }
    template <typename Step>
    void timed(Step&& step) {
        keepQueued();
        const Clock::time_point began = Clock::now();
        const Clock::duration worked = mainThreadWork();
        step();
        longestWall_ = std::max(longestWall_, Clock::now() - began);
        longestWork_ = std::max(longestWork_, mainThreadWork() - worked);
    }
    // One non-blocking turn of the window's loop; false when it had nothing to do.
    bool turn(ui::GtkWindowHost& host) {
        bool did = false;
        timed([&] { did = host.iterate(); });
        return did;
    }
    Clock::duration longestStep() const { return longestWall_; }
    // The window went on through work that took `load`: the main queue ran many times, and no step held the main
    // thread for more than a quarter of the load or a fifth of a second, whichever is longer (a short load's hand-over
    // and the window's drawing under the sanitizers took up to 0.106 s of their own on a busy machine; the large
    // bank's load, 0.35 s or more, done on the main thread would still be one step longer than that). Work counts, not the wall
    // clock: on a machine busy with other tests (their X server shared with this one) a turn once took a fifth of a
    // second, twice the blink, for reasons not the window's. The wall clock is held to half the load or half a
    // second, which a load done on the main thread passes only when it is that short.
    void expectLiveThrough(Clock::duration load) {
        letTheLastRun();
        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        const Clock::duration workAllowed = std::max<Clock::duration>(load / 4, std::chrono::milliseconds(200));
        const Clock::duration wallAllowed = std::max<Clock::duration>(load / 2, std::chrono::milliseconds(500));
        EXPECT_GT(runs_, 10u) << "the main queue ran so few times during a load of " << seconds(load) << " s";
        EXPECT_LT(longestWork_, workAllowed) << "the main thread worked " << seconds(longestWork_)
                                             << " s in one step during a load of " << seconds(load) << " s";
        EXPECT_LT(longestWall_, wallAllowed) << "one step took " << seconds(longestWall_) << " s during a load of "
                                             << seconds(load) << " s";
    }

private:
    void keepQueued() {
        if (waiting_) return;
        waiting_ = true;
        dispatch::MainQueue::shared().async([this] {
            ++runs_;
            waiting_ = false;
        });
    }
    void letTheLastRun() {
        EXPECT_TRUE(testsupport::drainMainQueueUntil([this] { return !waiting_; })) << "the probe's task never ran";
    }

    Clock::duration longestWall_{};
    Clock::duration longestWork_{};
    std::size_t runs_ = 0;
    bool waiting_ = false;
};

// Writes a picture of the window into the test's folder for people to look at, when the run names one.
inline void keepPicture(ui::GtkWindowHost& host, const std::string& name) {
    const char* folder = std::getenv("TUNEDECK_TEST_TMP");
    if (folder == nullptr) return;
    if (const auto shot = host.capture()) shot->writePng(std::filesystem::path(folder) / (name + ".png"));
}

class InstrumentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is set before GTK starts: its font threads read it while they run.
        environment.set("TUNEDECK_DOCUMENTS", (folder.path() / "Documents").string());
        useLivelyStartUpSong();
        if (!windowAvailable()) GTEST_SKIP() << "no display";
        AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
        auto output = std::make_unique<audioengine::ManualRenderingOutput>(48000.0);
        pull = output.get();
        hub = std::make_shared<ViewController>();
        queue().useManualClock();
        hub->viewDidLoad(std::move(output));
        queue().drain();
    }
    void TearDown() override {
        MIDIConnection::shared().setDelegate(nullptr);
        queue().drain();
    }
    static dispatch::MainQueue& queue() { return dispatch::MainQueue::shared(); }

    // The instrument's view starts a song of the start-up selection at random, and a slow one on few channels can
    // leave the overlay's bars as they were for a second. The instrument here finds the built resources through
    // links, with one song on four busy channels in its selection.
    void useLivelyStartUpSong() {
        namespace fs = std::filesystem;
        const std::optional<fs::path> built = foundation::resourcesFolder();
        ASSERT_TRUE(built);
        const fs::path resources = folder.path() / "resources";
        const auto linkAllBut = [](const fs::path& from, const fs::path& to, const fs::path& except) {
            fs::create_directories(to);
            for (const fs::directory_entry& entry : fs::directory_iterator(from))
                if (entry.path().filename() != except) fs::create_symlink(entry.path(), to / entry.path().filename());
        };
        linkAllBut(*built, resources, "MIDI");
        linkAllBut(*built / "MIDI", resources / "MIDI", "Selection");
        fs::create_directories(resources / "MIDI" / "Selection");
        fs::create_symlink(*built / "MIDI" / "Selection" / "Copper Engine.mid",
                           resources / "MIDI" / "Selection" / "Copper Engine.mid");
        environment.set("TUNEDECK_RESOURCES", resources.string());
    }

    // Plays seconds of the song in steps of one display tick: the instrument renders the tick's sound and the main
    // queue's clock moves on by it (its timers fire). The window draws afterwards (settle).
    void play(double seconds) {
        constexpr double kTick = 1.0 / 60;
        constexpr uint32_t kFrames = 800;  // one tick at 48000 Hz
        std::vector<float> left(kFrames);
        std::vector<float> right(kFrames);
        for (long tick = std::lround(seconds / kTick); tick > 0; --tick) {
            pull->render(kFrames, left.data(), right.data());
            queue().advanceClock(kTick);
        }
    }

public:
    // Lets the window draw until the view tree has nothing left to draw (or half a second has passed).
    static void settle(ui::GtkWindowHost& host) {
        testsupport::spinUntil(host, [&host] { return !host.root().needsDisplayInTree(); },
                               std::chrono::milliseconds(500));
    }

protected:
    // The main screen over the hub in a window of a size, shown, drawn and half a second into the song.
    struct ShownScreen {
        ShownScreen(InstrumentWindow& test, ui::Size size)
            : window({0, 0, size.width, size.height}), screen(std::make_shared<MainViewController>(test.hub)) {
            window.setRootViewController(screen);
            host = std::make_unique<ui::GtkWindowHost>(window.rootViewPointer(), "Orvo-Tunedeck2", queue());
            host->present();
            settle(*host);
            test.play(0.5);
            settle(*host);
        }
        ~ShownScreen() {
            host->close();
            queue().drain();
        }

        ui::Window window;
        std::shared_ptr<MainViewController> screen;
        std::unique_ptr<ui::GtkWindowHost> host;
    };

    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    audioengine::ManualRenderingOutput* pull = nullptr;
    std::shared_ptr<ViewController> hub;
};

inline constexpr const char* kDomain = "org.orvo.tunedeck.test";

// Lets the main queue run until the banks asked for and the files brought in by hub are loaded or refused.
inline void waitForFileWork(ViewController& hub) {
    testsupport::drainMainQueueUntil([&] { return !hub.isLoadingBank() && !hub.isCopyingFile(); });
    ASSERT_FALSE(hub.isLoadingBank()) << "the bank did not load";
    ASSERT_FALSE(hub.isCopyingFile()) << "the file was not copied";
}

// One run of the window: its hub and instrument, started with the command line's sound and the store.
struct ProgramRun {
    std::shared_ptr<ViewController> hub = std::make_shared<ViewController>();
    std::shared_ptr<MainViewController> screen;

    // What the hub could not use, from the start on, until the test takes its file problems over.
    std::vector<InputProblem> problems;

    ProgramRun(const SoundChoice& commandLine, PersistentAppData& store, bool problemsExpected = false) {
        hub->onFileProblem = [this](const InputProblem& problem) { problems.push_back(problem); };
        hub->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        dispatch::MainQueue::shared().drain();
        startWithSound(*hub, commandLine, store);
        waitForFileWork(*hub);
        if (!problemsExpected) {
            EXPECT_TRUE(problems.empty()) << problems.front().line;
        }
        screen = std::make_shared<MainViewController>(hub);
    }
    ~ProgramRun() {
        if (host) host->close();
        MIDIConnection::shared().setDelegate(nullptr);
        dispatch::MainQueue::shared().drain();
    }

    // Shows the screen in a window of the program's size.
    ui::GtkWindowHost& show() {
        window = std::make_unique<ui::Window>(ui::Rect{0, 0, 720, 640});
        window->setRootViewController(screen);
        host = std::make_unique<ui::GtkWindowHost>(window->rootViewPointer(), "Orvo-Tunedeck2",
                                                   dispatch::MainQueue::shared());
        host->present();
        return *host;
    }
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<ui::GtkWindowHost> host;

    // The row the configuration screen shows switched on.
    int64_t shownRow() {
        screen->onButtonConfig();
        auto* configuration = dynamic_cast<ConfigurationViewController*>(screen->presentedViewController());
        EXPECT_NE(configuration, nullptr);
        const int64_t row = configuration ? configuration->soundsets().selected : -1;
        if (configuration) configuration->onButtonClose();
        return row;
    }
};

// Opens the configuration screen and taps the switch of a sound-set row through the window.
inline void tapSoundSetSwitch(ui::GtkWindowHost& host, MainViewController& screen, int row) {
    screen.onButtonConfig();
    auto* configuration = dynamic_cast<ConfigurationViewController*>(screen.presentedViewController());
    ASSERT_NE(configuration, nullptr);
    ui::TableViewCell* cell = configuration->tableSoundset->visibleCell({0, row});
    ASSERT_NE(cell, nullptr);
    ui::Switch& control = *cellSwitch(*cell);
    tap(host, control, control.bounds());
}

// The same, then lets the main queue run until the row's bank plays or was refused.
inline void chooseInWindow(ui::GtkWindowHost& host, MainViewController& screen, int row) {
    ASSERT_NO_FATAL_FAILURE(tapSoundSetSwitch(host, screen, row));
    ASSERT_NO_FATAL_FAILURE(waitForFileWork(*screen.hub));
}

}  // namespace windowtests
