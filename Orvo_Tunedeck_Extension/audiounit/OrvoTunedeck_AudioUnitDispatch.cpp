// Parameter dispatch: what a parameter change does beyond storing its value.

#include <algorithm>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeckRenderBlock.h"
#include "Orvo_Tunedeck_Extension/audiounit/ParameterDataByte.h"
#include "platform/synth/MIDISynthUnit.h"
#include "shared/globals/Print.h"
#include "shared/midievents/MIDIConstants.h"

namespace {

// Turns a parameter write into its effect. setParameter first lets setOption claim non-tree
// addresses, then stores tree values. It passes per-channel programs, banks, pans and levels to
// the sequencer through sendSetting, drives the mixer's mutes and the synthesizer's gain and
// tuning, and treats the panic address as a full reset. Per-channel parameters are groups of 16
// consecutive addresses, one per channel. updateParameters and initializeParameters feed values
// back through setParameter, while playTreeSettings hands the tree's settings to a synthesizer
// directly.
constexpr int64_t kVolume = 1001;
constexpr int64_t kTranspose = 1002;
constexpr int64_t kMutes = OrvoTunedeckRenderBlock::kFirstMuteAddress;
constexpr int64_t kLevels = 1032;
constexpr int64_t kPans = 1048;
constexpr int64_t kBanksMSB = 1064;
constexpr int64_t kBanksLSB = 1080;
constexpr int64_t kPrograms = 1096;
constexpr int64_t kPitchBends = 1112;
// Last address of the range from kPitchBends up that setParameter only stores in the tree, sending
// nothing.
constexpr int64_t kControllers2End = 1175;
constexpr int64_t kPanic = 1183;
// View options that reach the dispatch and do nothing here.
constexpr int64_t kSilentOptions[] = {1182, 1186, 1187};

constexpr uint8_t kChannels = 16;

// True for the 16 addresses from base up: inGroup(1050, kPans) holds, inGroup(1064, kPans) does
// not.
bool inGroup(int64_t address, int64_t base) { return address >= base && address < base + kChannels; }

// The per-channel start values, in the order initializeParameters writes them.
struct ChannelStart {
    int64_t base;
    float value;
};
// Group base and start value for each of the ten per-channel groups; initializeParameters applies
// each row to every channel.
constexpr ChannelStart kChannelStarts[] = {
    {1032, 0.79f}, {1048, 0.5f}, {1016, 0.0f}, {1064, 0.0f}, {1080, 0.0f},
    {1096, 0.0f},  {1112, 0.5f}, {1128, 0.0f}, {1144, 0.5f}, {1160, 0.5f},
};

}  // namespace

