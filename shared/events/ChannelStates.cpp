/*
 * Folds channel messages into per-channel state: take() decodes the status byte and routes
 * controllers through control(), which stores the value and then updates bank select, parameter
 * selection, registered data or generator offsets. Each change also raises a bit in Channel::set
 * or controllersSet, and overlay() copies only what those bits mark, so a state built from part of
 * a song can be laid over a start state.
 */
#include "shared/events/ChannelStates.h"
#include "shared/events/ChannelControllerNumbers.h"

#include <algorithm>
#include <climits>

namespace {

using Channel = ChannelStates::Channel;
using Field = Channel::Field;

using namespace channelcontrollers;

// Everything "reset all controllers" sets back but the controllers.
constexpr std::uint16_t kResetFields = Field::kBend | Field::kSelection | Field::kBendRange | Field::kFineTune |
                                       Field::kCoarseTune | Field::kGenerators;

// Registered parameter numbers as MSB * 128 + LSB, so only MSB 0 reaches them.
enum Registered { kBendRange = 0, kFineTune = 1, kCoarseTune = 2 };

void setController(Channel& state, std::uint8_t controller, std::uint8_t value) noexcept {
    state.controllers[controller] = value;
    state.controllersSet.set(controller);
}

// The registered parameter's present value as the 14-bit data that sets it.
int registeredData(const Channel& state, int parameter) noexcept {
    switch (parameter) {
        // Packs the stored parts back into 14 bits: the default bend range {2, 0} gives 256 and
        // coarse tuning 64 gives 8192.
        case kBendRange: return state.bendRange[0] * 128 + state.bendRange[1];
        case kFineTune: return state.fineTune;
        default: return state.coarseTune * 128;
    }
}

void setRegistered(Channel& state, int parameter, int data) noexcept {
    switch (parameter) {
        case kBendRange:
            // Splits 14 bits into semitones and cents: 306 gives {2, 50}.
            state.bendRange = {static_cast<std::uint8_t>(data >> 7), static_cast<std::uint8_t>(data & 127)};
            state.set |= Field::kBendRange;
            break;
        case kFineTune:
            state.fineTune = static_cast<std::uint16_t>(data);
            state.set |= Field::kFineTune;
            break;
        default:
            // Coarse tuning counts whole semitones: its lower bits carry nothing.
            state.coarseTune = static_cast<std::uint8_t>(data >> 7);
            state.set |= Field::kCoarseTune;
            break;
    }
}

// Controller 6, 38, 96 or 97 on the selected registered parameter: data entry MSB sets the upper seven bits and
// clears the lower ones, LSB sets the lower seven, increment and decrement move the upper seven within 0..127.
void registeredDataEntry(Channel& state, std::uint8_t controller, std::uint8_t value) noexcept {
    // E.g. 101 = 0, 100 = 1 selects 1 (fine tuning); 127 and 127 give 16383, which the check below
    // leaves unchanged.
    const int parameter = state.controllers[kRegisteredMSB] * 128 + state.controllers[kRegisteredLSB];
    if (parameter != kBendRange && parameter != kFineTune && parameter != kCoarseTune) return;
    const int data = registeredData(state, parameter);
    switch (controller) {
        case kDataEntryMSB: setRegistered(state, parameter, value * 128); break;
        // Keeps the present upper seven bits, so MSB then LSB builds the whole value.
        case kDataEntryLSB: setRegistered(state, parameter, (data >> 7) * 128 + value); break;
        default: {
            const int step = controller == kDataIncrement ? 1 : -1;
            // Increment on bend range {2, 50} (306) gives 3 * 128 + 50, that is {3, 50}; at 127 or
            // at 0 the clamp leaves the upper bits as they are.
            setRegistered(state, parameter, std::clamp((data >> 7) + step, 0, 127) * 128 + (data & 127));
            break;
        }
    }
}

// Data entry MSB without a registered selection: parameter 120 sets the offset of the generator its LSB steps
// selected, from both data entry controllers.
void generatorDataEntry(Channel& state) noexcept {
    // Only while 99 holds 120 and the last controller 98 was a plain 0 to 99 step; after a 100,
    // 101 or 102 step data entry changes nothing.
    if (state.controllers[kNonRegisteredMSB] != kGeneratorParameter || state.controllers[kNonRegisteredLSB] > 99) return;
    const int generator = state.generatorSelect;
    // Stepping can take generatorSelect past the table's 106 entries; such numbers are dropped.
    if (generator < 0 || generator >= ChannelStates::kGenerators) return;
    // Both data entry controllers are read as they stand when the MSB arrives, so an LSB sent
    // earlier counts: MSB 1 with LSB 5 stores 133.
    state.generators[static_cast<std::size_t>(generator)] =
        static_cast<std::uint16_t>(state.controllers[kDataEntryLSB] + state.controllers[kDataEntryMSB] * 128);
    state.generatorsSet.set(static_cast<std::size_t>(generator));
    state.set |= Field::kGenerators;
}

// Controller 98 under parameter 120 adds to the generator number: up to 99 by its value, 100, 101 and 102 by 100,
// 1000 and 10000.
void selectGenerator(Channel& state, std::uint8_t value) noexcept {
    if (state.controllers[kNonRegisteredMSB] != kGeneratorParameter) return;
    int step = 0;
    // Values 103 to 127 add nothing; steps 100 then 5 select generator 105.
    if (value <= 99) step = value;
    else if (value == 100) step = 100;
    else if (value == 101) step = 1000;
    else if (value == 102) step = 10000;
    // The sum is capped rather than wrapped: repeated 102 steps stop at 32767.
    state.generatorSelect = static_cast<std::int16_t>(std::min(state.generatorSelect + step, SHRT_MAX));
}

void resetAllControllers(Channel& state) noexcept {
    // A default Channel holds the reset values; program, bank and the waiting bank select are left
    // alone.
    const Channel fresh;
    state.controllers = fresh.controllers;
    // All controllers are marked set so that overlay() carries the whole reset array over the
    // start state's values.
    state.controllersSet.set();
    state.bend = fresh.bend;
    state.registered = fresh.registered;
    state.generatorSelect = fresh.generatorSelect;
    state.bendRange = fresh.bendRange;
    state.fineTune = fresh.fineTune;
    state.coarseTune = fresh.coarseTune;
    state.generators = fresh.generators;
    // The generators are emptied but flagged through kResetFields, so overlay() copies the empty
    // table over as well.
    state.generatorsSet.reset();
    state.set |= kResetFields;
}

void control(Channel& state, std::uint8_t controller, std::uint8_t value) noexcept {
    // Handled before the range check because 121 lies outside the stored controllers.
    if (controller == kResetAllControllers) {
        resetAllControllers(state);
        return;
    }
    if (controller >= ChannelStates::kControllers) return;
    setController(state, controller, value);
    switch (controller) {
        case kBankSelectMSB:
            // Bank select only waits; the program change under 0xC0 moves it into bankMSB and
            // bankLSB.
            state.waitingBankMSB = value;
            state.set |= Field::kWaitingBankMSB;
            break;
        case kBankSelectLSB:
            state.waitingBankLSB = value;
            state.set |= Field::kWaitingBankLSB;
            break;
        case kDataEntryMSB:
            if (state.registered) registeredDataEntry(state, controller, value);
            else generatorDataEntry(state);
            break;
        case kDataEntryLSB:
        case kDataIncrement:
        case kDataDecrement:
            // Under a non-registered selection these are stored as controllers only.
            if (state.registered) registeredDataEntry(state, controller, value);
            break;
        case kNonRegisteredLSB:
            // Each 98 adds to the generator number rather than replacing it.
            state.registered = false;
            selectGenerator(state, value);
            state.set |= Field::kSelection;
            break;
        case kNonRegisteredMSB:
            state.registered = false;
            // A new parameter MSB restarts the generator count at zero and clears the stored LSB
            // to match.
            setController(state, kNonRegisteredLSB, 0);
            state.generatorSelect = 0;
            state.set |= Field::kSelection;
            break;
        case kRegisteredLSB:
        case kRegisteredMSB:
            // A registered selection ends the non-registered one.
            setController(state, kNonRegisteredLSB, 0);
            setController(state, kNonRegisteredMSB, 0);
            state.generatorSelect = 0;
            state.registered = true;
            state.set |= Field::kSelection;
            break;
        default:
            break;
    }
}

}  // namespace

