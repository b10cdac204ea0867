/*
 * Tests for FileEnumerator and the FileTree it fills, run against small folders built on disk for
 * each test. A walk with enumerate(path) builds the node tree under fileTree.root and leaves
 * fileTree.filelist empty; makeExpandedList, makeExpandedPage and makeExpandedPath then fill
 * filelist from the nodes' expanded flags or from a file number. The helpers compare nodes by
 * subpath, and compare uid with the inode that lstat gives, so symbolic links are judged by their
 * own inode. Other tests check log lines, the removal of metadata items from disk, links,
 * unreadable folders and the file manager delegate.
 */
#include "shared/filetree/FileEnumerator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "platform/foundation/Log.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// The default content is the four-byte tag that opens a Standard MIDI File header, so a file's
// size is 4 unless a test passes other content.
void writeFile(const fs::path& path, const std::string& content = "MThd") { testsupport::writeFile(path, content); }

// lstat does not follow a symbolic link, so a link yields its own inode, which is what the
// enumerator stores as uid. On failure the test is marked failed and the zeroed st_ino, 0, is
// returned.
std::int64_t inodeOf(const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<std::int64_t>(info.st_ino);
}

// Keeps the list's order, so one vector comparison checks both which entries are present and where
// they are.
std::vector<std::string> subpaths(const std::vector<std::shared_ptr<File>>& list) {
    std::vector<std::string> result;
    for (const auto& node : list) result.push_back(node->subpath());
    return result;
}

// Finds a node at any depth without touching filelist: each top-level child is expanded so that
// makeExpandedList appends it and its nested entries to a local list. It is then collapsed again,
// so a test relying on expansion flags should not expect them kept across this call. The root is
// never a candidate, and nullptr comes back when nothing matches.
std::shared_ptr<File> nodeAt(const FileTree& tree, const std::string& subpath) {
    std::vector<std::shared_ptr<File>> all;
    for (const auto& child : tree.root->children) {
        child->setExpanded(true);
        child->makeExpandedList(all);
        child->setExpanded(false);
    }
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const auto& node) { return node->subpath() == subpath; });
    return found == all.end() ? nullptr : *found;
}

// Counts exact matches only, for log checks where the order of lines or other lines do not matter.
long countOf(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// top/{a.mid, d/{b.mid, e/{c.mid}}}
class NestedFolder : public ::testing::Test {
protected:
    // b.mid gets 1500 bytes so that size formatting has a non-trivial value. A fatal assertion in
    // SetUp skips the test body, so every test can rely on a root.
    void SetUp() override {
        top = folder.path() / "top";
        writeFile(top / "a.mid");
        writeFile(top / "d" / "b.mid", std::string(1500, 'x'));
        writeFile(top / "d" / "e" / "c.mid");
        enumerator.enumerate(top.string());
        ASSERT_NE(tree().root, nullptr);
    }
    FileTree& tree() { return enumerator.fileTree; }

    testsupport::TestFolder folder;
    fs::path top;
    FileEnumerator enumerator;
};

// _indent counts depth below the root's direct children: a.mid and d are 0, d/b.mid is 1 and
// d/e/c.mid is 2. The size 1500 shows as "2 KB", not "1 KB", so the value is not truncated toward
// zero.
TEST_F(NestedFolder, WalkBuildsTheTreeAndLeavesTheListEmpty) {
    EXPECT_TRUE(tree().filelist.empty());
    EXPECT_EQ(tree().basePath, fs::canonical(top).string());
    const auto& root = tree().root;
    EXPECT_EQ(root->rootpath, top.string());
    EXPECT_EQ(root->subpath(), "");
    EXPECT_TRUE(root->_expanded);
    EXPECT_TRUE(root->isDirectory && root->exists && root->isReadeble);
    EXPECT_EQ(root->uid, inodeOf(top));
    EXPECT_EQ(root->getFileName(), "top");

    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->subpath(), "a.mid");
    EXPECT_EQ(root->children[1]->subpath(), "d");
    EXPECT_EQ(root->children[0]->parent.lock(), root);

    const auto b = nodeAt(tree(), "d/b.mid");
    const auto c = nodeAt(tree(), "d/e/c.mid");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->parent.lock(), nodeAt(tree(), "d"));
    EXPECT_EQ(c->parent.lock(), nodeAt(tree(), "d/e"));
    EXPECT_EQ(b->_indent, 1);
    EXPECT_EQ(c->_indent, 2);
    EXPECT_EQ(b->uid, inodeOf(top / "d" / "b.mid"));
    EXPECT_EQ(b->getFileSize(), 1500);
    EXPECT_EQ(b->getFileSizeFormatted(), "2 KB");
    EXPECT_FALSE(b->isDirectory);
    EXPECT_TRUE(b->exists);
}

