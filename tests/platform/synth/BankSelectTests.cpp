// Bank selects reach the presets banks hold for them, taken by the next program change: melodic banks at
// 128 x MSB + LSB as the generated banks and the DLS reader lay them out, at the MSB alone as common SoundFonts do;
// kits at bank 128, which the drum channel always plays and a melodic channel plays for MSB 127 or 120.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/synth/SynthHarness.h"
#include "tests/platform/synth/SynthTestBanks.h"
#include "tests/support/TestFolder.h"

namespace synth_test {
namespace {

// Bank 0 program 0 at 440 Hz, the GS-style variation bank 16 program 0 at 880 Hz, kit 0 at 220 Hz.
const std::vector<SinePreset> kLayout = {{0, 0, 69}, {16, 0, 57}, {128, 0, 81}};

class BankSelect : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::filesystem::path bank = folder.path() / GetParam();
        ASSERT_TRUE(std::string(GetParam()) == "layout.dls" ? writeSineDLS(bank, kLayout)
                                                            : writeSineSoundFont(bank, kLayout));
        ASSERT_EQ(harness.loadBank(bank), foundation::noErr);
    }

    void send(uint8_t status, uint8_t data1, uint8_t data2 = 0) {
        ASSERT_EQ(harness.unit().musicDeviceMIDIEvent(status, data1, data2, 0), foundation::noErr);
    }

    double pitchOfKey69(int channel) {
        const auto noteOn = static_cast<uint8_t>(0x90 | channel);
        send(noteOn, 69, 100);
        const std::vector<float> note = harness.renderFor(14336);
        send(noteOn, 69, 0);
        harness.renderFor(24000);
        return fundamentalHz(note, 2048, note.size());
    }

    testsupport::TestFolder folder;
    SynthHarness harness;
};

TEST_P(BankSelect, MelodicBanksAtMSBTimes128PlusLSBTakenByTheProgramChange) {
    send(0xB0, 0, 0);
    send(0xB0, 32, 16);
    EXPECT_NEAR(pitchOfKey69(0), 440.0, 1.0) << "the bank waits for a program change";
    send(0xC0, 0);
    EXPECT_NEAR(pitchOfKey69(0), 880.0, 2.0);
    send(0xB0, 32, 0);
    send(0xC0, 0);
    EXPECT_NEAR(pitchOfKey69(0), 440.0, 1.0);
    send(0xB0, 32, 5);
    send(0xC0, 0);
    EXPECT_NEAR(pitchOfKey69(0), 440.0, 1.0) << "a bank without the program falls back to bank 0";
}

TEST_P(BankSelect, TheDrumChannelPlaysKitsWhateverBankItSelects) {
    EXPECT_NEAR(pitchOfKey69(9), 220.0, 0.5) << "from the start";
    for (const uint8_t lsb : {0, 16, 127}) {
        SCOPED_TRACE(lsb);
        send(0xB9, 0, 0);
        send(0xB9, 32, lsb);
        send(0xC9, 0);
        EXPECT_NEAR(pitchOfKey69(9), 220.0, 0.5);
    }
    EXPECT_NEAR(pitchOfKey69(1), 440.0, 1.0) << "other channels start on bank 0 program 0";
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BankSelect, ::testing::Values("layout.sf2", "layout.dls"));

// Every form of bank select songs write, on a bank laid out as common SoundFonts are (the variation at the bank of
// its MSB: bank 8) and on a DLS bank that numbers its instruments 128 x MSB + LSB (MSB 2, LSB 3: bank 259). Program
// 0 of bank 0 sounds 440 Hz, the variation 880 Hz, the kit 220 Hz.
struct FormCase {
    const char* form;
    bool commonLayout;  // else the DLS bank
    int channel;
    std::vector<std::pair<uint8_t, uint8_t>> selects;  // controller, value; after CC0 0, CC32 0
    double hz;
};

const std::vector<FormCase> kFormCases = {
    {"GS: CC0 8, CC32 0", true, 0, {{0, 8}, {32, 0}}, 880.0},
    {"GS without CC32: CC0 8", true, 0, {{0, 8}}, 880.0},
    {"XG: CC0 0, CC32 8", true, 0, {{32, 8}}, 880.0},
    {"General MIDI 2: CC0 121, CC32 8", true, 0, {{0, 121}, {32, 8}}, 880.0},
    {"a variation the bank lacks: CC0 9", true, 0, {{0, 9}}, 440.0},
    {"MSB 1 is bank 128 by 128 x MSB + LSB, not a kit", true, 0, {{0, 1}}, 440.0},
    {"kit bank: CC0 127", true, 0, {{0, 127}}, 220.0},
    {"kit bank of General MIDI 2: CC0 120", true, 0, {{0, 120}}, 220.0},
    {"the drum channel: CC0 8", true, 9, {{0, 8}}, 220.0},
    {"128 x MSB + LSB: CC0 2, CC32 3", false, 0, {{0, 2}, {32, 3}}, 880.0},
    {"the MSB alone is no bank of it: CC0 2", false, 0, {{0, 2}}, 440.0},
    {"the LSB alone is no bank of it: CC0 0, CC32 3", false, 0, {{32, 3}}, 440.0},
    {"kit bank on the DLS bank: CC0 127, CC32 0", false, 0, {{0, 127}}, 220.0},
};

TEST(BankSelectForms, EachFormReachesThePresetTheBankHoldsForIt) {
    testsupport::TestFolder folder;
    SynthHarness harness;
    const std::filesystem::path common = folder.path() / "common.sf2";
    const std::filesystem::path numbered = folder.path() / "numbered.dls";
    ASSERT_TRUE(writeSineSoundFont(common, {{0, 0, 69}, {8, 0, 57}, {128, 0, 81}}));
    ASSERT_TRUE(writeSineDLS(numbered, {{0, 0, 69}, {2 * 128 + 3, 0, 57}, {128, 0, 81}}));
    const std::filesystem::path* loaded = nullptr;
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.form);
        const std::filesystem::path& bank = c.commonLayout ? common : numbered;
        if (loaded != &bank) {
            ASSERT_EQ(harness.loadBank(bank), foundation::noErr);
            loaded = &bank;
        }
        const auto control = static_cast<uint8_t>(0xB0 | c.channel);
        const auto program = static_cast<uint8_t>(0xC0 | c.channel);
        const auto noteOn = static_cast<uint8_t>(0x90 | c.channel);
        std::vector<std::array<uint8_t, 3>> messages = {{control, 0, 0}, {control, 32, 0}, {program, 0, 0}};
        for (const auto& [controller, value] : c.selects) messages.push_back({control, controller, value});
        messages.push_back({program, 0, 0});
        messages.push_back({noteOn, 69, 100});
        for (const auto& m : messages)
            ASSERT_EQ(harness.unit().musicDeviceMIDIEvent(m[0], m[1], m[2], 0), foundation::noErr);
        const std::vector<float> note = harness.renderFor(14336);
        ASSERT_EQ(harness.unit().musicDeviceMIDIEvent(noteOn, 69, 0, 0), foundation::noErr);
        harness.renderFor(24000);
        EXPECT_NEAR(fundamentalHz(note, 2048, note.size()), c.hz, c.hz / 200.0);
    }
}

}  // namespace
}  // namespace synth_test
