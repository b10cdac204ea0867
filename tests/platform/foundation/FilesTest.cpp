#include "platform/foundation/Files.h"

#include "filewriter/file_writer.h"
#include "filewriter/temporaries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/OversizedFile.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

// Locks this many more flock calls refuse, as a file system without a lock service (NFS without its lock daemon)
// refuses them all; the others go to the system.
static int locksRefused = 0;

// When set, the next lock asked for on a temporary file of the writer is first taken by another process that then
// stops, as another writer's cleaner stopped while it looks at the file would hold it.
static bool stoppedCleanerTakesNext = false;
static std::unique_ptr<testsupport::StoppedLockHolder> stoppedCleaner;

extern "C" int flock(int fd, int operation) noexcept {
    if (locksRefused > 0) {
        --locksRefused;
        errno = ENOLCK;
        return -1;
    }
    if (stoppedCleanerTakesNext && (operation & LOCK_EX) != 0) {
        stoppedCleanerTakesNext = false;
        std::error_code error;
        const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        if (!error && filewriter::is_temporary_name(path.filename().c_str()))
            stoppedCleaner = std::make_unique<testsupport::StoppedLockHolder>(path);
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace {

using namespace foundation;

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Files, AtomicWriteReplacesTheContentKeepsTheModeAndLeavesNoTemporaryFile) {
    testsupport::TestFolder folder;
    const auto file = folder.path() / "state.plist";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, bytes("first version, longer"), error)) << error;
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(writeFileAtomically(file, bytes("second"), error)) << error;

    EXPECT_EQ(readFile(file, kPropertyListFileByteLimit, error), bytes("second"));
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(Files, FailuresNameThePathAndChangeNothing) {
    testsupport::TestFolder folder;
    std::string error;
    const auto missingFolder = folder.path() / "missing" / "file";
    EXPECT_FALSE(writeFileAtomically(missingFolder, bytes("x"), error));
    EXPECT_NE(error.find(missingFolder.string()), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    error.clear();
    EXPECT_FALSE(readFile(folder.path() / "absent", kPropertyListFileByteLimit, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(readFile(folder.path(), kPropertyListFileByteLimit, error));
    EXPECT_FALSE(error.empty());
}

TEST(Files, AFailureIsOneLineWhateverTheFilesNameHolds) {
    testsupport::TestFolder folder;
    std::string error;
    // A folder whose name holds a newline and an escape character, missing.
    const auto target = folder.path() / "two\nlines\x1b[31m" / "song.mid";
    EXPECT_FALSE(writeFileAtomically(target, bytes("x"), error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    EXPECT_NE(error.find("two\\x0alines\\x1b[31m"), std::string::npos) << error;
}

TEST(Files, AFileSystemThatGivesNoSizeIsNotTakenForFull) {
    // The process file system tells every size as 0: its room is unknown, and a write is not refused for it.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::uint64_t limit = 0;
    EXPECT_EQ(filewriter::room_for(fd, 1 << 20, limit), 0);
    ::close(fd);
}

TEST(Files, EmptyFileReadsAsNoBytes) {
    testsupport::TestFolder folder;
    std::string error;
    ASSERT_TRUE(writeFileAtomically(folder.path() / "empty", {}, error)) << error;
    EXPECT_EQ(readFile(folder.path() / "empty", kPropertyListFileByteLimit, error), std::vector<std::uint8_t>{});
}

TEST(Files, AWriteWhereFilesCannotBeLockedMakesOneTemporaryFileAndLeavesNone) {
    testsupport::TestFolder folder;
    const std::filesystem::path file = folder.path() / "preset.plist";
    std::string error;
    locksRefused = 100;
    const bool written = writeFileAtomically(file, bytes("content"), error);
    locksRefused = 0;
    ASSERT_TRUE(written) << error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"preset.plist"});
}

TEST(Files, AWriteRemovesOnlyTheTemporaryFilesOfItsOwnDeadWriters) {
    testsupport::TestFolder folder;
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
        bool removed;
    };
    const auto plain = [](const std::filesystem::path& path) { std::ofstream(path) << "left"; };
    const bool root = ::geteuid() == 0;
    std::vector<Case> cases = {
        {".state.plist.tunedeck-partial-a1B2c3", plain, true},   // a writer that crashed
        {".preset.plist.tunedeck-partial-Zz9999", plain, true},  // another file's writer that crashed
        {".live.plist.tunedeck-partial-x0x0x0", plain, false},   // a writer still at work holds the lock
        {".notes.txt.partial-ABCDEF", plain, false},             // the user's own file
        {".bank.sf2.korvel-partial-abcdef", plain, false},       // another program's mark
        {".odd.tunedeck-partial-ab-cde", plain, false},          // not six letters or digits
        {".bashrc.backup", plain, false},
        {"notes.tunedeck-partial-123456", plain, false},  // not hidden
        {".folder.tunedeck-partial-aaaaaa", [](const auto& path) { std::filesystem::create_directory(path); },
         false},
        {".link.tunedeck-partial-bbbbbb",
         [&](const auto& path) { std::filesystem::create_symlink(folder.path() / ".bashrc.backup", path); }, false},
    };
    if (root)
        cases.push_back({".other.tunedeck-partial-cccccc",
                         [&](const auto& path) {
                             plain(path);
                             ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
                         },
                         false});
    for (const Case& c : cases) c.make(folder.path() / c.name);
    const int live = ::open((folder.path() / ".live.plist.tunedeck-partial-x0x0x0").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    std::string error;
    ASSERT_TRUE(writeFileAtomically(folder.path() / "state.plist", bytes("new"), error)) << error;
    ::close(live);

    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder.path() / c.name)), !c.removed)
            << c.name;
    }
}

