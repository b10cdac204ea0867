/*
 * Runs the plug-in's audio unit and view controller without a host, capturing what they render.
 * The constructor points the documents folder at the given path, sets the output to stereo at
 * `kRateHz`, allocates render resources, picks the peer bank's sound set and attaches a view
 * controller. `play` selects a song through the controller as a tap would. `render` pulls cycles
 * through the render block into `stereo_`, draining the main queue after each one. `from` turns
 * the captured frames into a `SongSignal`.
 */
#include "tests/peer/WindowPlayer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dispatch/MainQueue.h"
#include "tests/peer/PeerComparison.h"
#include "tests/support/HeldFileWorker.h"

namespace peertest {

namespace {

// The sound set row of the peer's bank (soundfont6.sf2).
constexpr float kPeerBankSoundSet = 3.0f;

}  // namespace

WindowPlayer::WindowPlayer(const std::filesystem::path& documents) {
    environment_.set("TUNEDECK_DOCUMENTS", documents.string());
    unit_ = std::make_shared<OrvoTunedeck_AudioUnit>();
    // The cycle size and output format are set before `allocateRenderResources`, and the render
    // block is fetched after it.
    unit_->setMaximumFramesToRender(kWindowCycleFrames);
    EXPECT_TRUE(unit_->outputBusses()[0]->setFormat(AudioFormat::standard(kRateHz, 2)));
    unit_->allocateRenderResources();
    renderBlock_ = unit_->renderBlock();
    unit_->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, kPeerBankSoundSet);
    controller_ = AudioUnitViewController::create();
    controller_->setAudioUnit(unit_);
    // Draining here runs whatever attaching the controller queued on the main queue before any
    // song is played.
    dispatch::MainQueue::shared().drain();
}

WindowPlayer::~WindowPlayer() {
    // The main queue is drained both before and after the controller and unit are released.
    dispatch::MainQueue::shared().drain();
    controller_.reset();
    unit_.reset();
    dispatch::MainQueue::shared().drain();
}

bool WindowPlayer::play(const std::filesystem::path& song) {
    controller_->onMIDIFileSelect(0, song.string());
    // Returns whether the controller was still loading right after the selection, meaning the file
    // was read away from the call. After `finishFileWork`, loading must be over and the unit's
    // current file must be the song.
    const bool readAway = controller_->isLoadingFile();
    testsupport::finishFileWork();
    EXPECT_FALSE(controller_->isLoadingFile());
    EXPECT_EQ(unit_->getCurrentFile(), song.string()) << "the song tapped plays";
    return readAway;
}

void WindowPlayer::render(double seconds, const std::function<bool()>& until) {
    std::vector<float> left(kWindowCycleFrames), right(kWindowCycleFrames);
    // `done` counts whole cycles, so rendering rounds up to a cycle boundary. `until` is checked
    // after each cycle, so at least one cycle renders whenever `seconds` is above 0.
    for (double done = 0.0; done < seconds;) {
        AudioBufferList buffers = stereoBufferList(left.data(), right.data(), kWindowCycleFrames);
        AudioTimeStamp timestamp;
        // The first cycle starts after sample time 0: cycles at or before it schedule nothing of a song.
        timestamp.mSampleTime = static_cast<double>(kWindowCycleFrames + frames());
        AudioUnitRenderActionFlags flags = 0;
        EXPECT_EQ(renderBlock_(&flags, &timestamp, kWindowCycleFrames, 0, &buffers, nullptr, nullptr),
                  foundation::noErr);
        // Interleaves the two channel buffers into `stereo_` as left/right pairs.
        for (unsigned i = 0; i < kWindowCycleFrames; ++i) stereo_.insert(stereo_.end(), {left[i], right[i]});
        // Draining after every cycle lets work posted during the render run before the next cycle.
        dispatch::MainQueue::shared().drain();
        done += kWindowCycleFrames / kRateHz;
        if (until()) break;
    }
}

SongSignal WindowPlayer::from(std::size_t from, std::size_t to) const {
    // `to` is capped at the captured frames, doubled to count samples. `from` becomes the signal's
    // skipped frames, so its times count from that frame.
    const std::vector<float> part(stereo_.begin(),
                                  stereo_.begin() + static_cast<std::ptrdiff_t>(2 * std::min(to, frames())));
    return SongSignal(part, kRateHz, from);
}

}  // namespace peertest
