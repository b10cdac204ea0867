// Random songs on every road of ours beside the peer: each seed's song played from its start, every note the peer
// sounds heard, its onset within a millisecond of the peer's, its pitch within 5 cents and the song quiet within
// 1.5 s of the peer; on every road but the render itself, the same held to the render, with each note's peak (where
// it stands alone; on the roads without the host's reverb, before its first echo) within kRoadsPeakToleranceDecibels,
// and headless play's level envelope too. A failing song is shrunk to its shortest failing form and printed. This
// file makes two programs: the host's roads (render, headless, korvelshell) and the window's player (see OurRoads.h).
//
// A few seeds run in CI; TUNEDECK_RANDOM_SONGS=200 (and TUNEDECK_RANDOM_SEED, the first seed) run more by hand.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <iostream>
#include <string>

#include "tests/peer/OurRoads.h"
#include "tests/peer/PeerRoadTest.h"
#include "tests/peer/RandomSongCheck.h"

namespace {

using namespace peertest;

// How much quieter than the peer a note may be by design (see the levels among kKeptDifferences): the peer's gain
// (2.6 dB) and its softer curves for velocity, volume and expression at the songs' least values (30), 3 x 1/3 x
// 20 log10(127 / 30) = 12.5 dB. One the peer plays quieter than kHeardDecibels plus this need not be heard, and a
// song may go quiet sooner on ours where ours is quiet even this much below kQuietDecibels.
constexpr double kPeerLevelAllowanceDecibels = 15.5;
// Plays of a road while shrinking a failing song.
constexpr int kShrinkTries = 40;

// Where ours differs from the peer on purpose, and how the songs or the comparison leave it out.
constexpr std::array kKeptDifferences{
    "system-exclusive messages (GM and GS resets) are ignored: the songs send none",
    "sostenuto (CC66) is ignored: the songs send none",
    "one note-off ends every voice of its key and channel: the songs never sound a key twice on one channel",
    "format 2 files play their patterns together: the songs are format 1",
    "every note sounds at least 10 ms, where the peer leaves a melodic note of length 0 unheard: a note is held to "
    "being heard only where the peer hears it",
    "the window's player takes a tempo marker's factor one render cycle late: its onsets after a tempo change may be "
    "off by one cycle's worth of each change",
    "levels are the synthesizer's own: velocity, volume and expression act as their squares (the peer's as their 5/3 "
    "power), the pan law keeps the power (+3.0 dB at a side, the peer's +4.3 dB), the peer starts a channel at volume "
    "90 and is 2.6 dB louder at full scale, so a note's peak differs from the peer's by up to about 10 dB: levels are "
    "held to the render's, not the peer's; a note need be heard only where the peer plays it louder than "
    "kHeardDecibels + kPeerLevelAllowanceDecibels, and a song whose last note ours plays quieter goes quiet sooner: "
    "it ends early only where it is quiet even kPeerLevelAllowanceDecibels below kQuietDecibels",
    "the program's render and headless play pass the instrument through the host's effects (a third of reverb, made "
    "up by the limiter's gain), korvelshell and the window's player do not, and korvelshell writes 16-bit samples: "
    "beside the render, their notes' peaks are held over each note's first kBeforeReverbSeconds, before the "
    "reverb's first echo; their onsets and peaks for sharp attacks only, as a slow attack's onset (a fiftieth of "
    "its peak) moves by milliseconds with a level a few tenths of a dB off, and its early peak with it; a note need "
    "be heard only where the render plays it louder than kHeardDecibels + kReverbLiftDecibels; their level "
    "envelopes (the reverb's build-up and tails) are not held to the render's",
    "a note's pitch is measured while its key or the pedal holds it, not in its release, where the host's reverb "
    "rings on at its own resonances",
    "korvelshell plays the synthesizer alone, whose channels start at its own volume 127 where the instrument's tree "
    "starts them at 100: its notes' peaks are held to the render's where the song has set the channel's volume",
    "a song's CC121 resets every controller of the channel, its bend range and fine and coarse tuning with them, "
    "where the peer keeps the tunings: pitches after it on a channel the song tuned are held to the render's only",
    "where two synthesizers put a slow attack's onset hangs on the shape of their attack curves: onsets are held to "
    "the peer's for sharp attacks (drums, pianos, chromatic percussion, organs, guitars, basses, each but for the "
    "programs the bank gives an attack over 5 ms), and to the "
    "render's for every note on headless play, which has the host's reverb as the render has",
};

class RandomSongsBesideThePeer : public ::testing::TestWithParam<Road> {
protected:
    // What differs between the road's play of song and the peer's, and (for a road other than the render) the
    // render's, beyond the tolerances.
    ComparedNotes compare(const RandomSong& song) {
        const Road road = GetParam();
        const std::string name = "song" + std::to_string(plays_++);
        const PeerCase peerCase = songCase(song);
        const SongSignal peer = songs_.renderWithPeer(peerCase, peerCase.csv, name);
        const std::filesystem::path file = writeRandomSong(song, folder_.path(), name);
        const SongSignal ours = roads_.play(road, file, peer.seconds() + kExtraSeconds);
        const std::string label = std::string("[") + roadName(road) + "] ";
        const KeptDifference* kept = keptDifference(peerCase, road);
        const double tempoAllowance =
            kept != nullptr && kept->tempoMarkerDelay ? tempoMarkerDelaySeconds(peerCase.csv) : 0.0;
        const std::vector<SongNote> notes = songNotes(song);

        NoteTolerances besideThePeer;
        besideThePeer.onsetSeconds += tempoAllowance;
        besideThePeer.heardMarginDecibels = kPeerLevelAllowanceDecibels;
        ComparedNotes compared = compareNotes(noteWindows(notes, Beside::peer), label, ours, peer, besideThePeer);
        if (!endsOnNoteOfNoLength(song)) compareEnds(label, ours, peer, besideThePeer, compared);
        if (road == Road::render) return compared;

        const SongSignal render = roads_.render(file);
        const Beside beside = road == Road::korvelshell ? Beside::oursAlone
                              : road == Road::headless  ? Beside::ours
                                                        : Beside::oursDry;
        NoteTolerances againstTheRender = besideTheRender(beside);
        againstTheRender.onsetSeconds += tempoAllowance;
        compared.add(compareNotes(noteWindows(notes, beside), label, ours, render, againstTheRender));
        // Headless play passes the instrument through the host's effects as the render does; the others play the
        // synthesizer alone.
        if (road == Road::headless)
            compareEnvelopes(label, ours, render, 0.0, kOnsetToleranceSeconds, kRoadsPeakToleranceDecibels,
                             againstTheRender.reference, compared);
        return compared;
    }

