/*
 * Maps between sound-set codes, picker rows and program tables. One fixed six-entry table serves
 * both the code lookup and the row lookup, so a row's number is its position in that table. Codes
 * not in the table fall back to bank 0 with General MIDI.
 */
#include "Orvo_Tunedeck_Extension/catalogue/SoundSet.h"

#include <array>
#include <cmath>

namespace {

struct CodeEntry {
    std::string_view code;
    SoundSetChoice choice;
};

constexpr std::array<CodeEntry, 6> kSoundSets{{
    {"00", {0, ProgramTable::gs}},
    {"01", {1, ProgramTable::generalMidi}},
    {"02", {2, ProgramTable::xg}},
    {"06", {6, ProgramTable::generalMidi}},
    {"07", {7, ProgramTable::gs}},
    {"09", {9, ProgramTable::generalMidi}},
}};

constexpr SoundSetChoice kOtherCodes{0, ProgramTable::generalMidi};

}  // namespace

SoundSetChoice soundSetForCode(std::string_view code) noexcept
{
    // A linear search over six entries; the first exact match wins.
    for (const CodeEntry& entry : kSoundSets) {
        if (entry.code == code) {
            return entry.choice;
        }
    }
    return kOtherCodes;
}

std::optional<std::string_view> soundSetCodeForRow(float row) noexcept
{
    // The negated test also rejects NaN. Rows from -0.49 to 5.49 pass and are rounded, so 0.5
    // gives row 1 ("01") and 5.5 gives none.
    if (!(row > -0.5f && row < static_cast<float>(kSoundSets.size()) - 0.5f)) return std::nullopt;
    return kSoundSets[static_cast<std::size_t>(std::lround(row))].code;
}

void loadProgramTable(Soundfontprograms& catalogue, ProgramTable table)
{
    // Each enumerator loads its own table; a value outside them leaves the catalogue unchanged.
    switch (table) {
    case ProgramTable::generalMidi:
        catalogue.makeGM();
        return;
    case ProgramTable::gs:
        catalogue.makeGS();
        return;
    case ProgramTable::xg:
        catalogue.makeXG();
        return;
    }
}

std::uint8_t preloadChannelForBankLsb(std::uint8_t bankLsb) noexcept
{
    // Bank LSB 126 and above preloads on channel 9; everything below uses channel 0.
    return bankLsb >= 126 ? 9 : 0;
}
