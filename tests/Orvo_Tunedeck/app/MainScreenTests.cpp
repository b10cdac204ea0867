// The main screen over the hub and the built instrument module: its buttons, the configuration screen it opens and
// the document picker whose choice lands in the documents folder, and the instrument's own view in its area.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "Orvo_Tunedeck/app/MainViewController.h"
#include "Orvo_Tunedeck/app/NotificationCenter.h"
#include "Orvo_Tunedeck/configuration/ConfigurationViewController.h"
#include "Orvo_Tunedeck/configuration/SwitchCell.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Url.h"
#include "shared/help/HelpViewController.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RoutedTap.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolder.h"
#include "tools/soundbank/sf2_writer.h"

namespace {

using testsupport::tapMiddle;

namespace fs = std::filesystem;

using testsupport::writeFile;

// Each test gets a fresh folder with a default MIDI file under Resources, environment variables
// pointing resources and documents into it, a hub whose engine renders offline at 48000 Hz, and a
// main screen built over that hub.
class MainScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The resources folder and both environment variables are in place before the hub is made,
        // so viewDidLoad sees this test's folders rather than any left by an earlier test.
        writeFile(folder.path() / "Resources" / "default.mid", testsupport::smallMidiFile("default"));
        documents = folder.path() / "Documents";
        environment.set("TUNEDECK_RESOURCES", (folder.path() / "Resources").string());
        environment.set("TUNEDECK_DOCUMENTS", documents.string());
        // The static initializer runs on the first SetUp only, so the module search folder is
        // added once per test process and later tests do not add it again.
        static const bool searched = [] {
            AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
            return true;
        }();
        (void)searched;
        hub = std::make_shared<ViewController>();
        hub->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        // Runs work the hub posted to the main queue while loading, before the main screen is
        // built on top of it.
        dispatch::MainQueue::shared().drain();
        screen = std::make_shared<MainViewController>(hub);
        // view() is called here so each test starts from a screen whose view, buttons and plugin
        // area already exist.
        screen->view();
    }
    void TearDown() override {
        // MIDIConnection is shared across tests, so its delegate is cleared and the queue drained
        // to leave no pointer or pending work for the next fixture.
        MIDIConnection::shared().setDelegate(nullptr);
        dispatch::MainQueue::shared().drain();
    }
    // Drains first so lines logged by queued main-queue work are counted, then counts exact
    // matches; a message that differs by one character counts as 0.
    long logged(const std::string& line) {
        dispatch::MainQueue::shared().drain();
        const auto lines = log.lines();
        return std::count(lines.begin(), lines.end(), line);
    }

    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    // Captures from construction; tests call clear() when only the lines after a given step should
    // count.
    foundation::LogCapture log;
    fs::path documents;
    std::shared_ptr<ViewController> hub;
    std::shared_ptr<MainViewController> screen;
};

TEST_F(MainScreen, ASoundSetRowTappedOnTheConfigurationScreenReachesTheInstrument) {
    ASSERT_NE(hub->player->instrument->audioUnit0, nullptr);
    tapMiddle(screen->view(), *screen->buttonConfig);
    auto* configuration = dynamic_cast<ConfigurationViewController*>(screen->presentedViewController());
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->delegate, hub.get());

    ui::TableViewCell* row = configuration->tableSoundset->visibleCell({0, 4});
    ASSERT_NE(row, nullptr);
    // Cleared just before the tap so the counts below cover only what that tap logged.
    log.clear();
    tapMiddle(screen->view(), *cellSwitch(*row));
    // Switching a row on dismisses the configuration screen.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The test's resources hold no banks: the chosen set's bank is looked for and not found.
    EXPECT_EQ(logged("AudioUnitMIDISynth::ERROR: The soundfont could not be found."), 1);
    // Expected 0: choosing a set must not log this parameter error at all.
    EXPECT_EQ(logged("AudioUnitBase::setParameter(): ERROR: The parameter address 1189 is not there in "
                     "KWBL: Orvo Tunedeck Extension."),
              0);
}

