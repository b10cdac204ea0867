#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ChildWait.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace foundation;

TEST(UserDefaults, ValuesPersistInTheDomainFileAndAbsentKeysGiveZeroValues) {
    testsupport::TestFolder folder;
    UserDefaults writer("org.orvo.tunedeck", folder.path() / "config");
    EXPECT_EQ(writer.integer("never"), 0);
    EXPECT_EQ(writer.real("never"), 0.0);
    EXPECT_FALSE(writer.boolean("never"));
    EXPECT_EQ(writer.string("never"), std::nullopt);
    EXPECT_EQ(writer.object("never"), std::nullopt);

    ASSERT_TRUE(writer.set("row", 3));
    ASSERT_TRUE(writer.set("name", "Tunedeck"));
    ASSERT_TRUE(writer.set("rect", PlistDictionary{{"top", 20.0}}));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "config" / "org.orvo.tunedeck.plist"));

    UserDefaults reader("org.orvo.tunedeck", folder.path() / "config");
    EXPECT_EQ(reader.integer("row"), 3);
    EXPECT_EQ(reader.string("name"), "Tunedeck");
    EXPECT_EQ(reader.object("rect"), PlistValue(PlistDictionary{{"top", 20.0}}));

    ASSERT_TRUE(reader.remove("row"));
    EXPECT_EQ(writer.integer("row"), 0);
}

TEST(UserDefaults, SuitesAreSearchedAfterTheOwnDomainAndWritesStayInIt) {
    testsupport::TestFolder folder;
    UserDefaults shared("group.org.orvo.tunedeck", folder.path());
    UserDefaults standard("org.orvo.tunedeck", folder.path());
    standard.addSuite("group.org.orvo.tunedeck");
    ASSERT_TRUE(shared.set("greeting", "from the group"));
    ASSERT_TRUE(shared.set("both", "group"));
    ASSERT_TRUE(standard.set("both", "own"));

    EXPECT_EQ(standard.string("greeting"), "from the group");
    EXPECT_EQ(standard.string("both"), "own");
    EXPECT_EQ(shared.string("both"), "group");
    EXPECT_EQ(standard.dictionaryRepresentation(),
              (PlistDictionary{{"both", "own"}, {"greeting", "from the group"}}));
}

TEST(UserDefaults, TypedReadsConvertBetweenTypes) {
    testsupport::TestFolder folder;
    UserDefaults store("domain", folder.path());
    const struct {
        PlistValue value;
        std::int64_t integer;
        double real;
        bool boolean;
    } cases[] = {
        {PlistValue(7), 7, 7.0, true},           {PlistValue(-2.75), -2, -2.75, true},
        {PlistValue(true), 1, 1.0, true},        {PlistValue(false), 0, 0.0, false},
        {PlistValue("12"), 12, 12.0, true},      {PlistValue("1.5"), 0, 1.5, true},
        {PlistValue("YES"), 0, 0.0, true},       {PlistValue("true"), 0, 0.0, true},
        {PlistValue("no"), 0, 0.0, false},       {PlistValue(PlistArray{1}), 0, 0.0, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.set("key", c.value));
        EXPECT_EQ(store.integer("key"), c.integer);
        EXPECT_EQ(store.real("key"), c.real);
        EXPECT_EQ(store.boolean("key"), c.boolean);
    }
}

TEST(UserDefaults, AnUnreadableFileIsNeitherOverwrittenNorRead) {
    testsupport::TestFolder folder;
    const std::string garbage = "this is not a property list";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(folder.path() / "domain.plist",
                                    std::vector<std::uint8_t>(garbage.begin(), garbage.end()), error));
    UserDefaults store("domain", folder.path());
    EXPECT_EQ(store.integer("key"), 0);
    EXPECT_FALSE(store.set("key", 1, &error));
    EXPECT_FALSE(error.empty());
    const auto kept = readFile(folder.path() / "domain.plist", kPropertyListFileByteLimit, error);
    EXPECT_EQ(std::string(kept->begin(), kept->end()), garbage);
}

