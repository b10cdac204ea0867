#include "tests/peer/RandomSongCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/peer/BankAttacks.h"
#include "tests/peer/SongShrinker.h"
#include "tests/platform/musicsequence/support/SequenceTestSupport.h"

namespace peertest {

namespace {

long environmentNumber(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return otherwise;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' && value >= 0 ? value : otherwise;
}

std::string lines(const std::vector<std::string>& all) {
    std::string text;
    for (const std::string& line : all) text += "\n  " + line;
    return text;
}

// What a difference line says is wrong and beside which reference, without its road, note and figures: "onset",
// "pitch beside the render", ... A song shrunk on a road's difference from the render keeps that one, not a
// difference from the peer that the render shares.
std::string differenceKind(const std::string& line) {
    const std::string beside = line.find("the render") != std::string::npos ? " beside the render" : "";
    for (const char* kind : {"not heard", "something sounds before", "no onset", "onset", "no steady pitch", "pitch",
                             "peak", "level", "quiet from", "did not loop", "still"})
        if (line.find(kind) != std::string::npos) return kind + beside;
    return line;
}

// Whether the road compared as `beside` plays without the host's reverb that the render has.
bool withoutTheReverb(Beside beside) { return beside == Beside::oursDry; }

// What share of a slow attack's length its onset may lie from the peer's, whose attack curves are its own: the
// peer's choir pad (an attack of 0.6 s) reaches a fiftieth of its peak 85 ms (a seventh of the attack) before ours.
constexpr double kPeerAttackShare = 0.2;

// How much of a slow attack's length its onset may lie from the reference's, compared as `beside`: beside the peer,
// whose attack curves are their own, kPeerAttackShare; beside the render nothing, as both sides take their
// thresholds from the same stretch of the note (NoteTolerances::onsetSpanSeconds), where they differ by a gain alone.
double attackShare(Beside beside) { return beside == Beside::peer ? kPeerAttackShare : 0.0; }

// How much quieter than the peer's a note may be beside it past the levels' difference (and so how far below
// kHeardDecibels ours still counts as heard), by what the song asks of it: the synthesizer's NRPN offset of its
// attenuation, which the peer passes over (an offset of 109 left a note 19.3 dB below the peer's); and a window that
// ends (at the next note's start) while the bank's attack still rises, whose peak lies on that slope, where the
// peer's curves rise sooner (a synth brass of a 20 ms attack, cut to 7 ms: 18.6 dB below the peer's): the attack
// rises in proportion to time, so ours reaches the window's share of it.
double quieterThanThePeerDecibels(const SongNote& note, double attackSeconds) {
    const double window = note.end - note.start;
    const double rising = window < attackSeconds ? 20.0 * std::log10(attackSeconds / std::max(window, 1e-3)) : 0.0;
    return note.nrpnAttenuationDecibels + rising;
}

}  // namespace

std::vector<std::uint32_t> songSeeds(std::size_t inCi, std::uint32_t firstInCi,
                                     const std::vector<std::uint32_t>& alsoInCi) {
    const auto count = static_cast<std::size_t>(environmentNumber("TUNEDECK_RANDOM_SONGS", static_cast<long>(inCi)));
    const auto first = static_cast<std::uint32_t>(environmentNumber("TUNEDECK_RANDOM_SEED", firstInCi));
    std::vector<std::uint32_t> seeds;
    for (std::size_t i = 0; i < count; ++i) seeds.push_back(first + static_cast<std::uint32_t>(i));
    if (environmentNumber("TUNEDECK_RANDOM_SONGS", -1) < 0 && environmentNumber("TUNEDECK_RANDOM_SEED", -1) < 0)
        seeds.insert(seeds.end(), alsoInCi.begin(), alsoInCi.end());
    return seeds;
}

int shrinkTries(int inCi) { return static_cast<int>(environmentNumber("TUNEDECK_RANDOM_SHRINK_TRIES", inCi)); }

std::filesystem::path writeRandomSong(const RandomSong& song, const std::filesystem::path& folder,
                                      const std::string& name) {
    return sequencetest::midiFromCsv(folder, name, songCsv(song));
}

double clearAfter(const std::vector<SongNote>& notes, double from, double movedTailSeconds) {
    double clear = from + movedTailSeconds;
    for (const SongNote& note : notes)
        if (note.start < from) clear = std::max(clear, note.soundUntil);
    return clear;
}

NoteTolerances besideThePeer() {
    NoteTolerances tolerances;
    tolerances.onsetSeconds = kPeerSharpOnsetToleranceSeconds;
    return tolerances;
}

NoteTolerances besideTheRender(Beside beside) {
    NoteTolerances tolerances;
    tolerances.levelDecibels = kRoadsPeakToleranceDecibels;
    tolerances.onsetSeconds = kRoadsOnsetToleranceSeconds;
    tolerances.onsetSpanSeconds = kBeforeReverbSeconds;
    tolerances.reference = "the render";
    if (withoutTheReverb(beside)) {
        tolerances.tailsOfItsOwn = true;
        tolerances.levelSeconds = kBeforeReverbSeconds;
        tolerances.heardMarginDecibels = kReverbLiftDecibels;
    }
    return tolerances;
}

std::vector<NoteWindow> noteWindows(const std::vector<SongNote>& notes, Beside beside, double from,
                                    double movedTailSeconds) {
    const double clear = clearAfter(notes, from, movedTailSeconds);
    std::vector<NoteWindow> windows;
    for (const SongNote& note : notes) {
        if (note.start < clear) continue;
        const bool ours = beside != Beside::peer;
        const double attackSeconds = bankAttackSeconds(note.channel == kDrumChannel, note.program, note.key);
        const bool sharp = attackSeconds <= kSharpAttackSeconds;
        const bool level = ours && note.onset && (beside == Beside::ours || sharp);
        // Within the tails of the notes before it, the render's peak there is theirs with the reverb's.
        const bool heard = note.clear || !withoutTheReverb(beside);
        // Beside the peer, the onset of a note whose sound an NRPN offset (a filter closed, say) is ours alone.
        const bool onset = note.onset && (ours || !note.offsetByNrpn);
        NoteWindow window{note.start - from, note.end - from, onset, note.pitch && (ours || !note.pitchOursAlone),
                          level, heard, sharp ? 0.0 : attackSeconds * attackShare(beside)};
        if (!ours && !sharp) window.onsetAllowanceSeconds += kOnsetToleranceSeconds - kPeerSharpOnsetToleranceSeconds;
        if (!ours) window.oursQuieterDecibels = quieterThanThePeerDecibels(note, attackSeconds);
        windows.push_back(window);
    }
    return windows;
}

void RandomRunTally::add(const ComparedNotes& compared) {
    ++songs;
    for (const std::string& line : compared.measured) notes += line.find("] note ") != std::string::npos ? 1 : 0;
    if (compared.differences.empty()) ++passed;
    worstOnsetSeconds = std::max(worstOnsetSeconds, compared.worstOnsetSeconds);
    worstLevelDecibels = std::max(worstLevelDecibels, compared.worstLevelDecibels);
}

std::string RandomRunTally::summary(const std::string& what) const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s: %zu of %zu songs passed (%zu note comparisons); worst onset %.3f ms, worst level %.2f dB",
                  what.c_str(), passed, songs, notes, worstOnsetSeconds * 1e3, worstLevelDecibels);
    return text;
}

std::string failingSongReport(const RandomSong& song, const std::vector<std::string>& found,
                              const std::function<std::vector<std::string>(const RandomSong&)>& differences,
                              int tries) {
    const std::string failed = "the song of seed " + std::to_string(song.seed) + " differs:" + lines(found) + "\n";
    // A smaller song counts as failing in the same way when one of its differences is of the first one's kind.
    const std::string kind = differenceKind(found.front());
    const RandomSong shrunk = shrinkSong(
        song,
        [&](const RandomSong& candidate) {
            const std::vector<std::string> now = differences(candidate);
            return std::any_of(now.begin(), now.end(),
                               [&](const std::string& line) { return differenceKind(line) == kind; });
        },
        tries);
    if (shrunk.items.size() == song.items.size()) return failed + describeSong(song);
    return failed + "shrunk to " + std::to_string(shrunk.items.size()) + " of its " +
           std::to_string(song.items.size()) + " items, it still differs:" + lines(differences(shrunk)) + "\n" +
           describeSong(shrunk);
}

}  // namespace peertest
