// ChannelStates::restore(): the messages that give a channel back what it holds, in an order the synthesizer takes
// them in without one undoing another.

#include "shared/events/ChannelStates.h"
#include "shared/events/ChannelControllerNumbers.h"

#include <algorithm>

namespace {

using namespace channelcontrollers;

// A registered parameter number that data entry changes nothing of.
constexpr std::uint8_t kNullParameter = 127;

// Controllers restored by steps of their own rather than as plain values.
constexpr bool restoredApart(int controller) noexcept {
    switch (controller) {
        case kBankSelectMSB:
        case kBankSelectLSB:
        case kDataEntryMSB:
        case kDataEntryLSB:
        case kSustain:
        case kDataIncrement:
        case kDataDecrement:
        case kNonRegisteredLSB:
        case kNonRegisteredMSB:
        case kRegisteredLSB:
        case kRegisteredMSB:
            return true;
        default:
            return false;
    }
}

// What a step of controller 98 under parameter 120 adds to the generator number.
int selectionStep(std::uint8_t value) noexcept {
    if (value <= 99) return value;
    if (value == 100) return 100;
    if (value == 101) return 1000;
    if (value == 102) return 10000;
    return 0;
}

}  // namespace

void ChannelStates::restoreChannel(std::uint8_t channel, SendFunction sendTo, void* context) const noexcept {
    const Channel& state = channels_[channel];
    const Channel reset;
    const auto status = static_cast<std::uint8_t>(0xB0 | channel);
    const auto cc = [&](std::uint8_t controller, std::uint8_t value) { sendTo(context, status, controller, value); };
    const auto held = [&](std::uint8_t controller) { return state.controllers[controller]; };

    cc(kResetAllControllers, 0);
    cc(kBankSelectMSB, state.bankMSB);
    cc(kBankSelectLSB, state.bankLSB);
    sendTo(context, static_cast<std::uint8_t>(0xC0 | channel), state.program, 0);
    // A bank select the song sent after its last program change waits for the next one.
    if (state.waitingBankMSB != state.bankMSB || state.waitingBankLSB != state.bankLSB) {
        cc(kBankSelectMSB, state.waitingBankMSB);
        cc(kBankSelectLSB, state.waitingBankLSB);
    }
    // A reset the song sent after its bank select cleared controllers 0 and 32 and left the bank select waiting:
    // only a reset gives the synthesizer that again, before the controllers that it would clear go out.
    if (held(kBankSelectMSB) != state.waitingBankMSB || held(kBankSelectLSB) != state.waitingBankLSB) {
        cc(kResetAllControllers, 0);
        if (held(kBankSelectMSB) != 0) cc(kBankSelectMSB, held(kBankSelectMSB));
        if (held(kBankSelectLSB) != 0) cc(kBankSelectLSB, held(kBankSelectLSB));
    }
    for (std::uint8_t controller = 0; controller < kControllers; ++controller) {
        if (!restoredApart(controller) && held(controller) != reset.controllers[controller]) cc(controller, held(controller));
    }
    if (state.bend != reset.bend) {
        sendTo(context, static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(state.bend & 0x7F),
               static_cast<std::uint8_t>(state.bend >> 7));
    }

    // What the data entry controllers hold after each step, and whether a step left a parameter selected.
    std::uint8_t entryMSB = 0;
    std::uint8_t entryLSB = 0;
    bool selected = false;
    const auto registered = [&](std::uint8_t number, std::uint8_t msb, const std::uint8_t* lsb) {
        cc(kRegisteredMSB, 0);
        cc(kRegisteredLSB, number);
        cc(kDataEntryMSB, msb);
        entryMSB = msb;
        if (lsb != nullptr) {
            cc(kDataEntryLSB, *lsb);
            entryLSB = *lsb;
        }
        selected = true;
    };
    if (state.bendRange != reset.bendRange) registered(0, state.bendRange[0], &state.bendRange[1]);
    if (state.fineTune != reset.fineTune) {
        const auto lsb = static_cast<std::uint8_t>(state.fineTune & 127);
        registered(1, static_cast<std::uint8_t>(state.fineTune >> 7), &lsb);
    }
    if (state.coarseTune != reset.coarseTune) registered(2, state.coarseTune, nullptr);

    for (std::uint8_t generator = 0; generator < kGenerators; ++generator) {
        if (!state.generatorsSet.test(generator)) continue;
        cc(kNonRegisteredMSB, kGeneratorParameter);
        if (generator >= 100) cc(kNonRegisteredLSB, 100);
        cc(kNonRegisteredLSB, static_cast<std::uint8_t>(generator % 100));
        const std::uint16_t data = state.generators[generator];
        entryLSB = static_cast<std::uint8_t>(data & 127);
        entryMSB = static_cast<std::uint8_t>(data >> 7);
        cc(kDataEntryLSB, entryLSB);
        cc(kDataEntryMSB, entryMSB);
        selected = true;
    }

    // The data entry and step controllers' own values, under a selection that takes them without effect.
    if (held(kDataEntryMSB) != entryMSB || held(kDataEntryLSB) != entryLSB || held(kDataIncrement) != 0 ||
        held(kDataDecrement) != 0) {
        cc(kRegisteredMSB, kNullParameter);
        cc(kRegisteredLSB, kNullParameter);
        selected = true;
        if (held(kDataEntryMSB) != entryMSB) cc(kDataEntryMSB, held(kDataEntryMSB));
        if (held(kDataEntryLSB) != entryLSB) cc(kDataEntryLSB, held(kDataEntryLSB));
        if (held(kDataIncrement) != 0) cc(kDataIncrement, held(kDataIncrement));
        if (held(kDataDecrement) != 0) cc(kDataDecrement, held(kDataDecrement));
    }

    // The selection data entry goes to from here on.
    if (state.registered) {
        cc(kRegisteredMSB, held(kRegisteredMSB));
        cc(kRegisteredLSB, held(kRegisteredLSB));
    } else if (selected || held(kRegisteredMSB) != 0 || held(kRegisteredLSB) != 0 || held(kNonRegisteredMSB) != 0 ||
               held(kNonRegisteredLSB) != 0) {
        // The registered controllers' values, which a later selection of one of them reads, then the non-registered
        // selection that ends theirs.
        cc(kRegisteredMSB, held(kRegisteredMSB));
        cc(kRegisteredLSB, held(kRegisteredLSB));
        cc(kNonRegisteredMSB, held(kNonRegisteredMSB));
        const std::uint8_t last = held(kNonRegisteredLSB);
        if (held(kNonRegisteredMSB) == kGeneratorParameter) {
            int rest = std::max(0, state.generatorSelect - selectionStep(last));
            for (const auto& [value, step] : {std::pair{102, 10000}, std::pair{101, 1000}, std::pair{100, 100}}) {
                for (; rest >= step; rest -= step) cc(kNonRegisteredLSB, static_cast<std::uint8_t>(value));
            }
            if (rest > 0) cc(kNonRegisteredLSB, static_cast<std::uint8_t>(rest));
            cc(kNonRegisteredLSB, last);
        } else if (last != 0) {
            cc(kNonRegisteredLSB, last);
        }
    }
    cc(kSustain, held(kSustain));
}
