#pragma once
// A road's render of a song beside the peer's: every note the peer sounds is heard on the road (peak above -50 dBFS),
// starts within a millisecond of the peer's onset and holds its pitch within 5 cents of the peer's, and the song goes
// quiet (below -60 dBFS for good) within 1.5 s of the peer's.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/peer/PeerCases.h"
#include "tests/peer/SongSignal.h"

namespace peertest {

constexpr double kOnsetToleranceSeconds = 0.001;
// How many of the steps of a road's samples (NoteTolerances::sampleStep) an onset's threshold lies above at least.
constexpr double kOnsetSteps = 8.0;
constexpr double kPitchToleranceCents = 5.0;
constexpr double kHeardDecibels = -50.0;
constexpr double kQuietDecibels = -60.0;
constexpr double kQuietToleranceSeconds = 1.5;
constexpr double kEnvelopeBlockSeconds = 0.05;
// The window's player runs in the render cycles of the program's sound output.
constexpr unsigned kWindowCycleFrames = 256;
// Every road renders at this rate, and plays this long past the peer's last frame so a later end shows.
constexpr double kRateHz = 48000.0;
constexpr double kExtraSeconds = 1.5;

// The difference the road keeps from the peer on this song, or none.
const KeptDifference* keptDifference(const PeerCase& song, Road road);
// The song as the peer plays it for the road: without its tempo events where the road keeps 120 bpm.
std::string peerSongFor(const PeerCase& song, Road road);

struct ComparedNotes {
    // One line per difference beyond the tolerances; empty when the road agrees with the peer.
    std::vector<std::string> differences;
    // One line per note with what was measured on both sides, for the log.
    std::vector<std::string> measured;
    // The largest onset and peak differences of the notes both sound (those whose onset or peak is compared).
    double worstOnsetSeconds = 0.0;
    double worstLevelDecibels = 0.0;
    // Each note's peak over its window (dBFS), ours and the reference's, in the order of the notes compared.
    std::vector<std::pair<double, double>> peaks;

    // Takes in what another comparison of the same play found.
    void add(const ComparedNotes& more);
};

// Compares the notes of song (timed as the peer plays peerSongFor(song, road)); with `ends`, also where both go quiet.
ComparedNotes compareWithPeer(const PeerCase& song, Road road, const SongSignal& ours, const SongSignal& peer,
                              bool ends = true);

// One note's window in seconds of both signals.
struct NoteWindow {
    double start;
    double end;
    bool onset = true;
    bool pitch = true;
    // Whether its peak is compared: only where the note alone makes it.
    bool level = false;
    // Whether ours must be heard where the reference is.
    bool heard = true;
    // How much further its onset may lie from the reference's than the tolerances' onsetSeconds (a slow attack's).
    double onsetAllowanceSeconds = 0.0;
    // How much further its peak may lie from the reference's than the tolerances' levelDecibels.
    double levelAllowanceDecibels = 0.0;
    // How much below kHeardDecibels ours still hears it: as much quieter as the song makes ours alone.
    double oursQuieterDecibels = 0.0;
};

// What a road's notes are held to beside a reference render (the peer's, or another road's).
struct NoteTolerances {
    double onsetSeconds = kOnsetToleranceSeconds;
    double pitchCents = kPitchToleranceCents;
    // The most a note's peak may differ from the reference's; infinite: not compared.
    double levelDecibels = 1e9;
    // How long after its attack (each side's own) a note's peak is taken for that comparison; infinite: its whole
    // window.
    double levelSeconds = 1e9;
    // How long after a note's start its onset is looked for on both sides (infinite: its whole window): the
    // threshold of each side is its own share of its peak over that stretch, so that where the two differ there only
    // by a gain (a road beside the render before the reverb's first echo, the same synthesizer on both), a slow
    // attack crosses both at the same frame.
    double onsetSpanSeconds = 1e9;
    // The step between the levels ours can write (a 16-bit file's; 0: floats): a threshold within a few steps of it
    // crosses where the rounding of the samples puts it, so a note's onset is compared only where the reference's
    // threshold lies kOnsetSteps steps above it.
    double sampleStep = 0.0;
    // How much quieter than the reference ours may play by design: how far above kHeardDecibels the reference's peak
    // must be for ours to have to be heard too, and how far below kQuietDecibels ours must still sound where the
    // reference is not yet quiet.
    double heardMarginDecibels = 0.0;
    // Whether the reference carries tails that ours lacks by design (the host's reverb beside a road without it): a
    // note's onset and peak are then compared only where what the reference sounds just before it stays below the
    // onset's share of the note's peak, as an onset found over a tail is where the note rises above that tail, and
    // the peak there is the tail's and the note's together.
    bool tailsOfItsOwn = false;
    // How the reference is named in the lines: "the peer", "the render".
    std::string reference = "the peer";
    // Where the reference's last sound is a note that ours cut on purpose: ours may go quiet before the reference,
    // but not before this (seconds).
    std::optional<double> soundsAtLeastUntil;
    // Where ours holds the last note longer than the reference on purpose: ours may go quiet as late after this
    // (seconds) as after the reference's quiet.
    double heldLongerUntil = 0.0;
};

// Compares each note of ours with the reference's: heard where it is heard, its onset, pitch and peak within the
// tolerances. Lines start with label.
ComparedNotes compareNotes(const std::vector<NoteWindow>& notes, const std::string& label, const SongSignal& ours,
                           const SongSignal& reference, const NoteTolerances& tolerances);
// A span of time (seconds, from and to) where a comparison allows `decibels` more.
struct WiderSpan {
    double from;
    double to;
    double decibels;
};
using Spans = std::vector<WiderSpan>;

// Compares the level envelopes from `from` seconds on, block by block (kEnvelopeBlockSeconds): where either is above
// kHeardDecibels, the peak of ours in a block lies within toleranceDecibels of the reference's peaks over the same
// block shifted by up to shiftSeconds; in a block that meets spans of `wider`, within the most of theirs more, and
// below widerFloorDecibels every level counts as silence there. Notes the largest difference met in
// worstLevelDecibels. With `orByPower`, a block whose peak lies outside passes where its power
// (SongSignal::powerDecibels) lies within: the peak of voices of noise-like sound moves with a frame's shift of one
// against another, which leaves their power; the power of a block moves with a shift of a note's onset across its edge,
// which the peaks over the shifted block allow for. A level the song or the player gets wrong moves both.
void compareEnvelopes(const std::string& label, const SongSignal& ours, const SongSignal& reference, double from,
                      double shiftSeconds, double toleranceDecibels, const std::string& referenceName,
                      ComparedNotes& compared, const Spans& wider = {}, double widerFloorDecibels = kHeardDecibels,
                      bool orByPower = false);

// Adds a difference when ours goes quiet for good more than kQuietToleranceSeconds from where the reference does
// (early only where ours is quiet even tolerances.heardMarginDecibels below kQuietDecibels), or, where ours may end
// sooner, before tolerances.soundsAtLeastUntil.
void compareEnds(const std::string& label, const SongSignal& ours, const SongSignal& reference,
                 const NoteTolerances& tolerances, ComparedNotes& compared);

}  // namespace peertest
