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

// The seeds a run plays: TUNEDECK_RANDOM_SONGS songs (inCi when unset) from TUNEDECK_RANDOM_SEED (1 when unset).
std::vector<std::uint32_t> songSeeds(std::size_t inCi);

// How often a failing song's road is played again while it is shrunk: TUNEDECK_RANDOM_SHRINK_TRIES (inCi when
// unset; 0 reports the song as it failed).
int shrinkTries(int inCi);

// The song written as a standard MIDI file in folder.
std::filesystem::path writeRandomSong(const RandomSong& song, const std::filesystem::path& folder,
                                      const std::string& name);

// When nothing of what sounded before `from` in the song can still be heard, nor (for a player that `moved` there)
// the tails of what it sounded before the move.
double clearAfter(const std::vector<SongNote>& notes, double from, bool moved);

// What the notes are compared with: another synthesizer (the peer), whose attacks and levels are its own; ours
// through the instrument; or, for the synthesizer alone (korvelshell), ours where the channels start at the
// synthesizer's own volume (127) rather than the instrument's (100) and whose level envelope is not the render's:
// the render mixes in the host's reverb, which moves a sustained note's level by a few tenths of a dB, and
// korvelshell's file has 16 bits, a step of 1/32768 where a quiet note's onset threshold is a few such steps.
enum class Beside { peer, ours, oursAlone };

// The windows of the notes that start once clearAfter(notes, from, moved), with their times counted from `from`.
// Beside ours, peaks are compared where the onset is (alone, only where the song set the volume); beside the peer,
// pitches only where no CC121 undid the song's tuning, and no peaks. Onsets of every note beside ours through the
// instrument; of sharp attacks only beside the peer and beside ours alone: an onset is where the note first rises
// by a fiftieth of its peak, and on a slow attack a level envelope a few tenths of a dB off moves that by
// milliseconds (the host's reverb put a pad's onset 3.5 ms apart, the 16-bit steps a quiet flute's 1.1 ms).
// Beside ours alone, pitches only of notes held through their window: a short note's pitch is measured in its
// release, which on the render the host's reverb carries and on korvelshell fades into the 16-bit steps.
std::vector<NoteWindow> noteWindows(const std::vector<SongNote>& notes, Beside beside, double from = 0.0,
                                    bool moved = false);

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
