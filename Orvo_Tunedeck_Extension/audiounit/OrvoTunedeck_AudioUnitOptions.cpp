// Options: values that hosts write to addresses the parameter tree does not hold.

#include <string>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/catalogue/SoundSet.h"
#include "shared/globals/Print.h"

bool OrvoTunedeck_AudioUnit::setOption(int64_t address, float value) {
    if (address == kFilePlayerOption) {
        hostStopped_ = value < 0.5f;
        if (value < 0.5f && isSequencerPlaying()) {
            pauseSequencer();
            pausedForHost_ = sequencer_->transportSerial();
        } else if (value >= 0.5f && pausedForHost_) {
            // A player someone stopped, paused or started since stays as they left it.
            if (*pausedForHost_ == sequencer_->transportSerial()) continueSequencer();
            pausedForHost_.reset();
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
