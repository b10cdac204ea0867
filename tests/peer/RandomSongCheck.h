#pragma once
// What the random-song tests share: which seeds run, a song written as a file, its notes as a comparison's windows,
// the tally of a run and the report of a failing song, shrunk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/peer/PeerComparison.h"
#include "tests/peer/RandomSong.h"

namespace peertest {

// Songs a random-song test plays in CI.
constexpr std::size_t kSongsInCi = 3;

// The seeds a run plays: TUNEDECK_RANDOM_SONGS songs (inCi when unset) from TUNEDECK_RANDOM_SEED (firstInCi when
// unset); where neither is set, alsoInCi after them.
std::vector<std::uint32_t> songSeeds(std::size_t inCi, std::uint32_t firstInCi = 1,
                                     const std::vector<std::uint32_t>& alsoInCi = {});

// How often a failing song's road is played again while it is shrunk: TUNEDECK_RANDOM_SHRINK_TRIES (inCi when
// unset; 0 reports the song as it failed).
int shrinkTries(int inCi);

// The song written as a standard MIDI file in folder.
std::filesystem::path writeRandomSong(const RandomSong& song, const std::filesystem::path& folder,
                                      const std::string& name);

// When nothing of what sounded before `from` in the song can still be heard, nor (for a player that moved there) the
// tails of what it sounded before the move, which ring on `movedTailSeconds` past `from`.
double clearAfter(const std::vector<SongNote>& notes, double from, double movedTailSeconds);

// What the notes are compared with: another synthesizer (the peer), whose attacks and levels are its own; ours on
// the same footing (the render beside headless play, both through the host's effects; a straight play beside an
// interrupted one); or the render beside a road that plays without the host's reverb (oursDry: the window's player,
// korvelshell).
enum class Beside { peer, ours, oursDry };

// The longest attack whose onset does not hang on the level it rises to: a note's attack is sharp up to this long.
constexpr double kSharpAttackSeconds = 0.005;

// Our roads play one synthesizer: a note's peak and the level envelope of the song are held to the render's within
// this.
constexpr double kRoadsPeakToleranceDecibels = 1.0;
// Beside the peer a sharp attack's onset is held within this, so that a shift of a millisecond fails (the render's lay
// within 0.46 ms of the peer's over the first 200 seeds); a slow one's within kOnsetToleranceSeconds and a share of
// its attack more (noteWindows).
constexpr double kPeerSharpOnsetToleranceSeconds = 0.00075;

// Our roads play one synthesizer at the same frames: a note's onset, found over its first kBeforeReverbSeconds on
// both sides, is held to the render's within this.
constexpr double kRoadsOnsetToleranceSeconds = 0.00025;
// The host's reverb (its medium room: 5 ms of pre-delay, then 22 ms to its first echo) adds nothing to a note's first
// this long after its attack: a road without it is held to the render's peaks there.
constexpr double kBeforeReverbSeconds = 0.02;
// How much the reverb lifts the render's peak over a note's whole window (a held note's reverb building up, the
// tails of the notes before it): at most 5.0 dB beside the window's player over the first 200 seeds. A note the
// render plays at most this much above kHeardDecibels need not be heard on a road without the reverb.
constexpr double kReverbLiftDecibels = 6.0;

// What a road is held to beside the peer: a sharp attack's onset within kPeerSharpOnsetToleranceSeconds.
NoteTolerances besideThePeer();

// What a road compared as `beside` (ours or oursDry) is held to beside the render: onsets within
// kRoadsOnsetToleranceSeconds, each side's threshold taken over the note's first kBeforeReverbSeconds; peaks within
// kRoadsPeakToleranceDecibels; without the reverb, over each note's first kBeforeReverbSeconds only, a note's onset
// and peak only where the render's tails before it stay below the onset's share of its peak (NoteTolerances::
// tailsOfItsOwn), and a note need be heard only where the render plays it more than kReverbLiftDecibels above
// kHeardDecibels.
NoteTolerances besideTheRender(Beside beside);

// The windows of the notes that start once clearAfter(notes, from, movedTailSeconds), with their times counted from
// `from`.
// Beside the peer, pitches only where the song's tuning is not ours alone (SongNote::pitchOursAlone), and no peaks.
// Beside ours, peaks where the onset is. Onsets of every note: beside ours within the tolerance whatever the attack
// (both sides' thresholds come from the same stretch of the note, where they differ by a gain alone); beside the
// peer, a slow attack's (the bank's attack for the note over kSharpAttackSeconds) within a share of its length more,
// as the peer's attack curves are its own. Peaks beside the
// render for a road without its reverb only for sharp attacks, as a peak taken over the first kBeforeReverbSeconds
// lies on a slow attack's rising slope. A road without the reverb need hear a note beside the render only where the
// tails of the notes before it have faded.
std::vector<NoteWindow> noteWindows(const std::vector<SongNote>& notes, Beside beside, double from = 0.0,
                                    double movedTailSeconds = 0.0);

// A run's figures: songs played and passed, the worst onset and peak differences met.
struct RandomRunTally {
    std::size_t songs = 0;
    std::size_t passed = 0;
    std::size_t notes = 0;
    double worstOnsetSeconds = 0.0;
    double worstLevelDecibels = 0.0;

    void add(const ComparedNotes& compared);
    std::string summary(const std::string& what) const;
};

// The report of a song that fails: its seed and differences, then the shortest form of it that `differences` still
// finds at fault (asked at most `tries` times), its events and differences.
std::string failingSongReport(const RandomSong& song, const std::vector<std::string>& found,
                              const std::function<std::vector<std::string>(const RandomSong&)>& differences,
                              int tries);

}  // namespace peertest
