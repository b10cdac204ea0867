// The one lock of files and folders: a lock that another process holds while stopped is waited for no longer than
// the wait given, and then said, naming what is locked and that another program holds it; a stop request ends the
// wait; a lock let go during the wait is taken; one that cannot be had at all says why.

#include "platform/foundation/FileLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ProgramSignals.h"
#include "tests/support/ChildWait.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using foundation::ExclusiveLock;
using State = ExclusiveLock::State;

struct Outcome {
    State state = State::failed;
    std::string whyNot;
};

TEST(ExclusiveLock, ALockHeldByAStoppedProcessIsToldAfterTheWaitAndOneLetGoIsTaken) {
    const testsupport::TestFolder scratch;
    const fs::path folder = scratch.path() / "Documents";
    fs::create_directories(folder);
    const std::string named = "the folder '" + folder.string() + "'";
    struct Case {
        const char* name;
        bool heldByStoppedProcess;
        std::chrono::milliseconds wait;
        bool stopRequested;
        // Done while the lock is asked for (the holder let go, say).
        std::function<void(testsupport::StoppedLockHolder& holder)> meanwhile;
        fs::path locked;
        State state;
        std::vector<std::string> says;  // in whyNot; nothing when empty
    };
    const auto nothing = [](testsupport::StoppedLockHolder&) {};
    const std::vector<Case> cases = {
        {"a free folder", false, std::chrono::milliseconds(0), false, nothing, folder, State::held, {}},
        {"held by a stopped process", true, std::chrono::milliseconds(50), false, nothing, folder, State::busy,
         {"another program holds the lock on " + named, "did not let it go within 0.05 s"}},
        {"held, and never waited for on the main queue", true, std::chrono::milliseconds(0), false, nothing, folder,
         State::busy, {"another program holds the lock on " + named, "within 0 s"}},
        {"held, with a stop requested", true, testsupport::kWaitLimit, true, nothing, folder, State::stopped,
         {"the wait for the lock on " + named + ", which another program holds, was ended by a stop request"}},
        {"held, then let go during the wait", true, testsupport::kWaitLimit, false,
         [](testsupport::StoppedLockHolder& holder) { holder.release(); }, folder, State::held, {}},
        {"a folder that is not there", false, std::chrono::milliseconds(0), false, nothing, folder / "gone",
         State::failed,
         {"the lock on the folder '" + (folder / "gone").string() + "' cannot be taken, as it cannot be opened: No "
          "such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoppedLockHolder holder(folder);
        if (!c.heldByStoppedProcess) holder.release();
        ASSERT_EQ(holder.holds(), c.heldByStoppedProcess);
        std::stop_source stop;
        if (c.stopRequested) stop.request_stop();
        std::future<Outcome> asked = std::async(std::launch::async, [&] {
            const ExclusiveLock lock = foundation::lockFolder(c.locked, c.wait, stop.get_token());
            return Outcome{lock.state(), lock.whyNot("the folder '" + c.locked.string() + "'")};
        });
        c.meanwhile(holder);
        if (asked.wait_for(testsupport::kWaitLimit) != std::future_status::ready) {
            holder.release();
            ADD_FAILURE() << "the lock was waited for past the wait given";
        }
        const Outcome outcome = asked.get();
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.whyNot.empty(), c.says.empty()) << outcome.whyNot;
        for (const std::string& said : c.says) EXPECT_NE(outcome.whyNot.find(said), std::string::npos) << outcome.whyNot;
    }
}

// The wait keeps its limit whatever else the process does with signals: with every real-time signal handled with
// SA_RESTART, ignored or left to its default action after a first wait (which sets up whatever a wait sets up once),
// a half-second wait for a lock a stopped process holds ends busy, and well within a few seconds. The wait runs in a
// child, whose signals the test may change, and which a signal's default action may end.
TEST(ExclusiveLock, AWaitKeepsItsLimitWhateverTheProcessDoesWithSignals) {
    const testsupport::TestFolder folder;
    constexpr std::chrono::milliseconds kWait{500};
    // A bound against a wait that outlasts its limit, not a measure of it: generous for a busy machine.
    constexpr std::chrono::seconds kEndsWithin{3};
    // A wait still going then is taken to wait for the holder, who never lets go.
    constexpr std::chrono::seconds kHangsAfter{20};
    const struct {
        const char* name;
        void (*handler)(int);
        int flags;
    } cases[] = {
        {"handled, and calls restarted", [](int) {}, SA_RESTART},
        {"ignored", SIG_IGN, 0},
        {"left to the default action", SIG_DFL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::StoppedLockHolder holder(folder.path());
        ASSERT_TRUE(holder.holds());
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool firstBusy = foundation::lockFolder(folder.path(), std::chrono::milliseconds(10)).state() ==
                                   State::busy;
            struct sigaction action {};
            action.sa_handler = c.handler;
            action.sa_flags = c.flags;
            sigemptyset(&action.sa_mask);
            for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) ::sigaction(number, &action, nullptr);
            const bool busy = foundation::lockFolder(folder.path(), kWait).state() == State::busy;
            ::_exit(firstBusy && busy ? 0 : 1);
        }
        const std::optional<int> status = testsupport::waitForChildOrKill(child, kHangsAfter);
        const auto took = std::chrono::steady_clock::now() - started;
        if (!status) {
            ADD_FAILURE() << "the wait had not ended after " << kHangsAfter.count() << " s";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << (WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status)) : "not told busy");
        EXPECT_LT(took, kEndsWithin);
    }
}

