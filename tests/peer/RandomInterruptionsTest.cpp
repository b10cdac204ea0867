// The window's player interrupted at a random moment of a random song (paused and continued, paused and continued by
// the toggle, paused by the host stopping its transport and continued as it starts again, stopped and played again,
// sought, looped, a channel muted and unmuted), what follows compared with the same song played straight from its
// start to that point and on, as every channel should then be as a player that had played from the start would have
// it. The straight play is the window's own, which the random songs' road test holds to the program's render and the
// peer (the render passes the host's reverb, which the window's player does not have). Each note after the move that
// nothing from before it sounds over is heard, starts within a quarter of a millisecond of the straight play's, holds
// its pitch within 5 cents and its peak within kPeakToleranceDecibels (on a chorused channel, what the chorus's sweep
// can move it by more, or where the chorus's copies can cancel it, its power what the sweep can move that by, while
// the difference of the sides, which holds no chorus, stays within kPeakToleranceDecibels, and the chorus itself is
// there), and so does the level envelope; a pause or a stop leaves nothing sounding once what it cut has rung out
// (its tail, and the reverb's as far as the channel sends to it, as for the notes played straight). The seeds take
// the moves in turn, so that any seven seeds in a row make every move; each seed's move is
// placed where notes follow it (in a song where no place of it has any, the next move in turn is made), and a move
// after which no note is compared fails. Every other round of seven seeds makes its move while a pedal is held down
// and lifted only after a note compared after the move was released under it, so that a move that does not give the
// pedal back cuts that note short. A failing song is shrunk, the same move kept, and printed.
//
// Fourteen seeds (two of each move, from kFirstSeedInCi) and a chorused seek run in CI; TUNEDECK_RANDOM_SONGS=200
// (and TUNEDECK_RANDOM_SEED) run more by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "tests/peer/BankAttacks.h"
#include "tests/peer/ChorusSweep.h"
#include "tests/peer/PeerComparison.h"
#include "tests/peer/RandomSongCheck.h"
#include "tests/peer/WindowPlayer.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace peertest;

// One synthesizer on both sides: what is left is the player's.
constexpr double kPeakToleranceDecibels = 1.0;
constexpr int kShrinkTries = 30;
// The first channel mute of the instrument's parameters.
constexpr int64_t kMuteParameter = 1016;
// The chorus's sweep runs on with the frames the effects render, so that after a move it stands at another point of
// it than on the straight play (with the sweep held still, both plays of a chorused song come out the same to the
// sample). The chorus writes one signal to both sides, so the difference of the sides (sideOf) holds none of it:
// that is held to kPeakToleranceDecibels like an unchorused song. The sound itself of a chorused channel's notes may
// lie as far off as the sweep can move them (chorusSweepDecibels, at the most the channel sends while they sound),
// and no further; where that send's copies can outweigh the dry sound and so cancel a note, no peak is bound, but the
// note's power over up to kSweptPowerSeconds of it is (chorusedPowerOff). The notes of other channels and the level
// envelope outside the chorused notes are held as if no chorus sounded. Whether the chorus is there at all the sweep
// cannot hide: the straight play rendered again with every chorus send of the song taken away (withoutChorus) leaves,
// taken from each play, that play's chorus (and whatever else differs from it); where the straight play's chorus of a
// chorused note lies above kChorusPresentDecibels, that of the moved play may lie at most kChorusPresenceDecibels
// below it, by its power over the note's sound (the sweep moves how the chorus's voices add, not how much they send).
// The envelope counts what is quieter than kChorusFloorDecibels as silence where the chorus sounds.
constexpr double kChorusFloorDecibels = kHeardDecibels + 10.0;
constexpr double kChorusPresenceDecibels = 10.0;
constexpr double kChorusPresentDecibels = kHeardDecibels - 20.0;
// Where the copies can cancel a note, its power is compared over this much of it from its start (chorusedPowerOff).
constexpr double kSweptPowerSeconds = 1.0;
// Where the sides' difference of a note is compared: from this long before its start, and only where what sounds
// there before it lies this far below its peak.
constexpr double kSideLeadSeconds = 0.025;
constexpr double kSideClearDecibels = 40.0;
// The chorus send as NRPNs reach it: the synthesizer's generator offsets (MSB 120, LSB the generator), a drum key's
// chorus level (MSB 30, LSB the key); data entry counts from its centre, and the offset that takes away any send.
constexpr int kGeneratorNrpn = 120;
constexpr int kChorusSendGenerator = 15;
constexpr int kDrumKeyChorusNrpn = 30;
constexpr long kNrpnCentre = 8192;
constexpr long kNoSendOffset = -1000;
// What a pause or a stop may leave sounding once this long has passed, and the reverb has rung out: nothing.
constexpr double kSilentAfterSeconds = 1.25;

enum class Move { pause, toggle, hostStop, stop, seek, loop, mute };
constexpr int kMoves = 7;
// Each move's songs in a CI run, and the first of its seeds: 43 to 56 take every move twice, and their seeks (47
// and 54) land in long songs past a snapshot, after the reverb send and other settings have changed.
constexpr int kMovesInCi = 2;
constexpr std::uint32_t kFirstSeedInCi = 43;
// Neither of those seeks lands where a compared channel sends to the chorus (no place in their songs does): CI also
// plays seed 33, whose seek lands under such a send.
constexpr std::uint32_t kChorusSeekSeedInCi = 33;
// Draws of a move: until one compares some note after it, and for a seek all of them.
constexpr int kSeekDraws = 100;
// What a landing with a compared channel's pedal down, or its send to the chorus on, counts for in seekChallenge,
// beside one changed setting.
constexpr int kPedalChallenge = 5;
constexpr int kChorusChallenge = 5;
// The window's player keeps what its channels hold every this many events, and what one it lands past counts for.
constexpr std::size_t kSnapshotEvents = 1024;
constexpr int kSnapshotChallenge = 10;

const char* moveName(Move move) {
    switch (move) {
    case Move::pause: return "paused and continued";
    case Move::toggle: return "paused and continued by the toggle";
    case Move::hostStop: return "paused by the host's transport stop and continued as it starts";
    case Move::stop: return "stopped and played again";
    case Move::seek: return "sought";
    case Move::loop: return "looped";
    case Move::mute: return "a channel muted and unmuted";
    }
    return "?";
}

// Whether the move leaves the song silent while it lasts, with the host still pulling sound.
// The level envelopes after a move may match by a block's power where its peak does not: a move lands the song on
// a whole frame where the straight play passes it part-way through one, so its events may fall a frame apart from
// theirs there, and voices of noise-like sound (program 123, say) a frame apart sum to other peaks (1.7 dB in a
// block, seed 299) but to the same power.
constexpr bool kEnvelopeOrByPower = true;

