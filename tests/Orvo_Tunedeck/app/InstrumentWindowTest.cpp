// The main screen with the hosted instrument in a real GTK window (CI gives it a display through xvfb), at a small,
// a laptop and a full-HD size, while the instrument plays its start-up file: what the window's pixels show; and
// the window's start-up: an alert when it has no sound output, after which the instrument's own play buttons start
// nothing, and one when the output fails while it plays; the sound set chosen in it remembered, one whose bank is gone refused with an alert. The song
// and the display timers keep the main queue's clock, one tick at a time, so a slow machine sees the same second.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Orvo_Tunedeck/app/MainViewController.h"
#include "Orvo_Tunedeck/app/ProgramLog.h"
#include "Orvo_Tunedeck/app/SceneDelegate.h"
#include "Orvo_Tunedeck/app/WindowedHost.h"
#include "Orvo_Tunedeck/app/AppDelegate.h"
#include "Orvo_Tunedeck/configuration/ConfigurationViewController.h"
#include "Orvo_Tunedeck/configuration/SwitchCell.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "Orvo_Tunedeck/settings/SoundSetMemory.h"
#include "platform/audioengine/AlsaOutput.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/audiounit/AUUnitProperties.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessRenderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui_gtk/GtkWindowHost.h"
#include "tests/Orvo_Tunedeck/app/InstrumentWindowFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FailingSoundOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HostSpin.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/MainQueueWait.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace windowtests;

// The instrument's design: the panel (600 x 500) inside a 680 x 580 view with toolbars at top and bottom.
constexpr double kChannelNumberX = 149;
constexpr double kChannelStep = 24;
constexpr ui::Rect kChannelNumber{0, 165, 22, 12};
constexpr ui::Point kUpperFrameTop{300, 26};
constexpr ui::Point kLowerFrameTop{300, 375};
constexpr ui::Point kDarkBesideFrame{590, 150};
constexpr ui::Rect kOverlayBars{145, 40, 400, 122};
constexpr ui::Rect kPanelProgress{120, 400, 370, 45};
constexpr ui::Rect kPanelPlay{497, 401, 48, 48};
constexpr ui::Rect kPanelFiles{82, 325, 130, 31};

double luma(ui::Pixel p) { return (0.2126 * p.red + 0.7152 * p.green + 0.0722 * p.blue) / 255.0; }

// The brightest pixel of a window rectangle.
double brightest(const ui::ImageSurface& image, ui::Rect r) {
    double most = 0;
    for (int y = static_cast<int>(r.minY()); y <= static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x <= static_cast<int>(r.maxX()); ++x)
            most = std::max(most, luma(image.pixel(x, y)));
    return most;
}

int changedPixels(const ui::ImageSurface& a, const ui::ImageSurface& b, ui::Rect r) {
    int changed = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x)
            if (std::abs(luma(a.pixel(x, y)) - luma(b.pixel(x, y))) > 0.1) ++changed;
    return changed;
}

bool inside(ui::Rect inner, ui::Rect outer) {
    constexpr double kSlack = 0.5;
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}


void collectButtons(ui::View& view, std::vector<ui::Button*>& buttons) {
    if (auto* button = dynamic_cast<ui::Button*>(&view)) buttons.push_back(button);
    for (const auto& child : view.subviews()) collectButtons(*child, buttons);
}


// The instrument's root holds the design area: the plug-in view (frame and panel), then the two toolbars.
struct InstrumentParts {
    ui::View& pluginView;
    ui::View& panel;
    ui::View& toolbarTop;
    ui::View& toolbarBottom;
};

InstrumentParts instrumentParts(MainViewController& screen) {
    ui::View& design = *screen.pluginView->subviews().front()->subviews().front();
    ui::View& pluginView = *design.subviews()[0];
    return {pluginView, *pluginView.subviews()[1]->subviews().front(), *design.subviews()[1], *design.subviews()[2]};
}



