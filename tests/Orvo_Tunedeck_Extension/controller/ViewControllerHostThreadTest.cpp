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

// The host's thread stops and starts the pull many times while the main queue ticks the display; the last word
// stands once the queue has run, and the display follows it.
TEST_F(ViewControllerHostThread, StopsAndStartsWhileTheDisplayTicks) {
    for (const bool pullsLast : {true, false}) {
        SCOPED_TRACE(pullsLast ? "the host pulls sound last" : "the host stops pulling last");
        std::atomic<bool> done{false};
        std::thread host([&] {
            for (int word = 0; word < 400; ++word) {
                unit->setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, static_cast<float>(word % 2));
            }
            unit->setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, pullsLast ? 1.0f : 0.0f);
            done.store(true);
        });
        while (!done.load()) {
            render();
            tick();
        }
        host.join();
        queue().drain();
        EXPECT_EQ(unit->hostPullsSound(), pullsLast);
        // Ticks with the window drawn after each, so that the overlay's bars sink, until the panel has shown what
        // came (five seconds at most) and then for half a second.
        ui::HeadlessRenderer screen;
        const auto shownTick = [&] {
            const std::size_t ran = queue().advanceClock(AudioUnitViewController::kTimerInterval);
            screen.render(window->rootView());
            return ran;
        };
        for (int ticks = 0; !pullsLast && ticks < 300 && shownTick() != 0; ++ticks) {
        }
        const std::int64_t ticked = controller->counter;
        for (int ticks = 0; ticks < 30; ++ticks) shownTick();
        EXPECT_EQ(controller->counter, pullsLast ? ticked + 30 : ticked) << "the display runs while sound is pulled";
    }
}

}  // namespace