bool silentMeanwhile(Move move) { return move == Move::pause || move == Move::toggle || move == Move::stop; }
// Whether the song stands where the move found it until the move ends, to go on from there.
bool pausedMeanwhile(Move move) { return move == Move::pause || move == Move::toggle || move == Move::hostStop; }

struct Interruption {
    Move move;
    // When the move is made (seconds into the song) and how long it lasts (pause, mute, stop).
    double at;
    double away;
    // Where a seek goes.
    long seekTick;
    int channel;
    // The channel whose pedal is held across the move (withPedalAcross), or -1.
    int pedalChannel = -1;
    // Whether the comparison waits for tails only where the move cut a sound (waitedTailSeconds).
    bool onlyCutTails = false;

    std::string text(const RandomSong& song) const {
        char line[200];
        const std::string pedal =
            pedalChannel < 0 ? "" : ", under channel " + std::to_string(pedalChannel + 1) + "'s pedal";
        if (move == Move::seek)
            std::snprintf(line, sizeof line, "sought at %.3f s to %.3f s", at, songSeconds(song, seekTick));
        else if (move == Move::mute)
            std::snprintf(line, sizeof line, "channel %d muted at %.3f s for %.3f s", channel + 1, at, away);
        else if (move == Move::loop)
            std::snprintf(line, sizeof line, "looped from %.3f s", at);
        else
            std::snprintf(line, sizeof line, "%s at %.3f s after %.3f s", moveName(move), at, away);
        return line + pedal;
    }
};

// The frames the window's player has rendered once `seconds` have been asked for: whole cycles.
double renderedSeconds(double seconds) {
    return std::ceil(seconds * kRateHz / kWindowCycleFrames - 1e-9) * kWindowCycleFrames / kRateHz;
}

// Where in the straight play the comparison after the move starts.
double comparedFrom(const RandomSong& song, const Interruption& move) {
    switch (move.move) {
    case Move::seek: return songSeconds(song, move.seekTick);
    case Move::mute: return renderedSeconds(move.at) + renderedSeconds(move.away);
    case Move::stop:
    case Move::loop: return 0.0;
    default: return renderedSeconds(move.at);
    }
}

// The tick of the song's last event: a note's or a ramp's end, or any other item's own tick.
long lastEventTick(const RandomSong& song) {
    long last = 0;
    for (const SongItem& item : song.items) {
        const bool lasts = item.kind == SongItem::Kind::note || item.kind == SongItem::Kind::ramp;
        last = std::max(last, item.tick + (lasts ? item.length : 0));
    }
    return last;
}

// Every note of the song as far as the chorus and a move's cut take it, those that songNotes leaves out (struck with
// another) included: its channel, program, key, start, its release as `end` (its note-off, or the lifting of a pedal
// down then, or without one the song's end), and until when it may sound (its release, then its tail).
std::vector<SongNote> everyNote(const RandomSong& song) {
    std::vector<SongNote> notes;
    for (const SongItem& item : song.items) {
        if (item.kind != SongItem::Kind::note) continue;
        const long end = item.tick + item.length;
        long pressedAt = -1, lifted = -1;
        bool down = false;
        for (const SongItem& pedal : song.items) {
            if (pedal.kind != SongItem::Kind::controller || pedal.first != 64 || pedal.channel != item.channel) continue;
            if (pedal.tick <= end && pedal.tick >= pressedAt) {
                pressedAt = pedal.tick;
                down = pedal.second >= 64;
            } else if (pedal.tick > end && pedal.second < 64 && (lifted < 0 || pedal.tick < lifted)) {
                lifted = pedal.tick;
            }
        }
        const long until = !down ? end : lifted >= 0 ? lifted : std::max(end, lastEventTick(song));
        SongNote note{};
        note.start = songSeconds(song, item.tick);
        note.channel = item.channel;
        note.program = programAt(song, item.channel, item.tick);
        note.key = item.first;
        note.end = songSeconds(song, until);
        note.soundUntil = note.end + kTailSeconds;
        notes.push_back(note);
    }
    return notes;
}

// When the move cuts what the song sounds, in the song's seconds on the moved play: the cycle it is made at, or for a
// loop the song's last event, where the next pass begins.
double cutAt(const RandomSong& song, const Interruption& move) {
    return move.move == Move::loop ? songSeconds(song, lastEventTick(song)) : renderedSeconds(move.at);
}

// How long the moved play renders between the cut and where the song goes on.
double awayAfterCut(const Interruption& move) {
    switch (move.move) {
    case Move::pause:
    case Move::toggle:
    case Move::stop:
    case Move::mute: return renderedSeconds(move.away);
    default: return 0.0;
    }
}

// How long after `cut` what the song sounded before it may still be heard once a move has cut it there: a note still
// sounding is released at the cut, then rings out for its tail and the reverb's as its channel sends to it
// (releaseTailSeconds); one released before rings out as it does played straight.
double ringsAfterCut(const RandomSong& song, const std::vector<SongNote>& everyNote, double cut) {
    double rings = 0.0;
    for (const SongNote& note : everyNote) {
        if (note.start >= cut) continue;
        const double released = std::min(note.end, cut);
        rings = std::max(rings,
                         released + releaseTailSeconds(song, note.channel, note.program, note.start, released) - cut);
    }
    return rings;
}

// How long past where the compared play starts what the moved play sounded before the move may still be heard: what
// rings after the cut less what the move rendered meanwhile, and at least a note's tail.
double movedTailSeconds(const RandomSong& song, const std::vector<SongNote>& everyNote, const Interruption& move) {
    return std::max(kTailSeconds, ringsAfterCut(song, everyNote, cutAt(song, move)) - awayAfterCut(move));
}

// When a pause or a stop has left nothing sounding, counted from the cut: once what rang at the cut has rung out, and
// not before kSilentAfterSeconds.
double silentAfter(const RandomSong& song, const std::vector<SongNote>& everyNote, const Interruption& move) {
    return std::max(kSilentAfterSeconds, ringsAfterCut(song, everyNote, cutAt(song, move)));
}

// Whether a note of the song may still sound where the move cuts the play (cutAt), counting a tail kTailSeconds past
// the note's.
bool cutsASound(const RandomSong& song, const Interruption& move, const std::vector<SongNote>& notes) {
    const double left = cutAt(song, move);
    return std::any_of(notes.begin(), notes.end(), [&](const SongNote& note) {
        return note.start < left && note.soundUntil + kTailSeconds > left;
    });
}

