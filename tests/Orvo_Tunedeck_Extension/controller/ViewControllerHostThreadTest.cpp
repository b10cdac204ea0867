// A host that tells the instrument from a thread of its own whether it pulls sound: the word waits for the main
// queue, which pauses or continues the player and starts the view's display timer, while the queue goes on running.
// Run under ThreadSanitizer in CI.

#include "tests/Orvo_Tunedeck_Extension/controller/ViewControllerFixture.h"

#include "platform/ui/HeadlessRenderer.h"

#include <atomic>
#include <thread>

namespace {

class ViewControllerHostThread : public ShownViewControllerFixture {
protected:
    void fromHostThread(float value) {
        std::thread host([&] { unit->setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, value); });
        host.join();
    }
};

TEST_F(ViewControllerHostThread, TheWordWaitsForTheMainQueue) {
    fromHostThread(0.0f);
    EXPECT_TRUE(unit->hostPullsSound()) << "taken on the host's thread";
    queue().drain();
    EXPECT_FALSE(unit->hostPullsSound());
    fromHostThread(1.0f);
    EXPECT_FALSE(unit->hostPullsSound()) << "taken on the host's thread";
    queue().drain();
    EXPECT_TRUE(unit->hostPullsSound());
}

// The host's thread stops the pull (after a burst of words) and waits until the display has stopped ticking, then
// starts it again and waits until the display ticks, four times over, while the main queue renders and ticks the
// display with the window drawn (so that the overlay's bars sink and the display can settle).
TEST_F(ViewControllerHostThread, StopsAndStartsWhileTheDisplayTicks) {
    constexpr int kRounds = 4;
    std::atomic<int> stillTicks{0};  // ticks in a row that ran nothing on the main queue
    std::atomic<bool> giveUp{false};
    std::atomic<int> rounds{0};
    std::thread host([&] {
        const auto say = [&](float last) {
            for (int word = 0; word < 100; ++word) {
                unit->setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, static_cast<float>(word % 2));
            }
            unit->setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, last);
        };
        for (int round = 0; round < kRounds && !giveUp.load(); ++round) {
            say(0.0f);
            while (stillTicks.load() < 3 && !giveUp.load()) std::this_thread::yield();
            say(1.0f);
            while (stillTicks.load() != 0 && !giveUp.load()) std::this_thread::yield();
            rounds.fetch_add(1);
        }
    });
    ui::HeadlessRenderer screen;
    const auto shownTick = [&] {
        const std::size_t ran = queue().advanceClock(AudioUnitViewController::kTimerInterval);
        screen.render(window->rootView());
        return ran;
    };
    // A liveness limit only: each round takes some hundred ticks.
    for (int tick = 0; tick < 200000 && rounds.load() < kRounds; ++tick) {
        render();
        stillTicks.store(shownTick() == 0 ? stillTicks.load() + 1 : 0);
    }
    giveUp.store(true);
    host.join();
    queue().drain();
    EXPECT_EQ(rounds.load(), kRounds) << "the display stopped and ran again each round";
    EXPECT_TRUE(unit->hostPullsSound());
    const std::int64_t ticked = controller->counter;
    for (int ticks = 0; ticks < 30; ++ticks) shownTick();
    EXPECT_EQ(controller->counter, ticked + 30) << "the display runs while sound is pulled";
}

}  // namespace
