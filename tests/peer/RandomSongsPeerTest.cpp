// Random songs on every road of ours beside the peer: each seed's song played from its start, every note the peer
// sounds heard, its onset within kPeerSharpOnsetToleranceSeconds of the peer's (a slow attack's within a millisecond
// and a share of the attack's length more), its pitch within 5 cents and the song quiet within
// 1.5 s of the peer; on every road but the render itself, the same held to the render, with each note's peak (where
// it stands alone; on the roads without the host's reverb, before its first echo) within kRoadsPeakToleranceDecibels,
// and headless play's level envelope too. A failing song is shrunk to its shortest failing form and printed. This
// file makes two programs: the host's roads (render, headless, korvelshell) and the window's player (see OurRoads.h).
//
// A few seeds run in CI; TUNEDECK_RANDOM_SONGS=200 (and TUNEDECK_RANDOM_SEED, the first seed) run more by hand.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/peer/BankAttacks.h"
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
// The step between the levels of a 16-bit sample.
constexpr double kSixteenBitStep = 1.0 / 32768.0;
// Plays of a road while shrinking a failing song.
constexpr int kShrinkTries = 40;

// What one song's comparison with the peer holds for the checks of the kept differences.
struct PlayedSong {
    const RandomSong& song;
    Road road;
    const std::string& csv;
    const std::vector<SongNote>& notes;
    // Each note's peak on the road and the peer's (the peer's comparison covers every note of the song).
    const std::vector<std::pair<double, double>>& peaks;
};

// Where ours differs from the peer on purpose, how the songs or the comparison leave it out, and the check that the
// difference is there and that nothing past it is: each gives a line per breach.
struct KeptOnPurpose {
    const char* what;
    std::vector<std::string> (*check)(const PlayedSong& played);
};

std::vector<std::string> breachIf(bool breached, const std::string& line) {
    return breached ? std::vector<std::string>{line} : std::vector<std::string>{};
}

// A note that stands alone and that both hear or that one of them leaves unheard, with its peaks.
std::string notePeaks(const PlayedSong& played, std::size_t i) {
    char text[160];
    std::snprintf(text, sizeof text, "the note at %.3f s peaks at %.1f dBFS, the peer's at %.1f dBFS",
                  played.notes[i].start, played.peaks[i].first, played.peaks[i].second);
    return text;
}

const std::array kKeptDifferences{
    KeptOnPurpose{"system-exclusive messages (GM and GS resets) are ignored: the songs send none",
                  [](const PlayedSong& p) {
                      return breachIf(p.csv.find("System_exclusive") != std::string::npos,
                                      "the song sends a system-exclusive message");
                  }},
    KeptOnPurpose{"sostenuto (CC66) is ignored: the songs send none",
                  [](const PlayedSong& p) {
                      std::vector<std::string> found;
                      for (const SongItem& item : p.song.items)
                          if ((item.kind == SongItem::Kind::controller || item.kind == SongItem::Kind::ramp) &&
                              item.first == 66)
                              found.push_back("the song sends CC66 at tick " + std::to_string(item.tick));
                      return found;
                  }},
    KeptOnPurpose{"one note-off ends every voice of its key and channel: the songs never sound a key twice on one channel",
                  [](const PlayedSong& p) {
                      std::vector<std::string> found;
                      for (const SongItem& a : p.song.items)
                          for (const SongItem& b : p.song.items)
                              if (&a < &b && a.kind == SongItem::Kind::note && b.kind == SongItem::Kind::note &&
                                  a.channel == b.channel && a.first == b.first && a.tick <= b.tick + b.length &&
                                  b.tick <= a.tick + a.length)
                                  found.push_back("key " + std::to_string(a.first) + " sounds twice at once at tick " +
                                                  std::to_string(std::max(a.tick, b.tick)));
                      return found;
                  }},
    KeptOnPurpose{"format 2 files play their patterns together: the songs are format 1",
                  [](const PlayedSong& p) {
                      return breachIf(p.csv.rfind("0, 0, Header, 1, ", 0) != 0, "the song is not of format 1");
                  }},
    KeptOnPurpose{"every note sounds at least kLeastNoteSeconds, where the peer leaves a melodic note of length 0 "
                  "unheard and ends a longer one at its note-off: a note is held to being heard only where the peer "
                  "hears it, a melodic note shorter than that may peak above the peer's by more than the levels' "
                  "difference, and a song that ends on one may ring on from its start plus kLeastNoteSeconds as long "
                  "as from the peer's end. Each note of no length of a sharp attack that stands alone sounds on ours "
                  "(above kQuietDecibels) and is not heard on the peer, every other note that ours sounds clearly the "
                  "peer hears unless it is shorter than kLeastNoteSeconds, and none of the shorter ones is quieter "
                  "than the peer's by more than the levels' difference",
                  [](const PlayedSong& p) {
                      std::vector<std::string> found;
                      for (std::size_t i = 0; i < p.notes.size() && i < p.peaks.size(); ++i) {
                          const SongNote& note = p.notes[i];
                          const auto [ours, peer] = p.peaks[i];
                          if (!note.clear) continue;
                          // A slow attack has hardly begun when the 10 ms are over.
                          const bool sharp = bankAttackSeconds(false, note.program, note.key) <= kSharpAttackSeconds;
                          if (note.melodicOfNoLength && sharp && (ours <= kQuietDecibels || peer > kHeardDecibels))
                              found.push_back("of no length, " + notePeaks(p, i) + ": not heard on ours alone");
                          if (!note.melodicShorterThanLeast && !note.offsetByNrpn && peer <= kHeardDecibels &&
                              ours > kHeardDecibels + kPeerLevelAllowanceDecibels)
                              found.push_back(notePeaks(p, i) + ": the peer leaves it unheard");
                          // Held longer than the peer holds it, a short note is no quieter than the peer's.
                          if (note.melodicShorterThanLeast && !note.offsetByNrpn && ours > kHeardDecibels &&
                              peer > kHeardDecibels && peer - ours > kPeerLevelAllowanceDecibels)
                              found.push_back("shorter than the least length, " + notePeaks(p, i) +
                                              ": quieter than the levels' difference");
                      }
                      return found;
                  }},
    KeptOnPurpose{"levels are the synthesizer's own: velocity, volume and expression act as their squares (the peer's "
                  "as their 5/3 power), the pan law keeps the power (+3.0 dB at a side, the peer's +4.3 dB), the peer "
                  "starts a channel at volume 90 and is 2.6 dB louder at full scale, so a note's peak differs from the "
                  "peer's by up to about 10 dB: levels are held to the render's, and beside the peer a note that "
                  "stands alone, both hear and no NRPN offsets peaks within kPeerLevelAllowanceDecibels of the "
                  "peer's; a note need be "
                  "heard only where the peer plays it louder than kHeardDecibels + kPeerLevelAllowanceDecibels, and a "
                  "song whose last note ours plays quieter goes quiet sooner: it ends early only where it is quiet "
                  "even kPeerLevelAllowanceDecibels below kQuietDecibels",
                  [](const PlayedSong& p) {
                      std::vector<std::string> found;
                      for (std::size_t i = 0; i < p.notes.size() && i < p.peaks.size(); ++i) {
                          const auto [ours, peer] = p.peaks[i];
                          if (p.notes[i].clear && !p.notes[i].offsetByNrpn && !p.notes[i].melodicShorterThanLeast &&
                              ours > kHeardDecibels && peer > kHeardDecibels &&
                              std::abs(ours - peer) > kPeerLevelAllowanceDecibels)
                              found.push_back(notePeaks(p, i) + ": further apart than the levels' difference");
                      }
                      return found;
                  }},
};

