/*
 * Measures how a render of ours departs from a reference render, note by note, block by block over
 * the envelope, and at the song's end, and gathers the results into a ComparedNotes.
 * compareWithPeer turns each PeerNote's ticks into seconds against the song text the peer plays
 * for the road. It hands those windows to compareNotes, then to compareEnds when both the caller
 * and the case ask for it, and both append to the same result. compareEnvelopes works apart from
 * the notes and reports only its single worst block. ComparedNotes::add merges separate
 * comparisons of one play.
 */
#include "tests/peer/PeerComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace peertest {

namespace {

// Where a note's window begins before its tick: room for an onset a little early.
constexpr double kLeadSeconds = 0.025;
// A pitch is measured from this long after the onset, past the attack, for at most kPitchSeconds.
constexpr double kSettleSeconds = 0.05;
constexpr double kPitchSeconds = 0.2;
// Louder than an effect's tail a few tenths of a second after a note.
constexpr double kStillSoundingDecibels = -40.0;

// snprintf cuts text longer than the 256-byte buffer and always ends it with a terminator; each
// call passes four doubles, and a pattern uses only those it names.
std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// An absent measurement prints as a dash so the log line keeps its shape; scale converts units,
// e.g. 0.0012 s with scale 1e3 prints as 1.20.
std::string describe(const std::optional<double>& value, const char* pattern, double scale = 1.0) {
    return value ? format(pattern, *value * scale) : std::string("-");
}

}  // namespace

// Returns the first entry for the road in the case's kept list, or null when the road keeps none;
// the pointer points into song and lives as long as it does.
const KeptDifference* keptDifference(const PeerCase& song, Road road) {
    for (const KeptDifference& kept : song.kept)
        if (kept.road == road) return &kept;
    return nullptr;
}

std::string peerSongFor(const PeerCase& song, Road road) {
    const KeptDifference* kept = keptDifference(song, road);
    // Only a kept difference flagged withoutTempo changes the text; otherwise the case's own csv
    // is used unchanged.
    return kept != nullptr && kept->withoutTempo ? withoutTempo(song.csv) : song.csv;
}

ComparedNotes compareWithPeer(const PeerCase& song, Road road, const SongSignal& ours, const SongSignal& peer,
                              bool ends) {
    // Times come from the same text the peer played, so a road kept at 120 bpm has its windows
    // where the peer, playing without tempo events, sounds the notes.
    const std::string csv = peerSongFor(song, road);
    NoteTolerances tolerances;
    std::vector<NoteWindow> windows;
    // Each window runs from the note's tick to its tick plus spanTicks; level stays false and the
    // allowances stay zero, the NoteWindow defaults.
    for (const PeerNote& note : song.notes)
        windows.push_back({tickSeconds(song, csv, note.tick), tickSeconds(song, csv, note.tick + note.spanTicks),
                           note.onset, note.pitch});
    const std::string label = std::string("[") + roadName(road) + "] ";
    ComparedNotes result = compareNotes(windows, label, ours, peer, tolerances);
    // The caller's ends and the case's endCompared must both be true.
    if (ends && song.endCompared) compareEnds(label, ours, peer, tolerances, result);
    return result;
}

// Lines and peaks are appended in order, so peaks stay aligned with the notes of both runs; the
// worst values keep the larger.
void ComparedNotes::add(const ComparedNotes& more) {
    differences.insert(differences.end(), more.differences.begin(), more.differences.end());
    measured.insert(measured.end(), more.measured.begin(), more.measured.end());
    peaks.insert(peaks.end(), more.peaks.begin(), more.peaks.end());
    worstOnsetSeconds = std::max(worstOnsetSeconds, more.worstOnsetSeconds);
    worstLevelDecibels = std::max(worstLevelDecibels, more.worstLevelDecibels);
}

