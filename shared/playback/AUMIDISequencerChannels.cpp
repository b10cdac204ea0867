/*
 * Builds MIDI commands on the calling thread and pushes them to the render thread, which plays the
 * songs and applies channel masks and kept settings. Single channel messages are keyed to a
 * channel by adding it to the status byte, sysex goes through as raw bytes, and channel settings
 * are checked against KeptChannelSettings before they are queued. Mute, unmute and solo edit a
 * local copy of the channel mask and then push the whole mask, so channelFilter() reads that copy.
 * setChannel() rebuilds the loaded and staged songs onto one channel and retains them until
 * collect() finds the render thread done with them.
 */
#include "shared/playback/AUMIDISequencer.h"

#include <cstring>

#include "platform/audiounit/MIDIMessageLength.h"
#include "shared/playback/KeptChannelSettings.h"
#include "shared/globals/Print.h"

// Messages queued for the next cycle, and the channel controls: the player's channel, mute, solo and the status
// filter.

namespace {

// Controller numbers sent with status 0xB0: all notes off, reset all controllers, and the sustain
// pedal.
constexpr std::uint8_t kAllNotesOff = 123;
constexpr std::uint8_t kResetAllControllers = 121;
constexpr std::uint8_t kSustain = 64;

}  // namespace

// Queued messages

void AUMIDISequencer::queueMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, bool setting) {
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::Message;
    // Marks the message as a channel setting, as sendSetting() does; the three-argument calls send
    // plain messages.
    command.flag = setting;
    command.eventType = AURenderEventMIDI;
    command.cable = kCable;
    // The length follows from the status, so data bytes the message type does not use are carried
    // but not counted.
    command.length = midiMessageLength(status);
    command.bytes[0] = status;
    command.bytes[1] = data1;
    command.bytes[2] = data2;
    push(command);
}

void AUMIDISequencer::queueChannelMask() {
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::SetChannelMask;
    command.mask = channelMask_;
    push(command);
}

void AUMIDISequencer::sendEvent(std::uint8_t channel, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // The sum is taken in unsigned so that an overflow can be seen, e.g. 0xB0 + 3 = 0xB3 is sent,
    // while 0xF0 + 16 = 0x100 is rejected.
    const unsigned statusByte = unsigned{status} + channel;
    if (statusByte > 0xFF) {
        debugprint("AUMIDISequencer::sendEvent() : ERROR: The status " + std::to_string(status) + " plus the channel " +
                   std::to_string(channel) + " does not fit in a byte; the message is not sent.");
        return;
    }
    queueMessage(static_cast<std::uint8_t>(statusByte), data1, data2);
}

bool AUMIDISequencer::checkSetting(std::uint8_t channel, std::uint8_t status, std::uint8_t data1) {
    // The status must be the bare type with channel bits zero, e.g. 0xB0 with controller 7 on
    // channel 3 passes, while 0xB3 is rejected here whatever the channel argument.
    if (channel >= 16 || (status & 0x0F) != 0 || !KeptChannelSettings::isSetting(status, data1)) {
        debugprint("AUMIDISequencer::sendSetting() : ERROR: The status " + std::to_string(status) + " on channel " +
                   std::to_string(channel) + " with data " + std::to_string(data1) +
                   " is no channel setting; the message is not sent.");
        return false;
    }
    return true;
}

void AUMIDISequencer::sendSetting(std::uint8_t channel, std::uint8_t status, std::uint8_t data1,
                                  std::uint8_t data2) {
    if (checkSetting(channel, status, data1)) {
        // checkSetting() has bounded channel to 0..15 and the low nibble to zero, so the sum
        // cannot overflow a byte.
        queueMessage(static_cast<std::uint8_t>(status + channel), data1, data2, true);
    }
}

void AUMIDISequencer::keepSetting(std::uint8_t channel, std::uint8_t status, std::uint8_t data1,
                                  std::uint8_t data2) {
    // Unlike sendSetting() nothing is sent: the render thread only records the value as the
    // channel's setting.
    if (!checkSetting(channel, status, data1)) return;
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::KeepSetting;
    command.bytes[0] = static_cast<std::uint8_t>(status + channel);
    command.bytes[1] = data1;
    command.bytes[2] = data2;
    push(command);
}

void AUMIDISequencer::restoreSettings() {
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::RestoreSettings;
    push(command);
}

void AUMIDISequencer::sendEvent(const std::vector<std::uint8_t>& data) {
    // The bytes are copied into the command's fixed buffer, so anything longer than kMaxBytes, and
    // an empty message, is refused.
    if (data.empty() || data.size() > SequencerCommand::kMaxBytes) {
        debugprint("AUMIDISequencer::sendEvent() : ERROR: A message of " + std::to_string(data.size()) +
                   " bytes cannot be sent (1 to " + std::to_string(SequencerCommand::kMaxBytes) + " bytes).");
        return;
    }
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::Message;
    command.eventType = AURenderEventMIDISysEx;
    command.cable = 0;
    command.length = static_cast<std::uint16_t>(data.size());
    std::memcpy(command.bytes, data.data(), data.size());
    push(command);
}

