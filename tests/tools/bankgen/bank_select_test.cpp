// Bank selects on the generated banks as the product's synthesizer takes them (the library with its product
// profile, which every road plays through): every row of each sound set's program table reaches the preset it
// names, and every form songs write a bank select in reaches the preset each kind of bank holds for it.

#include "Orvo_Tunedeck_Extension/catalogue/SoundSet.h"
#include "sampler/src/bank/korvel_bank_select.h"
#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "tests/tools/bankgen/bank_player.h"
#include "tests/tools/bankgen/generated_bank.h"
#include "tools/bankgen/BankLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

namespace rule = korvel_bank_select;

// The rule alone, evaluated at compile time: the GS form reaches the bank of its MSB where the bank holds it, and
// bank 0 where it does not; 128 x MSB + LSB never reaches the kits; MSB 127 and the drum channel play kits.
TEST(BankSelectRule, DecidesAtCompileTime)
{
    constexpr auto nothingHeld = [](unsigned, unsigned) { return false; };
    constexpr auto bank8Held = [](unsigned bank, unsigned) { return bank == 8; };
    constexpr auto kitBankHeld = [](unsigned bank, unsigned) { return bank == rule::KIT_BANK; };
    constexpr rule::choice gsAbsent = rule::resolve(false, 8, 0, 80, nothingHeld);
    constexpr rule::choice gsHeld = rule::resolve(false, 8, 0, 80, bank8Held);
    constexpr rule::choice gsWithLsb = rule::resolve(false, 8, 1, 80, bank8Held);
    constexpr rule::choice msb1 = rule::resolve(false, 1, 0, 0, kitBankHeld);
    constexpr rule::choice kitMsb = rule::resolve(false, 127, 0, 25, nothingHeld);
    constexpr rule::choice drums = rule::resolve(true, 8, 0, 25, bank8Held);
    EXPECT_EQ(gsAbsent, (rule::choice{0, false}));
    EXPECT_EQ(gsHeld, (rule::choice{8, false}));
    EXPECT_EQ(gsWithLsb, (rule::choice{0, false}));
    EXPECT_EQ(msb1, (rule::choice{0, false}));
    EXPECT_EQ(kitMsb, (rule::choice{rule::KIT_BANK, true}));
    EXPECT_EQ(drums, (rule::choice{rule::KIT_BANK, true}));
}

struct Preset {
    unsigned bank;
    unsigned program;
};

// The preset a channel plays after the messages (status, data 1, data 2) of one case, from a system reset.
Preset played(korvel_synth_t* synth, int channel, const std::vector<std::array<int, 3>>& messages)
{
    korvel_synth_system_reset(synth);
    for (const auto& [status, first, second] : messages) {
        if ((status & 0xF0) == 0xB0) {
            korvel_synth_cc(synth, channel, first, second);
        } else {
            korvel_synth_program_change(synth, channel, first);
        }
    }
    korvel_preset_t* preset = korvel_synth_get_channel_preset(synth, channel);
    if (preset == nullptr) {
        return {~0u, ~0u};
    }
    return {static_cast<unsigned>(preset->get_banknum(preset)), static_cast<unsigned>(preset->get_num(preset))};
}

std::vector<std::array<int, 3>> rowMessages(const ProgramTableRow& row)
{
    return {{0xB0, 0, row.bankMsb}, {0xB0, 32, bankLsbDataByte(row.bankLsb)}, {0xC0, row.number, 0}};
}

TEST(BankSelectOfGeneratedBanks, EveryRowOfEachSoundSetPlaysThePresetItNames)
{
    for (const bankgen::BankFile& file : bankgen::kBankFiles) {
        SCOPED_TRACE(std::string(file.fileName));
        bankgen_test::BankPlayer player(bankgen_test::writtenBank(file));
        ASSERT_TRUE(player.loaded());
        for (const ProgramTableRow& row : bankgen::rowsOf(file.table)) {
            const bankgen::PresetSlot slot = bankgen::slotForRow(row);
            const Preset got = played(player.synth(), preloadChannelForBankLsb(row.bankLsb), rowMessages(row));
            EXPECT_TRUE(got.bank == slot.bank && got.program == slot.program)
                << slot.name << " (" << int{row.number} << ", " << int{row.bankMsb} << ", " << int{row.bankLsb}
                << ") plays bank " << got.bank << " program " << got.program;
        }
    }
}

// The kinds of bank, in the order of Form::expected.
const std::array<const bankgen::BankFile*, 4> kKinds = {
    bankgen_test::bankFile("gs_instruments.dls"), // sound set 0: GS, DLS
    bankgen_test::bankFile("soundfont7.sf2"),     // sound set 4: GS
    bankgen_test::bankFile("soundfont1.sf2"),     // the XG set
    &bankgen::kCommonLayoutTestBank,              // variations at the bank of their MSB
};

constexpr unsigned kKit = 128;

struct Form {
    const char* name;
    int channel;
    std::vector<std::array<int, 3>> messages;
    std::array<Preset, 4> expected;
};

std::vector<std::array<int, 3>> select(int msb, int lsb, int program)
{
    return {{0xB0, 0, msb}, {0xB0, 32, lsb}, {0xC0, program, 0}};
}

std::vector<std::array<int, 3>> selectMsb(int msb, int program)
{
    return {{0xB0, 0, msb}, {0xC0, program, 0}};
}