TEST(UserDefaults, AStoreThatHasReadItsFileSeesEveryLaterChange) {
    testsupport::TestFolder folder;
    UserDefaults store("domain", folder.path());
    ASSERT_TRUE(store.set("row", 1));
    EXPECT_EQ(store.integer("row"), 1);
    const struct {
        const char* change;
        std::function<void()> make;
        std::int64_t row;
    } cases[] = {
        {"another store of this process", [&] { ASSERT_TRUE(UserDefaults("domain", folder.path()).set("row", 2)); }, 2},
        {"another process",
         [&] {
             const pid_t child = ::fork();
             ASSERT_GE(child, 0);
             if (child == 0) ::_exit(UserDefaults("domain", folder.path()).set("row", 3) ? 0 : 1);
             const std::optional<int> status = testsupport::waitForChildOrKill(child);
             ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
         },
         3},
        {"a file put in its place",
         [&] {
             std::string error;
             ASSERT_TRUE(writePlistFile(store.filePath(), PlistDictionary{{"row", 4}}, error)) << error;
         },
         4},
        {"the file removed", [&] { ASSERT_TRUE(std::filesystem::remove(store.filePath())); }, 0},
    };
    for (const auto& c : cases) {
        c.make();
        EXPECT_EQ(store.integer("row"), c.row) << c.change;
        EXPECT_EQ(store.dictionaryRepresentation().size(), c.row == 0 ? 0u : 1u) << c.change;
    }
}

// The user who owns nothing here: root becomes it in a child, so that permissions stop it as they stop any other.
constexpr uid_t kOwnsNothing = 65534;

bool becomeUserWhoOwnsNothing() { return ::setgid(kOwnsNothing) == 0 && ::setuid(kOwnsNothing) == 0; }

// Two writers of one domain at once keep every key: also where the lock file was left by another user (a run under
// sudo), which the writers may read but not write.
TEST(UserDefaults, TwoProcessesWritingOneDomainAtOnceKeepEveryKey) {
    namespace fs = std::filesystem;
    testsupport::TestFolder folder(testsupport::TestFolder::Reach::everyUser);
    // Root writes as the user who owns nothing, as the lock file's mode would not stop root.
    const bool root = ::geteuid() == 0;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const struct {
        const char* name;
        bool lockFileOfAnotherUser;
    } cases[] = {{"no lock file yet", false}, {"a lock file another user left, readable only", true}};
    constexpr int kKeysPerProcess = 100;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path settings = folder.path() / std::to_string(++round);
        fs::create_directories(settings);
        if (root) {
            ASSERT_EQ(::chown(settings.c_str(), kOwnsNothing, kOwnsNothing), 0);
        }
        if (c.lockFileOfAnotherUser) {
            const fs::path lockFile = settings / ".shared.domain.plist.lock";
            std::ofstream(lockFile).close();
            fs::permissions(lockFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                ::close(start[1]);
                char go;
                const bool started = ::read(start[0], &go, 1) == 0 && (!root || becomeUserWhoOwnsNothing());
                // Each writer waits out the other however busy the machine: what counts here is what is kept.
                ::setenv("TUNEDECK_TEST_LOCK_WAIT_SECONDS", "600", 1);
                UserDefaults store("shared.domain", settings);
                int failures = started ? 0 : 1;
                for (int k = 0; k < kKeysPerProcess; ++k) {
                    failures += store.set("writer" + std::to_string(w) + "-key" + std::to_string(k), k) ? 0 : 1;
                }
                ::_exit(failures == 0 ? 0 : 1);
            }
        }
        ::close(start[0]);
        ::close(start[1]);  // both writers begin when the pipe closes
        for (const pid_t writer : writers) {
            const std::optional<int> status = testsupport::waitForChildOrKill(writer);
            EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "a write failed";
        }

        const PlistDictionary kept = UserDefaults("shared.domain", settings).dictionaryRepresentation();
        EXPECT_EQ(kept.size(), 2u * kKeysPerProcess);
        for (int w = 0; w < 2; ++w) {
            for (int k = 0; k < kKeysPerProcess; ++k) {
                const auto it = kept.find("writer" + std::to_string(w) + "-key" + std::to_string(k));
                ASSERT_NE(it, kept.end());
                EXPECT_EQ(it->second, PlistValue(k));
            }
        }
    }
}