// A writer never waits for the lock on its new temporary file: where another process took it first and stopped,
// the writer leaves that file, removing its name, and makes a fresh one that it holds.
TEST(Files, ATemporaryFileWhoseLockAStoppedProcessTookIsLeftForAFreshOne) {
    testsupport::TestFolder folder;
    char path[filewriter::path_size];
    stoppedCleanerTakesNext = true;
    std::future<int> made = std::async(std::launch::async, [&] {
        return filewriter::create_locked(folder.path().c_str(), "state.plist", path, sizeof path);
    });
    const bool waited = made.wait_for(testsupport::kWaitLimit) != std::future_status::ready;
    const bool takenFirst = stoppedCleaner && stoppedCleaner->holds();
    if (waited && stoppedCleaner) stoppedCleaner->release();  // only so that the test can end
    const int fd = made.get();
    ASSERT_TRUE(takenFirst) << "no process took the lock first";
    EXPECT_FALSE(waited) << "the lock was waited for";
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(path).filename().string()});
    const int other = ::open(path, O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the fresh file is not held";
    ::close(other);
    ::close(fd);
    stoppedCleaner.reset();
}

TEST(Files, TemporaryNamesFitTheFileSystemAndAreRecognised) {
    testsupport::TestFolder folder;
    for (const std::string& name : {std::string("a.plist"), std::string(255, 'n'), std::string(250, 'w') + ".wav",
                                    std::string(229, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9",
                                    std::string(250, '\x80')}) {
        SCOPED_TRACE(name.size());
        char path[filewriter::path_size];
        const int fd = filewriter::create_locked(folder.path().c_str(), name.c_str(), path, sizeof path);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ::close(fd);
        std::filesystem::remove(path);
        const std::string temporary = std::filesystem::path(path).filename().string();
        EXPECT_LE(temporary.size(), std::size_t{NAME_MAX});
        EXPECT_TRUE(filewriter::is_temporary_name(temporary.c_str())) << temporary;
        EXPECT_TRUE(temporary.starts_with("." + name.substr(0, 200))) << temporary;
        // Shortened at a character boundary, never inside a multi-byte one (a name of no UTF-8 where it must be).
        const std::size_t mark = temporary.find(".tunedeck-partial-", 1);
        EXPECT_NE(static_cast<unsigned char>(temporary[mark - 1]), 0xC3) << temporary;
        EXPECT_GT(mark, std::min<std::size_t>(name.size(), 200)) << temporary;
    }
}

TEST(Files, ANewFileTakesTheUmasksModeAndAReplacedOneKeepsItsOwn) {
    testsupport::TestFolder folder;
    const auto file = folder.path() / "defaults.plist";
    std::string error;
    const mode_t previous = ::umask(077);
    const bool written = writeFileAtomically(file, bytes("new"), error);
    ::umask(previous);
    ASSERT_TRUE(written) << error;
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Kept too where it keeps the owner from reading, which the temporary file allowed until the rename.
    for (const mode_t kept : {0640u, 0200u, 0u}) {
        // Only root may write a file of mode 0; an ordinary user's write is refused (see the writers' table test).
        if (kept == 0 && ::geteuid() != 0) continue;
        ::chmod(file.c_str(), kept);
        ASSERT_TRUE(writeFileAtomically(file, bytes("again"), error)) << error;
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, kept);
    }
}

TEST(Files, ReadingRefusesAFileOverTheLimitWithoutReadingIt) {
    testsupport::TestFolder folder;
    std::string error;
    ASSERT_TRUE(writeFileAtomically(folder.path() / "eleven", bytes("eleven byte"), error)) << error;
    EXPECT_EQ(readFile(folder.path() / "eleven", 11, error), bytes("eleven byte"));
    EXPECT_FALSE(readFile(folder.path() / "eleven", 10, error));
    EXPECT_NE(error.find("larger than 10 bytes"), std::string::npos) << error;
    // A device has no size to check, and may never end: it is refused before any of it is read.
    EXPECT_FALSE(readFile("/dev/zero", 1 << 20, error));
    EXPECT_NE(error.find("is a device, not a regular file"), std::string::npos) << error;
}

TEST(Files, PropertyListReadersRefuseATwoGigabyteFileWithoutReadingIt) {
    testsupport::TestFolder folder;
    const auto path = folder.path() / "huge.plist";
    ASSERT_TRUE(testsupport::makeSparseFile(path, "<?xml version=\"1.0\"?><plist><dict>", std::uint64_t{2} << 30));
    const std::vector<std::pair<const char*, std::function<bool()>>> readers = {
        {"property list file", [&] { std::string error; return readPlistFile(path, error).has_value(); }},
        {"user defaults", [&] { return UserDefaults("huge", folder.path()).set("key", 1); }},
        {"whole file", [&] { std::string error; return readFile(path, kPropertyListFileByteLimit, error).has_value(); }},
    };
    for (const auto& [reader, read] : readers) {
        SCOPED_TRACE(reader);
        const auto result = testsupport::readInChild(read);
        EXPECT_TRUE(result.ran);
        EXPECT_TRUE(result.refused);
        EXPECT_LT(result.residentGrowthBytes, 100 << 20);
    }
}

}  // namespace
