// The random songs themselves: the songs CI plays carry every channel message the generator knows, in every form
// (each bank select form, the controllers the synthesizer reads, RPN steps, NRPNs, both pressures, ramps), and the
// long seeds reach past several of the window's player's snapshots (one every 1024 events); a note counts as standing
// clear of the tails before it only once the synthesizer's own reverb has rung out, and is held to being heard beside
// the peer only where it sounds as the peer would play it and its window lasts past its attack; a note's onset on a
// road of ours is held to the render's within a quarter of a millisecond whatever its attack, so that a shift of one
// millisecond fails.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/peer/RandomSong.h"
#include "tests/peer/RandomSongCheck.h"

namespace {

using namespace peertest;

constexpr std::size_t kSnapshotEvents = 1024;

// What an item sends, as one word: "CC91", "bank variationLsb0", "RPN steps", ...
std::string messageOf(const SongItem& item) {
    static const std::map<BankForm, std::string> kForms{
        {BankForm::none, "none"},          {BankForm::variation, "variation"},
        {BankForm::variationLsb0, "variationLsb0"}, {BankForm::lsbVariation, "lsbVariation"},
        {BankForm::gm2, "gm2"},            {BankForm::msbLsb, "msbLsb"},
        {BankForm::kit, "kit"}};
    switch (item.kind) {
    case SongItem::Kind::program:
        return std::string(item.first < 0 ? "bank alone " : "bank ") + kForms.at(static_cast<BankForm>(item.third));
    case SongItem::Kind::controller: return "CC" + std::to_string(item.first);
    case SongItem::Kind::rpn: return item.third > 0 ? "RPN up" : item.third < 0 ? "RPN down" : "RPN";
    case SongItem::Kind::nrpn: return "NRPN " + std::to_string(item.first);
    case SongItem::Kind::ramp: return item.first == kRampBend ? "bend ramp" : "CC" + std::to_string(item.first) + " ramp";
    case SongItem::Kind::note: return "note";
    case SongItem::Kind::bend: return "bend";
    case SongItem::Kind::tempo: return "tempo";
    case SongItem::Kind::pressure: return "channel pressure";
    case SongItem::Kind::keyPressure: return "key pressure";
    }
    return "?";
}

TEST(RandomSongs, TheSongsCiPlaysSendEveryMessageInEveryFormAndTheLongOnesCrossSnapshots) {
    const std::set<std::string> expected{
        "bank none", "bank variation", "bank variationLsb0", "bank lsbVariation", "bank gm2", "bank msbLsb",
        "bank kit", "CC1", "CC7", "CC10", "CC11", "CC64", "CC91", "CC93", "CC121", "CC123", "RPN", "RPN up",
        "RPN down", "NRPN 1", "NRPN 120", "channel pressure", "key pressure", "bend", "bend ramp", "CC11 ramp",
        "note", "tempo"};
    std::set<std::string> sent;
    bool sawLongSong = false;
    // The seeds of the random songs' road tests and of the interruptions in CI.
    std::vector<std::uint32_t> seeds{1, 2, 3};
    for (std::uint32_t seed = 43; seed <= 56; ++seed) seeds.push_back(seed);
    seeds.push_back(33);
    for (const std::uint32_t seed : seeds) {
        const RandomSong song = randomSong(seed);
        for (const SongItem& item : song.items) sent.insert(messageOf(item));
        const std::size_t events = songEvents(song);
        if (longSong(seed)) {
            EXPECT_GE(events, kLongSongEvents) << "seed " << seed;
            EXPECT_GE(events / kSnapshotEvents, 2u) << "seed " << seed;
            sawLongSong = true;
        }
    }
    EXPECT_TRUE(sawLongSong);
    for (const std::string& message : expected) EXPECT_TRUE(sent.count(message)) << message << " is never sent";

    // The road tests' seeds in CI (1 to 3) among them: their channels start in every bank select form.
    std::set<std::string> forms;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        for (const SongItem& item : randomSong(seed).items)
            if (item.kind == SongItem::Kind::program) forms.insert(messageOf(item));
    }
    for (const std::string& message : expected) {
        if (message.rfind("bank ", 0) == 0) {
            EXPECT_TRUE(forms.count(message)) << message << " is never sent in 1-3";
        }
    }
}

