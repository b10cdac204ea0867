/*
 * Checks the system layer: per-level log functions and what they receive, escaping and truncation
 * of messages, and the per-thread buffer behind korvel_error. It also checks file type tests by
 * leading bytes, timers in the caller's thread or their own, and joinable and detached threads.
 * Most tests read messages back through LogCapture per level. The render-log test runs several
 * writer threads against a draining loop and accounts for every line, either delivered or counted
 * as dropped.
 */
#include "sampler/src/sys/korvel_sys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sampler/src/sys/korvel_render_log.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/support/ScratchRoot.h"
#include "tests/support/WaitUntil.h"

namespace {

using korvel_test::LogCapture;
using korvel_test::LogLine;

// The log table is configured once per process, so what happens before configuration is checked in a fresh copy of
// this program.
TEST(SysLogDeathTest, DefaultOutputAppearsOnlyAfterConfiguration) {
  // The threadsafe style runs the test body in a fresh copy of the program, so the log table there
  // is still unconfigured.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, and the empty matcher accepts any stderr. Each of the
  // five calls returns -1, giving -5. Debug goes nowhere by default, so only four lines are
  // expected.
  EXPECT_EXIT(
      {
        testing::internal::CaptureStderr();
        int before = korvel_log(KORVEL_WARN, "early %d", 1);
        std::string silent = testing::internal::GetCapturedStderr();
        korvel_sys_config();
        testing::internal::CaptureStderr();
        int results = korvel_log(KORVEL_PANIC, "p") + korvel_log(KORVEL_ERR, "e") + korvel_log(KORVEL_WARN, "w%s", "!") +
                      korvel_log(KORVEL_INFO, "i") + korvel_log(KORVEL_DBG, "d");
        std::string printed = testing::internal::GetCapturedStderr();
        const std::string expected =
            "korvelsynth: panic: p\nkorvelsynth: error: e\nkorvelsynth: warning: w!\nkorvelsynth: i\n";
        std::fprintf(stderr, "[%s][%s]", silent.c_str(), printed.c_str());
        std::exit(before == -1 && results == -5 && silent.empty() && printed == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SysLog, LevelFunctionsReceiveFormattedMessagesAndData) {
  LogCapture capture;
  // korvel_log returns -1 at both levels, even though the message was delivered.
  EXPECT_EQ(korvel_log(KORVEL_ERR, "bank %s has %d presets", "a", 3), -1);
  EXPECT_EQ(korvel_log(KORVEL_DBG, "trace"), -1);
  EXPECT_EQ(capture.lines(), (std::vector<LogLine>{{KORVEL_ERR, "bank a has 3 presets"}, {KORVEL_DBG, "trace"}}));
  // korvel_error holds the last message formatted on this thread, here the debug one.
  EXPECT_STREQ(korvel_error(), "trace");
}

// A name read from a damaged file may hold any byte: none reaches the log as a control character, and an escape
// that would not fit whole at the end is left out.
TEST(SysLog, ControlCharactersInMessagesAreShownEscaped) {
  LogCapture capture;
  // Escape, carriage return, delete, tab and newline inside the argument become \xNN text.
  // Printable bytes around them stay as they are.
  korvel_log(KORVEL_WARN, "Sample '%s' is damaged", "a\x1b[2Jb\rc\x7f\td\ne");
  korvel_log(KORVEL_ERR, "ends its line\n");
  // 1020 characters plus the four-character escape for \x01 would make 1024, more than the 1023
  // limit. The escape is therefore dropped whole rather than cut.
  korvel_log(KORVEL_INFO, "%s\x01", std::string(1020, 'x').c_str());
  EXPECT_EQ(capture.texts(KORVEL_WARN),
            std::vector<std::string>{"Sample 'a\\x1b[2Jb\\x0dc\\x7f\\x09d\\x0ae' is damaged"});
  // A newline from the format string itself ends the message unescaped.
  EXPECT_EQ(capture.texts(KORVEL_ERR), std::vector<std::string>{"ends its line\n"});
  EXPECT_EQ(capture.texts(KORVEL_INFO), std::vector<std::string>{std::string(1020, 'x')});
}

TEST(SysLog, LongMessagesAreCutTo1023Characters) {
  LogCapture capture;
  std::string longText(3000, 'x');
  // 3000 characters come back as 1023, so the buffer keeps room for its terminator.
  korvel_log(KORVEL_INFO, "%s", longText.c_str());
  ASSERT_EQ(capture.texts(KORVEL_INFO).size(), 1u);
  EXPECT_EQ(capture.texts(KORVEL_INFO)[0], std::string(1023, 'x'));
}

TEST(SysLog, SetLogFunctionReturnsThePreviousAndRefusesUnknownLevels) {
  // The lambda must convert to a plain function pointer, so it cannot capture. It reaches the list
  // and the tag through statics instead.
  static std::vector<std::string> seen;
  seen.clear();
  auto mine = [](int, const char* message, void* data) {
    seen.push_back(std::string(static_cast<const char*>(data)) + message);
  };
  static char tag[] = "tag:";
  // The previous function is kept so it can be restored before returning, leaving later tests with
  // the usual routing.
  korvel_log_function_t original = korvel_set_log_function(KORVEL_WARN, mine, tag);
  EXPECT_EQ(korvel_set_log_function(KORVEL_WARN, mine, tag), mine);
  // Levels -1 and 5 are outside the table: setting them returns null, and logging at them reaches
  // no function.
  for (int level : {-1, 5}) EXPECT_EQ(korvel_set_log_function(level, mine, nullptr), nullptr) << level;
  korvel_log(5, "nowhere");
  korvel_log(-1, "nowhere");
  korvel_log(KORVEL_WARN, "here");
  korvel_set_log_function(KORVEL_WARN, original, nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"tag:here"});
}

TEST(SysLog, MessageBufferBelongsToTheLoggingThread) {
  LogCapture capture;
  // Each thread formats into its own buffer. The worker's message must not replace what
  // korvel_error shows on the main thread.
  korvel_log(KORVEL_DBG, "main thread");
  std::string other;
  korvel_thread_t* thread = new_korvel_thread(
      [](void* out) {
        korvel_log(KORVEL_DBG, "worker thread");
        *static_cast<std::string*>(out) = korvel_error();
      },
      &other, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(korvel_thread_join(thread), 0);
  delete_korvel_thread(thread);
  EXPECT_EQ(other, "worker thread");
  EXPECT_STREQ(korvel_error(), "main thread");
}

class SysFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the folder apart from other test runs sharing the scratch root.
    folder_ = testsupport::scratchRoot() / ("sys_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = folder_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the checks open the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path folder_;
};

TEST_F(SysFiles, TypeChecksLookAtTheFirstFourBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    int midi;
    int soundfont;
  };
  // Only the leading four bytes decide the result. A WAVE file starting with RIFF counts as a
  // sound font, exactly four bytes are enough, and three bytes or an empty file fail.
  const Case cases[] = {
      {"song.mid", std::string("MThd\0\0\0\6", 8), 1, 0},
      {"bank.sf2", std::string("RIFF\4\0\0\0sfbk", 12), 0, 1},
      {"sound.wav", std::string("RIFF\4\0\0\0WAVE", 12), 0, 1},
      {"exact.mid", "MThd", 1, 0},
      {"short.sf2", "RIF", 0, 0},
      {"empty", "", 0, 0},
      {"text.txt", "hello", 0, 0},
  };
  for (const Case& c : cases) {
    std::string path = write(c.name, c.bytes);
    EXPECT_EQ(korvel_is_midifile(path.c_str()), c.midi) << c.name;
    EXPECT_EQ(korvel_is_soundfont(path.c_str()), c.soundfont) << c.name;
  }
  std::string missing = (folder_ / "missing.sf2").string();
  EXPECT_EQ(korvel_is_soundfont(missing.c_str()), 0);
  // A missing file and a directory both answer 0 rather than failing.
  EXPECT_EQ(korvel_is_midifile(folder_.string().c_str()), 0);
}

// Records the elapsed milliseconds of each tick and keeps the timer running until the call count
// reaches stopAfter. A stopAfter of 0 never stops it.
struct CountingTimer {
  // Atomic because a timer on its own thread increments it while the test thread polls it.
  std::atomic<int> calls{0};
  int stopAfter = 0;
  std::vector<unsigned int> elapsed;

  static int tick(void* data, unsigned int msec) {
    auto* self = static_cast<CountingTimer*>(data);
    self->elapsed.push_back(msec);
    int calls = ++self->calls;
    return self->stopAfter == 0 || calls < self->stopAfter ? 1 : 0;
  }
};

TEST(SysTimer, InTheCallersThreadRunsUntilTheCallbackStops) {
  LogCapture capture;
  CountingTimer counter;
  counter.stopAfter = 3;
  // With the fourth argument 0, the timer runs in this thread and returns only after the callback
  // has stopped it. The counts can therefore be checked at once.
  korvel_timer_t* timer = new_korvel_timer(1, CountingTimer::tick, &counter, 0, 0);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(counter.calls.load(), 3);
  ASSERT_EQ(counter.elapsed.size(), 3u);
  // Elapsed times never decrease from one tick to the next.
  EXPECT_LE(counter.elapsed[0], counter.elapsed[1]);
  EXPECT_LE(counter.elapsed[1], counter.elapsed[2]);
  EXPECT_EQ(delete_korvel_timer(timer), 0);
  EXPECT_EQ(capture.texts(KORVEL_DBG),
            (std::vector<std::string>{"Timer thread finished", "Joined player thread", "Joined player thread"}));
}

TEST(SysTimer, InTheCallersThreadWithAutoDestroyReleasesItself) {
  CountingTimer counter;
  counter.stopAfter = 2;
  // With auto-destroy set in the caller's thread, the timer releases itself after running and
  // hands back null.
  EXPECT_EQ(new_korvel_timer(1, CountingTimer::tick, &counter, 0, 1), nullptr);
  EXPECT_EQ(counter.calls.load(), 2);
}

TEST(SysTimer, OnItsOwnThreadEndsWhenTheCallbackStops) {
  LogCapture capture;
  CountingTimer counter;
  counter.stopAfter = 4;
  // On its own thread the timer is returned at once. The counts are read only after
  // korvel_timer_join.
  korvel_timer_t* timer = new_korvel_timer(1, CountingTimer::tick, &counter, 1, 1);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(korvel_timer_join(timer), 0);
  EXPECT_EQ(counter.calls.load(), 4);
  EXPECT_EQ(delete_korvel_timer(timer), 0);
  std::vector<std::string> debug = capture.texts(KORVEL_DBG);
  // The creating thread reports the priority after the thread has started, so a short run may finish first.
  auto created = std::find_if(debug.begin(), debug.end(), [](const std::string& line) {
    return line == "The timer thread was created with real-time priority" ||
           line == "The timer thread does not have real-time priority";
  });
  ASSERT_NE(created, debug.end());
  // The priority line may come first or second, since the thread can log its finish before the
  // creator logs the priority.
  EXPECT_LE(created - debug.begin(), 1);
  debug.erase(created);
  EXPECT_EQ(debug, (std::vector<std::string>{"Timer thread finished", "Joined player thread", "Joined player thread",
                                             "Joined player thread"}));
}

TEST(SysTimer, DeletionStopsARunningTimerAndJoinsItsThread) {
  CountingTimer counter;
  // A long period: deletion must wake the sleeping thread rather than wait out the period.
  korvel_timer_t* timer = new_korvel_timer(60000, CountingTimer::tick, &counter, 1, 0);
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(testsupport::waitUntil([&] { return counter.calls.load() != 0; })) << "the timer never ticked";
  EXPECT_EQ(delete_korvel_timer(timer), 0);
  // The first tick fires at once, and deletion ends the 60-second sleep before a second tick.
  EXPECT_EQ(counter.calls.load(), 1);
}

TEST(SysThread, JoinableThreadRunsItsFunction) {
  int value = 0;
  korvel_thread_t* thread = new_korvel_thread([](void* data) { *static_cast<int*>(data) = 42; }, &value, 0);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(korvel_thread_join(thread), 0);
  EXPECT_EQ(value, 42);
  // A second join on a finished thread also returns 0.
  EXPECT_EQ(korvel_thread_join(thread), 0);
  EXPECT_EQ(delete_korvel_thread(thread), 0);
}

TEST(SysThread, DetachedThreadRunsAndReleasesItself) {
  std::atomic<bool> ran{false};
  // A detached thread is never joined or deleted here; the test only waits until it has run.
  korvel_thread_t* thread = new_korvel_thread(
      [](void* data) { static_cast<std::atomic<bool>*>(data)->store(true); }, &ran, 1);
  EXPECT_NE(thread, nullptr);
  EXPECT_TRUE(testsupport::waitUntil([&] { return ran.load(); })) << "the thread never ran";
}

// Writers on several threads and a drain running alongside: every line arrives whole, once, each writer's in the
// order it wrote them, and what found the ring full is counted in the drain's warnings.
TEST(SysRenderLog, WritersOnSeveralThreadsWhileAnotherDrains) {
  constexpr int kWriters = 3;
  constexpr int kLinesEach = 2000;
  // Leftover lines from earlier tests are drained before the capture starts, so only this test's
  // lines are counted.
  korvel_render_log_drain();
  LogCapture capture;
  std::atomic<int> running{kWriters};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([w, &running] {
      for (int i = 0; i < kLinesEach; ++i) korvel_render_log(KORVEL_INFO, "w%d %d", w, i);
      running.fetch_sub(1);
    });
  }
  while (running.load() > 0) korvel_render_log_drain();
  for (std::thread& writer : writers) writer.join();

  int last[kWriters] = {-1, -1, -1};
  long arrived = 0;
  for (const std::string& line : capture.texts(KORVEL_INFO)) {
    int w = -1;
    int i = -1;
    char rest = 0;
    // The trailing %c makes sscanf return 3 when anything follows the two numbers, so only whole
    // lines pass.
    ASSERT_EQ(std::sscanf(line.c_str(), "w%d %d%c", &w, &i, &rest), 2) << line;
    ASSERT_TRUE(w >= 0 && w < kWriters) << line;
    // Strictly increasing numbers per writer show that no line came twice or out of its writer's
    // order.
    EXPECT_GT(i, last[w]) << line;
    last[w] = i;
    arrived++;
  }
  long dropped = 0;
  for (const std::string& line : capture.texts(KORVEL_WARN)) {
    long count = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld lines of the render thread found the render log full", &count), 1)
        << line;
    dropped += count;
  }
  // With 3 writers of 2000 lines each, delivered plus dropped must be exactly 6000.
  EXPECT_EQ(arrived + dropped, long{kWriters} * kLinesEach);
  EXPECT_GT(arrived, 0);
}

TEST(SysThread, MissingFunctionIsRefused) {
  LogCapture capture;
  // A null thread function is refused with null and one error line.
  EXPECT_EQ(new_korvel_thread(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(capture.texts(KORVEL_ERR), std::vector<std::string>{"Invalid thread function"});
}

}  // namespace
