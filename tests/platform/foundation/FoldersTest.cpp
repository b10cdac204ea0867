/*
 * Checks how the foundation folder functions turn the environment and a program's location into
 * paths: the documents, resources and defaults folders, the product folder beside an installed
 * program or in a build tree, and the build-tree root found by its marker file. The fixture clears
 * the override and XDG variables and fixes HOME, so each test starts from the HOME-only answers.
 * Each test then sets, through the same ScopedEnvironment, only the variables it checks.
 * Table-driven tests tag each failure with SCOPED_TRACE of the program path.
 */
#include "platform/foundation/Folders.h"

#include "platform/foundation/BuildTreeFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace foundation;
using std::filesystem::path;

class Folders : public ::testing::Test {
protected:
    Folders() {
        // Cleared so that a value in the runner's own environment cannot change the expected
        // paths; tests set these where they need them.
        for (const char* name : {"TUNEDECK_DOCUMENTS", "TUNEDECK_RESOURCES", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            environment.unset(name);
        }
        environment.set("HOME", "/home/tester");
    }
    testsupport::ScopedEnvironment environment;
};

TEST_F(Folders, DocumentsFolderIsPerDeliverableUnderTheDataHome) {
    // With no XDG_DATA_HOME the data home is HOME/.local/share, and each deliverable gets its own
    // folder under it.
    EXPECT_EQ(documentsFolder(kExtensionDeliverable), path("/home/tester/.local/share/Orvo-Tunedeck2-Extension/Documents"));
    environment.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(documentsFolder(kApplicationDeliverable), path("/data/Orvo-Tunedeck2/Documents"));
    // A relative XDG_DATA_HOME is not used, so the answer falls back to HOME as if the variable
    // were unset.
    environment.set("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(documentsFolder(kApplicationDeliverable), path("/home/tester/.local/share/Orvo-Tunedeck2/Documents"));
    // With no HOME and no absolute XDG_DATA_HOME there is nothing to build on, so the result is
    // empty.
    environment.unset("HOME");
    EXPECT_EQ(documentsFolder(kApplicationDeliverable), std::nullopt);
}

TEST_F(Folders, DocumentsOverrideIsUsedAsItIsWithoutATrailingSeparator) {
    // The override replaces the whole path for both deliverables alike and loses its trailing
    // separator.
    environment.set("TUNEDECK_DOCUMENTS", "/tmp/docs/");
    EXPECT_EQ(documentsFolder(kExtensionDeliverable), path("/tmp/docs"));
    EXPECT_EQ(documentsFolder(kApplicationDeliverable), path("/tmp/docs"));
}

TEST_F(Folders, ResourcesFolderMustExist) {
    testsupport::TestFolder folder;
    environment.set("TUNEDECK_RESOURCES", folder.path().string());
    EXPECT_EQ(resourcesFolder(), folder.path());
    // The override counts only while it names an existing folder; a path that does not exist gives
    // nullopt rather than the raw value.
    environment.set("TUNEDECK_RESOURCES", (folder.path() / "missing").string());
    EXPECT_EQ(resourcesFolder(), std::nullopt);
}

TEST_F(Folders, AProgramFindsItsFoldersBesideItselfOrInItsBuildTree) {
    testsupport::TestFolder folder;
    const path prefix = folder.path() / "prefix";
    const path build = folder.path() / "build";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share/Product/resources");
    struct Case {
        path program;
        path found;
    };
    // The arguments are the program, its resources relative to its own folder, the build root and
    // the build tree's resources. A program below the build root gets the build resources. Any
    // other program gets its folder joined with the relative path, normalized, with no check that
    // it exists. For example, build-other/program gives build-other/../share/Product/resources,
    // which is folder/share/Product/resources: build-other starts with the same letters as build
    // but is not below it.
    const std::vector<Case> cases = {
        {prefix / "bin/program", prefix / "share/Product/resources"},
        {build / "app/program", build / "resources"},
        // An installed program never falls back on a build tree, even when its own folder is missing.
        {folder.path() / "elsewhere/bin/program", folder.path() / "elsewhere/share/Product/resources"},
        {folder.path() / "build-other/program", folder.path() / "share/Product/resources"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(locateProductFolder(c.program, "../share/Product/resources", build, build / "resources"), c.found);
    }
}

TEST_F(Folders, AProgramOutsideAnyBuildTreeUsesTheInstalledPlace) {
    // An empty build root means there is no build tree, so even a program under /opt/build takes
    // /opt/build/app/../share/Product/resources, normalized to the expected path.
    const path program = "/opt/build/app/program";
    EXPECT_EQ(locateProductFolder(program, "../share/Product/resources", path(), "/opt/build/resources"),
              path("/opt/build/share/Product/resources"));
}

TEST_F(Folders, ABuildTreeIsTheNearestFolderAboveTheProgramWithTheMarker) {
    // The test folder may itself lie in a build tree: it is made one, so that what lies above it never answers.
    testsupport::TestFolder folder;
    const path outer = folder.path();
    const path build = outer / "build";
    const path nested = build / "nested";
    // Markers at three depths show that the upward search from the program stops at the nearest
    // one.
    for (const path& root : {outer, build, nested}) {
        std::filesystem::create_directories(root);
        std::ofstream(root / buildtree::markerFile()) << "marker\n";
    }
    // A folder of the marker's name marks nothing.
    std::filesystem::create_directories(outer / "odd" / buildtree::markerFile());
    struct Case {
        path program;
        std::optional<path> root;
    };
    // A program at any depth below build finds build, and one below outer but outside build finds
    // outer. The odd cases show that a directory named like the marker is passed over, even when
    // it is the program's own folder. A program at the file-system root, or given by a bare name,
    // finds no root.
    const std::vector<Case> cases = {
        {build / "program", build},
        {build / "tests/deep/folder/program", build},
        {nested / "bin/program", nested},
        {outer / "installed/bin/program", outer},
        {outer / "odd/bin/program", outer},
        {outer / "odd" / buildtree::markerFile() / "program", outer},
        {"/program", std::nullopt},
        {"program", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(buildtree::locateRoot(c.program), c.root);
    }
}

TEST_F(Folders, ATestProgramFindsItsBuildTreeAndJoinsPathsOntoIt) {
    const std::optional<path>& root = buildtree::root();
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*root / buildtree::markerFile()));
    const path program = std::filesystem::read_symlink("/proc/self/exe");
    // The running test binary must lie inside the root: its path made relative to the root must
    // not start with "..".
    const path inTree = program.lexically_relative(*root);
    ASSERT_FALSE(inTree.empty());
    EXPECT_NE(*inTree.begin(), "..");
    // Joining resolves ".." lexically, so a/../b gives root/b, and ../source/data steps above the
    // root to its parent.
    EXPECT_EQ(path(buildtree::path("a/../b")), *root / "b");
    EXPECT_EQ(path(buildtree::path("../source/data")), root->parent_path() / "source/data");
}

TEST_F(Folders, DefaultsFolderIsUnderTheConfigHome) {
    // Without XDG_CONFIG_HOME the config home is HOME/.config.
    EXPECT_EQ(defaultsFolder(), path("/home/tester/.config/OrvoTunedeck"));
    environment.set("XDG_CONFIG_HOME", "/config");
    EXPECT_EQ(defaultsFolder(), path("/config/OrvoTunedeck"));
}

}  // namespace
