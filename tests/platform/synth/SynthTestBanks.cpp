/*
 * Fills the sound-bank tools' in-memory SoundFont 2 and DLS models and writes them to a path,
 * reporting whether the write succeeded. Both writers hold one sample: 100 periods of a 100-point
 * sine at 44000 Hz, looped. Each SinePreset becomes its own instrument that plays that sample with
 * the preset's root key. SoundFont presets reach their instrument through a zone link by index,
 * while DLS instruments carry the bank directly, as an MSB/LSB pair or a drum flag. The path-only
 * overloads write the two default programs.
 */
#include "tests/platform/synth/SynthTestBanks.h"

#include <string>

#include "tools/soundbank/dls_writer.h"
#include "tools/soundbank/sf2_writer.h"

namespace synth_test {

namespace {

// 100 points per period at 44000 Hz: 440 Hz.
constexpr int kPeriod = 100;
// The sample is 100 periods long, so it holds 10000 points.
constexpr int kPeriods = 100;
constexpr uint32_t kRateHz = 44000;
constexpr uint8_t kSineRootKey = 69;
// This is written as the SAMPLE_MODES generator value on every instrument zone.
constexpr uint16_t kLoopContinuously = 1;
constexpr uint16_t kKitBank = 128;

const std::vector<SinePreset> kTwoPrograms = {{0, 0, 69}, {0, 1, 57}};

// Gives, for example, "sine 0:1" for program 1 of bank 0; the same name goes on the instrument and
// its preset.
std::string nameOf(const SinePreset& preset) {
    return "sine " + std::to_string(preset.bank) + ":" + std::to_string(preset.program);
}

}  // namespace

bool writeSineSoundFont(const std::filesystem::path& path, const std::vector<SinePreset>& presets) {
    sf2::Bank bank;
    bank.samples.push_back(
        sf2::looped_sample("sine", sf2::sine_wave(kPeriod, kPeriods), kPeriod, kSineRootKey, kRateHz));
    for (const SinePreset& preset : presets) {
        sf2::Zone instrumentZone;
        // Every instrument zone links sample 0, the one sample in the bank.
        instrumentZone.link = 0;
        instrumentZone.gen(sf2::SAMPLE_MODES, kLoopContinuously).gen(sf2::OVERRIDING_ROOT_KEY, preset.rootKey);
        sf2::Zone presetZone;
        // The instrument's index is the size read before the push_back below, so the preset zone
        // links the instrument created in this same pass.
        presetZone.link = static_cast<uint16_t>(bank.instruments.size());
        bank.instruments.push_back({nameOf(preset), {instrumentZone}});
        bank.presets.push_back({nameOf(preset), preset.program, preset.bank, {presetZone}});
    }
    return bank.write(path.string());
}

bool writeSineDLS(const std::filesystem::path& path, const std::vector<SinePreset>& presets) {
    dls::Bank bank;
    dls::Wave wave;
    wave.name = "sine";
    wave.points = sf2::sine_wave(kPeriod, kPeriods);
    wave.rate = kRateHz;
    bank.waves.push_back(wave);
    for (const SinePreset& preset : presets) {
        dls::SampleRecord record;
        record.unity_note = preset.rootKey;
        // The loop is built from kPeriod and kPeriod × (kPeriods − 1), which give 100 and 9900.
        record.loop = dls::Loop{0, kPeriod, kPeriod * (kPeriods - 1)};
        dls::Region region;
        region.sample = record;
        dls::Instrument instrument;
        instrument.name = nameOf(preset);
        instrument.drums = preset.bank == kKitBank;
        // For example, bank 129 gives MSB 1 and LSB 1, packed as (1 << 8) | 1 = 257. Bank 128 sets
        // drums and leaves the bank at 0.
        instrument.bank = instrument.drums ? 0u : ((preset.bank / 128u) << 8) | (preset.bank % 128u);
        instrument.program = preset.program;
        instrument.regions.push_back(region);
        bank.instruments.push_back(instrument);
    }
    return bank.write(path.string());
}

bool writeSineSoundFont(const std::filesystem::path& path) { return writeSineSoundFont(path, kTwoPrograms); }

bool writeSineDLS(const std::filesystem::path& path) { return writeSineDLS(path, kTwoPrograms); }

}  // namespace synth_test
