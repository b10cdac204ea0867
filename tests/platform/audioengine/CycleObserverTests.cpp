// Cycle observers: told of each render cycle, in the order added, before any node renders it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audioengine/ManualEngine.h"

using namespace audioengine;
using namespace audioengine::testing;

namespace {

using Log = std::vector<std::string>;

std::string entry(const std::string& who, const RenderCycle& cycle) {
    return who + " " + std::to_string(cycle.sampleTime) + "+" + std::to_string(cycle.frames);
}

class LoggingObserver final : public CycleObserver {
public:
    LoggingObserver(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void cycleWillRender(const RenderCycle& cycle) noexcept override { log_.push_back(entry(name_, cycle)); }

private:
    Log& log_;
    std::string name_;
};

class LoggingNode final : public Node {
public:
    explicit LoggingNode(Log& log) : log_(log) {}
    std::string name() const override { return "logging node"; }
    uint32_t numberOfInputs() const override { return 0; }

protected:
    void render(const RenderCycle& cycle, const StereoChannels*, uint32_t, StereoChannels output) noexcept override {
        log_.push_back(entry("node", cycle));
        std::fill_n(output.left, cycle.frames, 0.0f);
        std::fill_n(output.right, cycle.frames, 0.0f);
    }

private:
    Log& log_;
};

TEST(CycleObservers, HearEachCycleInTheOrderAddedBeforeAnyNodeRendersItUntilRemoved) {
    ManualEngine m;
    Log log;
    auto first = std::make_shared<LoggingObserver>(log, "first");
    auto second = std::make_shared<LoggingObserver>(log, "second");
    m.engine.addCycleObserver(first);
    m.engine.addCycleObserver(second);
    m.engine.addCycleObserver(first);
    ASSERT_TRUE(m.engine.start());
    // With nothing feeding the output the cycles still pass.
    m.render(100);
    EXPECT_EQ(log, (Log{"first 0+100", "second 0+100"}));

    // The node goes in after the observers and is told of the cycles after them; a pull above the engine's largest
    // slice is two cycles.
    auto node = std::make_shared<LoggingNode>(log);
    m.engine.attach(node);
    ASSERT_TRUE(m.engine.connect(node, m.engine.mainMixerNode(), m.format()));
    log.clear();
    m.render(Engine::kMaximumFramesToRender + 4);
    EXPECT_EQ(log, (Log{"first 100+4096", "second 100+4096", "node 100+4096", "first 4196+4", "second 4196+4",
                        "node 4196+4"}));

    m.engine.removeCycleObserver(first);
    log.clear();
    m.render(8);
    EXPECT_EQ(log, (Log{"second 4200+8", "node 4200+8"}));
}

}  // namespace