void AUMIDISequencer::allNotesOff(std::uint8_t channel) {
    sendEvent(channel, 0xB0, kAllNotesOff, 0);
}

void AUMIDISequencer::allNotesOff() {
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::AllNotesOff;
    push(command);
}

void AUMIDISequencer::allSoundsOff(std::uint8_t channel) {
    allNotesOff(channel);
}

void AUMIDISequencer::allSoundsOff() {
    allNotesOff();
}

void AUMIDISequencer::resetProgram(std::uint8_t channel) {
    sendEvent(channel, 0xC0, 0, 0);
}

void AUMIDISequencer::resetPrograms() {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        resetProgram(channel);
    }
}

// Reset all controllers is followed by an explicit sustain off for the channel.
void AUMIDISequencer::resetControllers(std::uint8_t channel) {
    sendEvent(channel, 0xB0, kResetAllControllers, 0);
    sendEvent(channel, 0xB0, kSustain, 0);
}

void AUMIDISequencer::resetControllers() {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        resetControllers(channel);
    }
}

// Channel control

void AUMIDISequencer::setChannel(std::uint8_t channel) {
    if (channel >= 16) {
        debugprint("AUMIDISequencer::ERROR: The channel is invalid.");
        return;
    }
    currentChannel_ = channel;
    // Both the playing and the staged song are rebuilt; a slot that holds no song is skipped.
    for (Loaded* held : {&loaded_, &staged_}) {
        if (!held->song) {
            continue;
        }
        auto song = std::make_shared<SequencerSong>();
        // Each rebuilt song gets a fresh generation, so collect() and playingSong() can tell it
        // apart from the song it replaces.
        song->generation = nextGeneration_++;
        song->events.reserve(held->song->size());
        for (const auto& event : held->song->events) {
            song->events.push_back(copyEvent(*event, channel));
        }
        song->prepare();
        SequencerCommand command;
        command.kind = SequencerCommand::Kind::ReplaceSong;
        // The command names the generation of the song being replaced so the render thread can
        // match it; value 1.0 is the timing ratio, left unchanged because only the channel
        // changes.
        command.generation = held->song->generation;
        command.value = 1.0;
        // The song is retained with the serial one past the last issued, and collect() keeps it
        // until the render thread's applied serial reaches that.
        held->song = retain(song, issuedSerial_ + 1);
        command.song = held->song.get();
        push(command);
    }
}

void AUMIDISequencer::mute(std::uint8_t channel) {
    if (channel < 16) {
        // Clearing the bit stops the channel's playback, and the all notes off below ends the
        // notes that are already sounding.
        channelMask_ &= ~(1U << channel);
        queueChannelMask();
    }
    // Sent whatever the channel number; the range is checked only for the mask.
    sendEvent(channel, 0xB0, kAllNotesOff, 0);
}

void AUMIDISequencer::unmute(std::uint8_t channel) {
    if (channel < 16) {
        channelMask_ |= 1U << channel;
        queueChannelMask();
    }
}

void AUMIDISequencer::unmuteAll() {
    channelMask_ = kAllChannels;
    queueChannelMask();
}

void AUMIDISequencer::muteAll() {
    channelMask_ = 0;
    queueChannelMask();
    // Besides the empty mask, one render-side command stops the notes on every channel.
    allNotesOff();
}

void AUMIDISequencer::solo(std::uint8_t channel) {
    unmuteAll();
    for (std::uint8_t other = 0; other < 16; ++other) {
        if (other != channel) {
            sendEvent(other, 0xB0, kAllNotesOff, 0);
        }
    }
}

void AUMIDISequencer::transpose(int) {}

void AUMIDISequencer::setStatusFilter(const std::vector<std::uint8_t>& statuses) {
    SequencerCommand command;
    command.kind = SequencerCommand::Kind::SetStatusMask;
    for (const std::uint8_t status : statuses) {
        // Each status sets the bit of its high nibble, so 0x90 and 0x93 both set bit 9, and the
        // channel part of a status does not narrow the filter.
        command.mask |= 1U << (status >> 4);
    }
    push(command);
}

std::vector<std::uint8_t> AUMIDISequencer::channelFilter() const {
    std::vector<std::uint8_t> channels;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        // Bit n of the local mask stands for channel n, e.g. a mask of 0b101 gives channels 0 and
        // 2.
        if ((channelMask_ & (1U << channel)) != 0) {
            channels.push_back(channel);
        }
    }
    return channels;
}
