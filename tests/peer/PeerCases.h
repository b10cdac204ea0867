#pragma once
// The small songs every road plays beside the peer: each note the comparison looks at, and the differences from the
// peer that the product keeps on purpose, road by road, with their reasons.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace peertest {

enum class Road { render, headless, korvelshell, library, window };
const char* roadName(Road road);

// One note as the song gives it, in ticks of its division (milliseconds for an SMPTE-timed song).
struct PeerNote {
    long tick;
    // How long the note's window lasts: its length, or up to the next note for one that ends at once.
    long spanTicks;
    // Whether its attack stands apart from what sounded before, so that its onset can be measured.
    bool onset = true;
    // Whether it holds a steady tone long enough for its pitch to be measured.
    bool pitch = true;
};

// A difference from the peer that a road keeps on purpose.
struct KeptDifference {
    Road road;
    const char* reason;
    // The peer plays the song with its tempo events left out, and the notes are timed at 120 bpm.
    bool withoutTempo = false;
    // The road refuses the song: nothing of it is compared.
    bool refused = false;
};

struct PeerCase {
    const char* name;
    // The song in csvmidi's text form.
    std::string csv;
    std::vector<PeerNote> notes;
    std::vector<KeptDifference> kept = {};
    // Changes the written file's bytes: SMPTE timing, a cut file, a missing track.
    void (*damage)(std::vector<std::uint8_t>& bytes) = nullptr;
    // For an SMPTE-timed song (its division's frames times ticks per frame), else 0.
    double smpteTicksPerSecond = 0.0;
    // Why every road differs from the peer on purpose somewhere in this song (and what is left unmeasured), or none.
    const char* keptOnEveryRoad = nullptr;
    // Whether the end of the sound is compared with the peer's (not where the peer leaves a note unheard).
    bool endCompared = true;
};

// The cases every road plays.
const std::vector<PeerCase>& peerCases();

// The case's song without its tempo events.
std::string withoutTempo(const std::string& csv);
// The seconds at which tick falls in the song (csvmidi text), by its division and tempo events.
double tickSeconds(const PeerCase& song, const std::string& csv, long tick);
// Writes the song as a standard MIDI file (csvmidi, then the case's damage); fails the test when it cannot.
std::filesystem::path writeSong(const PeerCase& song, const std::string& csv, const std::filesystem::path& folder,
                                const std::string& name);

}  // namespace peertest
