#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "platform/dispatch/HandoffRing.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"

namespace {

struct MidiCopy {
    std::int64_t sampleTime;
    std::uint8_t bytes[3];
};

void ignore(void*, const MidiCopy&) {}

// One push and one pop: the render thread's cost of a hand-off plus the main queue's cost of taking it.
void pushAndRunEvent(benchmark::State& state) {
    dispatch::HandoffRing ring(1024);
    MidiCopy copy{1024, {0x90, 0x3C, 0x64}};
    for (auto _ : state) {
        ring.pushNoAlloc(&ignore, nullptr, copy);
        ring.runOne();
        ++copy.sampleTime;
    }
}
BENCHMARK(pushAndRunEvent);

// Pushes one entry a step into a ring attached to a main queue, then lets the queue take it as takeIt does.
template <typename TakeIt>
void handOffEach(benchmark::State& state, TakeIt&& takeIt) {
    dispatch::MainQueue queue;
    dispatch::HandoffRing ring(1024);
    queue.attach(ring);
    MidiCopy copy{1024, {0x90, 0x3C, 0x64}};
    for (auto _ : state) {
        ring.pushNoAlloc(&ignore, nullptr, copy);
        takeIt(queue);
        ++copy.sampleTime;
    }
    queue.detach(ring);
}

// One render cycle's hand-off as the offline render meets it: an entry pushed, then the main queue drained by the
// same thread, which never sleeps on the queue, so the wake stays up and the push makes no system call.
void handOffAndDrain(benchmark::State& state) {
    handOffEach(state, [](dispatch::MainQueue& queue) { benchmark::DoNotOptimize(queue.drain()); });
}
BENCHMARK(handOffAndDrain);

// The same hand-off to a loop that sleeps between hand-offs (the window's, headless play's): each push finds the
// wake lowered and signals the descriptor, which the loop clears as it lowers the wake before sleeping again.
void handOffToASleepingLoop(benchmark::State& state) {
    handOffEach(state, [](dispatch::MainQueue& queue) {
        while (queue.idleTime() == std::chrono::nanoseconds::zero()) queue.drain();
    });
}
BENCHMARK(handOffToASleepingLoop);

// A log line through the ring: the render thread's copy, then the main queue handing it to a sink that drops it.
void logLineThroughRing(benchmark::State& state) {
    auto previous = foundation::setLogSink([](std::string_view) {});
    dispatch::HandoffRing ring(1024);
    for (auto _ : state) {
        foundation::queueLogLineNoAlloc(ring, "OrvoTunedeck_AudioUnit::internalRenderBlock() : ERROR: -10867");
        ring.runOne();
    }
    foundation::setLogSink(std::move(previous));
}
BENCHMARK(logLineThroughRing);

}  // namespace
