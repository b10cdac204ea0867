// The render log: what the render thread says waits, unwritten and without an allocation, until a control thread
// drains it, and then comes out in the order it was said.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sampler/src/midi/korvel_player.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/sys/korvel_render_log.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/sys/korvel_sys.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

// Every level's lines while it lives; read only after the render thread has joined.
class LevelLines {
 public:
  LevelLines() {
    for (int level = 0; level < KORVEL_LAST_LOG_LEVEL; ++level)
      previous_[level] = korvel_set_log_function(level, &LevelLines::record, this);
  }
  ~LevelLines() {
    for (int level = 0; level < KORVEL_LAST_LOG_LEVEL; ++level)
      korvel_set_log_function(level, previous_[level], nullptr);
  }
  Lines lines;

 private:
  static void record(int level, const char* message, void* data) {
    static_cast<LevelLines*>(data)->lines.emplace_back(level, message);
  }
  korvel_log_function_t previous_[KORVEL_LAST_LOG_LEVEL];
};

TEST(RenderLog, RenderThreadLinesWaitWithoutAllocatingAndComeOutInOrderWhenDrained) {
  korvel_settings_t* settings = new_korvel_settings();
  korvel_synth_t* synth = new_korvel_synth(settings);
  korvel_player_t* player = new_korvel_player(synth);
  korvel_render_log_drain();
  korvel_log_limits_reopen();
  LevelLines log;
  ::testing::internal::CaptureStdout();

  // What the player, the synthesizer's MIDI side and the audio clock say while they render.
  std::uint64_t allocations = 1;
  std::thread render([&] {
    const std::uint64_t before = testsupport::allocationsOnThisThread();
    korvel_player_set_midi_tempo(player, 500000);
    korvel_synth_cc(synth, 99, 7, 100);
    korvelsynth_audio_clock(nullptr, 0, 64);
    korvel_player_set_midi_tempo2(player, 90.0);
    korvel_render_log(KORVEL_ERR, "%s %d", "a line of the render thread", 7);
    allocations = testsupport::allocationsOnThisThread() - before;
  });
  render.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(log.lines.empty());
  std::fflush(stdout);
  const std::string beforeDrain = ::testing::internal::GetCapturedStdout();

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(korvel_render_log_drain(), 5);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(beforeDrain, "");
  EXPECT_EQ(printed, "TEMPO: 500000\nERROR: (audio clock) Player not initialized.\nTEMPO: 90.000000\n");
  EXPECT_EQ(log.lines, (Lines{{KORVEL_WARN, "Channel out of range"}, {KORVEL_ERR, "a line of the render thread 7"}}));
  EXPECT_EQ(korvel_render_log_drain(), 0);

  delete_korvel_player(player);
  delete_korvel_synth(synth);
  delete_korvel_settings(settings);
}

// A full ring keeps the oldest lines and drops the newest; the drain says how many it lost, and the ring takes
// lines again once drained, also on its next round.
TEST(RenderLog, LinesThatFindTheRingFullAreDroppedAndCounted) {
  korvel_render_log_drain();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LevelLines log;
    for (int i = 0; i < KORVEL_RENDER_LOG_LINES + 3; ++i) korvel_render_log(KORVEL_INFO, "line %d", i);
    EXPECT_EQ(korvel_render_log_drain(), KORVEL_RENDER_LOG_LINES);
    ASSERT_EQ(log.lines.size(), KORVEL_RENDER_LOG_LINES + 1u);
    EXPECT_EQ(log.lines.front().second, "line 0");
    EXPECT_EQ(log.lines[KORVEL_RENDER_LOG_LINES - 1].second, "line " + std::to_string(KORVEL_RENDER_LOG_LINES - 1));
    const std::pair<int, std::string> report{
        KORVEL_WARN, "3 lines of the render thread found the render log full and were dropped"};
    EXPECT_EQ(log.lines.back(), report);
  }
  // A line longer than a slot is cut, not spilled into the next.
  LevelLines log;
  korvel_render_log(KORVEL_INFO, "%s", std::string(2 * KORVEL_RENDER_LOG_LINE, 'x').c_str());
  korvel_render_log(KORVEL_INFO, "after");
  korvel_render_log_drain();
  EXPECT_EQ(log.lines, (Lines{{KORVEL_INFO, std::string(KORVEL_RENDER_LOG_LINE - 1, 'x')}, {KORVEL_INFO, "after"}}));
}

}  // namespace