void ChannelStates::take(const std::uint8_t* bytes, std::size_t length) noexcept {
    // A data byte in first place or a system message (0xF0 and up) is no channel message.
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
                // The synthesizer takes the waiting bank select with the program change.
                state.program = data1;
                state.bankMSB = state.waitingBankMSB;
                state.bankLSB = state.waitingBankLSB;
                state.set |= Field::kProgram;
                // The chosen-bank flags rise only when a bank select was taken before this program
                // change; overlay() relies on them.
                if ((state.set & Field::kWaitingBankMSB) != 0) state.set |= Field::kChosenBankMSB;
                if ((state.set & Field::kWaitingBankLSB) != 0) state.set |= Field::kChosenBankLSB;
            }
            break;
        case 0xE0:
            if (length > 2) {
                // LSB first: data1 0 with data2 64 gives 8192, the centre.
                state.bend = static_cast<std::uint16_t>(data1 | data2 << 7);
                state.set |= Field::kBend;
            }
            break;
        default:
            break;
    }
}

void ChannelStates::overlay(const ChannelStates& partial) noexcept {
    for (std::size_t index = 0; index < channels_.size(); ++index) {
        const Channel& from = partial.channels_[index];
        Channel& to = channels_[index];
        const std::uint16_t set = from.set;
        if ((set & Field::kProgram) != 0) {
            to.program = from.program;
            // Read before partial's waiting bank replaces to's below, so a program partial chose
            // without a bank select of its own takes the start state's waiting bank.
            to.bankMSB = (set & Field::kChosenBankMSB) != 0 ? from.bankMSB : to.waitingBankMSB;
            to.bankLSB = (set & Field::kChosenBankLSB) != 0 ? from.bankLSB : to.waitingBankLSB;
        }
        if ((set & Field::kWaitingBankMSB) != 0) to.waitingBankMSB = from.waitingBankMSB;
        if ((set & Field::kWaitingBankLSB) != 0) to.waitingBankLSB = from.waitingBankLSB;
        for (int controller = 0; controller < kControllers; ++controller) {
            if (from.controllersSet.test(static_cast<std::size_t>(controller))) {
                to.controllers[static_cast<std::size_t>(controller)] = from.controllers[static_cast<std::size_t>(controller)];
            }
        }
        if ((set & Field::kBend) != 0) to.bend = from.bend;
        if ((set & Field::kSelection) != 0) {
            to.registered = from.registered;
            to.generatorSelect = from.generatorSelect;
        }
        if ((set & Field::kBendRange) != 0) to.bendRange = from.bendRange;
        if ((set & Field::kFineTune) != 0) to.fineTune = from.fineTune;
        if ((set & Field::kCoarseTune) != 0) to.coarseTune = from.coarseTune;
        if ((set & Field::kGenerators) != 0) {
            // The whole table and its bits go over, so a reset in partial empties the generators
            // here too.
            to.generators = from.generators;
            to.generatorsSet = from.generatorsSet;
        }
        // The flags accumulate so that the result can itself be overlaid onto another state.
        to.controllersSet |= from.controllersSet;
        to.set |= set;
    }
}

void ChannelStates::clear(std::uint16_t mask) noexcept {
    forEach(mask, [&](std::uint8_t channel) { channels_[channel] = Channel{}; });
}

void ChannelStates::adopt(const ChannelStates& other, std::uint16_t mask) noexcept {
    forEach(mask, [&](std::uint8_t channel) { channels_[channel] = other.channels_[channel]; });
}

std::optional<std::uint8_t> ChannelStates::pedalSetBy(std::uint8_t status, std::uint8_t data1,
                                                       std::uint8_t data2) noexcept {
    if ((status & 0xF0) != 0xB0) return std::nullopt;
    // Any channel: the low nibble of the status byte is not examined.
    if (data1 == kSustain) return data2;
    if (data1 == kResetAllControllers) return 0;
    return std::nullopt;
}