TEST_F(InstrumentWindow, ShowsTheWholePlayingPanelLightOnDarkAtEverySize) {
    ASSERT_TRUE(hub->player->instrument && hub->player->instrument->audioUnit0);
    for (const ui::Size size : {ui::Size{480, 360}, ui::Size{1280, 800}, ui::Size{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const ui::Size monitor = ui::GtkWindowHost::largestMonitor();
        if (monitor.width < size.width || monitor.height < size.height) {
            ADD_FAILURE() << "the display is too small for this window (CI's display is 2560 x 1440)";
            continue;
        }
        ShownScreen opened(*this, size);
        ui::Window& window = opened.window;
        const std::shared_ptr<MainViewController>& screen = opened.screen;
        ui::GtkWindowHost& host = *opened.host;
        ASSERT_EQ(window.rootView().frame(), (ui::Rect{0, 0, size.width, size.height}));
        ASSERT_FALSE(screen->pluginView->subviews().empty()) << "the instrument's view is not shown";

        ui::View& root = window.rootView();
        const InstrumentParts parts = instrumentParts(*screen);
        ui::View& pluginView = parts.pluginView;
        ui::View& panel = parts.panel;
        ui::View& toolbarBottom = parts.toolbarBottom;
        const ui::Rect shown = root.bounds();
        EXPECT_TRUE(inside(root.convertRectFrom(pluginView.bounds(), &pluginView), shown));
        EXPECT_TRUE(inside(root.convertRectFrom(toolbarBottom.bounds(), &toolbarBottom), shown));
        // The instrument's icon rows lie along the edges of its area: the top one starts at the area's left edge
        // right below the window's own row of buttons, and the bottom one ends at the window's bottom.
        const ui::Rect area = root.convertRectFrom(screen->pluginView->bounds(), screen->pluginView.get());
        const ui::Rect topRow = root.convertRectFrom(parts.toolbarTop.bounds(), &parts.toolbarTop);
        const ui::Rect bottomRow = root.convertRectFrom(toolbarBottom.bounds(), &toolbarBottom);
        for (const ui::Rect row : {topRow, bottomRow}) {
            EXPECT_NEAR(row.minX(), area.minX(), 0.5);
            EXPECT_NEAR(row.maxX(), area.maxX(), 0.5);
        }
        EXPECT_NEAR(topRow.minY(), area.minY(), 0.5);
        EXPECT_NEAR(bottomRow.maxY(), area.maxY(), 0.5);
        const auto onScreen = [&](ui::Rect canvas) { return root.convertRectFrom(canvas, &panel); };

        const auto first = host.capture();
        play(1.0);
        settle(host);
        const auto second = host.capture();
        keepPicture(host, "main-" + std::to_string(static_cast<int>(size.width)) + "x" +
                              std::to_string(static_cast<int>(size.height)));
        ASSERT_TRUE(first && second);
        ASSERT_EQ(second->width(), static_cast<int>(size.width));

        EXPECT_LT(brightest(*second, onScreen({kDarkBesideFrame.x, kDarkBesideFrame.y, 1, 1})), 0.2);
        for (const ui::Point edge : {kUpperFrameTop, kLowerFrameTop})
            EXPECT_GT(brightest(*second, onScreen({edge.x - 3, edge.y - 3, 6, 6})), 0.6) << edge.y;
        for (int channel = 0; channel < 16; ++channel) {
            const ui::Rect number{kChannelNumberX + kChannelStep * channel, kChannelNumber.y, kChannelNumber.width,
                                  kChannelNumber.height};
            EXPECT_GT(brightest(*second, onScreen(number)), 0.6) << "channel " << channel + 1;
        }
        EXPECT_GT(changedPixels(*first, *second, onScreen(kOverlayBars)), 10) << "the overlay bars stood still";
        EXPECT_GT(changedPixels(*first, *second, onScreen(kPanelProgress)) +
                      changedPixels(*first, *second, root.convertRectFrom(toolbarBottom.bounds(), &toolbarBottom)),
                  0)
            << "the progress stood still";

        std::vector<ui::Button*> buttons;
        collectButtons(root, buttons);
        for (ui::Button* button : buttons) {
            if (button->imageName().empty()) continue;
            EXPECT_EQ(button->title(), "") << button->imageName();
            EXPECT_NE(button->imageView()->image(), nullptr) << button->imageName();
        }
    }
}

}  // namespace

namespace {

// The picture of the instrument's own play button (its toolbar's): "Pause Icon" while its file player plays.
std::string instrumentPlayPicture(ui::View& instrumentArea) {
    std::vector<ui::Button*> buttons;
    collectButtons(instrumentArea, buttons);
    for (ui::Button* button : buttons)
        if (button->imageName() == "Pause Icon" || button->imageName() == "Play Icon") return button->imageName();
    return "";
}

template <typename Kind>
void collect(ui::View& view, std::vector<Kind*>& found) {
    if (auto* one = dynamic_cast<Kind*>(&view)) found.push_back(one);
    for (const auto& child : view.subviews()) collect(*child, found);
}

// The main screen's own row of buttons and the instrument's two toolbars line up on the screen: the same left edge
// and the same picture size, in window pixels, at every window size; small windows have smaller pictures.
TEST_F(InstrumentWindow, TheIconRowsShareTheirLeftEdgeAndIconSizeAtEverySize) {
    for (const ui::Size size : {ui::Size{480, 360}, ui::Size{720, 640}, ui::Size{1280, 800}, ui::Size{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ui::Window window({0, 0, size.width, size.height});
        const auto screen = std::make_shared<MainViewController>(hub);
        window.setRootViewController(screen);
        ui::View& root = window.rootView();
        root.setFrame({0, 0, size.width, size.height});
        ASSERT_FALSE(screen->pluginView->subviews().empty()) << "the instrument's view is not shown";
        const InstrumentParts parts = instrumentParts(*screen);
        std::vector<ui::View*> rows{&root, &parts.toolbarTop, &parts.toolbarBottom};
        std::vector<ui::Rect> first;
        std::vector<double> gaps;
        for (ui::View* row : rows) {
            std::vector<ui::Button*> buttons;
            if (row == &root) {
                buttons = {screen->buttonPlay.get(), screen->buttonStop.get(), screen->buttonFiles.get()};
            } else {
                for (const auto& child : row->subviews())
                    if (auto* button = dynamic_cast<ui::Button*>(child.get())) buttons.push_back(button);
            }
            ASSERT_GE(buttons.size(), 2u);
            const ui::Rect a = root.convertRectFrom(buttons[0]->bounds(), buttons[0]);
            const ui::Rect b = root.convertRectFrom(buttons[1]->bounds(), buttons[1]);
            first.push_back(a);
            gaps.push_back(b.minX() - a.maxX());
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const ui::Rect icon = first[i];
            EXPECT_NEAR(gaps[i], gaps.front(), 0.5) << i;
            EXPECT_NEAR(icon.minX(), first.front().minX(), 0.5);
            EXPECT_NEAR(icon.width, first.front().width, 0.5);
            EXPECT_NEAR(icon.height, first.front().height, 0.5);
        }
        // The instrument's rows stay in its toolbars' bands.
        const ui::Rect topBand = root.convertRectFrom(parts.toolbarTop.bounds(), &parts.toolbarTop);
        const ui::Rect bottomBand = root.convertRectFrom(parts.toolbarBottom.bounds(), &parts.toolbarBottom);
        EXPECT_TRUE(inside(first[1], topBand));
        EXPECT_TRUE(inside(first[2], bottomBand));
        if (size.height >= 640) {
            EXPECT_NEAR(first.front().width, 36, 0.5);
        } else {
            EXPECT_LT(first.front().width, 36);
        }
    }
}

TEST_F(InstrumentWindow, TheFileBrowserFillsTheWindowFromItsFirstDrawingInBothLists) {
    std::filesystem::create_directories(folder.path() / "Documents" / "Presets");
    ShownScreen opened(*this, {1280, 800});
    ui::GtkWindowHost& host = *opened.host;
    tap(host, instrumentParts(*opened.screen).panel, kPanelFiles);
    settle(host);
    keepPicture(host, "factory-list-1280x800");
    // The factory list as the browser opens with it, then the user list its button shows.
    for (const std::string list : {"", "User"}) {
        SCOPED_TRACE(list);
        std::vector<ui::Button*> buttons;
        collectButtons(host.root(), buttons);
        const auto button = std::find_if(buttons.begin(), buttons.end(),
                                         [&](ui::Button* b) { return b->title() == list; });
        if (!list.empty()) {
            ASSERT_NE(button, buttons.end());
            tap(host, **button, (*button)->bounds());
            settle(host);
        }
        std::vector<ui::TableView*> tables;
        collect(host.root(), tables);
        ASSERT_EQ(tables.size(), 1u);
        ui::TableView& table = *tables.front();
        EXPECT_EQ(host.root().convertRectFrom(table.bounds(), &table).width, 1280);
        ASSERT_FALSE(table.visibleRows().empty());
        for (const ui::IndexPath row : table.visibleRows()) {
            EXPECT_EQ(table.visibleCell(row)->frame().width, table.frame().width) << row.row;
            // Each row shows the picture of its kind (folder, MIDI file or other file).
            std::vector<ui::ImageView*> pictures;
            collect(*table.visibleCell(row), pictures);
            const bool shown = std::any_of(pictures.begin(), pictures.end(), [](ui::ImageView* picture) {
                return !picture->imageName().empty() && picture->image() != nullptr;
            });
            EXPECT_TRUE(shown) << row.row;
        }
    }
    keepPicture(host, "user-list-1280x800");
}

TEST_F(InstrumentWindow, TheTopStopAndPlayButtonsPauseAndContinueWhatThePanelShows) {
    ASSERT_TRUE(hub->player->instrument && hub->player->instrument->audioUnit0);
    ShownScreen opened(*this, {720, 640});
    const std::shared_ptr<MainViewController>& screen = opened.screen;
    ASSERT_EQ(instrumentPlayPicture(*screen->pluginView), "Pause Icon") << "the start-up song plays";

    const auto tapTop = [&](ui::Button& button) { tap(*opened.host, button, button.bounds()); };
    // The engine is paused: the display ticks go on without sound.
    tapTop(*screen->buttonStop);
    EXPECT_FALSE(hub->player->engine->isRunning());
    for (int tick = 0; tick < 10; ++tick) queue().advanceClock(1.0 / 60);
    EXPECT_EQ(instrumentPlayPicture(*screen->pluginView), "Play Icon");

    tapTop(*screen->buttonPlay);
    EXPECT_TRUE(hub->player->engine->isRunning());
    play(0.2);
    EXPECT_EQ(instrumentPlayPicture(*screen->pluginView), "Pause Icon");
}

}  // namespace

namespace {

// Pixels of a window rectangle darker, and lighter, than half.
struct Counts {
    int dark = 0;
    int light = 0;
};

Counts countPixels(const ui::ImageSurface& image, ui::Rect r) {
    Counts counts;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x)
            (luma(image.pixel(x, y)) < 0.5 ? counts.dark : counts.light) += 1;
    return counts;
}


TEST_F(InstrumentWindow, WithoutASoundOutputTheWindowShowsAnAlertNamingTheDeviceAndTheOption) {
    const auto silent = std::make_shared<ViewController>();
    silent->viewDidLoad(std::make_unique<audioengine::AlsaOutput>("nonexistent", 48000.0));
    queue().drain();
    ASSERT_TRUE(silent->player->instrument && silent->player->instrument->audioUnit0);
    ASSERT_FALSE(silent->player->engine->isRunning());

    ui::Window window({0, 0, 720, 640});
    const auto screen = std::make_shared<MainViewController>(silent);
    window.setRootViewController(screen);
    {
        ui::GtkWindowHost host(window.rootViewPointer(), "Orvo-Tunedeck2", queue());
        host.present();
        const std::shared_ptr<ui::AlertController> alert = showNoSoundOutput(*screen, "nonexistent");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(screen->presentedViewController(), alert.get());
        EXPECT_NE(alert->message().find("'nonexistent'"), std::string::npos) << alert->message();
        EXPECT_NE(alert->message().find("--device"), std::string::npos) << alert->message();
        EXPECT_FALSE(screen->buttonPlay->isEnabled);
        EXPECT_FALSE(screen->buttonStop->isEnabled);
        for (int tick = 0; tick < 10; ++tick) queue().advanceClock(1.0 / 60);
        EXPECT_EQ(instrumentPlayPicture(*screen->pluginView), "Play Icon") << "the panel shows no song playing";

        testsupport::spinUntil(
            host, [&host] { return !host.root().needsDisplayInTree() && host.capture() != nullptr; },
            std::chrono::milliseconds(500));
        const auto shot = host.capture();
        ASSERT_TRUE(shot);
        // The alert's box: light, with the dark ink of its last lines just above its button, in the middle of the
        // window; the dimmed screen beside it stays dark.
        const std::vector<ui::Rect> buttons = alert->actionRects();
        ASSERT_EQ(buttons.size(), 1u);
        const ui::Rect button = buttons.front();
        EXPECT_NEAR(button.midX(), window.rootView().bounds().midX(), 1);
        const Counts inText = countPixels(*shot, {button.minX() + 16, button.minY() - 56, button.width - 32, 40});
        EXPECT_GT(inText.light, inText.dark) << "the alert's box is light";
        EXPECT_GT(inText.dark, 40) << "and has lines of text on it";
        const Counts beside = countPixels(*shot, {button.minX() - 40, button.minY() - 56, 20, 40});
        EXPECT_EQ(beside.light, 0) << "the screen around the alert is dimmed";

        // With the alert read, neither the panel's play button nor the instrument's toolbar one starts a song.
        tap(host, window.rootView(), button);
        ASSERT_EQ(screen->presentedViewController(), nullptr);
        std::vector<ui::Button*> toolbar;
        collectButtons(instrumentParts(*screen).toolbarBottom, toolbar);
        const auto toolbarPlay = std::find_if(toolbar.begin(), toolbar.end(),
                                              [](ui::Button* b) { return b->imageName() == "Play Icon"; });
        ASSERT_NE(toolbarPlay, toolbar.end());
        EXPECT_FALSE((*toolbarPlay)->isEnabled);
        const std::vector<std::pair<ui::View*, ui::Rect>> playButtons = {
            {&instrumentParts(*screen).panel, kPanelPlay}, {*toolbarPlay, (*toolbarPlay)->bounds()}};
        for (const auto& [view, area] : playButtons) {
            tap(host, *view, area);
            for (int tick = 0; tick < 10; ++tick) queue().advanceClock(1.0 / 60);
            EXPECT_EQ(instrumentPlayPicture(*screen->pluginView), "Play Icon") << "a song plays that nobody hears";
        }
        settle(host);
        keepPicture(host, "no-sound-output");
        host.close();
    }
}

// A sound output that fails while the window plays, through a device that errors on write or a pipe whose reader
// leaves: the window's watch stops the engine and the instrument's file player and shows an alert naming the device
// and what to do.
TEST_F(InstrumentWindow, ASoundOutputThatFailsWhilePlayingStopsThePlayerWithAnAlert) {
    for (const testsupport::FailingSoundOutput::Kind kind : testsupport::FailingSoundOutput::kKinds) {
        testsupport::FailingSoundOutput output(kind, folder.path());
        SCOPED_TRACE(output.what());
        ASSERT_TRUE(output.ready());
        const std::string& device = output.device();
        const auto failing = std::make_shared<ViewController>();
        failing->viewDidLoad(std::make_unique<audioengine::AlsaOutput>(device, 48000.0));
        queue().drain();
        ASSERT_TRUE(failing->player->instrument && failing->player->engine->isRunning());
        constexpr std::chrono::seconds kHangLimit{60};  // a guard against hanging, not a measure
        output.readThenLeave(65536, kHangLimit);
        testsupport::waitUntil([&] { return !failing->player->engine->output().failure().empty(); }, kHangLimit,
                               std::chrono::milliseconds(5));
        ASSERT_NE(failing->player->engine->output().failure(), "");

        ui::Window window({0, 0, 720, 640});
        const auto screen = std::make_shared<MainViewController>(failing);
        window.setRootViewController(screen);
        {
            ui::GtkWindowHost host(window.rootViewPointer(), "Orvo-Tunedeck2", queue());
            host.present();
            settle(host);
            const std::shared_ptr<SoundOutputWatch> watch = watchSoundOutput(screen);
            queue().advanceClock(kSoundOutputWatchSeconds);
            auto* alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController());
            ASSERT_NE(alert, nullptr) << "no alert in the window";
            EXPECT_EQ(alert->title(), "Sound output lost");
            EXPECT_NE(alert->message().find("'" + device + "' failed"), std::string::npos) << alert->message();
            EXPECT_NE(alert->message().find("--device"), std::string::npos) << alert->message();
            EXPECT_FALSE(failing->player->engine->isRunning());
            EXPECT_FALSE(screen->buttonPlay->isEnabled);
            for (int tick = 0; tick < 10; ++tick) queue().advanceClock(1.0 / 60);
            EXPECT_EQ(instrumentPlayPicture(*screen->pluginView), "Play Icon") << "the panel shows the player stopped";
            EXPECT_EQ(screen->presentedViewController(), alert) << "one alert, not one per look";
            settle(host);
            keepPicture(host, std::string("lost-sound-output-") + output.shortName());
            watch->invalidate();
            host.close();
        }
        MIDIConnection::shared().setDelegate(nullptr);
        queue().drain();
    }
}

TEST_F(InstrumentWindow, TheSoundSetChosenInTheWindowIsThereAfterQuittingAndStartingAgain) {
    const std::filesystem::path settings = folder.path() / "settings";
    {
        PersistentAppData store(kDomain, settings);
        ProgramRun first(SoundChoice{}, store);
        EXPECT_EQ(first.hub->loadedSoundset(), 0);
        ui::GtkWindowHost& host = first.show();
        ASSERT_NO_FATAL_FAILURE(chooseInWindow(host, *first.screen, 3));
        EXPECT_EQ(first.hub->loadedSoundset(), 3);
        // On disk before the program ends: another reader of the store sees it now.
        EXPECT_EQ(rememberedSoundSet(PersistentAppData(kDomain, settings)), 3);
        // Ctrl+Q closes the window as its close button does.
        host.close();
        queue().drain();
    }
    PersistentAppData store(kDomain, settings);
    ProgramRun again(SoundChoice{}, store);
    EXPECT_EQ(again.hub->loadedSoundset(), 3);
    EXPECT_EQ(again.shownRow(), 3);
    // A sound set named on the command line wins for that run and is not remembered.
    {
        ProgramRun named(SoundChoice{.soundSet = 5, .soundfont = std::nullopt}, store);
        EXPECT_EQ(named.hub->loadedSoundset(), 5);
    }
    EXPECT_EQ(rememberedSoundSet(store), 3);
}

TEST_F(InstrumentWindow, ASoundSetWhoseBankIsGoneIsRefusedWithAnAlertAndTheSetBeforeStays) {
    const std::filesystem::path settings = folder.path() / "settings";
    PersistentAppData store(kDomain, settings);
    std::filesystem::remove(folder.path() / "resources" / "soundfont6.sf2");
    ProgramRun run(SoundChoice{}, store);
    ui::GtkWindowHost& host = run.show();
    ASSERT_NO_FATAL_FAILURE(chooseInWindow(host, *run.screen, 2));
    ASSERT_EQ(run.hub->loadedSoundset(), 2);

    // The program's own warning is the one line on standard error: no log line the program shows there comes with it.
    foundation::LogCapture log;
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(chooseInWindow(host, *run.screen, 3));
    queue().drain();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    for (const std::string& line : log.lines()) EXPECT_FALSE(isErrorOrWarningLine(line)) << line;
    auto* alert = dynamic_cast<ui::AlertController*>(run.screen->presentedViewController());
    ASSERT_NE(alert, nullptr) << "no alert in the window";
    EXPECT_NE(alert->message().find("'soundfont6.sf2' of sound set 3 is missing"), std::string::npos)
        << alert->message();
    EXPECT_NE(errors.find("'" + (folder.path() / "resources" / "soundfont6.sf2").string() + "'"), std::string::npos)
        << "standard error names the whole path: " << errors;
    settle(host);
    keepPicture(host, "sound-set-refused");
    alert->dismiss(false);

    EXPECT_EQ(run.hub->loadedSoundset(), 2);
    EXPECT_EQ(rememberedSoundSet(PersistentAppData(kDomain, settings)), 2);
    EXPECT_EQ(run.shownRow(), 2);
    host.close();
}


namespace fs = std::filesystem;

// Taps a file of the User list that cannot be played: it is named in an alert, and not loaded, so none of the
// layers' complaints about it reaches the log the user sees.
// Opens the instrument's file browser on its User list and finds the row of the file named name.
void findInUserList(ui::GtkWindowHost& host, MainViewController& screen, const std::string& name,
                    ui::TableViewCell*& row) {
    tap(host, instrumentParts(screen).panel, kPanelFiles);
    InstrumentWindow::settle(host);
    std::vector<ui::Button*> buttons;
    collectButtons(host.root(), buttons);
    const auto user = std::find_if(buttons.begin(), buttons.end(), [](ui::Button* b) { return b->title() == "User"; });
    ASSERT_NE(user, buttons.end());
    tap(host, **user, (*user)->bounds());
    InstrumentWindow::settle(host);
    std::vector<ui::TableView*> tables;
    collect(host.root(), tables);
    ASSERT_EQ(tables.size(), 1u);
    ui::TableView& table = *tables.front();
    row = nullptr;
    for (const ui::IndexPath path : table.visibleRows()) {
        std::vector<ui::Label*> labels;
        collect(*table.visibleCell(path), labels);
        if (!labels.empty() && labels.front()->text() == name) row = table.visibleCell(path);
    }
    ASSERT_NE(row, nullptr) << "the file is listed";
}

void tapBadFileInUserList(ui::GtkWindowHost& host, MainViewController& screen, const fs::path& documents) {
    std::ofstream(documents / "aaa notes.mid") << "not a MIDI file\n";
    ui::TableViewCell* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(findInUserList(host, screen, "aaa notes.mid", row));
    foundation::LogCapture log;
    tap(host, *row, row->bounds());
    dispatch::MainQueue::shared().drain();
    for (const std::string& line : log.lines()) EXPECT_FALSE(isErrorOrWarningLine(line)) << line;
    InstrumentWindow::settle(host);
    keepPicture(host, "user-list-bad-file");
    ASSERT_NE(screen.hub->player->instrumentViewController, nullptr);
    auto* alert =
        dynamic_cast<ui::AlertController*>(screen.hub->player->instrumentViewController->topViewController());
    ASSERT_NE(alert, nullptr) << "no alert in the window";
    EXPECT_NE(alert->message().find("'aaa notes.mid' is not a standard MIDI file"), std::string::npos)
        << alert->message();
    alert->tapAction("OK");
}

// Replaces a linked resource by a copy of its first bytes, or by nothing.
void cutResource(const std::filesystem::path& file, std::optional<std::size_t> keptBytes) {
    const std::string content = testsupport::readFile(file);
    std::filesystem::remove(file);
    if (keptBytes) std::ofstream(file, std::ios::binary) << content.substr(0, *keptBytes);
}

// Whatever the window cannot use, it says in an alert in the window that names the file, and opens all the same:
// files named on its command line that are no MIDI files or are missing (the good ones among them are brought in, and
// so is one cut short, which plays as far as it is whole); a remembered sound set whose bank is gone (the choice stays remembered); set 0's bank damaged or
// missing (the window has no sound); a file of the User list that cannot be played, when tapped.
TEST_F(InstrumentWindow, WhatTheWindowCannotUseIsNamedInAnAlertInTheWindow) {
    const fs::path resources = folder.path() / "resources";
    const fs::path documents = folder.path() / "Documents";
    const fs::path good = folder.path() / "good.mid";
    fs::copy_file(resources / "MIDI" / "Selection" / "Copper Engine.mid", good);
    std::ofstream(folder.path() / "notes.mid") << "not a MIDI file\n";
    // Cut in its second track, after the first notes: what is whole of it plays.
    std::ofstream(folder.path() / "cut.mid", std::ios::binary) << testsupport::readFile(good).substr(0, 120);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> named;  // in the alert, each starting with the file's name in quotes
    };
    const std::vector<Case> cases = {
        {"files and a remembered set gone",
         [&] {
             PersistentAppData store(kDomain, folder.path() / "settings");
             std::string error; rememberSoundSet(store, 3, error);
             fs::remove(resources / "soundfont6.sf2");
         },
         {"'notes.mid' is not a standard MIDI file", "'cut.mid' is cut short (track ", "'gone.mid' is missing",
          "'soundfont6.sf2' of sound set 3 is missing; sound set 0 plays instead"}},
        {"set 0 damaged", [&] { cutResource(resources / "gs_instruments.dls", 1000); },
         {"'gs_instruments.dls' of sound set 0 could not be loaded: its content is damaged or of a kind this program "
          "does not read; the window has no sound"}},
        {"set 0 missing", [&] { cutResource(resources / "gs_instruments.dls", std::nullopt); },
         {"'gs_instruments.dls' of sound set 0 is missing; the window has no sound"}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        one.arrange();
        PersistentAppData store(kDomain, folder.path() / "settings");
        ProgramRun run(SoundChoice{}, store, true);
        EXPECT_EQ(run.hub->loadedSoundset(), 0);
        if (one.name == cases.front().name) {
            const std::vector<fs::path> given{good, folder.path() / "notes.mid", folder.path() / "cut.mid",
                                              folder.path() / "gone.mid"};
            SceneDelegate scene;
            openInScene(scene, given);
            ASSERT_NO_FATAL_FAILURE(waitForFileWork(*run.hub));
            EXPECT_EQ(testsupport::readFile(documents / "good.mid"), testsupport::readFile(good)) << "the good file is brought in";
            EXPECT_TRUE(fs::exists(documents / "cut.mid")) << "the file cut short is brought in";
            for (const char* bad : {"notes.mid", "gone.mid"}) EXPECT_FALSE(fs::exists(documents / bad));
        }
        const std::vector<InputProblem> problems = std::exchange(run.problems, {});
        ui::GtkWindowHost& host = run.show();
        testing::internal::CaptureStderr();
        const std::shared_ptr<ui::AlertController> alert = showInputProblems(*run.screen, problems);
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(run.screen->presentedViewController(), alert.get());
        for (const std::string& named : one.named) {
            EXPECT_NE(alert->message().find(named), std::string::npos) << alert->message();
            // Standard error names the same file, by its whole path.
            const std::string file = named.substr(1, named.find('\'', 1) - 1);
            EXPECT_NE(errors.find("/" + file + "'"), std::string::npos) << errors;
        }
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), static_cast<long>(problems.size())) << errors;
        settle(host);
        const auto shot = host.capture();
        ASSERT_TRUE(shot);
        keepPicture(host, std::string("start-up-alert-") + one.name);
        // The alert's box is on the screen: light, with lines of dark text above its button.
        const ui::Rect button = alert->actionRects().front();
        const Counts inText = countPixels(*shot, {button.minX() + 16, button.minY() - 56, button.width - 32, 40});
        EXPECT_GT(inText.light, inText.dark);
        EXPECT_GT(inText.dark, 40);
        alert->tapAction("OK");
        if (one.name == cases.front().name) {
            ASSERT_NO_FATAL_FAILURE(tapBadFileInUserList(host, *run.screen, documents));
        }
    }
    EXPECT_EQ(rememberedSoundSet(PersistentAppData(kDomain, folder.path() / "settings")), 3)
        << "the remembered choice is kept until the user makes another";
}

