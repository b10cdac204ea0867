/*
 * Works out a variation tone's changes from its name and bank and applies them to its program's
 * regions. changeFor picks one kind of change by keyword or, failing that, by bank.
 * variationChanges turns that kind into layers and offsets, some fitted to the base instrument's
 * filter or first region. withChanges then copies every region once per layer with those offsets
 * added, which is what a SoundFont 2 preset zone per layer adds on the program's own instrument.
 */
#include "tools/bankgen/Variations.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace bankgen {

namespace {

enum class Change : std::uint8_t { detuned, octave, wide, bright, dark, slow, shorter };

struct Keyword {
    std::string_view word; // lower case
    Change change;
};

// Checked in this order and matched as substrings, so the first keyword found wins: "Oct Chorus"
// is detuned, because "chorus" comes before "oct".
constexpr std::array<Keyword, 19> kKeywords{{
    {"det", Change::detuned},   {"chorus", Change::detuned}, {"celest", Change::detuned},
    {"oct", Change::octave},    {"8va", Change::octave},     {"wide", Change::wide},
    {"st.", Change::wide},      {"stereo", Change::wide},    {"bright", Change::bright},
    {"hard", Change::bright},   {"dark", Change::dark},      {"mellow", Change::dark},
    {"soft", Change::dark},     {"warm", Change::dark},      {"slow", Change::slow},
    {"mute", Change::shorter},  {"stac", Change::shorter},   {"pizz", Change::shorter},
    {"short", Change::shorter},
}};

// The chorus send of a detuned tone, as common banks give their detuned and chorused variations; never past a full
// send where its program has a chorus of its own.
constexpr std::int16_t kDetunedChorusPerMille = 625;
constexpr std::int16_t kFullSendPerMille = 1000;

// For names that say nothing of their sound.
constexpr std::array<Change, 5> kByBank{Change::detuned, Change::bright, Change::wide, Change::slow, Change::octave};

// Lower-cases through unsigned char, as std::tolower requires. A name with no keyword falls back
// on its bank: bank 8 gives 8 % 5 = 3, slow.
Change changeFor(std::string_view name, std::uint16_t bank)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Keyword& keyword : kKeywords) {
        if (lower.find(keyword.word) != std::string::npos) {
            return keyword.change;
        }
    }
    return kByBank[bank % kByBank.size()];
}

// Two layers tuned, panned and levelled apart: the first as given, the second mirrored and quieter.
std::vector<VariationLayer> twoLayers(std::int16_t cents, std::int16_t semitones, std::int16_t pan,
                                      std::int16_t quieterCentibels)
{
    // twoLayers(9, 0, 0, 30) gives one layer at -9 cents and one at +9 cents, 30 cB quieter. The
    // first layer never takes the semitones, so an octave tone keeps its base pitch under the
    // added octave.
    return {{static_cast<std::int16_t>(-cents), 0, static_cast<std::int16_t>(-pan), 0},
            {cents, semitones, pan, quieterCentibels}};
}

std::int16_t add(std::int16_t value, std::int16_t change)
{
    return static_cast<std::int16_t>(value + change);
}

} // namespace

VariationChanges variationChanges(const GeneratedInstrument& base, std::string_view name, std::uint16_t bank)
{
    VariationChanges changes;
    // One unchanged layer, kept by the kinds that only add offsets: dark, slow, shorter and bright
    // with a closed filter.
    changes.layers = {{0, 0, 0, 0}};
    switch (changeFor(name, bank)) {
    case Change::detuned:
        changes.layers = twoLayers(9, 0, 0, 30);
        // Needs at least one region. If the front region already sends 500, the tone adds 500
        // rather than 625.
        changes.chorusSendPerMille = std::min<std::int16_t>(
            kDetunedChorusPerMille,
            static_cast<std::int16_t>(kFullSendPerMille - base.regions.front().chorusSendPerMille));
        break;
    case Change::octave:
        changes.layers = twoLayers(0, 12, 0, 60);
        break;
    case Change::wide:
        changes.layers = twoLayers(4, 0, 400, 0);
        break;
    case Change::bright:
        // Where the filter is open already, a quiet octave above brightens it.
        if (std::all_of(base.regions.begin(), base.regions.end(),
                        [](const Region& region) { return region.filter.cutoffCents >= kOpenCutoffCents; })) {
            changes.layers = twoLayers(0, 12, 0, 120);
            break;
        }
        // Otherwise it raises the cutoff by an octave and adds sweep from the modulation envelope.
        changes.cutoffCents = 1200;
        changes.envelopeToCutoffCents = 900;
        break;
    case Change::dark:
        changes.cutoffCents = -1500;
        break;
    case Change::slow:
        changes.attackTimecents = 4000;
        break;
    case Change::shorter: {
        // Half the time to a sustain 20 dB lower.
        changes.sustainCentibels = 200;
        std::int16_t sustain = base.regions.front().envelope.sustainCentibels;
        // The decay time counts a fall of 1000 cB, so reaching the new sustain in half the time
        // scales it by 0.5 and by the ratio of the two shares. From 100 cB (share 0.1) to 300
        // (0.3): -1200 + 1200·log2(1/3) ≈ -3102. From full level (share 1) to 200 (0.2): -1200 +
        // 2786 = 1586.
        changes.decayTimecents = static_cast<std::int16_t>(
            -1200 + std::lround(1200.0 * std::log2(sustainShareOfDecay(sustain) /
                                                   sustainShareOfDecay(add(sustain, changes.sustainCentibels)))));
        // -1200 timecents halves the release time.
        changes.releaseTimecents = -1200;
        break;
    }
    }
    return changes;
}

GeneratedInstrument withChanges(const GeneratedInstrument& base, const VariationChanges& changes,
                                std::string_view name)
{
    GeneratedInstrument varied{std::string(name), {}};
    // Each region's layers stay adjacent, so the key ranges keep their ascending order; 3 regions
    // with 2 layers give 6 regions.
    for (const Region& region : base.regions) {
        for (const VariationLayer& layer : changes.layers) {
            Region r = region;
            r.fineTune = add(r.fineTune, layer.cents);
            r.coarseTune = add(r.coarseTune, layer.semitones);
            r.pan = add(r.pan, layer.pan);
            r.attenuationCentibels = add(r.attenuationCentibels, layer.attenuationCentibels);
            r.filter.cutoffCents = add(r.filter.cutoffCents, changes.cutoffCents);
            r.filter.envelopeToCutoffCents = add(r.filter.envelopeToCutoffCents, changes.envelopeToCutoffCents);
            r.envelope.attackTimecents = add(r.envelope.attackTimecents, changes.attackTimecents);
            r.envelope.decayTimecents = add(r.envelope.decayTimecents, changes.decayTimecents);
            r.envelope.releaseTimecents = add(r.envelope.releaseTimecents, changes.releaseTimecents);
            r.envelope.sustainCentibels = add(r.envelope.sustainCentibels, changes.sustainCentibels);
            r.chorusSendPerMille = add(r.chorusSendPerMille, changes.chorusSendPerMille);
            varied.regions.push_back(r);
        }
    }
    return varied;
}

} // namespace bankgen