ComparedNotes compareNotes(const std::vector<NoteWindow>& notes, const std::string& label, const SongSignal& ours,
                           const SongSignal& reference, const NoteTolerances& tolerances) {
    ComparedNotes result;
    const std::string& theirs = tolerances.reference;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const NoteWindow& note = notes[i];
        const double start = note.start;
        const double end = note.end;
        // Notes are numbered from 1 in the log, e.g. the third window at 1.5 s reads "note 3 at
        // 1.500 s: ".
        const std::string which = label + format("note %.0f at %.3f s: ", static_cast<double>(i + 1), start);
        // The window opens kLeadSeconds early, so an onset up to 25 ms before the nominal start
        // still falls inside it.
        const double peerPeak = reference.peakDecibels(start - kLeadSeconds, end);
        const double ourPeak = ours.peakDecibels(start - kLeadSeconds, end);
        result.peaks.emplace_back(ourPeak, peerPeak);
        // Onset and pitch are compared where both sound the note.
        const bool peerHears = peerPeak > kHeardDecibels;
        // oursQuieterDecibels lowers only our threshold: with 6, ours counts as heard above -56
        // dBFS while the peer still needs -50.
        const bool bothHear = peerHears && ourPeak > kHeardDecibels - note.oursQuieterDecibels;
        // A missing note is reported only when the peer's peak also clears the threshold by
        // heardMarginDecibels, so a note the peer barely sounds passes where ours plays it quieter
        // by design.
        if (note.heard && peerPeak > kHeardDecibels + tolerances.heardMarginDecibels && !bothHear)
            result.differences.push_back(which + format("not heard (peak %.1f dBFS; ", ourPeak) + theirs +
                                         format(": %.1f dBFS)", peerPeak));
        std::optional<double> peerOnset, ourOnset, peerPitch, ourPitch;
        // Peak over the first half of the lead, 25 to 12.5 ms before start: what is already
        // sounding before the note.
        const double peerBefore = reference.peakDecibels(start - kLeadSeconds, start - kLeadSeconds / 2);
        // Where the reference's own tails reach the onset's share of the note's peak, neither the onset nor the peak
        // found there is the note's alone.
        const bool overTails = tolerances.tailsOfItsOwn && peerBefore >= peerPeak + decibels(kOnsetShareOfPeak);
        // The onset search ends at the window's end or onsetSpanSeconds after start, whichever
        // comes first; the default 1e9 gives the whole window.
        const double onsetEnd = std::min(end, start + tolerances.onsetSpanSeconds);
        if (note.onset && bothHear) {
            // A note left sounding (by a pedal never released, say) is there before the next one starts.
            const double ourBefore = ours.peakDecibels(start - kLeadSeconds, start - kLeadSeconds / 2);
            // Reported only when ours is above -40 dBFS before the note and more than 10 dB louder
            // than the peer there, e.g. -30 against -45.
            if (ourBefore > kStillSoundingDecibels && ourBefore > peerBefore + 10.0)
                result.differences.push_back(which + format("something sounds before it (%.1f dBFS; ", ourBefore) +
                                             theirs + format(": %.1f dBFS)", peerBefore));
            // Where the threshold lies near the step of ours' samples, their rounding moves ours' crossing.
            const double peak = reference.peakDecibels(start - kLeadSeconds, onsetEnd);
            // Turns the peer's peak from dBFS into linear amplitude and takes the onset share of
            // it; with sampleStep 0 any non-negative threshold passes the step test.
            const double threshold = kOnsetShareOfPeak * std::pow(10.0, peak / 20.0);
            if (!overTails && threshold >= kOnsetSteps * tolerances.sampleStep) {
                peerOnset = reference.onsetSeconds(start - kLeadSeconds, onsetEnd);
                ourOnset = ours.onsetSeconds(start - kLeadSeconds, onsetEnd);
            }
            // Grows only from notes where both onsets were found, whether or not they pass.
            if (peerOnset && ourOnset)
                result.worstOnsetSeconds = std::max(result.worstOnsetSeconds, std::abs(*ourOnset - *peerOnset));
            if (peerOnset && !ourOnset) {
                result.differences.push_back(which + "no onset of its own (sound already there, or none)");
            } else if (peerOnset) {
                const double off = *ourOnset - *peerOnset;
                // off is ours minus the peer's, so negative means ours is early; e.g. +1.4 ms
                // against the 1 ms default is reported as later.
                const double allowed = tolerances.onsetSeconds + note.onsetAllowanceSeconds;
                if (std::abs(off) > allowed)
                    result.differences.push_back(which + format("onset %+.2f ms from ", off * 1e3) + theirs +
                                                 format("'s (allowed %.2f ms ", allowed * 1e3) +
                                                 (off < 0.0 ? "earlier)" : "later)"));
            }
        }
        // Windows built by compareWithPeer leave level false, so only callers that set it compare
        // peaks.
        if (note.level && bothHear && !overTails) {
            const auto peakOf = [&](const SongSignal& signal) {
                // With the default levelSeconds of 1e9 this branch is always taken and the whole
                // window is used.
                if (end - start <= tolerances.levelSeconds) return signal.peakDecibels(start - kLeadSeconds, end);
                // The attack is found within the span itself, so that what the reference adds later (an effect
                // building up, say) cannot move it.
                const double attack =
                    signal.onsetSeconds(start - kLeadSeconds, start + tolerances.levelSeconds).value_or(start);
                return signal.peakDecibels(start - kLeadSeconds, std::min(end, attack + tolerances.levelSeconds));
            };
            const double ourLevel = peakOf(ours);
            const double peerLevel = peakOf(reference);
            // Recorded before the tolerance test, so the worst value is kept even when every note
            // passes.
            result.worstLevelDecibels = std::max(result.worstLevelDecibels, std::abs(ourLevel - peerLevel));
            const double allowed = tolerances.levelDecibels + note.levelAllowanceDecibels;
            if (std::abs(ourLevel - peerLevel) > allowed)
                result.differences.push_back(which + format("peak %.1f dBFS, ", ourLevel) + theirs +
                                             format(": %.1f dBFS (%+.1f dB, allowed ±%.1f dB)", peerLevel,
                                                    ourLevel - peerLevel, allowed));
        }
        if (note.pitch && bothHear) {
            // Each side measures kSettleSeconds after its own onset when one was found, else after
            // the start, for at most kPitchSeconds: a note from 1.0 s to 1.1 s gives 1.05 to 1.1
            // s.
            const double from = (peerOnset ? *peerOnset : start) + kSettleSeconds;
            const double to = std::min(end, from + kPitchSeconds);
            peerPitch = reference.pitchHz(from, to);
            ourPitch = ours.pitchHz((ourOnset ? *ourOnset : start) + kSettleSeconds,
                                    std::min(end, (ourOnset ? *ourOnset : start) + kSettleSeconds + kPitchSeconds));
            // Ours is judged only where the peer has a pitch; cents are 1200·log2 of the ratio, so
            // 442 Hz against 440 Hz is about +7.9 cents, over the 5-cent default.
            if (peerPitch && !ourPitch)
                result.differences.push_back(which + "no steady pitch");
            else if (peerPitch && std::abs(1200.0 * std::log2(*ourPitch / *peerPitch)) > tolerances.pitchCents)
                result.differences.push_back(which + format("pitch %.1f Hz, ", *ourPitch) + theirs +
                                             format(": %.1f Hz (%+.1f cents)", *peerPitch,
                                                    1200.0 * std::log2(*ourPitch / *peerPitch)));
        }
        // Every note logs a line, unheard ones too, with onsets in milliseconds and dashes for
        // what was not measured.
        result.measured.push_back(which + "peak " + format("%.1f/%.1f dBFS", ourPeak, peerPeak) + ", onset " +
                                  describe(ourOnset, "%.2f", 1e3) + "/" + describe(peerOnset, "%.2f", 1e3) +
                                  " ms, pitch " + describe(ourPitch, "%.1f") + "/" + describe(peerPitch, "%.1f") +
                                  " Hz (ours/" + theirs + ")");
    }
    return result;
}