// Several busy writers, each a process that takes the lock again as soon as it has let it go, all get it, and none
// waits out its limit: the wait does not leave a writer outside while the others keep passing the lock between them.
TEST(ExclusiveLock, EachOfSeveralBusyWritersGetsTheLockInTurn) {
    const testsupport::TestFolder folder;
    constexpr int kWriters = 5;
    // How long the writers keep at it, and how long each holds the lock a time: a write of a small file or two.
    constexpr std::chrono::milliseconds kBusyFor{3000};
    constexpr std::chrono::microseconds kHold{1000};
    // Each wait's limit: a bound, not a measure, generous for a busy machine, yet well inside the time the writers
    // keep at it, so that a writer left outside the whole while runs into it.
    constexpr std::chrono::milliseconds kWait{1500};
    struct Tally {
        int held = 0;
        int busy = 0;  // waits that ran into their limit
        int other = 0;
        long long longestWaitMicroseconds = 0;
    };
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    struct Writer {
        pid_t pid = -1;
        int said = -1;
    };
    std::vector<Writer> writers(kWriters);
    for (Writer& writer : writers) {
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        writer.pid = ::fork();
        ASSERT_GE(writer.pid, 0);
        if (writer.pid == 0) {
            ::close(start[1]);
            ::close(said[0]);
            char go;
            if (::read(start[0], &go, 1) != 0) ::_exit(1);
            Tally tally;
            const auto until = std::chrono::steady_clock::now() + kBusyFor;
            while (std::chrono::steady_clock::now() < until) {
                const auto asked = std::chrono::steady_clock::now();
                const ExclusiveLock lock = foundation::lockFolder(folder.path(), kWait);
                const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - asked);
                tally.longestWaitMicroseconds = std::max<long long>(tally.longestWaitMicroseconds, waited.count());
                if (lock.held()) {
                    ++tally.held;
                    std::this_thread::sleep_for(kHold);
                } else if (lock.state() == State::busy) {
                    ++tally.busy;
                } else {
                    ++tally.other;
                }
            }
            ::_exit(::write(said[1], &tally, sizeof tally) == sizeof tally ? 0 : 1);
        }
        ::close(said[1]);
        writer.said = said[0];
    }
    ::close(start[0]);
    ::close(start[1]);  // every writer begins when the pipe closes
    for (std::size_t w = 0; w < writers.size(); ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        Tally tally;
        const bool told = ::read(writers[w].said, &tally, sizeof tally) == sizeof tally;
        ::close(writers[w].said);
        const std::optional<int> status = testsupport::waitForChildOrKill(writers[w].pid);
        ASSERT_TRUE(told && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the writer did not say";
        std::cout << "[ figure   ] writer " << w << ": held " << tally.held << " times, ran into the limit "
                  << tally.busy << " times, longest wait " << tally.longestWaitMicroseconds / 1000.0 << " ms\n";
        EXPECT_GT(tally.held, 0);
        EXPECT_EQ(tally.busy, 0);
        EXPECT_EQ(tally.other, 0);
    }
}

