// Options: values that hosts write to addresses the parameter tree does not hold.

#include <string>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/catalogue/SoundSet.h"
#include "platform/dispatch/MainQueue.h"
#include "shared/globals/Print.h"

bool OrvoTunedeck_AudioUnit::setOption(int64_t address, float value) {
    if (address == kFilePlayerOption) {
        const bool pulls = value >= 0.5f;
        dispatch::MainQueue& queue = dispatch::MainQueue::shared();
        if (queue.isDrivingThread()) {
            takeHostPull(pulls);
        } else {
            // A host may say so from a thread of its own: the player and the view belong to the main queue.
            queue.async([this, alive = std::weak_ptr<bool>(alive_), pulls] {
                if (alive.lock()) takeHostPull(pulls);
            });
        }
        return true;
    }
    if (address != kSoundSetOption) {
        return false;
    }
    const std::optional<std::string_view> code = soundSetCodeForRow(value);
    if (!code) {
        safeprint("OrvoTunedeck_AudioUnit::setOption() : ERROR: There is no sound set in row " +
                  std::to_string(value) + ".");
        return true;
    }
    loadSoundfontMode(std::string(*code));
    return true;
}

void OrvoTunedeck_AudioUnit::takeHostPull(bool pulls) {
    hostStopped_ = !pulls;
    if (!pulls && isSequencerPlaying()) {
        pauseSequencer();
        pausedForHost_ = sequencer_->transportSerial();
    } else if (pulls && pausedForHost_) {
        // A player someone stopped, paused or started since stays as they left it.
        if (*pausedForHost_ == sequencer_->transportSerial()) continueSequencer();
        pausedForHost_.reset();
    }
    hostPullChanged();
}