// Only folders flagged as expanded contribute their entries, which are inserted directly after the
// folder. tree().setExpanded(true) opens every nested folder, while the file a.mid still reports
// no expansion.
TEST_F(NestedFolder, ExpandingAFolderInsertsItsEntriesRightAfterIt) {
    tree().makeExpandedList();
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d"}));
    tree().filelist[1]->_expanded = true;
    tree().makeExpandedList();
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d", "d/b.mid", "d/e"}));
    tree().setExpanded(true);
    tree().makeExpandedList();
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d", "d/b.mid", "d/e", "d/e/c.mid"}));
    EXPECT_FALSE(tree().filelist[0]->_expanded);
}

// The root's own inode is no key; only kRootContainerItemIdentifier finds it. Each hit logs one
// line naming root, file or folder, and a miss logs nothing.
TEST_F(NestedFolder, LookupByFileNumber) {
    foundation::LogCapture capture;
    EXPECT_EQ(tree().findFileWithUID(std::to_string(inodeOf(top))), nullptr);
    EXPECT_EQ(tree().findFileWithUID(std::string(kRootContainerItemIdentifier)), tree().root);
    const auto b = tree().findFileWithUID(std::to_string(inodeOf(top / "d" / "b.mid")));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->subpath(), "d/b.mid");
    const auto d = tree().findFileWithUID(std::to_string(inodeOf(top / "d")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(tree().findFileWithUID("no such number"), nullptr);
    const auto bNumber = std::to_string(inodeOf(top / "d" / "b.mid"));
    const auto dNumber = std::to_string(inodeOf(top / "d"));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "FileTree: The file (root) was found :  NSFileProviderRootContainerItemIdentifier",
                                   "FileTree: The following file was found:  " + bNumber + " b.mid",
                                   "FileTree: The following folder was found:  " + dNumber + " d"}));
}

// A page is the folder itself followed by its direct entries only, and the nested folder d/e is
// collapsed even though the whole tree was expanded before. The root identifier lists the
// top-level entries without the root. A file's number and the number "0" each empty the list, and
// each warning appears exactly once.
TEST_F(NestedFolder, PageListsOneFolderAndItsDirectEntries) {
    tree().setExpanded(true);
    tree().makeExpandedPage(std::to_string(inodeOf(top / "d")));
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"d", "d/b.mid", "d/e"}));
    EXPECT_FALSE(nodeAt(tree(), "d/e")->_expanded);

    foundation::LogCapture capture;
    tree().makeExpandedPage(std::string(kRootContainerItemIdentifier));
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d"}));
    tree().makeExpandedPage(std::to_string(inodeOf(top / "a.mid")));
    EXPECT_TRUE(tree().filelist.empty());
    tree().makeExpandedPage("0");
    EXPECT_TRUE(tree().filelist.empty());
    const auto lines = capture.lines();
    EXPECT_EQ(countOf(lines, "FileTree: Root node was expanded."), 1);
    EXPECT_EQ(countOf(lines, "Warning: The file cannot become expanded."), 1);
    EXPECT_EQ(countOf(lines, "Warning: The file was not found."), 1);
}

// Asking for d/e lists d/e and its entries but also flags d as expanded, which is why the
// following full list shows every level. The working-set identifier is handled like the root and
// logs its own line.
TEST_F(NestedFolder, PathOpensEveryFolderAboveTheListedOne) {
    tree().makeExpandedPath(std::to_string(inodeOf(top / "d" / "e")));
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"d/e", "d/e/c.mid"}));
    tree().makeExpandedList();
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d", "d/b.mid", "d/e", "d/e/c.mid"}));

    foundation::LogCapture capture;
    tree().makeExpandedPath(std::string(kWorkingSetContainerItemIdentifier));
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d"}));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "FileTree: (NSFileProviderWorkingSetContainerItemIdentifier) Root node was expanded."}));
}

// A second walk builds fresh node objects: uid stays the inode, getID grows past the first walk's
// value, and the expansion flags set by the previous list are gone, so only the top level is
// listed.
TEST_F(NestedFolder, SecondWalkKeepsFileNumbersAndMakesNewNodes) {
    tree().makeExpandedList();
    const auto firstA = tree().filelist[0];
    enumerator.enumerate(top.string());
    tree().makeExpandedList();
    const auto secondA = tree().filelist[0];
    EXPECT_NE(firstA, secondA);
    EXPECT_EQ(firstA->uid, secondA->uid);
    EXPECT_GT(secondA->getID(), firstA->getID());
    EXPECT_EQ(subpaths(tree().filelist), (std::vector<std::string>{"a.mid", "d"}));
}