// Whether a note of the song is held (struck, not yet released) where the move cuts the play.
bool soundsAtCut(const RandomSong& song, const Interruption& move) {
    const double cut = cutAt(song, move);
    const std::vector<SongNote> notes = everyNote(song);
    return std::any_of(notes.begin(), notes.end(),
                       [&](const SongNote& note) { return note.start < cut && note.end > cut; });
}

// How long the comparison after the move waits for what the move cut (clearAfter's `tail`): movedTailSeconds, but
// for a move drawn where no other compares a note, nothing where it cut no sound.
double waitedTailSeconds(const RandomSong& song, const std::vector<SongNote>& everyNote, const Interruption& move,
                         const std::vector<SongNote>& notes) {
    return move.onlyCutTails && !cutsASound(song, move, notes) ? 0.0 : movedTailSeconds(song, everyNote, move);
}

// How much a seek asks of the player's restore: the settings the song changes between where the seek leaves and
// where it lands (each differs there from what the channel holds), on the channels of the notes compared after it,
// a landing where such a channel's pedal is down (what follows must ring on as the song has it) or where it sends to
// the chorus (what follows must be chorused as the song has it), and the player's
// snapshots (one every kSnapshotEvents events) it lands past, from which the restore starts.
int seekChallenge(const RandomSong& song, const Interruption& move, const std::vector<SongNote>& notes,
                  double movedTail) {
    const double to = songSeconds(song, move.seekTick);
    const double clear = clearAfter(notes, to, movedTail);
    std::set<int> compared;
    for (const SongNote& note : notes)
        if (note.start >= clear) compared.insert(note.channel);
    // Each setting of a channel (its kind of message, and the controller's or parameter's number) counts once.
    std::set<std::tuple<int, SongItem::Kind, int>> changed;
    for (const SongItem& item : song.items) {
        if (item.kind == SongItem::Kind::note || item.kind == SongItem::Kind::tempo || !compared.count(item.channel))
            continue;
        const double at = songSeconds(song, item.tick);
        if (at > std::min(to, move.at) && at <= std::max(to, move.at)) changed.insert({item.channel, item.kind, item.first});
    }
    int challenge = static_cast<int>(changed.size());
    // A pedal down at the landing: its last change there is a press.
    std::map<int, std::pair<long, bool>> pedals;
    for (const SongItem& item : song.items)
        if (item.kind == SongItem::Kind::controller && item.first == 64 && item.tick <= move.seekTick &&
            item.tick >= pedals[item.channel].first)
            pedals[item.channel] = {item.tick, item.second >= 64};
    for (const auto& [channel, pedal] : pedals)
        if (pedal.second && compared.count(channel)) challenge += kPedalChallenge;
    // A send to the chorus at the landing: CC93's last value there (a ramp's last) above 0.
    std::map<int, std::pair<long, int>> chorus;
    for (const SongItem& item : song.items)
        if ((item.kind == SongItem::Kind::controller || item.kind == SongItem::Kind::ramp) && item.first == 93 &&
            item.tick <= move.seekTick && item.tick >= chorus[item.channel].first)
            chorus[item.channel] = {item.tick, item.kind == SongItem::Kind::ramp ? item.third : item.second};
    for (const auto& [channel, send] : chorus)
        if (send.second > 0 && compared.count(channel)) challenge += kChorusChallenge;
    RandomSong before = song;
    std::erase_if(before.items, [&](const SongItem& item) { return item.tick >= move.seekTick; });
    return challenge + kSnapshotChallenge * static_cast<int>(songEvents(before) / kSnapshotEvents);
}

// The first tick at or after `seconds` into the song.
long tickAt(const RandomSong& song, double seconds) {
    long low = 0, high = lastEventTick(song) + 1;
    while (low < high) {
        const long middle = low + (high - low) / 2;
        if (songSeconds(song, middle) < seconds) low = middle + 1;
        else high = middle;
    }
    return low;
}

// Whether the move's end gives back a pedal held down at its start: the player's restore after a pause or a seek,
// the mixer's memory of the pedal after a mute.
bool givesThePedalBack(Move move) { return move != Move::stop && move != Move::loop; }

// The seeds whose move, where it gives a pedal back, is made while a pedal is held: every other round of seeds
// (43 to 49 of CI's).
bool pedalSeed(std::uint32_t seed) { return (seed - 1) / kMoves % 2 == 0; }

// The song with a channel's pedal pressed just before the move and lifted a beat after the note-off of a note
// compared after it (for a mute, on the muted channel, whose pedal the mixer lifts and puts back): the shortest such
// note of a melodic channel whose pedal is up there, that sounds nothing from the press to where the comparison
// starts, and whose pedal the song neither touches (its own presses and lifts there are dropped) nor resets until
// the lift. Released under the pedal, that note rings on after the move only where the move gave the pedal back.
// Nothing when no note allows it; else the song and the channel.
std::optional<std::pair<RandomSong, int>> withPedalAcross(const RandomSong& song, const Interruption& move) {
    const long d = song.division;
    const double from = comparedFrom(song, move);
    const long fromTick = move.move == Move::seek ? move.seekTick : tickAt(song, from);
    const long press = std::max(0L, (move.move == Move::seek ? move.seekTick : tickAt(song, move.at)) - d / 4);
    const std::vector<SongNote> notes = songNotes(song);
    const double clear = clearAfter(notes, from, waitedTailSeconds(song, everyNote(song), move, notes));
    std::vector<const SongItem*> candidates;
    for (const SongItem& item : song.items)
        if (item.kind == SongItem::Kind::note && item.channel != kDrumChannel && item.length > 0 &&
            (move.move != Move::mute || item.channel == move.channel) && songSeconds(song, item.tick) >= clear)
            candidates.push_back(&item);
    // The shortest notes first: the sound of a long one may have died away by its note-off.
    const auto heldFor = [&](const SongItem* note) {
        return songSeconds(song, note->tick + note->length) - songSeconds(song, note->tick);
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const SongItem* a, const SongItem* b) { return heldFor(a) < heldFor(b); });
    for (const SongItem* note : candidates) {
        const int channel = note->channel;
        const long lift = note->tick + note->length + d;
        bool free = true;
        long lastPedal = -1;
        bool pedalDown = false;
        for (const SongItem& item : song.items) {
            if (item.channel != channel || item.kind == SongItem::Kind::tempo) continue;
            const bool controller = item.kind == SongItem::Kind::controller;
            if (item.kind == SongItem::Kind::note && item.tick < fromTick && item.tick + item.length >= press)
                free = false;
            if (controller && item.tick >= press && item.tick <= lift &&
                (item.first == 120 || item.first == 121 || item.first == 123))
                free = false;
            if (controller && item.first == 64 && item.tick < press && item.tick >= lastPedal) {
                lastPedal = item.tick;
                pedalDown = item.second >= 64;
            }
        }
        if (!free || pedalDown) continue;
        RandomSong held = song;
        std::erase_if(held.items, [&](const SongItem& item) {
            return item.kind == SongItem::Kind::controller && item.channel == channel && item.first == 64 &&
                   item.tick >= press && item.tick <= lift;
        });
        held.items.push_back({SongItem::Kind::controller, note->track, press, channel, 64, 127});
        held.items.push_back({SongItem::Kind::controller, note->track, lift, channel, 64, 0});
        const std::vector<SongNote> heldNotes = songNotes(held);
        if (clearAfter(heldNotes, from, waitedTailSeconds(held, everyNote(held), move, heldNotes)) <= songSeconds(held, note->tick))
            return std::pair{std::move(held), channel};
    }
    return std::nullopt;
}