// A song opened while the documents have no room for it: the window names it and the cause in an alert, and no cut
// copy or temporary stays behind; opened again with room, it is copied whole.
TEST_F(InstrumentWindow, ASongTheDocumentsHaveNoRoomForIsNamedInAnAlertAndCopiedWholeOnceThereIsRoom) {
    const fs::path documents = folder.path() / "Documents";
    const fs::path source = folder.path() / "big song.mid";
    const std::string song = testsupport::longMidiFile(2000);
    std::ofstream(source, std::ios::binary) << song;
    PersistentAppData store(kDomain, folder.path() / "settings");
    ProgramRun run(SoundChoice{}, store);
    ui::GtkWindowHost& host = run.show();
    showFileProblemsIn(*run.hub, run.screen);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(documents)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = names();
    testing::internal::CaptureStderr();
    {
        const testsupport::FileSizeLimit full(4096);
        AppDelegate().applicationOpenOptions(source);
        queue().drain();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(), before) << "no cut copy and no temporary";
    auto* alert = dynamic_cast<ui::AlertController*>(run.screen->presentedViewController());
    ASSERT_NE(alert, nullptr) << "no alert in the window";
    EXPECT_NE(alert->message().find("'big song.mid'"), std::string::npos) << alert->message();
    EXPECT_NE(alert->message().find("File too large"), std::string::npos) << alert->message();
    EXPECT_NE(errors.find("'" + source.string() + "'"), std::string::npos) << errors;
    settle(host);
    keepPicture(host, "documents-full");
    alert->tapAction("OK");

    AppDelegate().applicationOpenOptions(source);
    queue().drain();
    EXPECT_EQ(testsupport::readFile(documents / "big song.mid"), song);
    EXPECT_EQ(run.screen->presentedViewController(), nullptr) << "no alert the second time";
    host.close();
}

