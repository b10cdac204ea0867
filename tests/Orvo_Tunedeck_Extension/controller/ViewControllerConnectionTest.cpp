// The view controller's connection to the unit it made: the start-up pick from the selection folder, the parameter
// observer and the layout of the plug-in view.

#include "tests/Orvo_Tunedeck_Extension/controller/ViewControllerFixture.h"

#include <filesystem>
#include <fstream>

#include "platform/ui/HeadlessRenderer.h"
#include "tests/support/SmallMidiFile.h"

namespace {

using ViewControllerConnection = ViewControllerFixture;

// Keeps entries whose extension is exactly ".mid"; the comparison is case-sensitive, so {"a.mid",
// "b.MID"} gives {"a.mid"} only.
std::vector<std::string> midiEntries(const std::vector<std::string>& list) {
    std::vector<std::string> result;
    for (const std::string& entry : list) {
        if (std::filesystem::path(entry).extension() == ".mid") result.push_back(entry);
    }
    return result;
}

// pick is the index the fixture hands to the controller's draw, and picks counts the draws:
// showing the view makes exactly one, and it loads and starts the third MIDI entry.
TEST_F(ViewControllerConnection, ViewLoadedAfterTheUnitConnectsAndPlaysTheChosenSelectionFile) {
    EXPECT_TRUE(logged("AU Diagnostics: WARNING: Plugin view is not loaded."));
    EXPECT_FALSE(unit->sequencer()->currentFile().has_value());

    pick = 2;
    showView();
    render();
    tick();
    // Non-MIDI entries are dropped before indexing, so index 2 is taken among the four .mid files,
    // as the controller's choice is expected to be.
    const std::vector<std::string> files = midiEntries(controller->filelist);
    ASSERT_EQ(files.size(), 4u);
    const std::string chosen = std::filesystem::path(files[2]).filename().string();
    EXPECT_EQ(controller->tunedeckView->baseClass.valueLabelFile, chosen);
    ASSERT_TRUE(unit->sequencer()->currentFile().has_value());
    EXPECT_EQ(std::filesystem::path(*unit->sequencer()->currentFile()).filename().string(), chosen);
    EXPECT_TRUE(unit->sequencer()->isPlaying());
    EXPECT_TRUE(controller->tunedeckView->baseClass.isPlaying);
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(controller->isSizeable);
}

TEST_F(ViewControllerConnection, ParametersConnectedOnce) {
    showView();
    // Clearing first keeps the warning logged by the first connection, during showView, from
    // satisfying the check; the drain lets queued work log.
    log.clear();
    controller->connectParameters();
    queue().drain();
    EXPECT_TRUE(logged("AU Diagnostics: WARNING: Parameters already initialized."));
}

TEST_F(ViewControllerConnection, SelectionPickTakesOnlyMIDIFiles) {
    showView();
    const std::filesystem::path resources = folder.path() / "Resources";
    std::filesystem::create_directories(resources / "MIDI/Selection/sub");
    std::ofstream(resources / "MIDI/Selection/a.txt") << "text";
    std::ofstream(resources / "MIDI/Selection/sub/b.MiD", std::ios::binary) << testsupport::smallMidiFile("b");
    controller->resourcesPath = resources.string();

    // Every pick from 0 to 2 is tried on each list. In the first list only "sub/b.MiD" is MIDI, so
    // any pick loads it; the other lists hold no MIDI file and leave the label alone.
    struct Case {
        std::vector<std::string> list;
        std::string loaded;  // empty: nothing is loaded
    };
    const Case cases[] = {
        {{"a.txt", "sub", "sub/b.MiD"}, "b.MiD"},
        {{"a.txt", "sub"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        for (std::size_t chosen = 0; chosen < 3; ++chosen) {
            // Resetting the label each round shows whether this call loaded anything.
            controller->tunedeckView->baseClass.valueLabelFile = "before";
            controller->filelist = c.list;
            pick = chosen;
            controller->loadSelectedFile();
            EXPECT_EQ(controller->tunedeckView->baseClass.valueLabelFile, c.loaded.empty() ? "before" : c.loaded)
                << c.list.size() << " entries, pick " << chosen;
        }
    }
}

TEST_F(ViewControllerConnection, HostParameterChangeRedrawsThePanel) {
    showView();
    TunedeckView& panel = *controller->tunedeckView;
    panel.baseClass.valueSelected = 3;
    ui::HeadlessRenderer renderer;
    renderer.render(controller->view());
    // Rendering first clears the panel's pending redraw, so the later needsDisplay can only come
    // from the parameter change.
    ASSERT_FALSE(panel.needsDisplay());

    unit->parameterTree()->parameterWithAddress(1035)->setValue(0.25f);
    // The host's write does not mark the panel at once; the redraw waits for the main queue to be
    // drained.
    EXPECT_FALSE(panel.needsDisplay());
    queue().drain();
    EXPECT_TRUE(panel.needsDisplay());
}

TEST_F(ViewControllerConnection, PluginViewKeepsThePanelRatio) {
    struct Case {
        double width, height;
        ui::Rect frame;
    };
    // Expected frames keep a 6:5 panel inside the view less a 40 margin, centred: 800x600 leaves
    // 720x520, height-bound, width 520*1.2 = 624, x = (800-624)/2 = 88; 400x800 leaves width 320,
    // height 320*5/6, y = 400 - height/2.
    for (const Case& c : {Case{800, 600, {88, 40, 624, 520}}, Case{400, 800, {40, 800 / 2.0 - 320 * 5 / 12.0, 320,
                                                                               320 * 5 / 6.0}}}) {
        const ui::Rect frame = controller->layoutPluginView(c.width, c.height, 40);
        EXPECT_NEAR(frame.x, c.frame.x, 1e-9);
        EXPECT_NEAR(frame.y, c.frame.y, 1e-9);
        EXPECT_NEAR(frame.width, c.frame.width, 1e-9);
        EXPECT_NEAR(frame.height, c.frame.height, 1e-9);
    }
}

}  // namespace
