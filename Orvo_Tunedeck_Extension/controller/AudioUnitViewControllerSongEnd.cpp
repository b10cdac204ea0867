// The end of a song in the unit's player and the start of the next: the player says when it played the song's last
// event, and the next song waits until the instrument's sound has died away.

#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"

#include "shared/globals/Print.h"
#include "shared/playback/AUMIDISequencerDelegate.h"

#include <cmath>

namespace {

// The player's reports, passed on to the controller while it lives. The player owns its delegate and the controller
// owns the unit with its player: the reference back is weak.
class SongEnds final : public AUMIDISequencerDelegate {
public:
    explicit SongEnds(std::weak_ptr<AudioUnitViewController> controller) : controller_(std::move(controller)) {}

    void onSequencerEnd() override {
        if (const auto controller = controller_.lock()) controller->sequencerEnded();
    }
    void onSequencerLoop(std::int64_t) override {}
    void onSequencerFileLoaded() override {}

private:
    std::weak_ptr<AudioUnitViewController> controller_;
};

}  // namespace

void AudioUnitViewController::watchSongEnds() {
    audioUnit_->sequencer()->setDelegate(std::make_shared<SongEnds>(self()));
}

void AudioUnitViewController::sequencerEnded() {
    if (!audioUnit_) return;
    const auto& player = audioUnit_->sequencer();
    const auto tailSamples = static_cast<std::int64_t>(std::ceil(audioUnit_->tailTime() * player->samplerate()));
    songEnd_ = SongEnd{audioUnit_->currentSampletime(), tailSamples, player->transportSerial()};
    // The song was played to its end: the progress shows it whole until the next one starts.
    if (sliderProgress) sliderProgress->setValue(1.0f);
    if (tunedeckView) tunedeckView->setProgress(1.0f);
}

void AudioUnitViewController::followSongEnd() {
    if (!songEnd_ || !audioUnit_) return;
    const auto& player = audioUnit_->sequencer();
    if (player->transportSerial() != songEnd_->transportSerial) {
        // Started, stopped, paused or loaded since the end: what the user did stands.
        songEnd_.reset();
        return;
    }
    // The render clock of the unit's host: should it start again from 0, the tail is counted from there.
    const std::int64_t now = audioUnit_->currentSampletime();
    if (now < songEnd_->sampleTime) songEnd_->sampleTime = now;
    if (now - songEnd_->sampleTime < songEnd_->tailSamples) return;
    songEnd_.reset();
    sequencerComplete();
}

void AudioUnitViewController::sequencerComplete() {
    safeprint("sequencer complete");
    audioUnit_->sequencer()->stop();
    updatePlayButton();
    resetViews();
    loadSelectedFile();
}