// A song of the run and the move made in it.
struct Interrupted {
    RandomSong song;
    Interruption move;
};

// A move of kind in the seed's song: its time, length, channel and the place a seek goes are drawn from a source of
// its own (the standard's minimal generator gives the same numbers everywhere), again until some note of the song is
// compared after it; on a pedal seed, until the move is made under a pedal withPedalAcross holds. For a seek, of
// kSeekDraws such draws the one that asks most of the restore (seekChallenge). Nothing when no draw compares a note.
std::optional<Interrupted> drawnMove(const RandomSong& song, Move kind, bool onlyCutTails) {
    std::minstd_rand dice(song.seed);
    const auto between = [&](long low, long high) { return low + static_cast<long>(dice() % (high - low + 1)); };
    long last = 0;
    std::set<int> channels;
    for (const SongItem& item : song.items) {
        last = std::max(last, item.tick);
        if (item.kind != SongItem::Kind::tempo) channels.insert(item.channel);
    }
    const double length = songSeconds(song, last);
    const std::vector<SongNote> notes = songNotes(song);
    const bool pedal = pedalSeed(song.seed) && givesThePedalBack(kind);
    const std::vector<SongNote> struck = everyNote(song);
    Interruption move;
    move.move = kind;
    move.onlyCutTails = onlyCutTails;
    std::optional<Interrupted> chosen;
    // Ranked by: a pedal held across the move where the seed asks for one; for a move that silences the player, a note
    // still held where it is made, so that the silence has something to end; what a seek asks of the restore.
    std::tuple<bool, bool, int> best{false, false, -1};
    const auto wanted = [&](const std::tuple<bool, bool, int>& rank) {
        return (!pedal || std::get<0>(rank)) && (!silentMeanwhile(kind) || std::get<1>(rank)) && kind != Move::seek;
    };
    for (int attempt = 0; attempt < kSeekDraws && !(chosen && wanted(best)); ++attempt) {
        move.at = 0.3 + static_cast<double>(between(0, 1000)) / 1000.0 * std::max(0.0, length - 1.3);
        move.away = 0.1 + static_cast<double>(between(0, 1400)) / 1000.0;
        move.seekTick = between(0, last);
        const long pick = between(0, std::max<long>(0, static_cast<long>(channels.size()) - 1));
        move.channel = channels.empty() ? 0 : *std::next(channels.begin(), pick);
        if (silentMeanwhile(move.move)) move.away = silentAfter(song, struck, move) + 0.25;
        if (move.move == Move::hostStop) move.away = 0.0;
        const double tail = waitedTailSeconds(song, struck, move, notes);
        if (noteWindows(notes, Beside::ours, comparedFrom(song, move), tail).empty()) continue;
        Interrupted candidate{song, move};
        const auto held = pedal ? withPedalAcross(song, move) : std::nullopt;
        if (held) std::tie(candidate.song, candidate.move.pedalChannel) = *held;
        const std::tuple<bool, bool, int> rank{
            held.has_value(), silentMeanwhile(kind) && soundsAtCut(candidate.song, move),
            kind == Move::seek ? seekChallenge(candidate.song, move, notes, tail) : 0};
        if (rank > best) {
            chosen = std::move(candidate);
            best = rank;
        }
    }
    return chosen;
}

// The seed's song and its move: the seeds take the moves in turn; where no place of the seed's move is followed by a
// compared note (a mute in a song whose notes all come early), the next move in turn that has one, and where none
// has, a move that waits for tails only where it cut a sound.
Interrupted interruptedSong(std::uint32_t seed) {
    const RandomSong song = randomSong(seed);
    const auto kindOf = [&](std::uint32_t turn) { return static_cast<Move>((seed + turn + kMoves - 1) % kMoves); };
    for (const bool onlyCutTails : {false, true})
        for (std::uint32_t turn = 0; turn < kMoves; ++turn)
            if (std::optional<Interrupted> drawn = drawnMove(song, kindOf(turn), onlyCutTails)) return *drawn;
    // A song without a note to compare: its move fails for that.
    Interruption move{};
    move.move = kindOf(0);
    return {song, move};
}

// Whether the last sound of the straight play after `from` is a note begun before it, which the move cut (pause,
// mute, stop) or did not strike (seek): the moved play may then go quiet first.
bool endsOnANoteFromBefore(const std::vector<SongNote>& notes, double from) {
    double before = 0.0, after = 0.0;
    for (const SongNote& note : notes) {
        double& last = note.start < from ? before : after;
        last = std::max(last, note.soundUntil);
    }
    return before > after;
}

// When the last note to start after `from` in the straight play starts, counted from `from`: a play that cut what
// sounded before the move still sounds there.
double lastNoteAfter(const std::vector<SongNote>& notes, double from) {
    double last = 0.0;
    for (const SongNote& note : notes)
        if (note.start >= from) last = std::max(last, note.start - from);
    return last;
}

// The largest chorus send, in thousandths of the voice's signal, that the note may have while it sounds: the bank's
// for it, CC93 (ramps included) through the default modulator, plus the largest offset an NRPN gives the chorus send
// generator before its end (of the channel, or on the drum channel of the note's key).
double chorusSendOf(const RandomSong& song, const SongNote& note) {
    long setAt = -1;
    int atStart = 0, largest = 0, offset = 0;
    for (const SongItem& item : song.items) {
        if (item.channel != note.channel) continue;
        const double at = songSeconds(song, item.tick);
        if (at >= note.soundUntil) continue;
        if (item.kind == SongItem::Kind::nrpn &&
            ((item.first == kGeneratorNrpn && item.second == kChorusSendGenerator) ||
             (item.first == kDrumKeyChorusNrpn && item.second == note.key))) {
            const long data = item.third * 128L + (item.first == kGeneratorNrpn ? item.length : 0);
            offset = std::max(offset, static_cast<int>(data - kNrpnCentre));
            continue;
        }
        const bool ramp = item.kind == SongItem::Kind::ramp;
        if ((item.kind != SongItem::Kind::controller && !ramp) || item.first != 93) continue;
        const int value = ramp ? std::max(item.second, item.third) : item.second;
        if (at <= note.start && item.tick >= setAt) {
            setAt = item.tick;
            atStart = ramp ? item.third : value;
        }
        if (ramp || at > note.start) largest = std::max(largest, value);
    }
    const double bank = bankChorusSendThousandths(note.channel == kDrumChannel, note.program, note.key);
    return chorusSendThousandths(bank, std::max(atStart, largest), offset);
}

