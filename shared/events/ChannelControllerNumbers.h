#pragma once

#include <cstdint>

// The controller numbers the owner of channel state reads and sends by name.
namespace channelcontrollers {

enum Controller : std::uint8_t {
    kBankSelectMSB = 0,
    kDataEntryMSB = 6,
    kBankSelectLSB = 32,
    kDataEntryLSB = 38,
    kSustain = 64,
    kDataIncrement = 96,
    kDataDecrement = 97,
    kNonRegisteredLSB = 98,
    kNonRegisteredMSB = 99,
    kRegisteredLSB = 100,
    kRegisteredMSB = 101,
    kResetAllControllers = 121,
};

// Non-registered parameter MSB whose data entry sets a generator offset of the whole channel.
inline constexpr std::uint8_t kGeneratorParameter = 120;

}  // namespace channelcontrollers