// Whether the panel, drawn now, shows text.
bool panelShows(ui::View& panel, const std::string& text) {
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(panel);
    const std::vector<std::string>& calls = renderer.recordedCalls();
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& call) { return call.starts_with("text \"" + text + "\""); });
}

// A song of 2.6 million notes (20 MB) tapped in the file list loads while the window goes on: the panel names it as
// loading, and the main queue keeps running the tasks given to it, never held up for more than a small part of the
// load, until the song plays.
TEST_F(InstrumentWindow, TheWindowGoesOnWhileALongSongLoads) {
    constexpr std::size_t kNotes = 2'600'000;
    const fs::path documents = folder.path() / "Documents";
    fs::create_directories(documents);
    std::ofstream(documents / "long song.mid", std::ios::binary) << testsupport::longMidiFile(kNotes);
    ShownScreen opened(*this, {720, 640});
    ui::GtkWindowHost& host = *opened.host;
    ui::View& panel = instrumentParts(*opened.screen).panel;
    ui::TableViewCell* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(findInUserList(host, *opened.screen, "long song.mid", row));

    // The tap is a step of its own: a load done in it would hold the main thread as well.
    MainQueueProbe probe;
    const Clock::time_point chosen = Clock::now();
    probe.timed([&] { tap(host, *row, row->bounds()); });
    bool namedAsLoading = false;
    bool loaded = false;
    Clock::time_point looked = chosen;
    testsupport::pollUntil([&] { return loaded; }, std::chrono::minutes(10), [&] {
        if (!probe.turn(host)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Clock::now() - looked < std::chrono::milliseconds(50)) return;
        looked = Clock::now();
        loaded = panelShows(panel, "long song.mid");
        if (!namedAsLoading && panelShows(panel, "Loading long song.mid …")) {
            namedAsLoading = true;
            keepPicture(host, "long-song-loading");
        }
    });
    const Clock::duration load = Clock::now() - chosen;
    ASSERT_TRUE(loaded) << "the song did not load";
    settle(host);
    keepPicture(host, "long-song-loaded");
    EXPECT_TRUE(namedAsLoading);
    EXPECT_EQ(instrumentPlayPicture(*opened.screen->pluginView), "Pause Icon") << "the song plays";

    probe.expectLiveThrough(load);
}

}  // namespace