// What set() of "key" says for a store in folder, made by a child process that has become the user who owns nothing.
std::string errorOfUserWhoOwnsNothing(const std::filesystem::path& folder) {
    int said[2];
    if (::pipe(said) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        std::string error = "the child could not become another user";
        if (becomeUserWhoOwnsNothing() && !UserDefaults("domain", folder).set("key", 1, &error))
            (void)!::write(said[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(said[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<std::size_t>(n));
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return error;
}

// What set() says for a store in folder, whose parent is read-only for the writer: made so for this user, or, as root
// is not stopped by permissions, written by the user who owns nothing.
std::string errorUnderAReadOnlyParent(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (::geteuid() == 0) return errorOfUserWhoOwnsNothing(folder);
    fs::permissions(folder.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    UserDefaults("domain", folder).set("key", 1, &error);
    fs::permissions(folder.parent_path(), fs::perms::owner_all);
    return error;
}

// A settings folder that cannot be made, or a lock file that is no regular file, refuses the write and says why; the
// lock file is never opened through a symbolic link (a dangling one makes no file where it points), and nothing is
// written unlocked.
TEST(UserDefaults, AFolderOrLockFileThatCannotServeRefusesTheWriteAndSaysWhy) {
    namespace fs = std::filesystem;
    testsupport::TestFolder folder(testsupport::TestFolder::Reach::everyUser);
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const fs::path outside = folder.path() / "outside";
    struct Case {
        const char* name;
        std::function<void(const fs::path& settings)> arrange;
        bool readOnlyParent;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a dangling link as the lock file",
         [&](const fs::path& settings) {
             fs::create_directories(settings);
             fs::create_symlink(outside, settings / ".domain.plist.lock");
         },
         false, "is a symbolic link, not a regular file"},
        {"a folder as the lock file",
         [](const fs::path& settings) { fs::create_directories(settings / ".domain.plist.lock"); }, false,
         "is a folder, not a regular file"},
        {"a file where the folder's parent should be",
         [](const fs::path& settings) { std::ofstream(settings.parent_path()) << "a file"; }, false,
         "is not there and cannot be made (Not a directory)"},
        {"a folder whose parent is read-only",
         [](const fs::path& settings) { fs::create_directories(settings.parent_path()); }, true,
         "is not there and cannot be made: the folder it belongs in is not writable (Permission denied)"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path settings = folder.path() / std::to_string(++round) / "OrvoTunedeck";
        c.arrange(settings);
        std::string error;
        if (c.readOnlyParent) {
            error = errorUnderAReadOnlyParent(settings);
        } else {
            EXPECT_FALSE(UserDefaults("domain", settings).set("key", 1, &error));
        }
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("does not exist"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(settings / "domain.plist"));
        EXPECT_FALSE(fs::exists(outside)) << "a file was made outside the settings folder";
    }
}

// A lock that cannot be taken refuses the write, naming the lock file and why, and leaves the file as it was: one
// that another program holds while stopped is told once the wait has passed, one that the writer may not open (left
// by root with no permissions) at once. Nothing is written without the lock.
TEST(UserDefaults, ALockThatCannotBeTakenRefusesTheWriteAndNamesTheLockFile) {
    namespace fs = std::filesystem;
    testsupport::TestFolder folder(testsupport::TestFolder::Reach::everyUser);
    testsupport::ScopedEnvironment environment;
    environment.set("TUNEDECK_TEST_LOCK_WAIT_SECONDS", "0.05");
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char* name;
        bool heldByStoppedProgram;
        // The lock file's mode: none at all keeps every writer out, but root; root then writes as another user.
        bool openedByNoOne;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"held by a stopped program", true, false, "another program holds the lock on its lock file '"},
        {"a lock file no writer may open", false, true, "cannot be taken, as it cannot be opened: Permission denied"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path settings = folder.path() / std::to_string(++round);
        const fs::path lockFile = settings / ".domain.plist.lock";
        ASSERT_TRUE(UserDefaults("domain", settings).set("key", 0));
        testsupport::StoppedLockHolder holder(lockFile);
        if (!c.heldByStoppedProgram) holder.release();
        ASSERT_EQ(holder.holds(), c.heldByStoppedProgram);
        if (c.openedByNoOne) fs::permissions(lockFile, fs::perms::none);
        // The folder is the writer's own: only the lock stands in the way.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(settings.c_str(), kOwnsNothing, kOwnsNothing), 0);
        }
        std::string error;
        if (c.openedByNoOne && ::geteuid() == 0) {
            error = errorOfUserWhoOwnsNothing(settings);
        } else {
            std::future<std::string> written = std::async(std::launch::async, [&settings] {
                std::string why;
                return UserDefaults("domain", settings).set("key", 1, &why) ? std::string("written") : why;
            });
            if (written.wait_for(testsupport::kWaitLimit) != std::future_status::ready) {
                holder.release();
                ADD_FAILURE() << "the write waited for the lock past the wait";
            }
            error = written.get();
        }
        EXPECT_NE(error.find("cannot write '" + (settings / "domain.plist").string() + "'"), std::string::npos)
            << error;
        EXPECT_NE(error.find("its lock file '" + lockFile.string() + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(UserDefaults("domain", settings).integer("key"), 0) << "written without the lock";
    }
}

}  // namespace
