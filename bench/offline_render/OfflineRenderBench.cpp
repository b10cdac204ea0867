// The program's offline render road (--render OUT.wav --midi SONG): the song read and scheduled, the built
// instrument module with sound set 0, the effect chain and the WAV file, one whole render per iteration, for the
// songs the program ships. "realtime_factor" is seconds of sound rendered per second of wall time;
// "wake_signals" the main queue's wake-ups per render (its descriptor's writes), which a render that only drains
// its queue should not pay per render cycle.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Orvo_Tunedeck/app/AppDelegate.h"
#include "Orvo_Tunedeck/app/OfflineRender.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"

#include "tests/support/BuildPaths.h"

namespace {

constexpr double kSampleRateHz = 48000.0;

// Frames the last render wrote, from its closing line ("OfflineRender : N frames written to ..."); 0 when none.
std::uint64_t framesWritten(const foundation::LogCapture& log) {
    constexpr std::string_view kPrefix = "OfflineRender : ";
    for (const std::string& line : log.lines()) {
        if (line.starts_with(kPrefix) && line.find(" frames written to ") != std::string::npos)
            return std::stoull(line.substr(kPrefix.size()));
    }
    return 0;
}

// Signals the wake descriptor took since the last call; leaves the wake lowered, as a loop about to sleep does.
std::uint64_t takeWakeSignals() {
    auto& queue = dispatch::MainQueue::shared();
    std::uint64_t count = 0;
    if (::read(queue.wakeDescriptor(), &count, sizeof count) != sizeof count) count = 0;
    while (queue.idleTime() == std::chrono::nanoseconds::zero()) queue.drain();
    return count;
}

void renderSong(benchmark::State& state, const char* song) {
    foundation::LogCapture log;
    const auto scratch = std::filesystem::temp_directory_path() / ("offline_render_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("TUNEDECK_DOCUMENTS", (scratch / "Documents").c_str(), 1);
    AudioComponentRegistry::shared().addSearchFolder(foundation::audioModulesFolder());
    AppDelegate app;
    app.applicationDidFinishLaunchingWithOptions();
    dispatch::MainQueue::shared().drain();

    OfflineRenderRequest request;
    request.midiFile = std::filesystem::path(buildpaths::resources()) / song;
    request.wavFile = scratch / "out.wav";
    request.sampleRateHz = kSampleRateHz;
    double seconds = 0;
    std::uint64_t signals = 0;
    takeWakeSignals();
    for (auto _ : state) {
        if (renderOffline(request) != 0) {
            state.SkipWithError("the render failed");
            break;
        }
        state.PauseTiming();
        signals += takeWakeSignals();
        seconds += static_cast<double>(framesWritten(log)) / kSampleRateHz;
        log.clear();
        state.ResumeTiming();
    }
    state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["wake_signals"] =
        benchmark::Counter(static_cast<double>(signals), benchmark::Counter::kAvgIterations);
    app.applicationWillTerminate();
    dispatch::MainQueue::shared().drain();
    std::filesystem::remove_all(scratch);
}

BENCHMARK_CAPTURE(renderSong, default_song, "default.mid")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(renderSong, copper_engine, "MIDI/Selection/Copper Engine.mid")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(renderSong, harbour_lights, "MIDI/Selection/Harbour Lights.mid")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
