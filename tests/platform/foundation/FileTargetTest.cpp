/*
 * Tests that FileTarget::open, write and commit replace a file or refuse before writing anything.
 * Each case runs twice: once with unnamed (O_TMPFILE) files allowed, and once with injectedOpen
 * refusing them so that a named temporary is used. injectedOpen and the folder sync reach
 * FileTarget through FileTargetSystem. They read the globals unnamedFilesRefused and
 * protectedFile, which each test sets before opening and resets at its end. namesIn snapshots the
 * folder so a case can check that nothing else was left or removed.
 */
#include "platform/foundation/FileTarget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using foundation::FileTarget;
using foundation::FileTargetSystem;

// What the injected system calls do instead of the real ones.
bool unnamedFilesRefused = false;
// When not empty, the one path whose writable opens injectedOpen refuses with EPERM, as for an
// immutable file. Immutable sets and clears it, so only one Immutable may be alive at a time.
fs::path protectedFile;

// The mask is compared whole because on Linux O_TMPFILE shares bits with O_DIRECTORY, so a plain
// folder open must not be taken for it.
int injectedOpen(const char* path, int flags, mode_t mode) {
    if (unnamedFilesRefused && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Read-only opens still pass, as they do on a real immutable file.
    if (!protectedFile.empty() && path == protectedFile && (flags & O_ACCMODE) != O_RDONLY) {
        errno = EPERM;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Put in syncFolder's place so the folder flush fails after the rename; the case then expects
// commit to succeed with a warning.
bool failingFolderSync(const fs::path&) {
    errno = EIO;
    return false;
}

// Keeps only the permission and special bits. A failed stat gives 0, so a missing file compares as
// mode 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every name in folder and its subfolders, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    // Names are relative to folder, so snapshots taken in different folders can be compared.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    // Sorted so that comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// How a target is made immutable: not at all, by its flag where this file system and the test's rights allow (else
// as injected), or only by the injected open refusing it as the system would.
enum class Protection { none, flagOrInjected, injected };

// Marks file immutable where this file system and the test's rights allow, else has the injected open refuse it as
// the system would. Either way it is writable again when the object goes.
class Immutable {
public:
    // flagOrInjected falls back to the injected refusal only when setFlag fails, as without the
    // right to set the flag or on a file system without it.
    Immutable(const fs::path& file, Protection protection) : file_(file) {
        if (protection == Protection::injected || !setFlag(true)) protectedFile = file;
    }
    // An empty protectedFile means the flag was set. It is cleared so the folder's cleanup can
    // delete the file, which an immutable file would refuse.
    ~Immutable() {
        if (protectedFile.empty()) setFlag(false);
        protectedFile.clear();
    }

private:
    bool setFlag(bool on) const {
        // O_NONBLOCK keeps the open from waiting on a special file. Opening read-only needs no
        // write permission on the target.
        const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Only FS_IMMUTABLE_FL changes; the file's other flags are written back as read.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        // False if either ioctl failed; the descriptor is closed in every case.
        return done;
    }
    fs::path file_;
};

struct Case {
    std::string label;
    // Makes what the case needs in the folder and gives the target to write.
    std::function<fs::path(const fs::path& folder)> prepare;
    // Applied only around FileTarget::open, so it shapes the mode of a newly created file.
    mode_t umask = 022;
    // How the target (made by prepare) is marked immutable.
    Protection protection = Protection::none;
    // Empty: the write succeeds; else what the refusal at open says.
    std::string refusal;
    // The file that gets the content, relative to the folder, where it is not the target.
    fs::path written;
    // The mode expected on the file that holds the content after commit.
    mode_t mode = 0644;
    bool folderSyncFails = false;
};

// Refusal cases check later that "old content" is still there.
fs::path withOld(const fs::path& path, mode_t mode) {
    std::ofstream(path) << "old content";
    ::chmod(path.c_str(), mode);
    return path;
}

// Name lengths include ".wav": 246 + 4 = 250 bytes fits, but 252 + 4 = 256 exceeds the 255-byte
// NAME_MAX and must be refused.
TEST(FileTarget, EveryTargetIsWrittenAsItsOwnerExpectsOrRefusedBeforeAnyByteIsWritten) {
    using enum Protection;
    const auto newFile = [](const fs::path& f) { return f / "out.wav"; };
    // label, target, umask, protection, refusal, file written where not the target, its mode, folder sync fails
    const std::vector<Case> cases = {
        {"new file", newFile, 022, none, "", "", 0644, false},
        {"new file under umask 077", newFile, 077, none, "", "", 0600, false},
        {"private file replaced", [](const fs::path& f) { return withOld(f / "out.wav", 0600); }, 022, none, "", "",
         0600, false},
        {"group file replaced under umask 077", [](const fs::path& f) { return withOld(f / "out.wav", 0664); }, 077,
         none, "", "", 0664, false},
        {"write-only file replaced", [](const fs::path& f) { return withOld(f / "out.wav", 0200); }, 022, none, "",
         "", 0200, false},
        {"250-character name", [](const fs::path& f) { return f / (std::string(246, 'n') + ".wav"); }, 022, none, "",
         "", 0644, false},
        {"256-character name", [](const fs::path& f) { return f / (std::string(252, 'n') + ".wav"); }, 022, none,
         "File name too long", "", 0644, false},
        {"immutable file", [](const fs::path& f) { return withOld(f / "immutable.wav", 0644); }, 022,
         flagOrInjected, "Operation not permitted", "", 0644, false},
        {"immutable file (injected)", [](const fs::path& f) { return withOld(f / "immutable.wav", 0644); }, 022,
         injected, "Operation not permitted", "", 0644, false},
        {"hidden look-alike files beside it",
         [](const fs::path& f) {
             // Neither name matches this writer's temporary pattern, so the final name check
             // requires both to survive.
             std::ofstream(f / ".notes.txt.partial-ABCDEF") << "the user's";
             std::ofstream(f / ".out.wav.korvel-partial-abcdef") << "another program's";
             return f / "out.wav";
         },
         022, none, "", "", 0644, false},
        {"link to a file in another folder",
         [](const fs::path& f) {
             fs::create_directory(f / "elsewhere");
             withOld(f / "elsewhere" / "real.wav", 0640);
             // The link is relative, so it resolves from the link's folder. The content lands in
             // elsewhere/real.wav, which keeps its 0640 mode.
             fs::create_symlink("elsewhere/real.wav", f / "link.wav");
             return f / "link.wav";
         },
         022, none, "", fs::path("elsewhere") / "real.wav", 0640, false},
        {"link to nothing yet",
         [](const fs::path& f) {
             // A dangling link: the write creates missing.wav beside it with the umask's mode of
             // 0644.
             fs::create_symlink("missing.wav", f / "link.wav");
             return f / "link.wav";
         },
         022, none, "", "missing.wav", 0644, false},
        {"FIFO",
         [](const fs::path& f) {
             ::mkfifo((f / "fifo.wav").c_str(), 0644);
             // The refusal comes before anything is written, so the FIFO is never opened to write.
             return f / "fifo.wav";
         },
         022, none, "is a FIFO, not a regular file", "", 0644, false},
        {"missing folder", [](const fs::path& f) { return f / "missing" / "out.wav"; }, 022, none, "does not exist",
         "", 0644, false},
        {"folder that cannot be flushed", newFile, 022, none, "", "", 0644, true},
    };
    for (const bool unnamed : {true, false}) {
        // unnamed true leaves O_TMPFILE allowed; false forces the named-temporary path.
        unnamedFilesRefused = !unnamed;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label + (unnamed ? " (unnamed file)" : " (named temporary)"));
            testsupport::TestFolder folder;
            // Immutable comes after prepare because the flag can only be set on a file that
            // exists.
            const fs::path target = c.prepare(folder.path());
            std::optional<Immutable> immutable;
            if (c.protection != Protection::none) immutable.emplace(target, c.protection);
            // Taken after protection and before open, so both branches compare against the same
            // snapshot.
            const std::vector<std::string> before = namesIn(folder.path());
            // Only open is replaced; the real folder sync is kept unless the case makes it fail.
            FileTargetSystem system{&injectedOpen, FileTargetSystem::real().syncFolder};
            if (c.folderSyncFails) system.syncFolder = &failingFolderSync;
            const mode_t previous = ::umask(c.umask);
            std::string error;
            std::optional<FileTarget> opened = FileTarget::open(target, error, system);
            ::umask(previous);
            if (!c.refusal.empty()) {
                EXPECT_FALSE(opened);
                EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
                EXPECT_EQ(namesIn(folder.path()), before);
                // Only a regular target still has old content to compare; the FIFO and missing
                // cases are skipped. The error_code overload keeps a missing folder from throwing.
                if (std::error_code ignored; fs::is_regular_file(target, ignored)) {
                    EXPECT_EQ(testsupport::readFile(target), "old content");
                }
                continue;
            }
            ASSERT_TRUE(opened) << error;
            struct stat during {};
            ASSERT_EQ(::fstat(opened->descriptor(), &during), 0);
            // Checked while the file is open: even a 0200 target must let its owner read during
            // the write.
            EXPECT_NE(during.st_mode & S_IRUSR, 0U) << "a cleaner can open the file to test its lock";
            ASSERT_TRUE(opened->write(std::vector<std::uint8_t>{'n', 'e', 'w'}, error)) << error;
            ASSERT_TRUE(opened->commit(error)) << error;
            // A warning is expected exactly when the folder flush fails.
            EXPECT_EQ(opened->warning().empty(), !c.folderSyncFails) << opened->warning();
            const fs::path file = c.written.empty() ? target : folder.path() / c.written;
            EXPECT_EQ(testsupport::readFile(file), "new");
            EXPECT_EQ(modeOf(file), c.mode);
            // Only the link cases set written, so only their target must still be a link.
            EXPECT_EQ(fs::is_symlink(target), !c.written.empty()) << "a link stays a link";
            std::vector<std::string> expected = before;
            const std::string written = fs::relative(file, folder.path()).string();
            // The written file joins the snapshot only where it did not exist before, as for a new
            // file or a link to nothing.
            if (std::find(expected.begin(), expected.end(), written) == expected.end()) expected.push_back(written);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(namesIn(folder.path()), expected) << "nothing else is left or removed";
        }
    }
    // Reset so that later tests see real open behaviour.
    unnamedFilesRefused = false;
}

TEST(FileTarget, AReplacedFileOfAnotherUserStaysTheirsWhereTheWriterMayGiveItAway) {
    // Only root may chown a file to ids 4321 and 4322, so other users skip.
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kGroup = 4322;
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named temporary");
        unnamedFilesRefused = !unnamed;
        testsupport::TestFolder folder;
        const fs::path target = withOld(folder.path() / "out.wav", 0600);
        ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
        std::string error;
        std::optional<FileTarget> opened =
            FileTarget::open(target, error, FileTargetSystem{&injectedOpen, FileTargetSystem::real().syncFolder});
        ASSERT_TRUE(opened) << error;
        // Commit follows open without any write; only owner, group and mode are checked, whichever
        // path was used.
        ASSERT_TRUE(opened->commit(error)) << error;
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOwner);
        EXPECT_EQ(info.st_gid, kGroup);
        EXPECT_EQ(info.st_mode & 07777, 0600U);
    }
    unnamedFilesRefused = false;
}

TEST(FileTarget, AWriterThatGivesUpLeavesTheOldFileAsItWas) {
    for (const bool unnamed : {true, false}) {
        unnamedFilesRefused = !unnamed;
        testsupport::TestFolder folder;
        const fs::path target = withOld(folder.path() / "out.wav", 0600);
        std::string error;
        {
            std::optional<FileTarget> opened =
                FileTarget::open(target, error, FileTargetSystem{&injectedOpen, FileTargetSystem::real().syncFolder});
            ASSERT_TRUE(opened) << error;
            ASSERT_TRUE(opened->write(std::vector<std::uint8_t>(1000, 'x'), error)) << error;
        }
        EXPECT_EQ(testsupport::readFile(target), "old content");
        // Only out.wav remains, so the dropped writer left no temporary file behind.
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.wav"});
    }
    unnamedFilesRefused = false;
}

}  // namespace