// The end of a walk is no event: a folder of ordinary entries is listed without a word.
TEST(FileEnumerator, AWalkOfOrdinaryEntriesLogsNothing) {
    testsupport::TestFolder folder;
    writeFile(folder.path() / "x" / "y.mid");
    FileEnumerator enumerator;
    foundation::LogCapture capture;
    enumerator.enumerate(folder.path().string());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
}

// Every file is listed whatever its extension, in byte order, so "B.Mid" comes before "a.mid". The
// extension keeps its case, and a name without a dot gives an empty string.
TEST(FileEnumerator, EveryFileIsListedInNameOrderWhateverItsExtension) {
    testsupport::TestFolder folder;
    const auto top = folder.path();
    for (const char* name : {"e", "d.txt", "c.kar", "b.MIDI", "a.mid", "B.Mid"}) writeFile(top / name);
    FileEnumerator enumerator;
    enumerator.enumerate(top.string());
    auto& tree = enumerator.fileTree;
    tree.makeExpandedList();
    std::vector<std::string> extensions;
    for (const auto& node : tree.filelist) extensions.push_back(node->getFileExtension());
    EXPECT_EQ(subpaths(tree.filelist), (std::vector<std::string>{"B.Mid", "a.mid", "b.MIDI", "c.kar", "d.txt", "e"}));
    EXPECT_EQ(extensions, (std::vector<std::string>{"Mid", "mid", "MIDI", "kar", "txt", ""}));
}

// Only entries named exactly __MACOSX or .DS_Store are deleted from disk, at any depth, and with
// their contents. Names merely containing those words stay on disk and in the tree.
TEST(FileEnumerator, MetadataItemsNamedExactlyAreRemovedAndOthersKept) {
    testsupport::TestFolder folder;
    const auto top = folder.path();
    writeFile(top / "__MACOSX" / "x" / "._a.mid");
    writeFile(top / ".DS_Store");
    writeFile(top / "sub" / ".DS_Store");
    writeFile(top / "a.mid");
    writeFile(top / "sub" / "b.mid");
    writeFile(top / "Songs__MACOSX" / "c.mid");
    writeFile(top / "x.DS_Store.mid");
    FileEnumerator enumerator;
    enumerator.enumerate(top.string());

    EXPECT_FALSE(fs::exists(top / "__MACOSX"));
    EXPECT_FALSE(fs::exists(top / ".DS_Store"));
    EXPECT_FALSE(fs::exists(top / "sub" / ".DS_Store"));
    EXPECT_TRUE(fs::exists(top / "Songs__MACOSX" / "c.mid"));
    EXPECT_TRUE(fs::exists(top / "x.DS_Store.mid"));

    auto& tree = enumerator.fileTree;
    tree.setExpanded(true);
    tree.makeExpandedList();
    EXPECT_EQ(subpaths(tree.filelist), (std::vector<std::string>{"Songs__MACOSX", "Songs__MACOSX/c.mid", "a.mid",
                                                                 "sub", "sub/b.mid", "x.DS_Store.mid"}));
}

// A missing path and a path to a plain file each log one error and keep the previous root and
// basePath. The process's current directory is the same afterwards, so a failed walk leaves no
// changed working directory behind.
TEST(FileEnumerator, MissingFolderIsLoggedAndLeavesTheTree) {
    testsupport::TestFolder folder;
    writeFile(folder.path() / "keep.mid");
    writeFile(folder.path() / "plain.txt");
    FileEnumerator enumerator;
    enumerator.enumerate(folder.path().string());
    const auto root = enumerator.fileTree.root;
    const auto workingDirectory = fs::current_path();

    foundation::LogCapture capture;
    const std::string missing = (folder.path() / "missing").string();
    enumerator.enumerate(missing);
    enumerator.enumerate((folder.path() / "plain.txt").string());
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Error: Could not set current path '" + missing + "' for the file manager.",
                                        "Error: Could not set current path '" + (folder.path() / "plain.txt").string() +
                                            "' for the file manager."}));
    EXPECT_EQ(enumerator.fileTree.root, root);
    EXPECT_EQ(enumerator.fileTree.basePath, fs::canonical(folder.path()).string());
    EXPECT_EQ(fs::current_path(), workingDirectory);
}

// Even with no entries a walk yields a root, so callers may dereference it after enumerating an
// existing folder.
TEST(FileEnumerator, EmptyFolderGivesAnEmptyList) {
    testsupport::TestFolder folder;
    FileEnumerator enumerator;
    enumerator.enumerate(folder.path().string());
    ASSERT_NE(enumerator.fileTree.root, nullptr);
    enumerator.fileTree.makeExpandedList();
    EXPECT_TRUE(enumerator.fileTree.filelist.empty());
}

