/*
 * Decides which presets a bank file holds and at which bank and program. presetLayout(table) turns
 * each row of the file's program table into a slot through slotForRow, keeps the first row for
 * each (bank, program) and sorts by bank, then program. presetLayout(file) builds on that and, for
 * the common SoundFont numbering, adds the fixed variation rows at the bank of their MSB and sorts
 * again.
 */
#include "tools/bankgen/BankLayout.h"

#include "Orvo_Tunedeck_Extension/catalogue/GeneralMidiProgramTable.h"
#include "Orvo_Tunedeck_Extension/catalogue/GsProgramTable.h"
#include "Orvo_Tunedeck_Extension/catalogue/XgProgramTable.h"

#include <algorithm>

namespace bankgen {

namespace {

// Each row is program, bank MSB, bank LSB and name; {80, 8, 0, "Sine Wave"} becomes the slot at
// bank 8, program 80.
constexpr ProgramTableRow kCommonLayoutVariations[] = {
    {0, 1, 0, "Piano 1w"},     {4, 8, 0, "Detuned EP 1"}, {16, 8, 0, "Detuned Or.1"},
    {25, 8, 0, "12-str.Gt"},   {48, 8, 0, "Orchestra"},   {80, 1, 0, "Square"},
    {80, 8, 0, "Sine Wave"},   {80, 16, 0, "Saw Wave"},
};

} // namespace

std::span<const ProgramTableRow> commonLayoutVariations()
{
    return kCommonLayoutVariations;
}

std::span<const ProgramTableRow> rowsOf(ProgramTable table)
{
    switch (table) {
    case ProgramTable::gs:
        return gsProgramTable();
    case ProgramTable::xg:
        return xgProgramTable();
    case ProgramTable::generalMidi:
        break;
    }
    return generalMidiProgramTable();
}

PresetSlot slotForRow(const ProgramTableRow& row)
{
    // Drops trailing spaces; for an all-space name find_last_not_of gives npos, npos + 1 wraps to
    // 0, and the name ends up empty.
    std::string_view name = row.name.substr(0, row.name.find_last_not_of(' ') + 1);
    if (preloadChannelForBankLsb(row.bankLsb) == 9) {
        return {kDrumBank, row.number, std::string(name), true};
    }
    // For example, MSB 8 and LSB 0 give bank 1024, and MSB 0 and LSB 1 give bank 1.
    return {static_cast<std::uint16_t>(128 * row.bankMsb + row.bankLsb), row.number, std::string(name), false};
}

std::vector<PresetSlot> presetLayout(ProgramTable table)
{
    std::vector<PresetSlot> slots;
    for (const ProgramTableRow& row : rowsOf(table)) {
        PresetSlot slot = slotForRow(row);
        // A linear search per row, so the first row naming a (bank, program) keeps the slot and
        // its name.
        bool taken = std::any_of(slots.begin(), slots.end(), [&](const PresetSlot& s) {
            return s.bank == slot.bank && s.program == slot.program;
        });
        if (!taken) {
            slots.push_back(std::move(slot));
        }
    }
    std::stable_sort(slots.begin(), slots.end(), [](const PresetSlot& a, const PresetSlot& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
    });
    return slots;
}

std::vector<PresetSlot> presetLayout(const BankFile& file)
{
    std::vector<PresetSlot> slots = presetLayout(file.table);
    if (file.numbering == BankNumbering::commonSoundFont) {
        for (const ProgramTableRow& row : commonLayoutVariations()) {
            // Uses the MSB itself as the bank rather than 128 x MSB + LSB, and the name is copied
            // untrimmed.
            slots.push_back({row.bankMsb, row.number, std::string(row.name), false});
        }
        std::stable_sort(slots.begin(), slots.end(), [](const PresetSlot& a, const PresetSlot& b) {
            return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
        });
    }
    return slots;
}

} // namespace bankgen