// A held note on channel 16 at tick 3096 for 1440 ticks, then a quiet piano note of no length on channel 6 at tick
// 5301, 0.88 s after the held note's release: with a choir note (program 52) sent to the reverb at 125, the reverb's
// tail was still at -45 dBFS there and moved the quiet note's onset 8 ms on the window's player beside the render.
// The held note is an organ's (program 16), whose preset sends nothing to the reverb, or the choir's, whose preset
// sends to it by itself.
struct ReverbTailCase {
    const char* what;
    int program;
    // The held note's channel's CC91 at its start and, at sendTick, a second one (-1: none).
    int sendAtStart;
    long sendTick;
    int laterSend;
    bool clear;
};

constexpr int kOrgan = 16;
constexpr int kChoir = 52;

constexpr std::array kReverbTailCases{
    ReverbTailCase{"sent to the reverb from the start", kOrgan, 125, 0, -1, false},
    ReverbTailCase{"sent to the reverb only while the note sounds", kOrgan, 0, 4000, 127, false},
    ReverbTailCase{"not sent to the reverb", kOrgan, 0, 0, -1, true},
    ReverbTailCase{"sent only after its release", kOrgan, 0, 4600, 127, true},
    ReverbTailCase{"its send taken back before it starts", kOrgan, 125, 3000, 0, true},
    ReverbTailCase{"a choir sent to the reverb by its preset alone", kChoir, 0, 0, -1, false},
};

TEST(RandomSongs, ANoteStandsClearOnlyOnceTheReverbOfTheNotesBeforeItHasRungOut) {
    for (const ReverbTailCase& c : kReverbTailCases) {
        RandomSong song;
        song.tracks = 3;
        song.items = {{SongItem::Kind::tempo, 1, 0, 0, 550458},
                      {SongItem::Kind::program, 2, 0, 15, c.program, 40, 0,
                       static_cast<int>(BankForm::variationLsb0)},
                      {SongItem::Kind::controller, 2, 0, 15, 91, c.sendAtStart},
                      {SongItem::Kind::note, 2, 3096, 15, 47, 115, 1440},
                      {SongItem::Kind::controller, 3, 631, 5, 11, 36},
                      {SongItem::Kind::note, 3, 5301, 5, 72, 60, 0}};
        if (c.laterSend >= 0) song.items.push_back({SongItem::Kind::controller, 2, c.sendTick, 15, 91, c.laterSend});
        const std::vector<SongNote> notes = songNotes(song);
        ASSERT_EQ(notes.size(), 2u) << c.what;
        EXPECT_EQ(notes[1].clear, c.clear) << c.what;
        EXPECT_EQ(notes[1].onset, c.clear) << c.what;
    }
}

// One note's window beside the peer: how far below the usual heard level ours may lie where the song alone makes ours
// quieter than the peer (an NRPN lowering the level, which the peer does not take; a window that ends inside the
// bank's attack). Beside the render nothing is allowed, and a note must be heard on both.
struct QuieterCase {
    const char* what;
    int program;
    int key;
    double windowSeconds;
    double nrpnAttenuationDecibels;
    double besideThePeer;
};

constexpr std::array kQuieterCases{
    QuieterCase{"a marimba note with its window to itself", 12, 93, 0.3, 0.0, 0.0},
    QuieterCase{"a marimba note (a 1 ms attack) whose window ends 3 ms on", 12, 93, 0.003, 0.0, 0.0},
    QuieterCase{"a synth brass note (a 20 ms attack) whose window ends 7 ms on", 62, 88, 0.007, 0.0, 9.12},
    QuieterCase{"a synth brass note whose window outlasts its attack", 62, 88, 0.03, 0.0, 0.0},
    QuieterCase{"a note an NRPN lowered by 10.9 dB", 26, 82, 0.3, 10.9, 10.9},
};

TEST(RandomSongs, ANoteMayBeQuieterBesideThePeerOnlyAsFarAsTheSongMakesOursQuieterAlone) {
    for (const QuieterCase& c : kQuieterCases) {
        SongNote note{1.0,   1.0 + c.windowSeconds, 0,       true,  true,  false, c.nrpnAttenuationDecibels > 0.0,
                      false, false, false,          c.program, c.key, false, 2.0};
        note.nrpnAttenuationDecibels = c.nrpnAttenuationDecibels;
        const std::vector<NoteWindow> peer = noteWindows({note}, Beside::peer);
        const std::vector<NoteWindow> render = noteWindows({note}, Beside::ours);
        ASSERT_EQ(peer.size(), 1u) << c.what;
        ASSERT_EQ(render.size(), 1u) << c.what;
        EXPECT_TRUE(peer[0].heard && render[0].heard) << c.what;
        EXPECT_NEAR(peer[0].oursQuieterDecibels, c.besideThePeer, 0.01) << c.what;
        EXPECT_EQ(render[0].oursQuieterDecibels, 0.0) << c.what;
    }
}

