#pragma once

#include <cstdint>

// The controllers of the channel settings the instrument keeps for each channel: volume (7), pan (10), bank select
// MSB (0) and LSB (32); a program change is the fifth setting.
inline constexpr std::uint8_t kChannelSettingControllers[] = {7, 10, 0, 32};