// The GS tables hold program 80 at banks 0, 2 and 16 and no variation 8 of programs 4, 16, 25, 48 and 80; the XG
// table holds variation 8 of all five and none 16 of program 80; the common layout holds variation 8 of all five,
// 16 of program 80 and 1 of program 0, and so does the XG table 1 of program 0.
const std::vector<Form> kForms = {
    {"GS: CC0 8, CC32 0, program 80", 0, select(8, 0, 80), {{{0, 80}, {0, 80}, {8, 80}, {8, 80}}}},
    {"GS without CC32: CC0 8, program 80", 0, selectMsb(8, 80), {{{0, 80}, {0, 80}, {8, 80}, {8, 80}}}},
    {"GS without CC32: CC0 8, program 16", 0, selectMsb(8, 16), {{{0, 16}, {0, 16}, {8, 16}, {8, 16}}}},
    {"GS without CC32: CC0 8, program 48", 0, selectMsb(8, 48), {{{0, 48}, {0, 48}, {8, 48}, {8, 48}}}},
    {"GS without CC32: CC0 8, program 4", 0, selectMsb(8, 4), {{{0, 4}, {0, 4}, {8, 4}, {8, 4}}}},
    {"GS without CC32: CC0 8, program 25", 0, selectMsb(8, 25), {{{0, 25}, {0, 25}, {8, 25}, {8, 25}}}},
    {"GS: CC0 16, CC32 0, program 80", 0, select(16, 0, 80), {{{16, 80}, {16, 80}, {0, 80}, {16, 80}}}},
    {"XG: CC0 0, CC32 16, program 80", 0, select(0, 16, 80), {{{16, 80}, {16, 80}, {0, 80}, {16, 80}}}},
    {"XG: CC0 0, CC32 8, program 16", 0, select(0, 8, 16), {{{0, 16}, {0, 16}, {8, 16}, {8, 16}}}},
    {"General MIDI 2: CC0 121, CC32 16, program 80", 0, select(121, 16, 80),
     {{{16, 80}, {16, 80}, {0, 80}, {16, 80}}}},
    {"General MIDI 2: CC0 121, CC32 0, program 80", 0, select(121, 0, 80), {{{0, 80}, {0, 80}, {0, 80}, {0, 80}}}},
    {"128 x MSB + LSB is the kit bank: CC0 1, CC32 0, program 0", 0, select(1, 0, 0),
     {{{0, 0}, {0, 0}, {1, 0}, {1, 0}}}},
    {"kit bank: CC0 127, program 25", 0, selectMsb(127, 25), {{{kKit, 25}, {kKit, 25}, {kKit, 25}, {kKit, 25}}}},
    {"kit bank: CC0 127, a program without a kit", 0, selectMsb(127, 5),
     {{{kKit, 0}, {kKit, 0}, {kKit, 0}, {kKit, 0}}}},
    {"General MIDI 2 kit bank: CC0 120, program 0", 0, selectMsb(120, 0),
     {{{kKit, 0}, {kKit, 0}, {kKit, 0}, {kKit, 0}}}},
    {"a variation no bank holds: CC0 0, CC32 77, program 0", 0, select(0, 77, 0), {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
    {"a variation no bank holds: CC0 99, program 0", 0, selectMsb(99, 0), {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
    {"the drum channel: CC0 8, program 25", 9, selectMsb(8, 25), {{{kKit, 25}, {kKit, 25}, {kKit, 25}, {kKit, 25}}}},
    {"the drum channel: CC0 0, CC32 16, program 16", 9, select(0, 16, 16),
     {{{kKit, 16}, {kKit, 16}, {kKit, 16}, {kKit, 16}}}},
    {"no bank select: program 80", 0, {{0xC0, 80, 0}}, {{{0, 80}, {0, 80}, {0, 80}, {0, 80}}}},
    {"the bank select waits for the program change", 0, {{0xB0, 0, 16}, {0xC0, 80, 0}, {0xB0, 0, 0}},
     {{{16, 80}, {16, 80}, {0, 80}, {16, 80}}}},
    {"a reset of all controllers keeps the bank select", 0, {{0xB0, 0, 16}, {0xB0, 121, 0}, {0xC0, 80, 0}},
     {{{16, 80}, {16, 80}, {0, 80}, {16, 80}}}},
};

TEST(BankSelectOfGeneratedBanks, EachFormReachesThePresetEachKindOfBankHoldsForIt)
{
    for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
        ASSERT_NE(kKinds[kind], nullptr);
        SCOPED_TRACE(std::string(kKinds[kind]->fileName));
        bankgen_test::BankPlayer player(bankgen_test::writtenBank(*kKinds[kind]));
        ASSERT_TRUE(player.loaded());
        for (const Form& form : kForms) {
            const Preset got = played(player.synth(), form.channel, form.messages);
            const Preset want = form.expected[kind];
            EXPECT_TRUE(got.bank == want.bank && got.program == want.program)
                << form.name << ": bank " << got.bank << " program " << got.program << ", not bank " << want.bank
                << " program " << want.program;
        }
    }
}

// A bank loaded while a bank select waits for its program change looks the channels' programs up with the bank
// select they play, not the waiting one.
TEST(BankSelectOfGeneratedBanks, ANewBankKeepsTheBankSelectEachChannelPlays)
{
    bankgen_test::BankPlayer player(bankgen_test::writtenBank(*bankgen_test::bankFile("soundfont7.sf2")));
    ASSERT_TRUE(player.loaded());
    korvel_synth_t* synth = player.synth();
    const Preset variation = played(synth, 0, select(0, 16, 80));
    EXPECT_TRUE(variation.bank == 16 && variation.program == 80) << variation.bank << " " << variation.program;
    korvel_synth_cc(synth, 0, 32, 0);
    korvel_synth_program_reset(synth);
    korvel_preset_t* preset = korvel_synth_get_channel_preset(synth, 0);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->get_banknum(preset), 16) << "the waiting bank select 0 is not taken";
    korvel_synth_program_change(synth, 0, 80);
    preset = korvel_synth_get_channel_preset(synth, 0);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->get_banknum(preset), 0) << "the program change takes it";
}

} // namespace