// A wait that ran out leaves nothing behind that holds the lock once its holder lets go, even while the lock that
// was not had still lives.
TEST(ExclusiveLock, AWaitThatRanOutTakesNothingWhenTheHolderLetsGoLater) {
    const testsupport::TestFolder folder;
    testsupport::StoppedLockHolder holder(folder.path());
    ASSERT_TRUE(holder.holds());
    const ExclusiveLock notHad = foundation::lockFolder(folder.path(), std::chrono::milliseconds(50));
    ASSERT_EQ(notHad.state(), State::busy);
    holder.release();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return foundation::lockFolder(folder.path(), std::chrono::milliseconds(0)).held(); }));
}

// The threads or descriptors of this process, as /proc/self counts them.
std::size_t entriesOf(const char* folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Waits that run out leave nothing of their own behind: after 50 of them on a folder another process holds, stopped
// or at work, the process has at most one thread and one descriptor more than before (the one wait in the kernel's
// queue for that folder), and neither once the holder lets go.
TEST(ExclusiveLock, WaitsThatRanOutLeaveAtMostOneThreadAndOneDescriptorForTheFolder) {
    constexpr int kWaits = 50;
    const struct {
        const char* name;
        bool atWork;
    } cases[] = {{"held by a stopped process", false}, {"held by a process at work", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TestFolder folder;
        testsupport::StoppedLockHolder holder(folder.path());
        ASSERT_TRUE(holder.holds());
        if (c.atWork) holder.resume();
        // Whatever a process starts along with its first thread (a sanitizer's helper) is there before the count.
        std::thread([] {}).join();
        const std::size_t threads = entriesOf("/proc/self/task");
        const std::size_t descriptors = entriesOf("/proc/self/fd");
        for (int wait = 0; wait < kWaits; ++wait)
            ASSERT_EQ(foundation::lockFolder(folder.path(), std::chrono::milliseconds(2)).state(), State::busy);
        EXPECT_LE(entriesOf("/proc/self/task"), threads + 1);
        EXPECT_LE(entriesOf("/proc/self/fd"), descriptors + 1);
        holder.release();
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return entriesOf("/proc/self/task") == threads && entriesOf("/proc/self/fd") == descriptors;
        })) << entriesOf("/proc/self/task") << " threads, " << entriesOf("/proc/self/fd") << " descriptors";
    }
}

// Several waits of this process on one folder, while a wait that ran out on it still lives, each get the lock in turn
// once the holder lets go, and while one holds it no other wait and no try of another open has it.
TEST(ExclusiveLock, WaitsOfThisProcessEachGetTheLockInTurnOnceTheHolderLetsGo) {
    const testsupport::TestFolder folder;
    testsupport::StoppedLockHolder holder(folder.path());
    ASSERT_TRUE(holder.holds());
    const ExclusiveLock ranOut = foundation::lockFolder(folder.path(), std::chrono::milliseconds(2));
    ASSERT_EQ(ranOut.state(), State::busy);
    constexpr int kWaits = 4;
    std::atomic<int> waiting{0};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> othersKeptOut{0};
    std::vector<std::future<State>> waits;
    for (int w = 0; w < kWaits; ++w) {
        waits.push_back(std::async(std::launch::async, [&] {
            ++waiting;
            const ExclusiveLock lock = foundation::lockFolder(folder.path(), testsupport::kWaitLimit);
            if (lock.held()) {
                if (++inside > 1) ++overlaps;
                if (foundation::lockFolder(folder.path(), std::chrono::milliseconds(0)).state() == State::busy)
                    ++othersKeptOut;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --inside;
            }
            return lock.state();
        }));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return waiting == kWaits; }));
    // Time for the waits to pass their first try, so that the lock reaches them through the wait in the kernel.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.release();
    for (auto& wait : waits) EXPECT_EQ(wait.get(), State::held);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(othersKeptOut, kWaits);
}