// A note at 0.1 s: a 440 Hz tone rising over `attack` seconds to `decibels`, from `lateBy` seconds after its start,
// then held; from 0.13 s on, `liftDecibels` more (a reverb building up after its first echo).
SongSignal attackFixture(double attack, double decibels, double lateBy, double liftDecibels = 0.0) {
    const double start = 0.1 + lateBy;
    return SongSignal::tone(0.4, kRateHz, [&](double t) {
        const double rise = t < start ? 0.0 : std::min(1.0, (t - start) / attack);
        return std::pow(10.0, (decibels + (t < 0.13 ? 0.0 : liftDecibels)) / 20.0) * rise;
    });
}

// A road of ours beside the render (or the render beside the peer), the same note on both: the road's play of it
// (its level, how late) against the reference's (its level, its reverb's lift after the first echo).
struct OnsetCase {
    const char* what;
    Beside beside;
    double attack;
    double oursDecibels;
    double lateBy;
    double renderDecibels;
    double renderLift;
    bool passes;
    // The step of the road's samples (16-bit: 1 / 32768; floats: 0).
    double step = 0.0;
};

constexpr std::array kOnsetCases{
    OnsetCase{"a sharp attack at the same frame", Beside::ours, 0.001, -20.0, 0.0, -20.0, 0.0, true},
    OnsetCase{"a sharp attack 0.1 ms late", Beside::ours, 0.001, -20.0, 0.0001, -20.0, 0.0, true},
    OnsetCase{"a sharp attack 1 ms late", Beside::ours, 0.001, -20.0, 0.001, -20.0, 0.0, false},
    OnsetCase{"a sharp attack 1 ms early", Beside::ours, 0.001, -20.0, -0.001, -20.0, 0.0, false},
    OnsetCase{"a slow attack (0.3 s) at the same frame", Beside::ours, 0.3, -20.0, 0.0, -20.0, 0.0, true},
    OnsetCase{"a slow attack 1 ms late", Beside::ours, 0.3, -20.0, 0.001, -20.0, 0.0, false},
    OnsetCase{"a slow attack 1 ms late on a road without the reverb", Beside::oursDry, 0.3, -20.0, 0.001, -20.0, 0.0,
              false},
    OnsetCase{"a slow attack 6 dB quieter without the reverb, the render's reverb lifting it 6 dB later on",
              Beside::oursDry, 0.3, -26.0, 0.0, -20.0, 6.0, true},
    OnsetCase{"the same 1 ms late", Beside::oursDry, 0.3, -26.0, 0.001, -20.0, 6.0, false},
    OnsetCase{"a slow attack 3 ms late where the render's reverb lifts its peak 6 dB", Beside::oursDry, 0.3, -20.0,
              0.003, -20.0, 6.0, false},
    OnsetCase{"a 16-bit road, a sharp attack 1 ms late", Beside::oursDry, 0.001, -20.0, 0.001, -20.0, 0.0, false,
              1.0 / 32768},
    OnsetCase{"a 16-bit road, a note so quiet that its threshold lies within 8 steps: its rounding decides",
              Beside::oursDry, 0.001, -62.0, 0.001, -62.0, 0.0, true, 1.0 / 32768},
    OnsetCase{"beside the peer, a sharp attack 0.5 ms late", Beside::peer, 0.001, -20.0, 0.0005, -17.0, 0.0, true},
    OnsetCase{"beside the peer, a sharp attack 1 ms late", Beside::peer, 0.001, -20.0, 0.001, -17.0, 0.0, false},
};

TEST(RandomSongs, AnOnsetShiftedByAMillisecondFailsBesideTheRenderWhateverTheAttackAndBesideThePeer) {
    for (const OnsetCase& c : kOnsetCases) {
        const SongSignal ours = attackFixture(c.attack, c.oursDecibels, c.lateBy);
        const SongSignal render = attackFixture(c.attack, c.renderDecibels, 0.0, c.renderLift);
        const NoteWindow window{0.1, 0.35, true, false, false, true, 0.0};
        NoteTolerances tolerances = c.beside == Beside::peer ? besideThePeer() : besideTheRender(c.beside);
        tolerances.sampleStep = c.step;
        const ComparedNotes compared = compareNotes({window}, "", ours, render, tolerances);
        EXPECT_EQ(compared.differences.empty(), c.passes) << c.what;
    }
}

}  // namespace