void OrvoTunedeck_AudioUnit::setParameter(int64_t index, float value) {
    // setOption takes the file-player and sound-set addresses, which the tree does not hold, and
    // nothing below runs for them.
    if (setOption(index, value)) {
        return;
    }
    const auto tree = parameters_->parameterTree;
    if (!tree) {
        debugprint("OrvoTunedeck_AudioUnit::setParameter() : ERROR: The parameter tree is nil.");
        return;
    }
    // A negative index is never looked up; it falls to the panic and error branches below and is
    // not forwarded to the kernel adapter.
    const auto parameter = index >= 0 ? tree->parameterWithAddress(static_cast<AUParameterAddress>(index)) : nullptr;
    if (parameter) {
        parameter->setValue(value);
        // The channel is (index - kMutes) modulo 16, which is the offset within a group whose base
        // lies a multiple of 16 above kMutes. Addresses below kMutes, such as kVolume and
        // kTranspose, get channel 0.
        const auto channel = static_cast<uint8_t>(index >= kMutes ? (index - kMutes) % kChannels : 0);
        const uint8_t byte = parameterDataByte(value);
        // Pitch bends and the groups after them up to kControllers2End are only stored. This
        // return, like the ones below it, also skips the kernel adapter call at the end.
        if (index >= kPitchBends && index <= kControllers2End) {
            return;
        }
        // Programs, banks, pans and levels are settings the player gives back to the synthesizer after its resets.
        if (inGroup(index, kPrograms)) {
            sequencer_->sendSetting(channel, STATUS_PROGRAM, byte, 0);
            return;
        }
        // The synthesizer takes a bank with the next program change: the channel's program follows its bank, so
        // the bank the tree holds sounds whichever of the two was written last.
        if (inGroup(index, kBanksLSB)) {
            bankLSB_[channel] = byte;
            sequencer_->sendSetting(channel, STATUS_CONTROLLER, CONTROLLER_BANKSELECT_LSB, byte);
            sendTreeProgram(channel);
            return;
        }
        if (inGroup(index, kBanksMSB)) {
            bankMSB_[channel] = byte;
            sequencer_->sendSetting(channel, STATUS_CONTROLLER, CONTROLLER_BANKSELECT_MSB, byte);
            sendTreeProgram(channel);
            return;
        }
        if (inGroup(index, kPans)) {
            sequencer_->sendSetting(channel, STATUS_CONTROLLER, CONTROLLER_PAN, byte);
            return;
        }
        if (inGroup(index, kLevels)) {
            sequencer_->sendSetting(channel, STATUS_CONTROLLER, CONTROLLER_VOLUME, byte);
            return;
        }
        if (inGroup(index, kMutes)) {
            // Only exactly 1.0 mutes, so 0.5 unmutes. Notes are turned off on all 16 channels
            // before the mixer mutes the one channel.
            if (value == 1.0f) {
                sendAllNotesOff();
                eventMixer_->mute(channel);
            } else {
                eventMixer_->unmute(channel);
            }
        } else if (index == kTranspose) {
            synth_->setParameter(kMIDISynthParameter_CoarseTuneSemitones, value);
        } else if (index == kVolume) {
            synth_->setParameter(kMIDISynthParameter_GainDecibels, mainVolumeDecibels(value));
        }
    } else if (index == kPanic) {
        sendAllNotesOff();
        sendAllSoundsOff();
        resetAllControllers();
        resetPrograms();
        setSynthGainAndTuning(getParameter(kVolume), getParameter(kTranspose));
    } else if (std::find(std::begin(kSilentOptions), std::end(kSilentOptions), index) == std::end(kSilentOptions)) {
        debugprint("OrvoTunedeck_AudioUnit::setParameter() : ERROR: A parameter with ID " + std::to_string(index) +
                   " could not be set.");
    }
    // Only addresses that fit an int32_t reach the kernel adapter.
    if (index >= 0 && index <= INT32_MAX) {
        kernelAdapter_->setParameterEx(static_cast<int32_t>(index), value);
    }
}

// Gain and tuning go to the unit's synthesizer. Per channel, level and pan are sent to the given
// synthesizer and kept by the sequencer; both banks and the program are only kept, not sent.
void OrvoTunedeck_AudioUnit::playTreeSettings(AUAudioUnit& synthesizer) {
    setSynthGainAndTuning(getParameter(kVolume), getParameter(kTranspose));
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        const uint8_t level = parameterDataByte(getParameter(kLevels + channel));
        const uint8_t pan = parameterDataByte(getParameter(kPans + channel));
        synthesizer.musicDeviceMIDIEvent(STATUS_CONTROLLER | channel, CONTROLLER_VOLUME, level, 0);
        synthesizer.musicDeviceMIDIEvent(STATUS_CONTROLLER | channel, CONTROLLER_PAN, pan, 0);
        sequencer_->keepSetting(channel, STATUS_CONTROLLER, CONTROLLER_VOLUME, level);
        sequencer_->keepSetting(channel, STATUS_CONTROLLER, CONTROLLER_PAN, pan);
        sequencer_->keepSetting(channel, STATUS_CONTROLLER, CONTROLLER_BANKSELECT_MSB,
                                parameterDataByte(getParameter(kBanksMSB + channel)));
        sequencer_->keepSetting(channel, STATUS_CONTROLLER, CONTROLLER_BANKSELECT_LSB,
                                parameterDataByte(getParameter(kBanksLSB + channel)));
        sequencer_->keepSetting(channel, STATUS_PROGRAM, parameterDataByte(getParameter(kPrograms + channel)), 0);
    }
}

void OrvoTunedeck_AudioUnit::sendTreeProgram(uint8_t channel) {
    const auto program = parameters_->parameterTree->parameterWithAddress(static_cast<AUParameterAddress>(kPrograms + channel));
    // The program is read through the kernel adapter, so the value sent is the one getParameter
    // would return for that address.
    sequencer_->sendSetting(channel, STATUS_PROGRAM, parameterDataByte(kernelAdapter_->valueForParameter(*program)), 0);
}

