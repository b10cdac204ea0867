/*
 * Maps channel setting messages to slots indexed kind × 16 + channel and turns slots back into
 * messages, for KeptChannelSettings.
 */
#include "shared/playback/KeptChannelSettings.h"

#include "shared/events/ChannelSettingControllers.h"

namespace {

constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;

}  // namespace

int KeptChannelSettings::kindOf(std::uint8_t status, std::uint8_t data1) noexcept {
    // Any program change is a setting, whatever its data byte; control changes count only for the
    // controllers in kChannelSettingControllers.
    if ((status & 0xF0) == kProgramChange) return kProgramKind;
    if ((status & 0xF0) != kControlChange) return -1;
    for (int kind = 0; kind < kProgramKind; ++kind) {
        if (kChannelSettingControllers[kind] == data1) return kind;
    }
    return -1;
}

void KeptChannelSettings::sent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    // Only a kept kind clears its due bit, so a setting sent after a reset is not repeated by
    // sendDue().
    if (const int index = keepAt(status, data1, data2); index >= 0) {
        due_.reset(static_cast<std::size_t>(index));
        sentKinds_.set(static_cast<std::size_t>(index));
    }
}

void KeptChannelSettings::keep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    keepAt(status, data1, data2);
}

int KeptChannelSettings::keepAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    const int kind = kindOf(status, data1);
    if (kind < 0) return -1;
    // E.g. pan (kind 1) on 0xB3 goes to slot 1 × 16 + 3 = 19.
    const int index = kind * kChannels + (status & 0x0F);
    // A program change carries its value in data1, a controller in data2.
    values_[index] = kind == kProgramKind ? data1 : data2;
    kept_.set(static_cast<std::size_t>(index));
    return index;
}

void KeptChannelSettings::bringProgramsAfterBanks() noexcept {
    for (int channel = 0; channel < kChannels; ++channel) {
        const auto program = static_cast<std::size_t>(kProgramKind * kChannels + channel);
        if (due_.test(static_cast<std::size_t>(kBankMSBKind * kChannels + channel)) ||
            due_.test(static_cast<std::size_t>(kBankLSBKind * kChannels + channel))) {
            // Assigned, not set: a due bank with no kept program leaves that program not due.
            due_[program] = kept_[program];
        }
    }
}

KeptChannelSettings::Message KeptChannelSettings::messageOf(int index) const noexcept {
    const int kind = index / kChannels;
    // The reverse of keepAt(): slot 19 gives kind 1 and channel 3, and so status 0xB3 with the pan
    // controller.
    const auto channel = static_cast<std::uint8_t>(index % kChannels);
    const std::uint8_t value = values_[index];
    if (kind == kProgramKind) return {static_cast<std::uint8_t>(kProgramChange | channel), value, 0};
    return {static_cast<std::uint8_t>(kControlChange | channel), kChannelSettingControllers[kind], value};
}
