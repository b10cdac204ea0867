/*
 * Draws the main screen into a PNG without a display. It checks and claims the target file, then
 * starts the hub on an offline output with the main queue on a manual clock, and lays the screen
 * in a window of the requested size. It then pulls audio one display tick at a time while moving
 * the clock forward, and finally draws and commits the picture. Each failure returns through
 * reportError.
 */
#include "Orvo_Tunedeck/app/MainScreenPicture.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/MainViewController.h"
#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/app/RenderTargetChecks.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "platform/audioengine/AudioSession.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/FileTarget.h"
#include "platform/ui/HeadlessRenderer.h"
#include "platform/ui/Window.h"
#include "shared/globals/Print.h"

namespace {

// The display timers run at 60 Hz; one step of play is one of their ticks.
constexpr double kTickSeconds = 1.0 / 60;

}  // namespace

int drawMainScreenPicture(const MainScreenPictureRequest& request) {
    // The file is checked and claimed before the screen is played and drawn.
    std::string error;
    if (!pictureTargetIsNoInput(request.pngFile, error)) return reportError(error);
    std::optional<foundation::FileTarget> target = foundation::FileTarget::open(request.pngFile, error);
    if (!target) return reportError(error);
    auto& mainQueue = dispatch::MainQueue::shared();
    // From here timers fire only when advanceClock moves the clock, so play time follows the ticks
    // pulled below and not the wall clock.
    mainQueue.useManualClock();
    const double sampleRateHz = audioengine::AudioSession::sharedInstance().sampleRate();
    auto output = std::make_unique<audioengine::ManualRenderingOutput>(sampleRateHz);
    audioengine::ManualRenderingOutput& pull = *output;
    const auto hub = std::make_shared<ViewController>();
    hub->viewDidLoad(std::move(output));
    // Runs the start-up work the hub queued, so the instrument exists before it is checked.
    mainQueue.drain();
    if (!hub->player->instrument || !hub->player->instrument->audioUnit0)
        return reportError(hub->player->noInstrumentText());

    ui::Window window({0, 0, static_cast<double>(request.width), static_cast<double>(request.height)});
    window.setRootViewController(std::make_shared<MainViewController>(hub));
    // Lets the screen's own queued set-up run before play starts.
    mainQueue.drain();

    // At 44100 Hz a tick is 735 frames; at 48000 Hz it is 800.
    const auto framesPerTick = static_cast<uint32_t>(std::lround(sampleRateHz * kTickSeconds));
    std::vector<float> left(framesPerTick);
    std::vector<float> right(framesPerTick);
    // The default 6 seconds gives 360 ticks; the summary reports ticks times kTickSeconds, so it
    // shows the duration rounded to whole ticks.
    const auto ticks = static_cast<long>(std::lround(request.seconds / kTickSeconds));
    for (long tick = 0; tick < ticks; ++tick) {
        // The samples are thrown away: pulling them is what drives the instrument and its view
        // forward.
        if (!pull.render(framesPerTick, left.data(), right.data()))
            return reportError("the audio engine is not running");
        mainQueue.advanceClock(kTickSeconds);
    }
    ui::HeadlessRenderer renderer;
    renderer.render(window.rootView());
    const std::vector<std::uint8_t> png = renderer.image().pngBytes();
    if (png.empty()) return reportError("the picture could not be encoded as PNG");
    if (!target->write(png, error) || !target->commit(error)) return reportError(error);
    if (!target->warning().empty()) reportWarning(target->warning());
    safeprint("MainScreenPicture : The main screen was drawn into " + request.pngFile.string());
    // Stops the engine and drains the queue so the stop's queued work runs before returning.
    hub->player->stopEngine();
    mainQueue.drain();
    char summary[96];
    std::snprintf(summary, sizeof summary, "drew the main screen at %dx%d after %.1f s of play into '", request.width,
                  request.height, static_cast<double>(ticks) * kTickSeconds);
    reportStatus(summary + request.pngFile.string() + "'");
    return 0;
}