// The song with the chorus sends it gives taken away: CC93 and its ramps at 0, NRPN offsets of the chorus send
// generator at the one that takes away any send, drum keys' chorus levels at 0. A bank's own sends stay: played
// straight, both renders pass them at the same point of the sweep, so the difference holds the song's sends alone.
RandomSong withoutChorus(const RandomSong& song) {
    RandomSong dry = song;
    for (SongItem& item : dry.items) {
        if ((item.kind == SongItem::Kind::controller || item.kind == SongItem::Kind::ramp) && item.first == 93) {
            item.second = 0;
            if (item.kind == SongItem::Kind::ramp) item.third = 0;
        } else if (item.kind == SongItem::Kind::nrpn && item.first == kGeneratorNrpn &&
                   item.second == kChorusSendGenerator) {
            item.third = static_cast<int>((kNrpnCentre + kNoSendOffset) / 128);
            item.length = (kNrpnCentre + kNoSendOffset) % 128;
        } else if (item.kind == SongItem::Kind::nrpn && item.first == kDrumKeyChorusNrpn) {
            item.third = 0;
        }
    }
    return dry;
}

// The frame-by-frame difference of two interleaved stereo renders, from frame `from` of the first and `fromOther` of
// the second.
SongSignal difference(const std::vector<float>& stereo, std::size_t from, const std::vector<float>& other,
                      std::size_t fromOther) {
    std::vector<float> apart;
    for (std::size_t i = 2 * from, j = 2 * fromOther; i < stereo.size(); i++, j++)
        apart.push_back(stereo[i] - (j < other.size() ? other[j] : 0.0f));
    return SongSignal(apart, kRateHz);
}

// What the chorus allows after `from`: each window of a chorused channel's note (windowNotes, in the order of
// `windows`) may lie as far off as the sweep can move it at the most its channel sends to the chorus while it
// sounds (that send in `sends`, 0 for a window not chorused), the windows of other channels nothing; the spans where
// chorused notes sound, each with its own allowance, for the level envelope.
Spans allowChorus(const RandomSong& song, const std::vector<SongNote>& struck, const std::vector<SongNote>& windowNotes,
                  double from, std::vector<NoteWindow>& windows, std::vector<double>& sends) {
    Spans chorused;
    sends.assign(windows.size(), 0.0);
    for (const SongNote& note : struck) {
        const double send = chorusSendOf(song, note);
        if (send <= 0.0 || note.soundUntil <= from) continue;
        const double allowance = chorusSweepDecibels(send);
        chorused.push_back({note.start - from, note.soundUntil - from, allowance});
        for (std::size_t i = 0; i < windows.size(); ++i) {
            NoteWindow& noteWindow = windows[i];
            const SongNote& own = windowNotes[i];
            if (own.channel != note.channel || note.start - from >= noteWindow.end ||
                note.soundUntil - from <= noteWindow.start)
                continue;
            noteWindow.levelAllowanceDecibels = std::max(noteWindow.levelAllowanceDecibels, allowance);
            sends[i] = std::max(sends[i], send);
            // An onset lies where the attack first reaches a share of the peak: a peak k times another moves it by
            // that share of the attack for each unit of k - 1.
            const double attack = bankAttackSeconds(own.channel == kDrumChannel, own.program, own.key);
            const double moved = std::isinf(allowance)
                                     ? allowance
                                     : attack * kOnsetShareOfPeak * (std::pow(10.0, allowance / 20.0) - 1.0);
            noteWindow.onsetAllowanceSeconds = std::max(noteWindow.onsetAllowanceSeconds, moved);
        }
    }
    return chorused;
}

// Where a note's copies can cancel it (its peak allowance infinite), its power from its start over up to
// kSweptPowerSeconds lies further from the straight play's than kPeakToleranceDecibels and what the sweep can do to
// the power of a note of the straight play's envelope there at that send (chorusSweepPowerDecibels): a line. A
// note shorter than kLeastSweptSeconds is held by the sides' difference and the chorus's presence alone.
std::optional<std::string> chorusedPowerOff(const SongSignal& ours, const SongSignal& straight,
                                            const NoteWindow& window, double send) {
    if (!window.level || !std::isinf(window.levelAllowanceDecibels)) return std::nullopt;
    const double step = sweepStepSeconds();
    const double to = std::min(window.end, window.start + kSweptPowerSeconds);
    std::vector<double> envelope;
    for (double t = window.start; t + step <= to; t += step)
        envelope.push_back(std::pow(10.0, straight.powerDecibels(t, t + step) / 10.0));
    const double allowed = kPeakToleranceDecibels + chorusSweepPowerDecibels(send, envelope);
    if (std::isinf(allowed)) return std::nullopt;
    const double level = ours.powerDecibels(window.start, to);
    const double theirs = straight.powerDecibels(window.start, to);
    if (std::abs(level - theirs) <= allowed) return std::nullopt;
    char line[200];
    std::snprintf(line, sizeof line,
                  "the note at %.3f s at %.1f dBFS (power to %.3f s), the straight play's at %.1f dBFS (allowed "
                  "±%.1f dB)",
                  window.start, level, to, theirs, allowed);
    return line;
}

// Where the chorus of a chorused note's sound (the spans, from `clear` on) lies further below the straight play's than
// the sweep can take it: a line for each.
std::vector<std::string> chorusMissing(const SongSignal& ours, const SongSignal& straight, const Spans& chorused,
                                       double clear) {
    std::vector<std::string> missing;
    for (const WiderSpan& span : chorused) {
        const double start = std::max(span.from, clear);
        if (start >= span.to) continue;
        const double theirs = straight.powerDecibels(start, span.to);
        const double level = ours.powerDecibels(start, span.to);
        if (theirs <= kChorusPresentDecibels || level >= theirs - kChorusPresenceDecibels) continue;
        char line[200];
        std::snprintf(line, sizeof line,
                      "the chorus from %.3f s to %.3f s at %.1f dBFS (power), the straight play's at %.1f dBFS", start,
                      span.to, level, theirs);
        missing.push_back(line);
    }
    return missing;
}

