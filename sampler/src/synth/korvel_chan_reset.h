// What "reset all controllers" (controller 121) leaves in a channel's controller table: volume (7), expression (11)
// and its fine part (43) at 127, pan (10) at 64, every other controller at 0, the bank select controllers (0 and 32)
// among them. It ends the registered and the non-registered parameter selection alike. The bank select waiting for
// the next program change under the profile's bank rule is not a controller value and stays.
//
// The one statement of that rule: the channel's own reset reads it, and so does every model outside the library of
// what a channel holds. Pure data, usable on any thread.
#pragma once

#include <array>

namespace korvel_controller_reset {

inline constexpr int CONTROLLERS = 128;

constexpr std::array<short, CONTROLLERS> values_after_reset()
{
    std::array<short, CONTROLLERS> values{};
    values[7] = 127;
    values[10] = 64;
    values[11] = 127;
    values[43] = 127;
    return values;
}

inline constexpr std::array<short, CONTROLLERS> VALUES = values_after_reset();

} // namespace korvel_controller_reset
