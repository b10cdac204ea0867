/*
 * Plays a song on the host's three roads and returns each result as a SongSignal. The offline
 * render and korvelshell each write a WAV into the given folder, which is then read back. Headless
 * play builds the view controller's engine in this process and pulls its manual output cycle by
 * cycle. Every road uses peerBank() unless a bank is passed to offlineRender. Failures are
 * recorded with gtest EXPECT macros, so each function still returns whatever signal it can read.
 */
#include "tests/peer/HostRoads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/FilePlayback.h"
#include "Orvo_Tunedeck/app/OfflineRender.h"
#include "Orvo_Tunedeck/app/SoundChoice.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/peer/PeerRoadTest.h"
#include "tests/support/TestFolder.h"
#include "tests/support/BuildPaths.h"

namespace peertest {

SongSignal offlineRender(const std::filesystem::path& song, const std::filesystem::path& folder) {
    return offlineRender(song, folder, peerBank());
}

SongSignal offlineRender(const std::filesystem::path& song, const std::filesystem::path& folder,
                         const std::filesystem::path& bank) {
    OfflineRenderRequest request;
    request.midiFile = song;
    request.wavFile = folder / "render.wav";
    request.sound.soundfont = bank;
    // A refusal is only recorded, not fatal: the WAV path is read back either way.
    EXPECT_EQ(renderOffline(request), 0) << "the offline render refuses the song";
    return SongSignal::fromWav(request.wavFile);
}

// Headless play: the files' player on the host's engine, pulled in the cycles of the program's sound output.
SongSignal headlessPlay(const std::filesystem::path& song, double seconds) {
    constexpr uint32_t kCycle = 256;
    auto hub = std::make_shared<ViewController>();
    auto made = std::make_unique<audioengine::ManualRenderingOutput>(kRateHz);
    // The raw pointer is taken before viewDidLoad takes ownership, so the loop below can still
    // pull the output the hub now holds.
    audioengine::ManualRenderingOutput* output = made.get();
    hub->viewDidLoad(std::move(made));
    // Runs the main-queue work that viewDidLoad posted before the sound is chosen; the drain after
    // applySoundChoice likewise puts the bank in place before playback starts.
    dispatch::MainQueue::shared().drain();
    std::string error;
    EXPECT_TRUE(applySoundChoice(*hub, SoundChoice{std::nullopt, peerBank()}, error)) << error;
    dispatch::MainQueue::shared().drain();
    std::vector<float> stereo;
    {
        // The scope ends the playback before the latency is read and the engine is stopped.
        FilePlayback playback(*hub->player);
        EXPECT_TRUE(playback.start(song, error)) << "headless play refuses the song: " << error;
        std::vector<float> left(kCycle), right(kCycle);
        // Renders whole cycles until at least `seconds` is covered; if the rate were 48000 Hz,
        // each cycle would add 256/48000 ≈ 5.3 ms, so one second would take 188 cycles (48128
        // frames).
        for (double done = 0.0; done < seconds; done += kCycle / kRateHz) {
            EXPECT_TRUE(output->render(kCycle, left.data(), right.data()));
            for (uint32_t i = 0; i < kCycle; ++i) stereo.insert(stereo.end(), {left[i], right[i]});
            // Lets work the render posts to the main queue run before the next cycle is pulled.
            dispatch::MainQueue::shared().drain();
        }
    }
    // The effects after the instrument delay its sound by the latency their nodes report (the limiter's
    // look-ahead), as the offline render takes out too.
    double latencySeconds = 0.0;
    // Only effects the player actually holds count; a missing one adds no latency.
    for (const audioengine::Node* node : {static_cast<const audioengine::Node*>(hub->player->reverb.get()),
                                          static_cast<const audioengine::Node*>(hub->player->eq.get()),
                                          static_cast<const audioengine::Node*>(hub->player->limiter.get())})
        if (node != nullptr) latencySeconds += node->latency();
    hub->player->stopEngine();
    dispatch::MainQueue::shared().drain();
    // The summed latency becomes a frame count, rounded to the nearest frame, handed to SongSignal
    // beside the interleaved samples.
    return SongSignal(stereo, kRateHz, static_cast<std::size_t>(std::llround(latencySeconds * kRateHz)));
}

SongSignal korvelshellPlay(const std::filesystem::path& song, const std::filesystem::path& folder) {
    const std::filesystem::path wav = folder / "korvelshell.wav";
    int exitCode = 0;
    // Stderr is merged into the captured text so a failing exit shows the tool's own message; each
    // path is wrapped in single quotes for the shell.
    const std::string said = testsupport::runCommand(std::string(buildpaths::korvelshellProgram()) + " -r 48000 -o '" +
                                                         wav.string() + "' '" + peerBank().string() + "' '" +
                                                         song.string() + "' 2>&1",
                                                     exitCode);
    EXPECT_EQ(exitCode, 0) << "korvelshell: " << said;
    return SongSignal::fromWav(wav);
}

}  // namespace peertest
