// The display loop: what the unit played, drained from its monitor into the panel and the overlay, and the file
// player's progress in the song's time.

#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"

#include <algorithm>

void AudioUnitViewController::onTimer() {
    if (!audioUnit_) return;
    showPlayed();
    // Without sound pulled nothing new comes to show: once what came is shown, the timer stops, so that a paused
    // window sleeps, until the host pulls sound again (hostPullChanged).
    if (!audioUnit_->hostPullsSound() && displaySettled() && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void AudioUnitViewController::showPlayed() {
    // Hidden or not, the window goes on to the next song.
    followSongEnd();
    if (audioUnit_->shouldBypassEffect() || !isViewLoaded()) return;
    const auto& monitor = audioUnit_->monitor();
    if (!isViewVisible(view())) {
        monitor->popMonitoring();
        counter = 0;
        return;
    }
    ++counter;
    while (const auto event = monitor->popMonitoring()) {
        showMonitoredEvent(*event);
    }
    // The overlay's bars sink with each drawing pass; once they are down, nothing is drawn until something plays.
    if (tunedeckOverlay->baseClass.hasActivity()) tunedeckOverlay->update();
    const auto& player = audioUnit_->sequencer();
    updateProgress(songTimeline().progressAt(static_cast<double>(player->sequencerPositionV())));
    // The player's state follows its commands with the next render call: the play button catches up here.
    if (tunedeckView->baseClass.isPlaying != player->isPlaying() ||
        tunedeckView->baseClass.isPlayAvailable != audioUnit_->hostPullsSound())
        updatePlayButton();
}

bool AudioUnitViewController::displaySettled() const {
    return audioUnit_->monitor()->getSize() == 0 && (!tunedeckOverlay || !tunedeckOverlay->baseClass.hasActivity());
}

void AudioUnitViewController::showMonitoredEvent(const AUMIDIEventEx& event) {
    const AUMIDIEvent record = event.event();
    const std::uint8_t status = record.data[0];
    const std::uint8_t c = status & 0x0F;
    const std::uint8_t d1 = record.data[1];
    const std::uint8_t d2 = record.data[2];
    switch (status & 0xF0) {
        case 0x80:
            tunedeckOverlay->setNote(c, d1, 0);
            break;
        case 0x90:
            tunedeckOverlay->setNote(c, d1, d2);
            break;
        case 0xB0:
            tunedeckOverlay->setController(c, d2);
            switch (d1) {
                case 0:
                    tunedeckView->setBankMSB(c, d2);
                    break;
                case 7:
                    tunedeckView->setVolume(c, d2);
                    break;
                case 10:
                    tunedeckView->setPan(c, d2);
                    break;
                case 32:
                    tunedeckView->setBankLSB(c, d2);
                    break;
                case 64:
                case 69:
                    if (d2 == 0) tunedeckOverlay->setNotesOff(c);
                    break;
                case 123:
                    tunedeckOverlay->setNotesOff(c);
                    break;
                default:
                    break;
            }
            break;
        case 0xC0:
            tunedeckView->setProgram(c, d1);
            break;
        case 0xE0:
            tunedeckOverlay->setController(c, d2);
            break;
        default:
            break;
    }
}

void AudioUnitViewController::updateProgress(double progress) {
    if (!audioUnit_ || !audioUnit_->sequencer()->isPlaying()) return;
    const auto shown = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    if (counter % 6 == 0 && sliderProgress) {
        sliderProgress->setValue(shown);
    }
    if (counter % 60 == 0) {
        tunedeckView->setProgress(shown);
    }
}

const SongTimeline& AudioUnitViewController::songTimeline() {
    const auto& player = audioUnit_->sequencer();
    const std::shared_ptr<const SequencerSong> song = player->playingSong();
    if (!song) {
        songTimeline_ = {};
    } else if (song->generation != songTimeline_.generation()) {
        songTimeline_ = SongTimeline(*song, player->samplerate());
    }
    return songTimeline_;
}

void AudioUnitViewController::updatePlayButton() {
    if (!audioUnit_ || !tunedeckView) return;
    const bool playing = audioUnit_->sequencer()->isPlaying();
    const bool available = audioUnit_->hostPullsSound();
    const std::string picture = playing ? "Pause Icon" : "Play Icon";
    if (buttonPlay && buttonPlay->imageName() != picture) {
        buttonPlay->setImageName(picture);
        showButtonPicture(*buttonPlay);
    }
    // A playing song can always be paused; one can only be started while the host pulls sound.
    if (buttonPlay && buttonPlay->isEnabled != (playing || available)) {
        buttonPlay->isEnabled = playing || available;
        buttonPlay->setNeedsDisplay();
    }
    tunedeckView->setPlaying(playing);
    tunedeckView->setPlayAvailable(available);
}

void AudioUnitViewController::resetViews() {
    if (tunedeckView) tunedeckView->reset();
    if (sliderProgress) sliderProgress->setValue(0.0f);
}