TEST_F(MainScreen, TheConfigurationScreenShowsTheSoundSetThatIsLoaded) {
    // Row 3 is the set of "soundfont6.sf2": a bank the instrument loads, so that the set is taken.
    ASSERT_TRUE(sf2::looped_sample_bank(sf2::looped_sample("sine", sf2::sine_wave(100, 4), 100, 60))
                    .write((folder.path() / "Resources" / "soundfont6.sf2").string()));
    tapMiddle(screen->view(), *screen->buttonConfig);
    auto* configuration = dynamic_cast<ConfigurationViewController*>(screen->presentedViewController());
    ASSERT_NE(configuration, nullptr);
    // Before any tap the configuration reports set 0 as selected.
    EXPECT_EQ(configuration->soundsets().selected, 0);
    tapMiddle(screen->view(), *cellSwitch(*configuration->tableSoundset->visibleCell({0, 3})));
    ASSERT_EQ(screen->presentedViewController(), nullptr);

    // Reopening builds a new configuration screen, which must read the taken set back: row 3
    // selected and switched on, row 1 off.
    tapMiddle(screen->view(), *screen->buttonConfig);
    configuration = dynamic_cast<ConfigurationViewController*>(screen->presentedViewController());
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->soundsets().selected, 3);
    EXPECT_TRUE(cellSwitch(*configuration->tableSoundset->visibleCell({0, 3}))->isOn());
    EXPECT_FALSE(cellSwitch(*configuration->tableSoundset->visibleCell({0, 1}))->isOn());
}

