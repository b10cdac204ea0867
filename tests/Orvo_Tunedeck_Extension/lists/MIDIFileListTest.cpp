/*
 * Tests the MIDI file list against a throwaway folder tree. SetUp writes a factory tree and a user
 * tree and points the two environment variables at them, so that showFactoryFiles and
 * showUserFiles list those trees. A fake screen serves as both the list's view controller and its
 * file delegate, and it records picks, closes, refusals, confirmations and tab colours. Each test
 * drives the list through show, pickRow, requestDelete and deleteFile, then reads rows back
 * through itemCount and rowContent, finding them by title with rowOf.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Orvo_Tunedeck_Extension/lists/MIDIFileTableView.h"
#include "platform/foundation/Log.h"
#include "shared/filetree/Folder.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Records every callback instead of showing UI, so tests can count what the list asked of its
// screen.
class FakeFileScreen : public MIDIFileScreen, public MIDIFileViewControllerDelegate {
public:
    // Set by SetUp. confirmDelete dereferences it, so a screen with no list attached must never be
    // asked to confirm.
    MIDIFileTableView* list = nullptr;
    // Holds one (row index, path) pair per selection. Picking a folder adds nothing.
    std::vector<std::pair<int, std::string>> picks;
    int closes = 0;
    int refusals = 0;
    // The list's pendingFile as it was when the confirmation was asked for.
    std::vector<std::string> confirmations;
    // Holds the last pair passed to setTabTitleColors, factory first. The tests expect the active
    // tab to be orange.
    std::pair<ui::Color, ui::Color> tabColors;

    // Returns the screen itself, so file selections land in picks.
    MIDIFileViewControllerDelegate* fileDelegate() override { return this; }
    void showFactoryDeleteRefusal() override { ++refusals; }
    void confirmDelete() override { confirmations.push_back(list->pendingFile); }
    bool hasCloseButton() const override { return true; }
    void close() override { ++closes; }
    void setTabTitleColors(ui::Color factory, ui::Color user) override { tabColors = {factory, user}; }
    void onMIDIFileSelect(int index, const std::string& path) override { picks.emplace_back(index, path); }
};

using testsupport::writeFile;

// Members are destroyed in reverse order of declaration, so the list and the screen go before the
// folder they list.
class MIDIFileList : public testing::Test {
protected:
    testsupport::TestFolder folder;
    fs::path resources;
    fs::path factory;
    fs::path documents;
    FakeFileScreen screen;
    MIDIFileTableView list;

    void SetUp() override {
        const fs::path& base = folder.path();
        resources = base / "resources";
        factory = resources / "MIDI" / "Test";
        documents = base / "Documents";
        // Each of these files holds the same four bytes, so every file row at the root reads "4
        // bytes" and only the name decides the row's kind.
        for (const char* name : {"a.mid", "b.MIDI", "c.Kar", "PYRAMID", "d.smf", "INFO.TXT"}) {
            writeFile(factory / name, "MThd");
        }
        // The factory root therefore has eight entries: six named files, info.txt and the songs
        // folder. The content of info.txt becomes an "Info:" row title.
        writeFile(factory / "info.txt", "Songs for testing");
        // The sizes of 1, 2 and 3 bytes let the size detail tell these files apart.
        writeFile(factory / "songs" / "one.mid", "1");
        writeFile(factory / "songs" / "two.mid", "22");
        writeFile(factory / "songs" / "deep" / "three.mid", "333");
        // The user root has two entries, album and mine.mid. Album holds a nested folder.
        writeFile(documents / "album" / "inner" / "x.mid", "x");
        writeFile(documents / "mine.mid", "m");
        // The overwrite flag of 1 makes each test's fresh folder replace the paths left by the
        // previous test.
        setenv("TUNEDECK_RESOURCES", resources.c_str(), 1);
        setenv("TUNEDECK_DOCUMENTS", documents.c_str(), 1);
        // Both directions are wired before any show call, because the list reports back through
        // viewController.
        screen.list = &list;
        list.viewController = &screen;
    }

    // Reads titles in display order, so rows of opened folders are included.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (std::size_t row = 0; row < list.itemCount(); ++row) {
            result.push_back(list.rowContent(static_cast<int>(row)).title);
        }
        return result;
    }

    // Uses EXPECT rather than ASSERT because gtest ASSERTs need a void function. On a miss it
    // returns itemCount, which is an out-of-range row.
    int rowOf(const std::string& title) const {
        const auto all = titles();
        const auto found = std::find(all.begin(), all.end(), title);
        EXPECT_NE(found, all.end()) << title;
        return static_cast<int>(found - all.begin());
    }
};

// Holds the expected identifier, detail and text indent for one root row, keyed by its title.
struct RowCase {
    const char* title;
    const char* identifier;
    const char* detail;
    double textOffset;
};

// Kind follows the name, not the content. PYRAMID, with no dot, counts as MIDI, while d.smf and
// INFO.TXT fall back to a plain unsupported Item.
TEST_F(MIDIFileList, FactoryRowsTakeTheirDesignByNameAndShowTheirSize) {
    list.showFactoryFiles();
    EXPECT_EQ(list.mode, "factory");
    EXPECT_EQ(screen.tabColors, std::make_pair(ui::Color::orange(), ui::Color::gray()));
    ASSERT_EQ(list.itemCount(), 8u);
    const std::vector<RowCase> cases{
        {"a.mid", "MIDIFileItem", "4 bytes", 54.0},
        {"b.MIDI", "MIDIFileItem", "4 bytes", 54.0},
        {"c.Kar", "MIDIFileItem", "4 bytes", 54.0},
        {"PYRAMID", "MIDIFileItem", "4 bytes", 54.0},
        {"Unsupported File ( 'd.smf' )", "Item", "This file type is not supported.", 54.0},
        {"Unsupported File ( 'INFO.TXT' )", "Item", "This file type is not supported.", 54.0},
        {"Info: Songs for testing", "InfoItem", "", 0.0},
    };
    for (const auto& c : cases) {
        const MIDIFileRow row = list.rowContent(rowOf(c.title));
        EXPECT_EQ(row.identifier, c.identifier) << c.title;
        EXPECT_EQ(row.detail, c.detail) << c.title;
        EXPECT_EQ(row.textOffset, c.textOffset) << c.title;
    }
    const MIDIFileRow folder = list.rowContent(rowOf("songs"));
    EXPECT_EQ(folder.identifier, "FolderItem");
    // A folder's size is what the file system reports for the folder itself.
    EXPECT_TRUE(folder.detail.ends_with(" bytes")) << folder.detail;
    // Unlike the "-1 bytes" of a default Folder, a real folder's size is not negative.
    EXPECT_FALSE(folder.detail.starts_with("-")) << folder.detail;
    EXPECT_TRUE(folder.detailFollowsIndent);
}

// Opening songs adds one.mid, two.mid and deep (8 to 11), and opening deep adds three.mid (12).
// Closing songs hides all four of its rows, and reopening it shows 12 again because deep stays
// open.
TEST_F(MIDIFileList, FoldersOpenAndCloseWithTheirOpenSubfolders) {
    list.showFactoryFiles();
    list.pickRow(rowOf("songs"));
    EXPECT_EQ(list.itemCount(), 11u);
    list.pickRow(rowOf("deep"));
    EXPECT_EQ(list.itemCount(), 12u);

    const MIDIFileRow deepest = list.rowContent(rowOf("three.mid"));
    // Two levels down, the text offset 94 is the root's 54 plus the icon offset of 40.
    EXPECT_EQ(deepest.iconOffset, 40.0);
    EXPECT_EQ(deepest.textOffset, 94.0);
    EXPECT_EQ(deepest.detail, "3 bytes");
    // Only folder rows place their detail after the indent.
    EXPECT_FALSE(deepest.detailFollowsIndent);

    list.pickRow(rowOf("songs"));
    EXPECT_EQ(list.itemCount(), 8u);
    list.pickRow(rowOf("songs"));
    EXPECT_EQ(list.itemCount(), 12u);
    EXPECT_TRUE(screen.picks.empty());

    // Listing the root again closes every folder.
    list.showFactoryFiles();
    EXPECT_EQ(list.itemCount(), 8u);
}

// The expected path is built from the canonical factory path, so links in the temporary folder's
// path are resolved the same way the list resolves them.
TEST_F(MIDIFileList, APickedMIDIFileGoesToTheDelegateOnceAndClosesTheScreen) {
    list.showFactoryFiles();
    list.pickRow(rowOf("songs"));
    const auto row = rowOf("two.mid");
    list.pickRow(row);
    ASSERT_EQ(screen.picks.size(), 1u);
    EXPECT_EQ(screen.picks[0].first, row);
    EXPECT_EQ(screen.picks[0].second, fs::canonical(factory).string() + "/songs/two.mid");
    EXPECT_EQ(screen.closes, 1);
    // currentFile holds the path of the last file that was picked.
    EXPECT_EQ(list.currentFile, screen.picks[0].second);
}

// The rows are looked up before a.mid is removed, so the missing row still exists. Row 8 equals
// itemCount, one past the last row.
TEST_F(MIDIFileList, UnsupportedMissingAndOutOfRangePicksKeepTheScreenOpen) {
    list.showFactoryFiles();
    const auto unsupported = rowOf("Unsupported File ( 'd.smf' )");
    const auto missing = rowOf("a.mid");
    fs::remove(factory / "a.mid");
    const std::string missingPath = fs::canonical(factory).string() + "/a.mid";

    // The capture starts after setup, so it holds only the lines from the three picks. Each pick
    // logs the row, the count and the row again before its verdict.
    foundation::LogCapture log;
    list.pickRow(unsupported);
    list.pickRow(missing);
    list.pickRow(8);
    EXPECT_TRUE(screen.picks.empty());
    EXPECT_EQ(screen.closes, 0);
    // currentFile keeps the missing file's path, since neither the unsupported pick nor the
    // out-of-range pick replaces it.
    EXPECT_EQ(list.currentFile, missingPath);
    const std::vector<std::string> expected{
        "row: " + std::to_string(unsupported), "count: 8", std::to_string(unsupported),
        "WARNING: The file format is not supported.",
        "row: " + std::to_string(missing), "count: 8", std::to_string(missing),
        "ERROR: The file '" + missingPath + "' does not exist.",
        "row: 8", "count: 8", "Error: The row exceeds the count of items.",
    };
    EXPECT_EQ(log.lines(), expected);
    // An out-of-range row yields a row with an empty identifier rather than failing.
    EXPECT_TRUE(list.rowContent(8).identifier.empty());
}

// Deleting in factory mode is refused before anything is set pending, so there is no confirmation
// and nothing is removed.
TEST_F(MIDIFileList, FactoryContentIsNeverDeleted) {
    list.showFactoryFiles();
    list.requestDelete(rowOf("a.mid"));
    EXPECT_EQ(screen.refusals, 1);
    EXPECT_TRUE(screen.confirmations.empty());
    EXPECT_EQ(list.pendingFile, "");
    EXPECT_TRUE(fs::exists(factory / "a.mid"));
}

TEST_F(MIDIFileList, UserDeleteIsConfirmedWithThePathAlreadyPending) {
    list.showUserFiles();
    EXPECT_EQ(list.mode, "user");
    // In the user tab the orange colour moves to the user title.
    EXPECT_EQ(screen.tabColors, std::make_pair(ui::Color::gray(), ui::Color::orange()));
    list.pickRow(rowOf("album"));
    // With album open, the rows are album, inner and mine.mid.
    ASSERT_EQ(list.itemCount(), 3u);

    const std::string album = fs::canonical(documents).string() + "/album";
    list.requestDelete(rowOf("album"));
    // The single confirmation saw the canonical album path, so requestDelete set pendingFile
    // before calling confirmDelete.
    ASSERT_EQ(screen.confirmations, std::vector<std::string>{album});

    // "Cancel"
    list.pendingFile.clear();
    EXPECT_TRUE(fs::exists(documents / "album" / "inner" / "x.mid"));

    // "OK"
    list.requestDelete(rowOf("album"));
    foundation::LogCapture log;
    // Removes the whole album tree, clears pendingFile and relists, which leaves only mine.mid.
    list.deleteFile();
    EXPECT_FALSE(fs::exists(documents / "album"));
    EXPECT_TRUE(fs::exists(documents / "mine.mid"));
    EXPECT_EQ(list.pendingFile, "");
    EXPECT_EQ(titles(), std::vector<std::string>{"mine.mid"});
    EXPECT_EQ(log.lines().front(), "MIDIFileTableView: The file was removed.");
}

// Removing the file after the request makes deleteFile fail. It then leaves pendingFile unchanged
// and logs exactly one line.
TEST_F(MIDIFileList, DeletingAnEntryThatIsGoneKeepsItPending) {
    list.showUserFiles();
    list.requestDelete(rowOf("mine.mid"));
    const std::string pending = list.pendingFile;
    fs::remove(documents / "mine.mid");
    foundation::LogCapture log;
    list.deleteFile();
    EXPECT_EQ(list.pendingFile, pending);
    const std::string expected = "MIDIFileTableView: ERROR: The file for deletion (" + pending + ") does not exist.";
    EXPECT_EQ(log.lines(), std::vector<std::string>{expected});
}

// The user listing first proves that the factory call switches mode even when its root is gone.
TEST_F(MIDIFileList, AMissingRootListsNothingUnderItsTab) {
    list.showUserFiles();
    ASSERT_EQ(list.itemCount(), 2u);
    fs::remove_all(factory);
    list.showFactoryFiles();
    EXPECT_EQ(list.mode, "factory");
    EXPECT_EQ(list.itemCount(), 0u);
    // With no rows, requestDelete(0) is out of range, so even factory mode sends no refusal.
    list.requestDelete(0);
    EXPECT_EQ(screen.refusals, 0);
    EXPECT_EQ(list.pendingFile, "");
}

// showUserFiles creates a missing documents folder rather than failing, then lists it as empty.
TEST_F(MIDIFileList, AMissingDocumentsFolderIsMadeAndListedEmpty) {
    fs::remove_all(documents);
    list.showUserFiles();
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_EQ(list.mode, "user");
    EXPECT_EQ(list.itemCount(), 0u);
}

// A nameless directory takes its title from the mode string. Its default size shows as "-1 bytes".
TEST(MIDIFileRowText, AFolderWithoutANameIsNamedForItsTab) {
    Folder folder;
    folder.isDirectory = true;
    EXPECT_EQ(makeMIDIFileRow(folder, "factory").title, "Factory Files");
    EXPECT_EQ(makeMIDIFileRow(folder, "user").title, "User Files");
    EXPECT_EQ(makeMIDIFileRow(folder, "user").detail, "-1 bytes");
}

}  // namespace