float OrvoTunedeck_AudioUnit::getParameter(int64_t index) {
    const auto tree = parameters_->parameterTree;
    if (!tree) {
        debugprint("OrvoTunedeck_AudioUnit::getParameter() : ERROR: The parameter tree is nil.");
        return 0.0f;
    }
    const auto parameter = index >= 0 ? tree->parameterWithAddress(static_cast<AUParameterAddress>(index)) : nullptr;
    if (!parameter) {
        debugprint("OrvoTunedeck_AudioUnit::getParameter() : ERROR: A parameter with ID " + std::to_string(index) +
                   " could not be found.");
        return 0.0f;
    }
    // A missing tree or address gives 0.0 after logging; values come from the kernel adapter, not
    // from the parameter object.
    return kernelAdapter_->valueForParameter(*parameter);
}

void OrvoTunedeck_AudioUnit::updateParameters() {
    const auto tree = parameters_->parameterTree;
    if (!tree) {
        debugprint("OrvoTunedeck_AudioUnit::updateParameters() : ERROR: The parameter tree is nil.");
        return;
    }
    // The tree's values go out again; they are no newer than a host event made after them that still waits. An
    // automated mute already rendered took effect in the mixer: the tree takes it first, so that the mute sent
    // again is that one and not the value before it.
    deliverRendered();
    // The Replay lives for the whole loop, so every setParameter call the loop makes runs under
    // it.
    const ParameterChangeOrder::Replay replay(*parameters_->changeOrder);
    for (const auto& parameter : tree->allParameters()) {
        // Each tree parameter is written back with its own value, so programs, banks, pans and
        // levels reach the sequencer again and mutes reach the mixer.
        setParameter(static_cast<int64_t>(parameter->address()), parameter->value());
    }
}

void OrvoTunedeck_AudioUnit::setSynthGainAndTuning(float volume, float transpose) {
    synth_->setParameter(kMIDISynthParameter_GainDecibels, mainVolumeDecibels(volume));
    synth_->setParameter(kMIDISynthParameter_CoarseTuneSemitones, transpose);
}

void OrvoTunedeck_AudioUnit::initializeParameters() {
    // Volume and transpose come first, then channel by channel the ten groups in table order;
    // channel 2, for example, gets 1034 = 0.79 and 1050 = 0.5 before its banks. unmuteAll
    // afterwards clears every mixer mute.
    setParameter(kVolume, kStartVolume);
    setParameter(kTranspose, kStartTranspose);
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        for (const ChannelStart& start : kChannelStarts) {
            setParameter(start.base + channel, start.value);
        }
    }
    eventMixer_->unmuteAll();
}

void OrvoTunedeck_AudioUnit::queue(uint8_t channel, uint8_t status, uint8_t data1, uint8_t data2) {
    // Unlike sendChecked, nothing is checked here; the bytes go to the sequencer as given.
    sequencer_->sendEvent(channel, status, data1, data2);
}

void OrvoTunedeck_AudioUnit::sendProgramChange(uint8_t channel, uint8_t program, int64_t) {
    // Only the program is sent, with no bank select before it, unlike the overload that takes msb
    // and lsb.
    queue(channel, STATUS_PROGRAM, program, 0);
}

void OrvoTunedeck_AudioUnit::sendController(uint8_t channel, uint8_t controller, uint8_t value, int64_t) {
    queue(channel, STATUS_CONTROLLER, controller, value);
}

void OrvoTunedeck_AudioUnit::sendAllNotesOff() {
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        queue(channel, STATUS_CONTROLLER, CONTROLLER_NOTES_OFF, 0);
    }
    safeprint("OrvoTunedeck_AudioUnit::sendAllNotesOff()");
}

void OrvoTunedeck_AudioUnit::sendAllSoundsOff() {
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        queue(channel, STATUS_CONTROLLER, CONTROLLER_SOUNDS_OFF, 0);
    }
    safeprint("OrvoTunedeck_AudioUnit::sendAllSoundsOff()");
}

void OrvoTunedeck_AudioUnit::resetAllControllers() {
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        queue(channel, STATUS_CONTROLLER, CONTROLLER_RESET_CONTROLLERS, 0);
    }
}

void OrvoTunedeck_AudioUnit::resetPrograms() {
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        queue(channel, STATUS_PROGRAM, 0, 0);
    }
}

void OrvoTunedeck_AudioUnit::setVelocities(const std::vector<uint8_t>& values) {
    VelocityTable table = eventMixer_->velocities();
    // At most the table's size is copied and the rest stays as it was: three values change entries
    // 0 to 2 only.
    std::copy_n(values.begin(), std::min(values.size(), table.size()), table.begin());
    eventMixer_->setVelocities(table);
}
