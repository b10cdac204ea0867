#pragma once

#include <cstdint>

// The controllers of the channel settings the instrument keeps for each channel: volume (7), pan (10), bank select
// MSB (0) and LSB (32); a program change is the fifth setting.
inline constexpr std::uint8_t kChannelSettingControllers[] = {7, 10, 0, 32};

// Whether the message of status, data1 sets one of a channel's kept settings.
constexpr bool isChannelSetting(std::uint8_t status, std::uint8_t data1) noexcept {
    if ((status & 0xF0) == 0xC0) return true;
    if ((status & 0xF0) != 0xB0) return false;
    for (const std::uint8_t controller : kChannelSettingControllers) {
        if (controller == data1) return true;
    }
    return false;
}

// Messages that pass a muted channel: the controllers "reset all controllers" (121) and "all notes off" (123), so
// that muting can silence a channel through the same event lists that it filters; and the channel's settings, so
// that a muted channel plays, once unmuted, with the volume, pan, bank and program it was given meanwhile.
//
// Pure function; any thread.
constexpr bool passesMutedChannel(std::uint8_t status, std::uint8_t data1) noexcept {
    return ((status & 0xF0) == 0xB0 && (data1 == 121 || data1 == 123)) || isChannelSetting(status, data1);
}
