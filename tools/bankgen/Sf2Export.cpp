/*
 * Turns a ProgramSet into an sf2::Bank. Samples are copied one for one, each melodic and kit
 * instrument becomes an instrument with one zone per region, and each slot of the layout becomes a
 * preset. A slot that matches a non-drum variation tone gets one preset zone per layer, and its
 * generators add to the program's melodic instrument. Any other slot gets a single zone linking to
 * the instrument that instrumentFor picks. Generators at their SoundFont 2 defaults are mostly
 * left out, and attenuations are restated for the players' convention.
 */
#include "tools/bankgen/Sf2Export.h"

#include <algorithm>
#include <cmath>

namespace bankgen {

namespace {

// SoundFont 2 generator operator numbers for the generators written here that sf2 does not name;
// kLoopContinuously is a value of the sample-modes generator, not an operator.
enum : std::uint16_t {
    kVibLfoToPitch = 6,
    kInitialFilterCutoff = 8,
    kInitialFilterQ = 9,
    kModLfoToFilterCutoff = 10,
    kModEnvToFilterCutoff = 11,
    kChorusSend = 15,
    kReverbSend = 16,
    kModEnvAttack = 26,
    kModEnvDecay = 28,
    kModEnvSustain = 29,
    kModEnvRelease = 30,
    kFineTune = 52,
    kModLfoDelay = 21,
    kModLfoFrequency = 22,
    kVibLfoDelay = 23,
    kVibLfoFrequency = 24,
    kVolEnvAttack = 34,
    kVolEnvDecay = 36,
    kVolEnvSustain = 37,
    kKeyToVolEnvDecay = 40,
    kLoopContinuously = 1,
};

// SoundFont players take about 0.4 of a zone's attenuation (the convention of the sound cards the format was made
// for), and banks are voiced for it: a level change of c centibels is written as c / 0.4. Sustain levels count in
// full and stay as they are.
constexpr double kPlayersAttenuationShare = 0.4;

// Divides by 0.4, rounds, then clamps to ±1440 cB: 120 cB is written as 300, and -600 gives -1500,
// which is clamped to -1440.
std::int16_t attenuationForPlayers(std::int16_t levelCentibels)
{
    return static_cast<std::int16_t>(
        std::clamp(std::lround(levelCentibels / kPlayersAttenuationShare), -1440L, 1440L));
}

// Points and loop bounds carry over unchanged, the loop end being the first point after the loop
// in both forms.
sf2::Sample sampleOf(const GeneratedSample& generated)
{
    sf2::Sample sample;
    sample.name = generated.name;
    sample.data = generated.points;
    sample.rate = generated.rateHz;
    sample.root_key = generated.rootKey;
    if (generated.loop) {
        sample.loop_start = generated.loop->start;
        sample.loop_end = generated.loop->end;
    } else {
        // A one-shot sample still names a loop inside its points, as readers expect; it is never played.
        sample.loop_start = 1;
        // For 100 points this names the loop from point 1 to point 99.
        sample.loop_end = static_cast<std::uint32_t>(generated.points.size()) - 1;
    }
    return sample;
}

// The zone links to its sample by index. The four volume envelope generators are always written;
// the rest only where they differ from what a player assumes without them, so a default region
// yields a key range and those four.
sf2::Zone zoneOf(const Region& region, const ProgramSet& set)
{
    sf2::Zone zone;
    zone.link = static_cast<std::uint16_t>(region.sample);
    zone.key_range(region.keyLo, region.keyHi);
    // A full 0..127 velocity range is left implicit.
    if (region.velLo != 0 || region.velHi != 127) {
        zone.vel_range(region.velLo, region.velHi);
    }
    zone.gen(kVolEnvAttack, region.envelope.attackTimecents)
        .gen(kVolEnvDecay, region.envelope.decayTimecents)
        .gen(kVolEnvSustain, region.envelope.sustainCentibels)
        .gen(sf2::RELEASE_VOL_ENV, region.envelope.releaseTimecents);
    if (region.envelope.decayTimecentsPerKey != 0) {
        zone.gen(kKeyToVolEnvDecay, region.envelope.decayTimecentsPerKey);
    }
    if (region.vibrato) {
        zone.gen(kVibLfoDelay, region.vibrato->delayTimecents)
            .gen(kVibLfoFrequency, region.vibrato->frequencyCents)
            .gen(kVibLfoToPitch, region.vibrato->depthCents);
    }
    const FilterMotion& f = region.filter;
    if (f.cutoffCents != kOpenCutoffCents) {
        zone.gen(kInitialFilterCutoff, f.cutoffCents);
    }
    if (f.resonanceCentibels != 0) {
        zone.gen(kInitialFilterQ, f.resonanceCentibels);
    }
    // The modulation envelope drives only the cutoff here, so its timing is written only when it
    // has a depth.
    if (f.envelopeToCutoffCents != 0) {
        zone.gen(kModEnvAttack, f.envelopeAttackTimecents)
            .gen(kModEnvDecay, f.envelopeDecayTimecents)
            .gen(kModEnvSustain, f.envelopeSustainPerMille)
            .gen(kModEnvRelease, f.envelopeReleaseTimecents)
            .gen(kModEnvToFilterCutoff, f.envelopeToCutoffCents);
    }
    // Likewise the modulation LFO is written only when it moves the cutoff.
    if (f.lfoToCutoffCents != 0) {
        zone.gen(kModLfoDelay, f.lfoDelayTimecents)
            .gen(kModLfoFrequency, f.lfoFrequencyCents)
            .gen(kModLfoToFilterCutoff, f.lfoToCutoffCents);
    }
    if (region.coarseTune != 0) {
        zone.gen(sf2::COARSE_TUNE, region.coarseTune);
    }
    if (region.fineTune != 0) {
        zone.gen(kFineTune, region.fineTune);
    }
    // Only attenuation is restated for players; sustain, pan and sends go out as they are.
    if (region.attenuationCentibels != 0) {
        zone.gen(sf2::ATTENUATION, attenuationForPlayers(region.attenuationCentibels));
    }
    if (region.pan != 0) {
        zone.gen(sf2::PAN, region.pan);
    }
    if (region.chorusSendPerMille != 0) {
        zone.gen(kChorusSend, region.chorusSendPerMille);
    }
    if (region.reverbSendPerMille != 0) {
        zone.gen(kReverbSend, region.reverbSendPerMille);
    }
    if (region.looped) {
        zone.gen(sf2::SAMPLE_MODES, kLoopContinuously);
    }
    if (region.exclusiveClass != 0) {
        zone.gen(sf2::EXCLUSIVE_CLASS, static_cast<std::int16_t>(region.exclusiveClass));
    }
    // Needs region.sample to index set.samples; the root key is overridden only where the region's
    // differs from its sample's.
    if (region.rootKey != set.samples[region.sample].rootKey) {
        zone.gen(sf2::OVERRIDING_ROOT_KEY, region.rootKey);
    }
    return zone;
}

// One zone per region, in region order.
sf2::Instrument instrumentOf(const GeneratedInstrument& generated, const ProgramSet& set)
{
    sf2::Instrument instrument{generated.name, {}};
    for (const Region& region : generated.regions) {
        instrument.zones.push_back(zoneOf(region, set));
    }
    return instrument;
}

// A zero amount is left out: preset generators add to the instrument's, so zero would change
// nothing.
void addIfSet(sf2::Zone& zone, std::uint16_t generator, std::int16_t amount)
{
    if (amount != 0) {
        zone.gen(generator, amount);
    }
}

// A variation tone: one preset zone per layer on its program's instrument, whose generators add to the
// instrument's.
std::vector<sf2::Zone> variationZones(const VariationChanges& changes, std::uint8_t program)
{
    std::vector<sf2::Zone> zones;
    for (const VariationLayer& layer : changes.layers) {
        sf2::Zone zone;
        // Preset zones link to instruments by index. Melodic instruments come first in
        // toSoundFont2, one per program, so the program number is its instrument's index.
        zone.link = program;
        addIfSet(zone, kInitialFilterCutoff, changes.cutoffCents);
        addIfSet(zone, kModEnvToFilterCutoff, changes.envelopeToCutoffCents);
        addIfSet(zone, kVolEnvAttack, changes.attackTimecents);
        addIfSet(zone, kVolEnvDecay, changes.decayTimecents);
        addIfSet(zone, kVolEnvSustain, changes.sustainCentibels);
        addIfSet(zone, sf2::RELEASE_VOL_ENV, changes.releaseTimecents);
        addIfSet(zone, sf2::PAN, layer.pan);
        addIfSet(zone, kChorusSend, changes.chorusSendPerMille);
        // attenuationForPlayers(0) is 0, so a layer with no level change writes no attenuation.
        addIfSet(zone, sf2::ATTENUATION, attenuationForPlayers(layer.attenuationCentibels));
        addIfSet(zone, sf2::COARSE_TUNE, layer.semitones);
        addIfSet(zone, kFineTune, layer.cents);
        zones.push_back(std::move(zone));
    }
    return zones;
}

} // namespace

sf2::Bank toSoundFont2(const ProgramSet& set, std::span<const PresetSlot> layout, const std::string& bankName)
{
    sf2::Bank bank;
    bank.name = bankName;
    for (const GeneratedSample& sample : set.samples) {
        bank.samples.push_back(sampleOf(sample));
    }
    // Instruments in the order melodic, kits, variations; a preset links to the one it plays.
    std::vector<const GeneratedInstrument*> order;
    for (const GeneratedInstrument& instrument : set.melodic) {
        order.push_back(&instrument);
    }
    for (const PlacedInstrument& kit : set.kits) {
        order.push_back(&kit.instrument);
    }
    for (const GeneratedInstrument* instrument : order) {
        bank.instruments.push_back(instrumentOf(*instrument, set));
    }
    for (const PresetSlot& slot : layout) {
        sf2::Preset preset;
        preset.name = slot.name;
        preset.bank = slot.bank;
        preset.program = slot.program;
        // Variation tones are matched only for slots that are not drums; a drum slot at the same
        // bank and program falls through to instrumentFor.
        auto variation = std::find_if(set.variations.begin(), set.variations.end(), [&](const PlacedVariation& v) {
            return !slot.drums && v.bank == slot.bank && v.program == slot.program;
        });
        if (variation != set.variations.end()) {
            preset.zones = variationZones(variation->changes, variation->program);
        } else {
            const GeneratedInstrument* plays = &set.instrumentFor(slot.bank, slot.program);
            sf2::Zone zone;
            // The link is the instrument's position in order, found by address, so instrumentFor
            // must return one of the set's own melodic or kit instruments; melodic program n links
            // to instrument n.
            zone.link = static_cast<std::uint16_t>(std::find(order.begin(), order.end(), plays) - order.begin());
            preset.zones.push_back(zone);
        }
        bank.presets.push_back(std::move(preset));
    }
    return bank;
}

} // namespace bankgen
