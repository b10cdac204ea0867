#pragma once
// A road's render of a song beside the peer's: every note the peer sounds is heard on the road (peak above -50 dBFS),
// starts within a millisecond of the peer's onset and holds its pitch within 5 cents of the peer's, and the song goes
// quiet (below -60 dBFS for good) within 1.5 s of the peer's.

#include <string>
#include <vector>

#include "tests/peer/PeerCases.h"
#include "tests/peer/SongSignal.h"

namespace peertest {

constexpr double kOnsetToleranceSeconds = 0.001;
constexpr double kPitchToleranceCents = 5.0;
constexpr double kHeardDecibels = -50.0;
constexpr double kQuietDecibels = -60.0;
constexpr double kQuietToleranceSeconds = 1.5;
// The window's player runs in the render cycles of the program's sound output.
constexpr unsigned kWindowCycleFrames = 256;

// The difference the road keeps from the peer on this song, or none.
const KeptDifference* keptDifference(const PeerCase& song, Road road);
// The song as the peer plays it for the road: without its tempo events where the road keeps 120 bpm.
std::string peerSongFor(const PeerCase& song, Road road);

struct ComparedNotes {
    // One line per difference beyond the tolerances; empty when the road agrees with the peer.
    std::vector<std::string> differences;
    // One line per note with what was measured on both sides, for the log.
    std::vector<std::string> measured;
};

// Compares the notes of song (timed as the peer plays peerSongFor(song, road)); with `ends`, also where both go quiet.
ComparedNotes compareWithPeer(const PeerCase& song, Road road, const SongSignal& ours, const SongSignal& peer,
                              bool ends = true);

}  // namespace peertest