    testsupport::TestFolder folder_;
    PeerSongs songs_{folder_.path()};
    OurRoads roads_{folder_.path()};
    int plays_ = 0;
};

TEST_P(RandomSongsBesideThePeer, EveryNoteHeardOnTimeAndInTuneAndAsLoudAsOnTheRender) {
    for (const char* kept : kKeptDifferences) std::cout << "kept on purpose: " << kept << "\n";
    RandomRunTally tally;
    for (const std::uint32_t seed : songSeeds(kSongsInCi)) {
        const RandomSong song = randomSong(seed);
        const ComparedNotes compared = compare(song);
        tally.add(compared);
        if (!compared.differences.empty())
            ADD_FAILURE() << failingSongReport(
                song, compared.differences,
                [&](const RandomSong& candidate) { return compare(candidate).differences; },
                shrinkTries(kShrinkTries));
    }
    std::cout << tally.summary(std::string(roadName(GetParam())) + " beside the peer") << "\n";
}

INSTANTIATE_TEST_SUITE_P(OurRoads, RandomSongsBesideThePeer, ::testing::ValuesIn(roadsOfThisProgram()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             // The road's words joined, each capitalised.
                             std::string name;
                             bool upper = true;
                             for (const char c : std::string(roadName(info.param))) {
                                 if (c != ' ') name += upper ? static_cast<char>(std::toupper(c)) : c;
                                 upper = c == ' ';
                             }
                             return name;
                         });

}  // namespace