// A child made by fork while a wait that ran out still waits in the kernel for the folder has no such thread: its own
// wait on the folder waits in the kernel itself, and takes the lock once the holder lets go.
TEST(ExclusiveLock, AForkedChildWaitsForItselfWhileTheParentsWaitThatRanOutLives) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer starts no thread in a child forked from a process that has threads";
#endif
    const testsupport::TestFolder folder;
    testsupport::StoppedLockHolder holder(folder.path());
    ASSERT_TRUE(holder.holds());
    ASSERT_EQ(foundation::lockFolder(folder.path(), std::chrono::milliseconds(2)).state(), State::busy);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::size_t threads = entriesOf("/proc/self/task");
        if (::write(said[1], &threads, sizeof threads) != sizeof threads) ::_exit(2);
        ::_exit(foundation::lockFolder(folder.path(), testsupport::kWaitLimit).held() ? 0 : 1);
    }
    ::close(said[1]);
    std::size_t threads = 0;
    ASSERT_EQ(::read(said[0], &threads, sizeof threads), static_cast<ssize_t>(sizeof threads));
    ::close(said[0]);
    const std::string tasks = "/proc/" + std::to_string(child) + "/task";
    EXPECT_TRUE(testsupport::waitUntil([&] { return entriesOf(tasks.c_str()) > threads; }))
        << "the child's wait has no thread in the kernel's queue";
    holder.release();
    const std::optional<int> status = testsupport::waitForChildOrKill(child);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the child did not get the lock";
}

// Once the program has taken its signals, a termination signal ends a wait for a lock a stopped process holds long
// before the wait's limit. The wait runs in a child, which says how it ended.
TEST(ExclusiveLock, ATerminationSignalEndsTheWait) {
    const testsupport::TestFolder folder;
    testsupport::StoppedLockHolder holder(folder.path());
    ASSERT_TRUE(holder.holds());
    // A bound against a wait the signal does not end, well inside the wait's own limit.
    constexpr std::chrono::seconds kEndsWithin{30};
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        foundation::takeProgramSignals();
        foundation::setTerminationHandler([] {});
        const std::size_t threads = entriesOf("/proc/self/task");
        if (::write(said[1], &threads, sizeof threads) != sizeof threads) ::_exit(2);
        const State state = foundation::lockFolder(folder.path(), testsupport::kWaitLimit).state();
        ::_exit(state == State::stopped ? 0 : 1);
    }
    ::close(said[1]);
    std::size_t threads = 0;
    ASSERT_EQ(::read(said[0], &threads, sizeof threads), static_cast<ssize_t>(sizeof threads));
    ::close(said[0]);
    // In the wait: one more thread, the one in the kernel's queue.
    const std::string tasks = "/proc/" + std::to_string(child) + "/task";
    EXPECT_TRUE(testsupport::waitUntil([&] { return entriesOf(tasks.c_str()) > threads; }));
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    const std::optional<int> status = testsupport::waitForChildOrKill(child, kEndsWithin);
    ASSERT_TRUE(status) << "the wait went on after the signal";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << (WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status)) : "not told stopped");
}

// A lock taken stays held while it lives, also against a try of this process (each open has a lock of its own), and
// goes with it.
TEST(ExclusiveLock, AHeldLockKeepsOthersOutUntilItGoes) {
    const testsupport::TestFolder folder;
    {
        const ExclusiveLock first = foundation::lockFolder(folder.path(), std::chrono::milliseconds(0));
        ASSERT_TRUE(first.held());
        EXPECT_EQ(foundation::lockFolder(folder.path(), std::chrono::milliseconds(0)).state(), State::busy);
    }
    EXPECT_TRUE(foundation::lockFolder(folder.path(), std::chrono::milliseconds(0)).held());
}

TEST(ExclusiveLock, TheWaitIsAFewSecondsUnlessTestsNameAnother) {
    testsupport::ScopedEnvironment environment;
    const struct {
        const char* value;  // null: unset
        std::chrono::milliseconds wait;
    } cases[] = {
        {nullptr, std::chrono::milliseconds(3000)}, {"0.25", std::chrono::milliseconds(250)},
        {"0", std::chrono::milliseconds(0)},        {"-1", std::chrono::milliseconds(3000)},
        {"soon", std::chrono::milliseconds(3000)},  {"", std::chrono::milliseconds(3000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) {
            environment.set("TUNEDECK_TEST_LOCK_WAIT_SECONDS", c.value);
        } else {
            environment.unset("TUNEDECK_TEST_LOCK_WAIT_SECONDS");
        }
        EXPECT_EQ(foundation::lockWaitLimit(), c.wait);
    }
}

}  // namespace