// Half the difference of the sides of interleaved stereo, on both channels, from frame `from` on.
SongSignal sideOf(const std::vector<float>& stereo, std::size_t from) {
    std::vector<float> side(stereo.size());
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) side[i] = side[i + 1] = (stereo[i] - stereo[i + 1]) / 2.0f;
    return SongSignal(side, kRateHz, from);
}

class RandomInterruptionsOfTheWindowsPlayer : public ::testing::Test {
protected:
    // What differs between the window's player after the move and its straight play of the song from the point the
    // move leads to.
    ComparedNotes compare(const RandomSong& song, const Interruption& move) {
        const std::string name = "song" + std::to_string(plays_++);
        const std::filesystem::path file = writeRandomSong(song, folder_.path(), name);
        const SongSignal straight = straightPlay(song, file);
        ComparedNotes compared;
        WindowPlayer window(folder_.path() / "Documents");
        window.play(file);
        window.render(move.at);
        const double pausedAt = static_cast<double>(window.frames()) / kRateHz;
        switch (move.move) {
        case Move::pause:
            window.unit().pauseSequencer();
            window.render(move.away);
            window.unit().continueSequencer();
            break;
        case Move::toggle:
            window.unit().toggleSequencer();
            window.render(move.away);
            window.unit().toggleSequencer();
            break;
        case Move::hostStop:
            // The host pulls no sound while its transport stands.
            window.unit().setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, 0.0f);
            window.unit().setOption(OrvoTunedeck_AudioUnit::kFilePlayerOption, 1.0f);
            break;
        case Move::seek:
            window.player().seekToPosition(static_cast<double>(move.seekTick) / song.division * 24000.0 /
                                           static_cast<double>(window.player().getDurationInSamples()));
            break;
        case Move::loop:
            window.player().setLooping(true);
            window.render(straight.seconds() + kExtraSeconds, [&] { return window.player().loopCount() > 0; });
            if (window.player().loopCount() == 0) compared.differences.push_back("the song did not loop");
            window.player().setLooping(false);
            break;
        case Move::mute:
            window.unit().setParameter(kMuteParameter + move.channel, 1.0f);
            window.render(move.away);
            window.unit().setParameter(kMuteParameter + move.channel, 0.0f);
            break;
        case Move::stop:
            window.unit().stopSequencer();
            window.render(move.away);
            window.unit().continueSequencer();
            break;
        }
        // A loop's next pass begins at the frame after the song's last event, inside the cycle that plays it.
        const std::size_t resumed =
            move.move == Move::loop
                ? static_cast<std::size_t>(std::llround(songSeconds(song, lastEventTick(song)) * kRateHz))
                : window.frames();
        // Where a pause held the song and a mute let it run on to are the frames the window rendered, which
        // comparedFrom only foretells (a length of whole cycles may come out a cycle longer).
        const double from = move.move == Move::mute  ? static_cast<double>(resumed) / kRateHz
                             : pausedMeanwhile(move.move) ? pausedAt
                                                          : comparedFrom(song, move);
        const std::vector<SongNote> struck = everyNote(song);
        if (silentMeanwhile(move.move)) {
            const double silent = silentAfter(song, struck, move);
            const double quiet =
                window.from(0).peakDecibels(pausedAt + silent, static_cast<double>(resumed) / kRateHz);
            if (quiet > kQuietDecibels)
                compared.differences.push_back(std::string(moveName(move.move)) + ": still " + std::to_string(quiet) +
                                               " dBFS after " + std::to_string(silent) + " s");
        }
        window.render(std::max(0.0, straight.seconds() - from) + kExtraSeconds);
        // One synthesizer on both sides, with the same effects: onsets as beside the render.
        NoteTolerances tolerances;
        tolerances.levelDecibels = kPeakToleranceDecibels;
        tolerances.onsetSeconds = kRoadsOnsetToleranceSeconds;
        tolerances.onsetSpanSeconds = kBeforeReverbSeconds;
        tolerances.reference = "the straight play";
        const SongSignal ours = window.from(resumed);
        const SongSignal theirs = straight.after(from);
        const std::string label = "[window player, " + move.text(song) + "] ";
        const std::vector<SongNote> notesOfSong = songNotes(song);
        if (endsOnANoteFromBefore(notesOfSong, from)) tolerances.soundsAtLeastUntil = lastNoteAfter(notesOfSong, from);
        const double tail = waitedTailSeconds(song, struck, move, notesOfSong);
        std::vector<NoteWindow> windows = noteWindows(notesOfSong, Beside::ours, from, tail);
        // The sides' difference, without the chorus, is held to the tolerances alone. A move cuts the reverb's tail,
        // which outlasts what clearAfter waits for: in the difference of a note panned to the centre that tail may
        // come as loud as the note's own reverb, so a note is compared there only where what the straight play
        // holds before it lies kSideClearDecibels below its peak, and what is quieter than kChorusFloorDecibels
        // counts as silence.
        const SongSignal ourSides = sideOf(window.stereo(), resumed);
        const SongSignal theirSides = sideOf(straight_, 0).after(from);
        std::vector<NoteWindow> sideWindows = windows;
        for (NoteWindow& side : sideWindows) {
            const double peak = theirSides.peakDecibels(side.start - kSideLeadSeconds, side.end);
            const double before = theirSides.peakDecibels(side.start - kSideLeadSeconds, side.start);
            const bool clear = peak > kChorusFloorDecibels && peak - before >= kSideClearDecibels;
            side.onset = side.onset && clear;
            side.pitch = side.pitch && clear;
            side.level = side.level && clear;
            side.heard = false;
        }
        const std::string sidesLabel = label + "the sides' difference, ";
        ComparedNotes sides = compareNotes(sideWindows, sidesLabel, ourSides, theirSides, tolerances);
        compareEnvelopes(sidesLabel, ourSides, theirSides, clearAfter(notesOfSong, from, tail) - from,
                         tolerances.onsetSeconds, kPeakToleranceDecibels, tolerances.reference, sides,
                         {{-kExtraSeconds, theirSides.seconds() + kExtraSeconds, 0.0}}, kChorusFloorDecibels,
                         kEnvelopeOrByPower);
        // The notes of the windows, in their order.
        std::vector<SongNote> windowNotes;
        for (const SongNote& note : notesOfSong)
            if (note.start >= clearAfter(notesOfSong, from, tail)) windowNotes.push_back(note);
        std::vector<double> sends;
        const Spans chorused = allowChorus(song, struck, windowNotes, from, windows, sends);
        ComparedNotes notes = compareNotes(windows, label, ours, theirs, tolerances);
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (const auto off = chorusedPowerOff(ours, theirs, windows[i], sends[i]))
                notes.differences.push_back(label + *off);
        if (windows.empty()) notes.differences.push_back(label + "no note compared after the move");
        compareEnvelopes(label, ours, theirs, clearAfter(notesOfSong, from, tail) - from, tolerances.onsetSeconds,
                         kPeakToleranceDecibels, tolerances.reference, notes, chorused, kChorusFloorDecibels,
                         kEnvelopeOrByPower);
        // Each play's chorus, and whatever else differs from the straight play without it.
        const std::vector<float> dry = straightStereo(withoutChorus(song), name + "-dry");
        const std::size_t fromFrame = static_cast<std::size_t>(std::llround(from * kRateHz));
        const SongSignal ourChorus = difference(window.stereo(), resumed, dry, fromFrame);
        const SongSignal theirChorus = difference(straight_, fromFrame, dry, fromFrame);
        for (const std::string& missing :
             chorusMissing(ourChorus, theirChorus, chorused, clearAfter(notesOfSong, from, tail) - from))
            notes.differences.push_back(label + missing);
        notes.add(sides);
        compareEnds(label, ours, theirs, tolerances, notes);
        notes.differences.insert(notes.differences.begin(), compared.differences.begin(), compared.differences.end());
        return notes;
    }

    SongSignal straightPlay(const RandomSong& song, const std::filesystem::path& file) {
        straight_ = straightStereo(song, file);
        return SongSignal(straight_, kRateHz);
    }

    // The window's player's play of the song from its start to past its end, interleaved.
    std::vector<float> straightStereo(const RandomSong& song, const std::filesystem::path& file) {
        WindowPlayer window(folder_.path() / "Documents");
        window.play(file);
        window.render(songSeconds(song, lastEventTick(song)) + 2 * kExtraSeconds);
        return window.stereo();
    }

    std::vector<float> straightStereo(const RandomSong& song, const std::string& name) {
        return straightStereo(song, writeRandomSong(song, folder_.path(), name));
    }

    testsupport::TestFolder folder_;
    int plays_ = 0;
    // What the last straight play rendered, interleaved.
    std::vector<float> straight_;
};