// Links are listed under their own names and never descended into: "loop" points back at the top
// yet is a folder node with no children. "self" points at itself, so it is neither existing nor a
// directory, while the link stays on disk.
TEST(FileEnumerator, SymbolicLinksAreListedButNeverFollowed) {
    testsupport::TestFolder folder;
    const auto top = folder.path();
    writeFile(top / "sub" / "a.mid");
    fs::create_directory_symlink("..", top / "sub" / "up");
    fs::create_directory_symlink(top, top / "loop");
    fs::create_symlink("self", top / "self");
    FileEnumerator enumerator;
    enumerator.enumerate(top.string());
    auto& tree = enumerator.fileTree;
    tree.setExpanded(true);
    tree.makeExpandedList();
    EXPECT_EQ(subpaths(tree.filelist), (std::vector<std::string>{"loop", "self", "sub", "sub/a.mid", "sub/up"}));
    const auto loop = nodeAt(tree, "loop");
    ASSERT_TRUE(loop && loop->isDirectory);
    EXPECT_TRUE(std::dynamic_pointer_cast<Folder>(loop)->children.empty());
    EXPECT_EQ(loop->uid, inodeOf(top / "loop"));
    const auto self = nodeAt(tree, "self");
    EXPECT_FALSE(self->exists);
    EXPECT_FALSE(self->isDirectory);
    EXPECT_TRUE(fs::is_symlink(top / "self"));
}

// UTF-8 names are kept as written. "歌" sorts after "Meine Lieder" because its multibyte lead byte
// is above every ASCII byte.
TEST(FileEnumerator, NamesWithSpacesAndNonAsciiLetters) {
    testsupport::TestFolder folder;
    const auto top = folder.path();
    writeFile(top / "Meine Lieder" / "Über Grün – Nr. 2.mid");
    writeFile(top / "歌" / "曲.kar");
    FileEnumerator enumerator;
    enumerator.enumerate(top.string());
    auto& tree = enumerator.fileTree;
    tree.setExpanded(true);
    tree.makeExpandedList();
    EXPECT_EQ(subpaths(tree.filelist), (std::vector<std::string>{"Meine Lieder", "Meine Lieder/Über Grün – Nr. 2.mid",
                                                                 "歌", "歌/曲.kar"}));
    EXPECT_EQ(tree.filelist[1]->getFileName(), "Über Grün – Nr. 2.mid");
    EXPECT_EQ(tree.filelist[1]->parent.lock(), tree.filelist[0]);
    EXPECT_EQ(tree.filelist[3]->getFileExtension(), "kar");
}

// Permissions are restored right after the walk so the test folder can be deleted. The locked
// folder is listed, marked unreadable, and contributes no entries.
TEST(FileEnumerator, UnreadableFolderIsListedWithoutEntries) {
    if (::geteuid() == 0) GTEST_SKIP() << "the super-user reads every folder";
    testsupport::TestFolder folder;
    const auto top = folder.path();
    writeFile(top / "locked" / "hidden.mid");
    writeFile(top / "open.mid");
    fs::permissions(top / "locked", fs::perms::none);
    FileEnumerator enumerator;
    enumerator.enumerate(top.string());
    fs::permissions(top / "locked", fs::perms::owner_all);
    auto& tree = enumerator.fileTree;
    tree.setExpanded(true);
    tree.makeExpandedList();
    EXPECT_EQ(subpaths(tree.filelist), (std::vector<std::string>{"locked", "open.mid"}));
    EXPECT_FALSE(tree.filelist[0]->isReadeble);
}

// Read and search access without write lets the walk see .DS_Store but not unlink it. The rfind at
// position 0 is a prefix test on the first of the two log lines. The item stays on disk yet is
// left out of the tree.
TEST(FileEnumerator, MetadataItemThatCannotBeRemovedIsLoggedAndLeftOut) {
    if (::geteuid() == 0) GTEST_SKIP() << "the super-user removes from every folder";
    testsupport::TestFolder folder;
    const auto top = folder.path();
    writeFile(top / "ro" / ".DS_Store");
    writeFile(top / "ro" / "a.mid");
    fs::permissions(top / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    FileEnumerator enumerator;
    foundation::LogCapture capture;
    enumerator.enumerate(top.string());
    fs::permissions(top / "ro", fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(top / "ro" / ".DS_Store"));
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0].rfind("\".DS_Store\" couldn't be removed: ", 0), 0u) << capture.lines()[0];
    auto& tree = enumerator.fileTree;
    tree.setExpanded(true);
    tree.makeExpandedList();
    EXPECT_EQ(subpaths(tree.filelist), (std::vector<std::string>{"ro", "ro/a.mid"}));
}

