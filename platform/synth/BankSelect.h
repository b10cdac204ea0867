#pragma once
// The bank select controllers last received on each channel, kept for preloading: a program change that only loads
// its instrument picks the preset a played one would, by the library's bank rule (korvel_bank_select.h). Played
// bank selects are the library's own: it keeps them per channel until the next program change.
//
// Plain data; each ChannelBankSelect belongs to one thread (the control thread, for preloading).

#include <array>
#include <cstdint>

namespace synth {

inline constexpr int kMIDIChannels = 16;
inline constexpr int kDrumChannel = 9;

inline constexpr std::uint8_t kBankSelectMSBController = 0;
inline constexpr std::uint8_t kBankSelectLSBController = 32;

class ChannelBankSelect {
public:
    // Takes controller 0 or 32 of channel (0..15); false, and nothing kept, for any other controller.
    bool takeController(int channel, std::uint8_t controller, std::uint8_t value) noexcept {
        if (controller == kBankSelectMSBController) msb_[channel] = value & 0x7F;
        else if (controller == kBankSelectLSBController) lsb_[channel] = value & 0x7F;
        else return false;
        return true;
    }

    std::uint8_t msb(int channel) const noexcept { return msb_[channel]; }
    std::uint8_t lsb(int channel) const noexcept { return lsb_[channel]; }

private:
    std::array<std::uint8_t, kMIDIChannels> msb_{};
    std::array<std::uint8_t, kMIDIChannels> lsb_{};
};

}  // namespace synth