// A move at 2 s of a song with one note on channel 1 (at 120 beats a minute, 960 ticks a second), sent to the
// reverb at `send`: how long after the cut a pause must wait for silence, and how long past its landing a seek leaves
// uncompared (the move's tail). A note sounding at the cut rings out from the cut; one released before it, from its
// release; the reverb's share shrinks by 1/kReverbFallDecibelsPerSecond s for each decibel the send is below 127.
struct CutCase {
    const char* what;
    int send;
    long noteTicks;
    double silentAfter;
    double movedTail;
};

constexpr std::array kCutCases{
    CutCase{"held across the cut, not sent to the reverb", 0, 3840, kSilentAfterSeconds, kTailSeconds},
    CutCase{"held across the cut, sent at 127", 127, 3840, 2.0, 2.0},
    CutCase{"held across the cut, sent at 64", 64, 3840, 1.80, 1.80},
    CutCase{"released 0.5 s before the cut, sent at 127", 127, 1440, 1.5, 1.5},
    CutCase{"released 1.5 s before the cut, sent at 127", 127, 480, kSilentAfterSeconds, kTailSeconds},
};

TEST(RandomInterruptionsOfTheWindowsPlayerTails, WhatAMoveCutsRingsOnAsItsChannelSendsToTheReverb) {
    for (const CutCase& c : kCutCases) {
        RandomSong song;
        song.tracks = 2;
        song.items = {{SongItem::Kind::tempo, 1, 0, 0, 500000},
                      {SongItem::Kind::controller, 2, 0, 0, 91, c.send},
                      {SongItem::Kind::note, 2, 0, 0, 60, 100, c.noteTicks},
                      {SongItem::Kind::note, 2, 4800, 0, 64, 100, 480}};
        const std::vector<SongNote> struck = everyNote(song);
        // 2 s is a whole number of the window's player's cycles: the move cuts there.
        const Interruption pause{Move::pause, 2.0, 0.0, 0, 0};
        const Interruption seek{Move::seek, 2.0, 0.0, 4800, 0};
        EXPECT_NEAR(silentAfter(song, struck, pause), c.silentAfter, 0.01) << c.what;
        EXPECT_NEAR(movedTailSeconds(song, struck, seek), c.movedTail, 0.01) << c.what;
    }
}

// A second of a steady tone at `decibels` (below -190: silence), as each play's chorus may come out.
SongSignal steadyChorus(double decibels) {
    const double amplitude = decibels < -190.0 ? 0.0 : std::sqrt(2.0) * std::pow(10.0, decibels / 20.0);
    return SongSignal::tone(1.0, kRateHz, [&](double) { return amplitude; });
}

// The chorus after a move beside the straight play's, over a chorused note from 0.2 to 0.8 s: the sweep may move how
// its voices add, not take it away.
struct ChorusCase {
    const char* what;
    double straight;
    double moved;
    double clear;
    bool missing;
};

constexpr std::array kChorusCases{
    ChorusCase{"the same chorus", -40.0, -40.0, 0.0, false},
    ChorusCase{"its voices adding up otherwise, 8 dB less", -40.0, -48.0, 0.0, false},
    ChorusCase{"louder at another point of the sweep", -40.0, -34.0, 0.0, false},
    ChorusCase{"gone (the restore left the send out)", -40.0, -200.0, 0.0, true},
    ChorusCase{"12 dB less (a smaller send restored)", -40.0, -52.0, 0.0, true},
    ChorusCase{"gone where the straight play's is hardly there", -75.0, -200.0, 0.0, false},
    ChorusCase{"gone before the tails of the move have faded", -40.0, -200.0, 0.9, false},
};

TEST(RandomInterruptionsOfTheWindowsPlayerChorus, TheSweepMovesAChorusedNoteButCannotTakeItsChorusAway) {
    for (const ChorusCase& c : kChorusCases) {
        const Spans chorused{{0.2, 0.8, chorusSweepDecibels(100.0)}};
        EXPECT_EQ(chorusMissing(steadyChorus(c.moved), steadyChorus(c.straight), chorused, c.clear).empty(), !c.missing)
            << c.what;
    }
}

