/*
 * Tests the list screens: the MIDI file browser, the programs catalogue screen and the event
 * table. An Opener presents each screen and acts as its delegate, recording what a pick hands
 * back. The file browser fixture builds a factory tree and a user tree in a test folder, and
 * points TUNEDECK_RESOURCES and TUNEDECK_DOCUMENTS at them before any screen loads its view. Tests
 * drive the tables by calling didSelectRow, deleteRow and cellForRow directly, or they render
 * headlessly and inspect the recorded drawing calls or the pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvo_Tunedeck_Extension/lists/EventTableView.h"
#include "Orvo_Tunedeck_Extension/lists/ListScreenView.h"
#include "Orvo_Tunedeck_Extension/lists/MIDIFileViewController.h"
#include "Orvo_Tunedeck_Extension/lists/ProgramsViewController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/HeadlessRenderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ForeignNames.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Presents the screens and serves as the delegate of both the file and the programs screens,
// keeping each index with its path or program in call order.
class Opener : public ui::ViewController,
               public MIDIFileViewControllerDelegate,
               public ProgramsViewControllerDelegate {
public:
    std::vector<std::pair<int, std::string>> files;
    std::vector<std::pair<int, SoundfontProgram>> programs;

    void onMIDIFileSelect(int index, const std::string& path) override { files.emplace_back(index, path); }
    void onProgramSelect(int index, const SoundfontProgram& program) override { programs.emplace_back(index, program); }
};

std::string labelText(ui::TableViewCell& cell, std::size_t position) {
    // at() throws when the position is out of range, and the cast to a reference throws
    // std::bad_cast when the subview is not a Label.
    return dynamic_cast<ui::Label&>(*cell.contentView().subviews().at(position)).text();
}

ui::Rect subviewFrame(ui::TableViewCell& cell, std::size_t position) {
    return cell.contentView().subviews().at(position)->frame();
}

using testsupport::writeFile;

// The factory tree holds the single top folder sets/inner/deep.mid, and the user tree holds
// album/take.mid. Each file contains the four bytes "MThd", which later shows up as "4 bytes".
class FileBrowserScreen : public testing::Test {
protected:
    testsupport::TestFolder folder;
    fs::path factory;
    fs::path documents;
    Opener opener;
    std::shared_ptr<MIDIFileViewController> screen = std::make_shared<MIDIFileViewController>();

    void SetUp() override {
        const fs::path& base = folder.path();
        factory = base / "resources" / "MIDI" / "Test";
        documents = base / "Documents";
        writeFile(factory / "sets" / "inner" / "deep.mid", "MThd");
        writeFile(documents / "album" / "take.mid", "MThd");
        // The final argument 1 overwrites any value already in the environment.
        setenv("TUNEDECK_RESOURCES", (base / "resources").c_str(), 1);
        setenv("TUNEDECK_DOCUMENTS", documents.c_str(), 1);
        screen->delegate = &opener;
    }

    MIDIFileTableView& table() { return *screen->midiFileTableView; }
    ui::AlertController* alert() { return dynamic_cast<ui::AlertController*>(screen->presentedViewController()); }
};

TEST_F(FileBrowserScreen, OpensOnTheFactoryFilesUnlessToldOtherwise) {
    ASSERT_TRUE(opener.present(screen, true));
    // Factory is the mode when startFolder is left unset, and its one row is the sets folder.
    EXPECT_EQ(table().mode, "factory");
    // The current mode's button is orange and the other one gray.
    EXPECT_EQ(screen->buttonFactory->titleColor(), ui::Color::orange());
    EXPECT_EQ(screen->buttonUser->titleColor(), ui::Color::gray());
    EXPECT_EQ(table().rowCount(0), 1);

    screen->buttonUser->sendAction();
    EXPECT_EQ(table().mode, "user");
    EXPECT_EQ(screen->buttonUser->titleColor(), ui::Color::orange());
    screen->buttonFactory->sendAction();
    EXPECT_EQ(table().mode, "factory");
    screen->closeButton->sendAction();
    EXPECT_EQ(opener.presentedViewController(), nullptr);

    auto userScreen = std::make_shared<MIDIFileViewController>();
    // Set before the view is loaded, so loading it with view() opens on the user tree.
    userScreen->startFolder = "user";
    userScreen->view();
    EXPECT_EQ(userScreen->midiFileTableView->mode, "user");
}

TEST_F(FileBrowserScreen, DrawsItsRowsAndOpensAFolderOnATap) {
    opener.view().setFrame({0, 0, 600, 500});
    opener.present(screen, true);
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(screen->view());
    const auto& calls = renderer.recordedCalls();
    const auto drew = [&calls](const std::string& text) {
        return std::any_of(calls.begin(), calls.end(),
                           [&text](const std::string& call) { return call.starts_with("text \"" + text + "\""); });
    };
    EXPECT_TRUE(drew("sets"));
    EXPECT_TRUE(drew("Factory"));

    // 22 points below the table's top falls inside the first row. Tapping it opens sets and adds
    // its child inner, giving two rows.
    const ui::Point firstRow{100, screen->midiFileTableView->frame().y + 22};
    renderer.pointer().press(screen->view(), firstRow);
    renderer.pointer().release(firstRow);
    EXPECT_EQ(table().rowCount(0), 2);
}

// Song files named with every kind of character are listed by their names as the printable rule shows them, and no
// row draws a raw control, direction or invisible character.
TEST_F(FileBrowserScreen, ListsEveryFileNameAsItsPrintableForm) {
    for (const testsupport::ForeignName& name : testsupport::kForeignNames) {
        writeFile(documents / (name.given + ".mid"), "MThd");
    }
    screen->startFolder = "user";
    // The 4000-point height leaves room to lay out a row for every name.
    opener.view().setFrame({0, 0, 600, 4000});
    opener.present(screen, true);
    ui::HeadlessRenderer renderer;
    renderer.startRecording();
    renderer.render(screen->view());
    const auto& calls = renderer.recordedCalls();
    for (const testsupport::ForeignName& name : testsupport::kForeignNames) {
        SCOPED_TRACE(name.kind);
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&name](const std::string& call) {
            return call.starts_with("text \"" + name.shown + ".mid\"");
        }));
        // A name that prints as itself has no raw form to look for.
        if (name.given == name.shown) continue;
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [&name](const std::string& call) {
            // The raw name must appear nowhere in any call, not only in the row's own text.
            return call.find(name.given) != std::string::npos;
        }));
    }
}

TEST_F(FileBrowserScreen, NothingOfThePresenterShowsThroughItsButtonRow) {
    opener.view().setFrame({0, 0, 600, 500});
    opener.present(screen, true);
    ui::HeadlessRenderer renderer;
    // What the presenter shows is red here.
    const ui::Color red{1, 0, 0, 1};
    // The presenter's background is drawn red, so any red pixel in the button row comes from
    // behind the screen.
    renderer.render(screen->view(), red);
    const ui::ImageSurface& image = renderer.image();
    int through = 0;
    for (int y = 0; y < static_cast<int>(ListScreenView::kButtonHeight); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const ui::Pixel p = image.pixel(x, y);
            // A pixel counts as red by thresholds rather than by an exact match.
            if (p.red > 200 && p.green < 60 && p.blue < 60) ++through;
        }
    EXPECT_EQ(through, 0);
}

TEST_F(FileBrowserScreen, CellsMoveWithTheDepthOfTheirEntry) {
    opener.present(screen, true);
    // Opening sets and then inner lists sets, inner and deep.mid.
    table().didSelectRow(table(), {0, 0});
    table().didSelectRow(table(), {0, 1});
    ASSERT_EQ(table().rowCount(0), 3);

    auto folder = table().cellForRow(table(), {0, 1});
    EXPECT_EQ(folder->reuseIdentifier(), "FolderItem");
    EXPECT_EQ(labelText(*folder, 2), "inner");
    const ui::Rect anchor = subviewFrame(*folder, 0);
    // inner sits at depth 1 and deep.mid at depth 2, and the offsets grow by 20 per level: 20 and
    // 74 here, then 40 and 94 for the file.
    EXPECT_EQ(subviewFrame(*folder, 1).x, anchor.x + 20);
    EXPECT_EQ(subviewFrame(*folder, 2).x, anchor.x + 74);
    EXPECT_EQ(subviewFrame(*folder, 3).x, anchor.x + 74);

    auto file = table().cellForRow(table(), {0, 2});
    EXPECT_EQ(file->reuseIdentifier(), "MIDIFileItem");
    EXPECT_EQ(labelText(*file, 2), "deep.mid");
    EXPECT_EQ(labelText(*file, 3), "4 bytes");
    EXPECT_EQ(subviewFrame(*file, 1).x, subviewFrame(*file, 0).x + 40);
    EXPECT_EQ(subviewFrame(*file, 2).x, subviewFrame(*file, 0).x + 94);
    // The size of a MIDI row keeps the place its design gives it at the row's width, whatever the depth.
    auto fresh = std::make_shared<MIDIFileTableView>()->dequeueReusableCell("MIDIFileItem", {0, 0});
    fresh->setFrame(file->frame());
    EXPECT_EQ(subviewFrame(*file, 3), subviewFrame(*fresh, 3));

    // A row past the end yields a cell with no reuse identifier.
    EXPECT_EQ(table().cellForRow(table(), {0, 3})->reuseIdentifier(), "");
}

TEST_F(FileBrowserScreen, ColumnsFitTheRowsOfANarrowWindow) {
    // The smallest window: every row's name ends before its size, and the size ends inside the row.
    for (const double width : {480.0, 600.0, 1000.0}) {
        SCOPED_TRACE(width);
        auto narrow = std::make_shared<MIDIFileViewController>();
        opener.view().setFrame({0, 0, width, 360});
        ASSERT_TRUE(opener.present(narrow, true));
        MIDIFileTableView& list = *narrow->midiFileTableView;
        list.didSelectRow(list, {0, 0});
        list.didSelectRow(list, {0, 1});
        ASSERT_EQ(list.rowCount(0), 3);
        auto file = list.cellForRow(list, {0, 2});
        ASSERT_EQ(file->reuseIdentifier(), "MIDIFileItem");
        const double rowWidth = file->contentView().bounds().width;
        EXPECT_LE(rowWidth, width);
        const ui::Rect name = subviewFrame(*file, 2);
        const ui::Rect size = subviewFrame(*file, 3);
        EXPECT_LE(name.maxX(), size.minX());
        EXPECT_LE(size.maxX(), rowWidth);
        // A context with no target is used here only to measure text.
        const ui::GraphicsContext measure(nullptr);
        const ui::Font& sizeFont = dynamic_cast<ui::Label&>(*file->contentView().subviews().at(3)).font;
        // The size column must be wide enough for a six-digit byte count.
        EXPECT_GE(size.width, measure.textSize("123456 bytes", sizeFont).width);
        // Closing the screen lets the next width present a new browser.
        narrow->closeButton->sendAction();
    }
}

TEST_F(FileBrowserScreen, APickedFileReachesTheOpenerAndClosesTheBrowser) {
    opener.present(screen, true);
    table().didSelectRow(table(), {0, 0});
    table().didSelectRow(table(), {0, 1});
    table().didSelectRow(table(), {0, 2});
    ASSERT_EQ(opener.files.size(), 1u);
    // The expected path is built from the canonical factory folder, so the screen hands out a
    // resolved path together with the row index.
    EXPECT_EQ(opener.files[0], std::make_pair(2, fs::canonical(factory).string() + "/sets/inner/deep.mid"));
    EXPECT_EQ(opener.presentedViewController(), nullptr);
}

TEST_F(FileBrowserScreen, ATapThatClosesTheBrowserLeavesItsListAliveUntilTheTapIsHandled) {
    // The screen is handed off with no fixture reference kept, so only the presenter's hold keeps
    // it alive.
    opener.present(std::exchange(screen, nullptr), true);
    auto* list = dynamic_cast<MIDIFileViewController&>(*opener.presentedViewController()).midiFileTableView.get();
    list->didSelectRow(*list, {0, 0});
    list->didSelectRow(*list, {0, 1});
    list->didSelectRow(*list, {0, 2});
    EXPECT_EQ(opener.presentedViewController(), nullptr);
    // The table goes on with its tap after the pick: it must still be there.
    EXPECT_EQ(list->rowCount(0), 3);
    // Runs any work that the dismissal queued.
    dispatch::MainQueue::shared().drain();
}

TEST_F(FileBrowserScreen, FactoryDeleteIsRefusedByAnAlert) {
    opener.present(screen, true);
    // deleteRow reports true even for factory content, and the refusal comes only through the
    // alert.
    EXPECT_TRUE(table().deleteRow({0, 0}));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), "Delete Files");
    EXPECT_EQ(alert()->message(), "Factory content cannot be deleted.");
    alert()->tapAction("OK");
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(fs::exists(factory / "sets"));
}

TEST_F(FileBrowserScreen, UserDeleteAsksAndOnlyOKRemoves) {
    screen->startFolder = "user";
    opener.present(screen, true);
    const std::string album = fs::canonical(documents).string() + "/album";

    ASSERT_TRUE(table().deleteRow({0, 0}));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(),
              "Do You really want to delete the file or folder? \nThis cannot be undone! The files or folders (with "
              "all the included subfolders) are permanently deleted from the apps 'Documents' directory and no "
              "linger available.");
    // pendingFile holds the canonical path of the folder while the alert is up.
    EXPECT_EQ(table().pendingFile, album);
    alert()->tapAction("Cancel");
    EXPECT_EQ(table().pendingFile, "");
    EXPECT_TRUE(fs::exists(documents / "album" / "take.mid"));

    // Opening album first and then deleting row 0 removes the whole folder with its contents,
    // which leaves no rows.
    table().didSelectRow(table(), {0, 0});
    table().deleteRow({0, 0});
    alert()->tapAction("OK");
    EXPECT_FALSE(fs::exists(documents / "album"));
    EXPECT_EQ(table().pendingFile, "");
    EXPECT_EQ(table().rowCount(0), 0);
}

TEST(ProgramsScreen, ShowsTheCatalogueAndHandsAPickToTheOpener) {
    Opener opener;
    auto catalogue = std::make_shared<Soundfontprograms>();
    auto screen = std::make_shared<ProgramsViewController>();
    screen->delegate = &opener;
    screen->programs = catalogue;
    opener.view().setFrame({0, 0, 800, 600});
    ASSERT_TRUE(opener.present(screen, true));
    // The list fills the presenter's size below the buttons.
    EXPECT_EQ(screen->programsTableView->frame(), (ui::Rect{0, 44, 800, 556}));

    auto& table = *screen->programsTableView;
    EXPECT_EQ(table.rowCount(0), 235);
    auto first = table.cellForRow(table, {0, 0});
    EXPECT_EQ(first->reuseIdentifier(), "Item");
    EXPECT_EQ(labelText(*first, 0), "MSB:000 / LSB:000 - P:000 : Piano 1");
    EXPECT_FALSE(table.canEditRow(table, {0, 0}));
    // Row 235 is one past the last row and yields a cell with no reuse identifier.
    EXPECT_EQ(table.cellForRow(table, {0, 235})->reuseIdentifier(), "");

    // Export leaves the screen presented.
    screen->onExportButton();
    EXPECT_EQ(opener.presentedViewController(), screen.get());

    table.didSelectRow(table, {0, 12});
    ASSERT_EQ(opener.programs.size(), 1u);
    // The pick hands over the row index with the catalogue's entry at that index, then dismisses
    // the screen.
    EXPECT_EQ(opener.programs[0], std::make_pair(12, catalogue->programs[12]));
    EXPECT_EQ(opener.presentedViewController(), nullptr);
}

TEST(EventScreen, CellsShowTheSixLabelsInTheChannelColour) {
    EventTableView list;
    list.channelColors[3] = ui::Color::orange();
    // 0xC3 is a program change on channel 3. Its decimal value, 195, is not the 192 the cell
    // shows, which is why the test checks each label against its expected text.
    const std::vector<std::uint8_t> bytes{0xC3, 0x05, 0x00};
    list.events = {std::make_shared<AUMIDIEventEx>(8, bytes, 3, 96)};
    list.reloadData();
    ASSERT_EQ(list.rowCount(0), 1);
    auto cell = list.cellForRow(list, {0, 0});
    EXPECT_EQ(cell->reuseIdentifier(), "Event");
    const std::vector<std::string> expected{"t: 96", "ch: 3", "s: 192", "d1: 5", "d2: 0", "PROGRAM         5 VAL 0"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(labelText(*cell, i), expected[i]);
        // Every one of the six labels takes channel 3's colour.
        EXPECT_EQ(dynamic_cast<ui::Label&>(*cell->contentView().subviews()[i]).textColor, ui::Color::orange());
    }
}

}  // namespace
