#include "shared/events/ChannelStates.h"

namespace {

using Field = ChannelStates::Channel::Field;

// Everything "reset all controllers" sets back.
constexpr std::uint16_t kControllerFields = Field::kModulation | Field::kVolume | Field::kPan | Field::kExpression |
                                            Field::kSustain | Field::kBend | Field::kSelection | Field::kBendRange |
                                            Field::kFineTune | Field::kCoarseTune;

}  // namespace

void ChannelStates::take(const std::uint8_t* bytes, std::size_t length) noexcept {
    if (length == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return;
    Channel& state = channels_[bytes[0] & 0x0F];
    const std::uint8_t data1 = length > 1 ? static_cast<std::uint8_t>(bytes[1] & 0x7F) : 0;
    const std::uint8_t data2 = length > 2 ? static_cast<std::uint8_t>(bytes[2] & 0x7F) : 0;
    switch (bytes[0] & 0xF0) {
        case 0xB0:
            if (length > 2) control(state, data1, data2);
            break;
        case 0xC0:
            if (length > 1) {
                state.program = data1;
                state.set |= Field::kProgram;
            }
            break;
        case 0xE0:
            if (length > 2) {
                state.bend = static_cast<std::uint16_t>(data1 | data2 << 7);
                state.set |= Field::kBend;
            }
            break;
        default:
            break;
    }
}

void ChannelStates::control(Channel& state, std::uint8_t controller, std::uint8_t value) noexcept {
    switch (controller) {
        case 0: state.bankMSB = value; state.set |= Field::kBankMSB; break;
        case 32: state.bankLSB = value; state.set |= Field::kBankLSB; break;
        case 1: state.modulation = value; state.set |= Field::kModulation; break;
        case 7: state.volume = value; state.set |= Field::kVolume; break;
        case 10: state.pan = value; state.set |= Field::kPan; break;
        case 11: state.expression = value; state.set |= Field::kExpression; break;
        case kSustain: state.sustain = value; state.set |= Field::kSustain; break;
        case kRegisteredMSB: state.selectionMSB = value; state.set |= Field::kSelection; break;
        case kRegisteredLSB: state.selectionLSB = value; state.set |= Field::kSelection; break;
        // A non-registered selection ends the registered one.
        case 98:
        case 99:
            state.selectionMSB = 127;
            state.selectionLSB = 127;
            state.set |= Field::kSelection;
            break;
        case kDataEntryMSB: dataEntry(state, true, value); break;
        case kDataEntryLSB: dataEntry(state, false, value); break;
        case 121: {
            const Channel fresh;
            const std::uint8_t bankMSB = state.bankMSB;
            const std::uint8_t bankLSB = state.bankLSB;
            const std::uint8_t program = state.program;
            const std::uint16_t set = state.set;
            state = fresh;
            state.bankMSB = bankMSB;
            state.bankLSB = bankLSB;
            state.program = program;
            state.set = static_cast<std::uint16_t>(set | kControllerFields);
            break;
        }
        default:
            break;
    }
}

// Data entry MSB sets a parameter's upper seven bits and clears the lower ones; LSB sets the lower seven.
void ChannelStates::dataEntry(Channel& state, bool msb, std::uint8_t value) noexcept {
    if (state.selectionMSB != 0) return;
    if (state.selectionLSB == 2) {
        // Coarse tuning counts whole semitones: its lower bits change nothing.
        if (msb) state.coarseTune = value;
        state.set |= Field::kCoarseTune;
        return;
    }
    if (state.selectionLSB > 1) return;
    std::array<std::uint8_t, 2>& target = state.selectionLSB == 0 ? state.bendRange : state.fineTune;
    if (msb) target = {value, 0};
    else target[1] = value;
    state.set |= state.selectionLSB == 0 ? Field::kBendRange : Field::kFineTune;
}

void ChannelStates::overlay(const ChannelStates& partial) noexcept {
    for (std::size_t index = 0; index < channels_.size(); ++index) {
        const Channel& from = partial.channels_[index];
        Channel& to = channels_[index];
        const std::uint16_t set = from.set;
        if ((set & Field::kBankMSB) != 0) to.bankMSB = from.bankMSB;
        if ((set & Field::kBankLSB) != 0) to.bankLSB = from.bankLSB;
        if ((set & Field::kProgram) != 0) to.program = from.program;
        if ((set & Field::kModulation) != 0) to.modulation = from.modulation;
        if ((set & Field::kVolume) != 0) to.volume = from.volume;
        if ((set & Field::kPan) != 0) to.pan = from.pan;
        if ((set & Field::kExpression) != 0) to.expression = from.expression;
        if ((set & Field::kSustain) != 0) to.sustain = from.sustain;
        if ((set & Field::kBend) != 0) to.bend = from.bend;
        if ((set & Field::kSelection) != 0) {
            to.selectionMSB = from.selectionMSB;
            to.selectionLSB = from.selectionLSB;
        }
        if ((set & Field::kBendRange) != 0) to.bendRange = from.bendRange;
        if ((set & Field::kFineTune) != 0) to.fineTune = from.fineTune;
        if ((set & Field::kCoarseTune) != 0) to.coarseTune = from.coarseTune;
        to.set |= set;
    }
}

void ChannelStates::clear(std::uint16_t mask) noexcept {
    forEach(mask, [&](std::uint8_t channel) { channels_[channel] = Channel{}; });
}

void ChannelStates::adopt(const ChannelStates& other, std::uint16_t mask) noexcept {
    forEach(mask, [&](std::uint8_t channel) { channels_[channel] = other.channels_[channel]; });
}