// How far the sweep may move a note at a send, in thousandths of the voice: nothing without a send, more with more,
// and only where the chorus's copies of the voice (at the product's send gain, each voice of the chorus at its level)
// fall short of the dry sound does any bound hold.
TEST(RandomInterruptionsOfTheWindowsPlayerChorus, TheSweepMovesANoteAsFarAsTheCopiesOfItsSendReach) {
    EXPECT_EQ(chorusSweepDecibels(0.0), 0.0);
    double before = 0.0;
    for (double send = 10.0; send <= 1000.0; send += 10.0) {
        const double copies = chorusCopiesShare(send);
        const double sweep = chorusSweepDecibels(send);
        EXPECT_EQ(std::isinf(sweep), copies >= kCentredPanGain) << send;
        if (!std::isinf(sweep)) {
            EXPECT_GT(sweep, before) << send;
            EXPECT_NEAR(std::pow(10.0, sweep / 20.0), (kCentredPanGain + copies) / (kCentredPanGain - copies), 1e-9);
            before = sweep;
        }
    }
    // CC93 through the default modulator: 127 sends a fifth of the voice. The bank's send counts a fifth of what it
    // says, an NRPN offset in full, and together they send no more than CC93 at 127.
    EXPECT_NEAR(chorusSendThousandths(0.0, 127, 0.0), 200.0, 1e-4);
    EXPECT_NEAR(chorusSendThousandths(250.0, 64, 25.0), 50.0 + 200.0 * 64 / 127 + 25.0, 1e-4);
    EXPECT_NEAR(chorusSendThousandths(1000.0, 0, 0.0), 200.0, 1e-4);
    EXPECT_NEAR(chorusSendThousandths(900.0, 127, 0.0), 200.0, 1e-4);
    EXPECT_NEAR(mostChorusSendThousandths(), 200.0, 1e-4);
    EXPECT_EQ(chorusSendThousandths(0.0, 127, -1000.0), 0.0);
}

// Where the copies can cancel a note, its power over a steady stretch still holds it: at the least send whose copies
// outweigh the dry sound over half a second, at the most a note sends (controller 93 at 127) over a second, a note
// 13.96 dB off fails and one half a decibel off passes, and over such a stretch the sweep moves the power of no tone
// by as much as 13.96 dB less the tolerance. Over less than kLeastSweptSeconds no bound holds.
struct PowerCase {
    const char* what;
    bool mostSend;
    double offDecibels;
    bool passes;
};

constexpr std::array kPowerCases{
    PowerCase{"the most a note sends, 13.96 dB quieter", true, -13.96, false},
    PowerCase{"the most a note sends, 13.96 dB louder", true, 13.96, false},
    PowerCase{"the most a note sends, 0.5 dB quieter", true, -0.5, true},
    PowerCase{"the least send that can cancel, 13.96 dB quieter", false, -13.96, false},
    PowerCase{"the least send that can cancel, 0.5 dB louder", false, 0.5, true},
};

TEST(RandomInterruptionsOfTheWindowsPlayerChorus, WhereTheCopiesCanCancelANoteItsPowerOverTheSweepStillHoldsIt) {
    const double most = mostChorusSendThousandths();
    const double cancelling = 1000.0 * kCentredPanGain / chorusCopiesShare(1000.0);
    ASSERT_LT(cancelling, most);
    // The send and the steady stretch of each kind of case.
    const auto sendOf = [&](bool mostSend) { return mostSend ? most : std::ceil(cancelling); };
    const auto secondsOf = [](bool mostSend) { return mostSend ? 1.0 : 0.5; };
    for (const PowerCase& c : kPowerCases) {
        const double send = sendOf(c.mostSend);
        NoteWindow window{0.0, secondsOf(c.mostSend), true, false, true};
        window.levelAllowanceDecibels = chorusSweepDecibels(send);
        ASSERT_TRUE(std::isinf(window.levelAllowanceDecibels)) << c.what;
        EXPECT_EQ(!chorusedPowerOff(steadyChorus(-20.0 + c.offDecibels), steadyChorus(-20.0), window, send).has_value(),
                  c.passes)
            << c.what;
    }
    const auto steady = [](double seconds) {
        return std::vector<double>(static_cast<std::size_t>(std::ceil(seconds / sweepStepSeconds())), 1.0);
    };
    EXPECT_EQ(chorusSweepPowerDecibels(0.0, steady(0.5)), 0.0);
    for (const bool mostSend : {false, true})
        EXPECT_LT(chorusSweepPowerDecibels(sendOf(mostSend), steady(secondsOf(mostSend))),
                  13.96 - kPeakToleranceDecibels)
            << sendOf(mostSend);
    EXPECT_TRUE(std::isinf(chorusSweepPowerDecibels(most, steady(kLeastSweptSeconds / 2))));
}

// A chorused note's channel alone may lie off the straight play by what the sweep can do: the notes of other channels
// under it are held as if nothing were chorused.
TEST(RandomInterruptionsOfTheWindowsPlayerChorus, OnlyTheChorusedChannelsNotesMayLieOff) {
    RandomSong song;
    song.tracks = 2;
    song.items = {{SongItem::Kind::tempo, 1, 0, 0, 500000},
                  {SongItem::Kind::controller, 2, 0, 0, 93, 40},
                  {SongItem::Kind::note, 2, 0, 0, 60, 100, 3840},
                  {SongItem::Kind::note, 2, 960, 0, 64, 100, 480},
                  {SongItem::Kind::note, 2, 960, 1, 67, 100, 480}};
    const std::vector<SongNote> struck = everyNote(song);
    const std::vector<SongNote> notes = songNotes(song);
    ASSERT_EQ(struck.size(), 3u);
    std::vector<NoteWindow> windows = noteWindows(notes, Beside::ours);
    ASSERT_EQ(windows.size(), notes.size());
    std::vector<double> sends;
    const Spans chorused = allowChorus(song, struck, notes, 0.0, windows, sends);
    // The held note and the one struck over it on its channel are chorused; the other channel's note is not.
    EXPECT_EQ(chorused.size(), 2u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(windows[i].levelAllowanceDecibels > 0.0, notes[i].channel == 0) << i;
        if (notes[i].channel == 0) {
            EXPECT_EQ(windows[i].levelAllowanceDecibels, chorusSweepDecibels(chorusSendOf(song, struck[0]))) << i;
        }
    }
}

TEST_F(RandomInterruptionsOfTheWindowsPlayer, WhatFollowsSoundsAsTheSongPlayedStraightToThatPoint) {
    RandomRunTally tally;
    for (const std::uint32_t seed : songSeeds(kMovesInCi * kMoves, kFirstSeedInCi, {kChorusSeekSeedInCi})) {
        const Interrupted drawn = interruptedSong(seed);
        const RandomSong& song = drawn.song;
        const Interruption& move = drawn.move;
        const ComparedNotes compared = compare(song, move);
        std::cout << "seed " << seed << ": " << move.text(song) << "\n";
        tally.add(compared);
        if (!compared.differences.empty())
            ADD_FAILURE() << failingSongReport(
                song, compared.differences,
                [&](const RandomSong& candidate) { return compare(candidate, move).differences; },
                shrinkTries(kShrinkTries));
    }
    std::cout << tally.summary("the window's player interrupted, beside its straight play") << "\n";
}

}  // namespace