// The accessor returns one shared object; its empty state holds only while nothing in this test
// process has walked with it.
TEST(FileEnumerator, SharedEnumeratorStartsEmptyAndStays) {
    FileEnumerator& shared = fileEnumerator();
    EXPECT_EQ(&shared, &fileEnumerator());
    EXPECT_EQ(shared.fileTree.root, nullptr);
    EXPECT_TRUE(shared.fileTree.filelist.empty());
}

// The enumerator owns a separate file manager and sits as its delegate. Every "should" question is
// answered yes and every "proceed after error" question no; the table negates the latter so that
// each entry expects true.
TEST(FileEnumerator, ItsManagerAsksItAndItLetsEveryOperationGoAheadButNotPastAnError) {
    FileEnumerator enumerator;
    EXPECT_EQ(&enumerator.defaultFileManager, &foundation::FileManager::defaultManager());
    EXPECT_EQ(enumerator.fileManager.delegate, &enumerator);
    EXPECT_NE(&enumerator.fileManager, &enumerator.defaultFileManager);

    foundation::FileManager& manager = enumerator.fileManager;
    const std::error_code failure = std::make_error_code(std::errc::permission_denied);
    const fs::path a("/a");
    const fs::path b("/b");
    const struct {
        const char* question;
        bool answer;
    } answers[] = {
        {"remove", enumerator.shouldRemoveItemAt(manager, a)},
        {"remove path", enumerator.shouldRemoveItemAtPath(manager, "/a")},
        {"copy", enumerator.shouldCopyItemAt(manager, a, b)},
        {"copy path", enumerator.shouldCopyItemAtPath(manager, "/a", "/b")},
        {"link", enumerator.shouldLinkItemAt(manager, a, b)},
        {"link path", enumerator.shouldLinkItemAtPath(manager, "/a", "/b")},
        {"move", enumerator.shouldMoveItemAt(manager, a, b)},
        {"move path", enumerator.shouldMoveItemAtPath(manager, "/a", "/b")},
        {"!remove", !enumerator.shouldProceedAfterErrorRemovingItemAt(manager, failure, a)},
        {"!remove path", !enumerator.shouldProceedAfterErrorRemovingItemAtPath(manager, failure, "/a")},
        {"!copy", !enumerator.shouldProceedAfterErrorCopyingItemAt(manager, failure, a, b)},
        {"!copy path", !enumerator.shouldProceedAfterErrorCopyingItemAtPath(manager, failure, "/a", "/b")},
        {"!link", !enumerator.shouldProceedAfterErrorLinkingItemAt(manager, failure, a, b)},
        {"!link path", !enumerator.shouldProceedAfterErrorLinkingItemAtPath(manager, failure, "/a", "/b")},
        {"!move", !enumerator.shouldProceedAfterErrorMovingItemAt(manager, failure, a, b)},
        {"!move path", !enumerator.shouldProceedAfterErrorMovingItemAtPath(manager, failure, "/a", "/b")},
    };
    for (const auto& entry : answers) EXPECT_TRUE(entry.answer) << entry.question;

    testsupport::TestFolder folder;
    const auto top = folder.path();
    writeFile(top / "a.mid");
    writeFile(top / "b.mid");
    std::error_code error;
    EXPECT_TRUE(manager.copyItemAt(top / "a.mid", top / "c.mid", error)) << error.message();
    EXPECT_TRUE(fs::exists(top / "c.mid"));
    // Moving onto the existing b.mid fails with file_exists instead of replacing it.
    EXPECT_FALSE(manager.moveItemAtPath((top / "c.mid").string(), (top / "b.mid").string(), error));
    EXPECT_EQ(error, std::errc::file_exists) << "an existing destination stops the move";
    EXPECT_TRUE(manager.linkItemAt(top / "a.mid", top / "d.mid", error)) << error.message();
    // The hard link made through the manager shares a.mid's inode, raising its link count from 1
    // to 2.
    EXPECT_EQ(fs::hard_link_count(top / "a.mid"), 2u);
    EXPECT_TRUE(manager.removeItemAtPath((top / "d.mid").string(), error)) << error.message();
    // Removing d.mid a second time finds nothing, so the call fails and sets error.
    EXPECT_FALSE(manager.removeItemAt(top / "d.mid", error)) << "a missing item stops the removal";
    EXPECT_TRUE(error);
}

}  // namespace
