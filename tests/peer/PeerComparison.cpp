#include "tests/peer/PeerComparison.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace peertest {

namespace {

// Where a note's window begins before its tick: room for an onset a little early.
constexpr double kLeadSeconds = 0.025;
// A pitch is measured from this long after the onset, past the attack, for at most kPitchSeconds.
constexpr double kSettleSeconds = 0.05;
constexpr double kPitchSeconds = 0.2;
// Louder than an effect's tail a few tenths of a second after a note.
constexpr double kStillSoundingDecibels = -40.0;

std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// The most the window's player can be off after the song's tempo events, because each takes effect one cycle late:
// for every change, the position runs on at the old speed for up to two cycles.
double tempoMarkerDelaySeconds(const std::string& csv) {
    std::istringstream in(csv);
    double before = 1.0, seconds = 0.0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(", Tempo, ");
        if (at == std::string::npos) continue;
        const double ratio = 500000.0 / std::stod(line.substr(at + 9));
        seconds += 2.0 * kWindowCycleFrames * std::abs(ratio - before) / ratio / 48000.0;
        before = ratio;
    }
    return seconds;
}

std::string describe(const std::optional<double>& value, const char* pattern, double scale = 1.0) {
    return value ? format(pattern, *value * scale) : std::string("-");
}

}  // namespace

const KeptDifference* keptDifference(const PeerCase& song, Road road) {
    for (const KeptDifference& kept : song.kept)
        if (kept.road == road) return &kept;
    return nullptr;
}

std::string peerSongFor(const PeerCase& song, Road road) {
    const KeptDifference* kept = keptDifference(song, road);
    return kept != nullptr && kept->withoutTempo ? withoutTempo(song.csv) : song.csv;
}

ComparedNotes compareWithPeer(const PeerCase& song, Road road, const SongSignal& ours, const SongSignal& peer,
                              bool ends) {
    ComparedNotes result;
    const std::string csv = peerSongFor(song, road);
    const KeptDifference* kept = keptDifference(song, road);
    const double onsetTolerance =
        kOnsetToleranceSeconds + (kept != nullptr && kept->tempoMarkerDelay ? tempoMarkerDelaySeconds(csv) : 0.0);
    const std::string road_ = std::string("[") + roadName(road) + "] ";
    for (std::size_t i = 0; i < song.notes.size(); ++i) {
        const PeerNote& note = song.notes[i];
        const double start = tickSeconds(song, csv, note.tick);
        const double end = tickSeconds(song, csv, note.tick + note.spanTicks);
        const std::string which = road_ + format("note %.0f at %.3f s: ", static_cast<double>(i + 1), start);
        const double peerPeak = peer.peakDecibels(start - kLeadSeconds, end);
        const double ourPeak = ours.peakDecibels(start - kLeadSeconds, end);
        // Onset and pitch are compared where both sound the note.
        const bool peerHears = peerPeak > kHeardDecibels;
        const bool bothHear = peerHears && ourPeak > kHeardDecibels;
        if (peerHears && !bothHear)
            result.differences.push_back(which + format("not heard (peak %.1f dBFS; the peer's %.1f dBFS)", ourPeak,
                                                        peerPeak));
        std::optional<double> peerOnset, ourOnset, peerPitch, ourPitch;
        if (note.onset && bothHear) {
            // A note left sounding (by a pedal never released, say) is there before the next one starts.
            const double ourBefore = ours.peakDecibels(start - kLeadSeconds, start - kLeadSeconds / 2);
            const double peerBefore = peer.peakDecibels(start - kLeadSeconds, start - kLeadSeconds / 2);
            if (ourBefore > kStillSoundingDecibels && ourBefore > peerBefore + 10.0)
                result.differences.push_back(which + format("something sounds before it (%.1f dBFS; the peer: %.1f dBFS)",
                                                            ourBefore, peerBefore));
            peerOnset = peer.onsetSeconds(start - kLeadSeconds, end);
            ourOnset = ours.onsetSeconds(start - kLeadSeconds, end);
            if (peerOnset && !ourOnset)
                result.differences.push_back(which + "no onset of its own (sound already there, or none)");
            else if (peerOnset && std::abs(*ourOnset - *peerOnset) > onsetTolerance)
                result.differences.push_back(which + format("onset %+.2f ms from the peer's (allowed ±%.2f ms)",
                                                            (*ourOnset - *peerOnset) * 1e3, onsetTolerance * 1e3));
        }
        if (note.pitch && bothHear) {
            const double from = (peerOnset ? *peerOnset : start) + kSettleSeconds;
            const double to = std::min(end, from + kPitchSeconds);
            peerPitch = peer.pitchHz(from, to);
            ourPitch = ours.pitchHz((ourOnset ? *ourOnset : start) + kSettleSeconds,
                                    std::min(end, (ourOnset ? *ourOnset : start) + kSettleSeconds + kPitchSeconds));
            if (peerPitch && !ourPitch)
                result.differences.push_back(which + "no steady pitch");
            else if (peerPitch && std::abs(1200.0 * std::log2(*ourPitch / *peerPitch)) > kPitchToleranceCents)
                result.differences.push_back(which + format("pitch %.1f Hz, the peer's %.1f Hz (%+.1f cents)",
                                                            *ourPitch, *peerPitch,
                                                            1200.0 * std::log2(*ourPitch / *peerPitch)));
        }
        result.measured.push_back(which + "peak " + format("%.1f/%.1f dBFS", ourPeak, peerPeak) + ", onset " +
                                  describe(ourOnset, "%.2f", 1e3) + "/" + describe(peerOnset, "%.2f", 1e3) +
                                  " ms, pitch " + describe(ourPitch, "%.1f") + "/" + describe(peerPitch, "%.1f") +
                                  " Hz (ours/peer's)");
    }
    if (ends && song.endCompared) {
        const double ourQuiet = ours.quietFromSeconds(kQuietDecibels);
        const double peerQuiet = peer.quietFromSeconds(kQuietDecibels);
        if (std::abs(ourQuiet - peerQuiet) > kQuietToleranceSeconds)
            result.differences.push_back(road_ + format("quiet from %.2f s, the peer from %.2f s", ourQuiet, peerQuiet));
        result.measured.push_back(road_ + format("quiet from %.3f s, the peer from %.3f s", ourQuiet, peerQuiet));
    }
    return result;
}

}  // namespace peertest