// Further kept differences, each held by the tolerance of the comparison it names.
constexpr std::array kKeptByTheirTolerance{
    "the program's render and headless play pass the instrument through the host's effects (a third of reverb, made "
    "up by the limiter's gain), korvelshell and the window's player do not, and korvelshell writes 16-bit samples: "
    "beside the render, their notes' peaks are held over each note's first kBeforeReverbSeconds, before the "
    "reverb's first echo, for sharp attacks; their onsets, each side's threshold taken from that same stretch of the "
    "note, within kRoadsOnsetToleranceSeconds whatever the attack; a note "
    "need be heard only where the render plays it louder than kHeardDecibels + kReverbLiftDecibels; their level "
    "envelopes (the reverb's build-up and tails) are not held to the render's",
    "a note's pitch is measured while its key or the pedal holds it, not in its release, where the host's reverb "
    "rings on at its own resonances",
    "a song's CC121 resets every controller of the channel, its bend range and fine and coarse tuning with them, "
    "where the peer keeps the tunings, and the peer takes RPN steps and NRPN offsets as its own: pitches after them, "
    "and the onsets of notes an NRPN offsets, are held to the render's only",
    "where two synthesizers put a slow attack's onset hangs on the shape of their attack curves: onsets are held to "
    "the peer's within a share of the bank's attack of the note",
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
        const std::vector<SongNote> notes = songNotes(song);

        NoteTolerances besideThePeer = peertest::besideThePeer();
        besideThePeer.heardMarginDecibels = kPeerLevelAllowanceDecibels;
        ComparedNotes compared = compareNotes(noteWindows(notes, Beside::peer), label, ours, peer, besideThePeer);
        NoteTolerances endBesideThePeer = besideThePeer;
        endBesideThePeer.heldLongerUntil = heldToLeastLengthUntil(song);
        compareEnds(label, ours, peer, endBesideThePeer, compared);
        const PlayedSong played{song, road, peerCase.csv, notes, compared.peaks};
        for (const KeptOnPurpose& kept : kKeptDifferences)
            for (const std::string& breach : kept.check(played))
                compared.differences.push_back(label + "kept difference breached: " + breach + " (kept: " +
                                               kept.what + ")");
        if (road == Road::render) return compared;

        const SongSignal render = roads_.render(file);
        const Beside beside = road == Road::headless ? Beside::ours : Beside::oursDry;
        NoteTolerances againstTheRender = besideTheRender(beside);
        // korvelshell writes 16-bit samples.
        if (road == Road::korvelshell) againstTheRender.sampleStep = kSixteenBitStep;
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
    for (const KeptOnPurpose& kept : kKeptDifferences) std::cout << "kept on purpose (checked): " << kept.what << "\n";
    for (const char* kept : kKeptByTheirTolerance) std::cout << "kept on purpose: " << kept << "\n";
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

INSTANTIATE_TEST_SUITE_P(OurRoads, RandomSongsBesideThePeer, ::testing::ValuesIn(roadsOfThisProgram()), roadTestName);

}  // namespace