void compareEnvelopes(const std::string& label, const SongSignal& ours, const SongSignal& reference, double from,
                      double shiftSeconds, double toleranceDecibels, const std::string& referenceName,
                      ComparedNotes& compared, const Spans& wider, double widerFloorDecibels, bool orByPower) {
    // Blocks run to the end of the longer render; a trailing stretch shorter than a block is left
    // out.
    const double until = std::max(ours.seconds(), reference.seconds());
    // The worst difference by how far it lies past its block's tolerance.
    double worst = 0.0, worstAt = 0.0, worstOurs = 0.0, worstTheirs = 0.0, worstAllowed = toleranceDecibels;
    for (double t = from; t + kEnvelopeBlockSeconds <= until; t += kEnvelopeBlockSeconds) {
        bool widened = false;
        double more = 0.0;
        for (const WiderSpan& span : wider) {
            // A span counts when it overlaps the block widened by shiftSeconds on each side;
            // overlapping spans do not add up, the largest allowance wins.
            if (span.from >= t + kEnvelopeBlockSeconds + shiftSeconds || span.to <= t - shiftSeconds) continue;
            widened = true;
            more = std::max(more, span.decibels);
        }
        const double allowed = toleranceDecibels + more;
        const double silence = widened ? widerFloorDecibels : kHeardDecibels;
        // Below what is heard, every level is as good as silence.
        // How far ours lies outside what the reference gives over the block, early or late by up to the shift.
        const auto outside = [&](auto level) {
            const double ourLevel = std::max(silence, level(ours, t, t + kEnvelopeBlockSeconds));
            // inner is the reference over the block shrunk by the shift, outer over it grown by
            // the shift; ours passes anywhere between the two.
            const double inner =
                std::max(silence, level(reference, t + shiftSeconds, t + kEnvelopeBlockSeconds - shiftSeconds));
            const double outer =
                std::max(silence, level(reference, t - shiftSeconds, t + kEnvelopeBlockSeconds + shiftSeconds));
            const double low = std::min(inner, outer), high = std::max(inner, outer);
            // Gives the signed distance past the nearer bound, plus ours and that bound: ours -20
            // with bounds -24 and -22 gives +2 dB against -22.
            return std::pair{ourLevel > high ? ourLevel - high : ourLevel < low ? ourLevel - low : 0.0,
                             std::pair{ourLevel, ourLevel > high ? high : low}};
        };
        auto [off, levels] = outside([](const SongSignal& signal, double from, double to) {
            return signal.peakDecibels(from, to);
        });
        // Power is tried only for a block whose peak fails, and its result replaces the peak's
        // only when it lies closer.
        if (orByPower && std::abs(off) > allowed) {
            const auto byPower = outside([](const SongSignal& signal, double from, double to) {
                return signal.powerDecibels(from, to);
            });
            if (std::abs(byPower.first) < std::abs(off)) std::tie(off, levels) = byPower;
        }
        const auto [ourPeak, theirs] = levels;
        compared.worstLevelDecibels = std::max(compared.worstLevelDecibels, std::abs(off));
        // Blocks rank by how far they exceed their own allowance, so a 4 dB miss against 3 dB
        // outranks a 6 dB miss inside a widened 8 dB.
        if (std::abs(off) - allowed > std::abs(worst) - worstAllowed) {
            worst = off;
            worstAt = t;
            worstOurs = ourPeak;
            worstTheirs = theirs;
            worstAllowed = allowed;
        }
    }
    const std::string measured = format("level %.1f dBFS at %.2f s, ", worstOurs, worstAt) + referenceName +
                                 format(": %.1f dBFS (%+.1f dB", worstTheirs, worst) +
                                 format(", allowed ±%.1f dB)", worstAllowed);
    // One line at most goes to differences, however many blocks fail.
    if (std::abs(worst) > worstAllowed) compared.differences.push_back(label + measured);
    compared.measured.push_back(label + "largest envelope difference: " + measured);
}

