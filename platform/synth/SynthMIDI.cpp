/*
 * Turns raw MIDI bytes into the library's message record and hands each one to the library's MIDI
 * handler. The coarse tuning held here is a coarse-tune generator on each melodic channel. It is
 * set again on a channel after the library has handled a Reset All Controllers for it.
 */
#include "platform/synth/SynthMIDI.h"

#include "sampler/src/bank/korvel_gen.h"
#include "sampler/src/synth/korvel_synth_midi.h"

namespace synth {

namespace {

constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kSystemMessages = 0xF0;
constexpr std::uint8_t kResetAllControllers = 121;

}  // namespace

void SynthMIDI::apply(korvel_synth_t* synth, const std::uint8_t* bytes, std::size_t length) noexcept {
    // Bytes below 0x80 are data bytes, not status bytes, and 0xF0 and above are system messages;
    // both are dropped, as is an empty message.
    if (length == 0 || bytes[0] < 0x80 || bytes[0] >= kSystemMessages) return;
    korvel_midi_message_t message{};
    message.status = bytes[0];
    message.type = bytes[0] & 0xF0;
    message.channel = bytes[0] & 0x0F;
    // Missing data bytes become 0, so a two-byte program change carries its program in param1 and
    // param2 stays 0.
    message.param1 = length > 1 ? bytes[1] & 0x7F : 0;
    message.param2 = length > 2 ? bytes[2] & 0x7F : 0;
    korvel_synth_handle_midi_event2(synth, nullptr, &message);
    // This runs after the library has handled the reset, so the tuning set here is the one left on
    // that channel.
    if (message.type == kControlChange && message.param1 == kResetAllControllers) tuneChannel(synth, message.channel);
}

void SynthMIDI::setCoarseTuning(korvel_synth_t* synth, int semitones) noexcept {
    coarseTuneSemitones_ = semitones;
    for (int channel = 0; channel < kMIDIChannels; ++channel) tuneChannel(synth, channel);
}

void SynthMIDI::tuneChannel(korvel_synth_t* synth, int channel) const noexcept {
    if (channel != kDrumChannel)
        korvel_synth_set_gen(synth, channel, GEN_COARSETUNE, static_cast<float>(coarseTuneSemitones_));
}

}  // namespace synth
