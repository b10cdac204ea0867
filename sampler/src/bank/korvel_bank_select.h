// Which bank of a loaded sound bank a channel's bank select reaches at its next program change, for songs written
// in any of the forms in use and banks laid out in any of the usual ways:
//
// - A melodic channel plays a drum kit only when its bank select MSB asks for a kit bank: 127, or 120 of General
//   MIDI 2. The drum channel plays kits whatever it selects. A kit is then looked up at KIT_BANK by its program.
// - Otherwise the first of these banks that holds a melodic preset of the program is played:
//     1. 128 x MSB + LSB: the numbering of our generated banks and of DLS, and of every form with MSB 0 (the
//        variation in the LSB, as XG writes it);
//     2. the MSB alone when the LSB is 0 (the variation in the MSB, as GS writes it, with CC32 0 or none), which is
//        where banks laid out as common SoundFonts keep their variations;
//     3. the LSB alone when the MSB is 121 (General MIDI 2's melodic bank with the variation in the LSB).
//   KIT_BANK is never one of them: a melodic channel that selects MSB 1 must not reach the kits.
// - Where none holds the program, the same program of bank 0.
//
// The rule only decides the bank; the caller asks its bank model for the preset there (kits and bank 0 with the
// model's own fallbacks). Pure and allocation-free: callable on the render thread.
#pragma once

#include <array>
#include <cstdint>

namespace korvel_bank_select {

inline constexpr unsigned KIT_BANK = 128;
inline constexpr std::uint8_t GM2_MELODIC_MSB = 121;
inline constexpr std::array<std::uint8_t, 2> KIT_MSBS{127, 120};

// The bank a program change plays, and whether it is a kit.
struct choice {
    unsigned bank;
    bool kit;

    friend constexpr bool operator==(const choice&, const choice&) = default;
};

constexpr bool asks_for_kit(bool drum_channel, std::uint8_t msb)
{
    return drum_channel || msb == KIT_MSBS[0] || msb == KIT_MSBS[1];
}

// The melodic banks to try, in order; unused places hold KIT_BANK, which is never tried.
constexpr std::array<unsigned, 3> melodic_candidates(std::uint8_t msb, std::uint8_t lsb)
{
    return {128u * msb + lsb, lsb == 0 ? msb : KIT_BANK, msb == GM2_MELODIC_MSB ? lsb : KIT_BANK};
}

// holds(bank, program): whether the loaded bank has a preset at exactly this bank and program.
template <typename Holds>
constexpr choice resolve(bool drum_channel, std::uint8_t msb, std::uint8_t lsb, unsigned program, Holds&& holds)
{
    if (asks_for_kit(drum_channel, msb)) {
        return {KIT_BANK, true};
    }
    for (const unsigned bank : melodic_candidates(msb & 0x7F, lsb & 0x7F)) {
        if (bank != KIT_BANK && holds(bank, program)) {
            return {bank, false};
        }
    }
    return {0, false};
}

} // namespace korvel_bank_select