TEST_F(MainScreen, HelpInfoAndProductsButtonsShowOurPagesAndHelpAlsoOpensTheBrowser) {
    writeFile(folder.path() / "Resources" / "help" / "index.html", "<p>help</p>");
    std::vector<std::string> opened;
    bool browser = true;
    // Records every URL handed over and returns browser, which decides whether the screen treats
    // the browser as having opened it.
    screen->openURL = [&](const std::string& url) {
        opened.push_back(url);
        return browser;
    };
    const struct {
        std::shared_ptr<ui::Button> button;
        std::string identifier;
        std::string page;
    } cases[] = {
        {screen->buttonHelp, "ShowHelp", "help/index.html"},
        {screen->buttonInfo, "ShowInfo", "help/midi-files.html"},
        {screen->buttonToggle, "ShowProducts", "help/midi-files.html"},
    };
    // Each button presents a help screen with its identifier whose web view last loaded the case's
    // page under Resources; its exit button dismisses it.
    for (const auto& c : cases) {
        tapMiddle(screen->view(), *c.button);
        auto* help = dynamic_cast<HelpViewController*>(screen->presentedViewController());
        ASSERT_NE(help, nullptr) << c.identifier;
        EXPECT_EQ(help->identifier, c.identifier);
        const auto web = help->webView.lock();
        ASSERT_TRUE(web && !web->loadedRequests().empty()) << c.identifier;
        EXPECT_EQ(web->loadedRequests().back().url, ui::fileUrl((folder.path() / "Resources" / c.page).string()));
        help->onButtonExit(*help->buttonExit);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    // Only the help button calls openURL, so exactly one URL is recorded, and the maker page is
    // that file URL of help/index.html.
    EXPECT_EQ(opened, (std::vector<std::string>{MainViewController::makerPage()}));
    EXPECT_EQ(opened.front(), ui::fileUrl((folder.path() / "Resources" / "help" / "index.html").string()));

    // When openURL reports failure, showHelp logs the URL once and still presents the help screen.
    browser = false;
    screen->showHelp();
    EXPECT_EQ(logged("ViewController::showHelp() : No web browser to open '" + opened.front() +
                     "' in; the help screen shows it."),
              1);
    EXPECT_NE(dynamic_cast<HelpViewController*>(screen->presentedViewController()), nullptr);
}

TEST_F(MainScreen, PickedMIDIFilesAreCopiedIntoTheDocumentsFolder) {
    const fs::path outside = folder.path() / "Outside";
    writeFile(outside / "song.MID", testsupport::smallMidiFile("song"));
    writeFile(outside / "notes.txt", "notes");
    tapMiddle(screen->view(), *screen->buttonFiles);
    auto* picker = dynamic_cast<ui::DocumentPicker*>(screen->presentedViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->allowsMultipleSelection());
    // Of one file with an upper-case .MID extension and one text file, only the MIDI file is
    // copied, and picking dismisses the picker.
    picker->pick({outside / "song.MID", outside / "notes.txt"});
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(fs::exists(documents / "song.MID"));
    EXPECT_FALSE(fs::exists(documents / "notes.txt"));

    tapMiddle(screen->view(), *screen->buttonFiles);
    // Cancelling a second picker logs the cancellation exactly once.
    dynamic_cast<ui::DocumentPicker&>(*screen->presentedViewController()).cancel();
    EXPECT_EQ(logged("ViewController::documentPickerWasCancelled : The document picker was canceled."), 1);
}

TEST_F(MainScreen, ShowsTheInstrumentsOwnViewFillingItsArea) {
    const auto& instrument = hub->player->instrumentViewController;
    ASSERT_NE(instrument, nullptr);
    const ui::View& view = instrument->view();
    // The instrument's view sits in pluginView, which sits in the screen's view, and fills
    // pluginView's bounds with a height above 0.
    ASSERT_EQ(view.superview(), screen->pluginView.get());
    EXPECT_EQ(screen->pluginView->superview(), &screen->view());
    EXPECT_EQ(view.frame(), screen->pluginView->bounds());
    EXPECT_GT(view.frame().height, 0.0);

    // After the screen is resized to 800 by 600, the instrument view fills the new bounds, 800
    // wide.
    screen->view().setFrame({0, 0, 800, 600});
    EXPECT_EQ(view.frame(), screen->pluginView->bounds());
    EXPECT_EQ(view.frame().width, 800.0);
}

TEST_F(MainScreen, AnOpenedFileLaysTheScreenOutBeforeItIsCopied) {
    const ui::Rect placed = screen->pluginView->frame();
    // The plugin area is moved to a wrong frame so the open below has to put it back at the place
    // it had before.
    screen->pluginView->setFrame({5, 5, 10, 10});
    writeFile(folder.path() / "Outside" / "opened.mid", testsupport::smallMidiFile("opened"));
    // The open-in notification must leave pluginView at its laid-out frame and the file copied
    // into the documents folder.
    postOpenIn(folder.path() / "Outside" / "opened.mid", "test");
    EXPECT_EQ(screen->pluginView->frame(), placed);
    EXPECT_TRUE(fs::is_regular_file(documents / "opened.mid"));
}

TEST_F(MainScreen, ButtonsStopAndStartTheEngineAndToggleTheInstrumentView) {
    ASSERT_TRUE(hub->player->engine->isRunning());
    // Stop and play switch the running engine off and on again; two taps on the playlist button
    // hide and then show the plugin area.
    tapMiddle(screen->view(), *screen->buttonStop);
    EXPECT_FALSE(hub->player->engine->isRunning());
    tapMiddle(screen->view(), *screen->buttonPlay);
    EXPECT_TRUE(hub->player->engine->isRunning());

    EXPECT_FALSE(screen->pluginView->isHidden());
    tapMiddle(screen->view(), *screen->buttonPlaylist);
    EXPECT_TRUE(screen->pluginView->isHidden());
    tapMiddle(screen->view(), *screen->buttonPlaylist);
    EXPECT_FALSE(screen->pluginView->isHidden());
}

}  // namespace