void compareEnds(const std::string& label, const SongSignal& ours, const SongSignal& reference,
                 const NoteTolerances& tolerances, ComparedNotes& compared) {
    const std::string& referenceName = tolerances.reference;
    // Each side's time from which it stays below -60 dBFS.
    const double ourQuiet = ours.quietFromSeconds(kQuietDecibels);
    const double peerQuiet = reference.quietFromSeconds(kQuietDecibels);
    // A last note that ours plays quieter by design falls below the threshold sooner on the same decay.
    const double ourFaded = ours.quietFromSeconds(kQuietDecibels - tolerances.heardMarginDecibels);
    const std::string measured = format("quiet from %.2f s (%.0f dB lower from %.2f s), ", ourQuiet,
                                        tolerances.heardMarginDecibels, ourFaded) +
                                 referenceName + format(" from %.2f s", peerQuiet);
    // Early means before soundsAtLeastUntil when set, otherwise ours fading more than 1.5 s before
    // the reference; late, e.g. reference quiet at 4.0 s and heldLongerUntil 5.0 s, lets ours go
    // quiet up to 6.5 s.
    const bool early = tolerances.soundsAtLeastUntil ? ourFaded < *tolerances.soundsAtLeastUntil
                                                     : peerQuiet - ourFaded > kQuietToleranceSeconds;
    if (ourQuiet - std::max(peerQuiet, tolerances.heldLongerUntil) > kQuietToleranceSeconds || early)
        compared.differences.push_back(label + measured +
                                       (tolerances.soundsAtLeastUntil
                                            ? format(" (may end sooner, not before %.2f s)", *tolerances.soundsAtLeastUntil)
                                            : std::string()));
    // The measurement is logged whether or not it differs.
    compared.measured.push_back(label + measured);
}

}  // namespace peertest
