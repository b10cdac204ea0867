#include "tests/peer/RandomSong.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "tests/peer/BankAttacks.h"


namespace peertest {

namespace {

constexpr int kTempoTrack = 1;
// How long the songs run: notes are written until this many seconds.
constexpr double kSongSeconds = 6.0;
constexpr double kReleaseSeconds = kTailSeconds;
// How much longer a note may be heard where it sends to the synthesizer's own reverb, which every road has, at a
// send of kReverbSendAtFullController (CC91 at 127 through the default modulator): a choir note at -17 dBFS sent at
// 125 is still at -45 dBFS 0.9 s after its release and below -80 dBFS (where a quiet note's onset lies) only 2.0 s
// after it. The tail falls by about kReverbFallDecibelsPerSecond, and starts as much lower or higher as the send
// (the preset's own and CC91's together, in tenths of a percent) is below or above that.
constexpr double kReverbTailSeconds = 2.0 - kReleaseSeconds;
constexpr double kReverbFallDecibelsPerSecond = 30.0;
constexpr double kReverbSendAtFullController = 200.0;
// A pitch is measured over the note's first this long.
constexpr double kPitchSpanSeconds = 0.3;
// The NRPN MSB of the synthesizer's generator offsets.
constexpr int kGeneratorNrpn = 120;

// The seeded source: the same numbers from the same seed whatever the standard library.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    // A whole number in [low, high].
    int between(int low, int high) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return low + static_cast<int>(state_ % static_cast<std::uint32_t>(high - low + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T, std::size_t N>
    T pick(const std::array<T, N>& from) {
        return from[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
    }

private:
    std::uint32_t state_;
};

// Programs that hold a steady tone of one clear period (organs, strings, ensembles, brass, reeds, leads), whose pitch
// can be measured; not the breathy pipes nor the detuned layers of the pads.
bool steadyProgram(int program) {
    return (program >= 16 && program <= 23) || (program >= 40 && program <= 71) || (program >= 80 && program <= 87);
}

struct Builder {
    explicit Builder(std::uint32_t seed) : dice(seed) { song.seed = seed; }

    void add(SongItem item) { song.items.push_back(item); }
    void controller(int track, long tick, int channel, int number, int value) {
        add({SongItem::Kind::controller, track, tick, channel, number, value});
    }
    // A program change (or, now and then, a bank select alone that a later one follows) with a bank select in one of
    // the forms songs write: the variations GS songs name, XG's and General MIDI 2's, the kit banks on the drum
    // channel.
    // `form`, where given, is the bank select's form instead of a drawn one.
    void program(int track, long tick, int channel, bool bankAlone = false, std::optional<BankForm> form = {}) {
        SongItem item{SongItem::Kind::program, track, tick, channel};
        item.first = bankAlone ? -1 : channel == kDrumChannel ? 0 : dice.between(0, 127);
        const std::array<int, 8> variations{1, 2, 8, 16, 24, 32, 40, 64};
        const int roll = dice.between(1, 100);
        if (channel == kDrumChannel) {
            const std::array<int, 2> kits{127, 120};
            const BankForm drawn = roll <= 30 ? BankForm::none : roll <= 75 ? BankForm::kit : BankForm::msbLsb;
            item.third = static_cast<int>(form.value_or(drawn));
            item.second = item.third == static_cast<int>(BankForm::kit) ? dice.pick(kits) : 0;
        } else {
            const BankForm drawn = roll <= 30   ? BankForm::none
                                   : roll <= 55 ? BankForm::msbLsb
                                   : roll <= 67 ? BankForm::variation
                                   : roll <= 79 ? BankForm::variationLsb0
                                   : roll <= 89 ? BankForm::lsbVariation
                                                : BankForm::gm2;
            const BankForm chosen = form.value_or(drawn);
            item.third = static_cast<int>(chosen);
            item.second = chosen == BankForm::gm2      ? dice.between(0, 9)
                          : chosen == BankForm::msbLsb ? (dice.chance(70) ? 0 : dice.between(0, 2) * 128 + dice.between(0, 127))
                                                       : dice.pick(variations);
        }
        if (bankAlone && item.third == static_cast<int>(BankForm::none)) item.third = static_cast<int>(BankForm::variation);
        add(item);
    }
    void rpn(int track, long tick, int channel) {
        const int number = dice.between(0, 2);
        int value = 0;
        if (number == 0) {
            value = dice.between(1, 12);
        } else if (number == 1) {
            value = dice.between(32, 96);  // fine tuning's MSB: -50 to +50 cents
        } else {
            value = 64 + dice.between(-12, 12);  // coarse tuning in semitones
        }
        SongItem item{SongItem::Kind::rpn, track, tick, channel, number, value, dice.chance(75) ? 1 : 0};
        // Steps up or down after the data entry, as a song nudging its bend range does.
        if (dice.chance(30)) item.third = dice.chance(50) ? dice.between(1, 3) : -dice.between(1, 3);
        add(item);
    }
    // An NRPN selection and its data entry: on the drum channel a key's pitch, level, pan or sends (MSB 24 to 30), on
    // the others a generator offset of the synthesizer's own (MSB 120: filter cutoff, pan, sends, level, fine tune)
    // or a selection it passes over (MSB 1: the vibrato and filter settings of GS songs, at their centre).
    void nrpn(int track, long tick, int channel) {
        SongItem item{SongItem::Kind::nrpn, track, tick, channel};
        if (channel == kDrumChannel) {
            const std::array<int, 5> drumParameters{24, 26, 28, 29, 30};
            item.first = dice.pick(drumParameters);
            item.second = dice.between(35, 81);
            item.third = 64 + dice.between(-8, 8);
        } else if (dice.chance(60)) {
            const std::array<int, 6> generators{8, 15, 16, 17, 48, 52};
            item.first = kGeneratorNrpn;
            item.second = dice.pick(generators);
            item.third = 64;
            item.length = dice.between(0, 127);  // the offset's low seven bits, by CC38
        } else {
            const std::array<int, 5> gsParameters{8, 9, 32, 33, 99};
            item.first = 1;
            item.second = dice.pick(gsParameters);
            item.third = 64;
        }
        add(item);
    }
    // A ramp of the bend, the modulation wheel or the expression over a beat or several, as drawn in a sequencer.
    void ramp(int track, long tick, int channel) {
        const std::array<int, 4> controllers{kRampBend, kRampBend, 1, 11};
        SongItem item{SongItem::Kind::ramp, track, tick, channel, dice.pick(controllers)};
        const bool bend = item.first == kRampBend;
        item.second = bend ? 8192 : item.first == 1 ? 0 : dice.between(60, 127);
        item.third = bend ? dice.between(0, 16383) : dice.between(item.first == 1 ? 0 : 40, 127);
        item.length = song.division * dice.between(1, 4);
        add(item);
    }
    void tempo(long tick) {
        add({SongItem::Kind::tempo, kTempoTrack, tick, 0, 60000000 / dice.between(60, 180)});
    }
    // A note of the channel at tick, of any length, on a key the channel does not sound already.
    void note(int track, long tick, int channel) {
        const int d = song.division;
        const std::array<long, 9> melodic{0, 1, d / 16, d / 4, d / 2, d, 3 * d / 2, 2 * d, 3 * d};
        const std::array<long, 4> drums{0, 1, d / 8, d / 2};
        const long length = channel == kDrumChannel ? dice.pick(drums) : dice.pick(melodic);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int key = channel == kDrumChannel ? dice.between(35, 81) : dice.between(36, 96);
            long& busy = busyUntil[{channel, key}];
            if (busy > tick) continue;
            busy = tick + length + 1;
            add({SongItem::Kind::note, track, tick, channel, key, dice.between(30, 127), length});
            return;
        }
    }

    Dice dice;
    RandomSong song;
    std::map<std::pair<int, int>, long> busyUntil;
};

std::string csvLine(int track, long tick, const std::string& rest) {
    return std::to_string(track) + ", " + std::to_string(tick) + ", " + rest + "\n";
}
std::string control(int channel, int number, int value) {
    return "Control_c, " + std::to_string(channel) + ", " + std::to_string(number) + ", " + std::to_string(value);
}

// The CC0 and CC32 values a program item's bank select writes (-1: not written).
std::pair<int, int> bankSelect(const SongItem& item) {
    switch (static_cast<BankForm>(item.third)) {
    case BankForm::none: return {-1, -1};
    case BankForm::variation: return {item.second, -1};
    case BankForm::variationLsb0: return {item.second, 0};
    case BankForm::lsbVariation: return {0, item.second};
    case BankForm::gm2: return {121, item.second};
    case BankForm::msbLsb: return {item.second / 128, item.second % 128};
    case BankForm::kit: return {item.second, 0};
    }
    return {-1, -1};
}

// An RPN's data increments or decrements, after its data entry.
std::string steps(const SongItem& item) {
    std::string lines;
    for (int n = 0; n < std::abs(item.third); ++n)
        lines += csvLine(item.track, item.tick, control(item.channel, item.third > 0 ? 96 : 97, 0));
    return lines;
}

// The csv lines of one item.
std::string itemCsv(const SongItem& item) {
    const int t = item.track;
    const long at = item.tick;
    const int c = item.channel;
    switch (item.kind) {
    case SongItem::Kind::note:
        return csvLine(t, at, "Note_on_c, " + std::to_string(c) + ", " + std::to_string(item.first) + ", " +
                                  std::to_string(item.second)) +
               csvLine(t, at + item.length, "Note_off_c, " + std::to_string(c) + ", " + std::to_string(item.first) +
                                                ", 0");
    case SongItem::Kind::program: {
        const auto [msb, lsb] = bankSelect(item);
        return (msb >= 0 ? csvLine(t, at, control(c, 0, msb)) : std::string()) +
               (lsb >= 0 ? csvLine(t, at, control(c, 32, lsb)) : std::string()) +
               (item.first >= 0 ? csvLine(t, at, "Program_c, " + std::to_string(c) + ", " + std::to_string(item.first))
                                : std::string());
    }
    case SongItem::Kind::controller:
        return csvLine(t, at, control(c, item.first, item.second));
    case SongItem::Kind::bend:
        return csvLine(t, at, "Pitch_bend_c, " + std::to_string(c) + ", " + std::to_string(item.first));
    case SongItem::Kind::rpn:
        return csvLine(t, at, control(c, 101, 0)) + csvLine(t, at, control(c, 100, item.first)) +
               csvLine(t, at, control(c, 6, item.second)) + csvLine(t, at, control(c, 38, 0)) + steps(item) +
               (item.length != 0 ? csvLine(t, at, control(c, 101, 127)) + csvLine(t, at, control(c, 100, 127))
                                 : std::string());
    case SongItem::Kind::tempo:
        return csvLine(t, at, "Tempo, " + std::to_string(item.first));
    case SongItem::Kind::nrpn:
        return csvLine(t, at, control(c, 99, item.first)) + csvLine(t, at, control(c, 98, item.second)) +
               (item.first == kGeneratorNrpn ? csvLine(t, at, control(c, 38, static_cast<int>(item.length)))
                                             : std::string()) +
               csvLine(t, at, control(c, 6, item.third));
    case SongItem::Kind::pressure:
        return csvLine(t, at, "Channel_aftertouch_c, " + std::to_string(c) + ", " + std::to_string(item.first));
    case SongItem::Kind::keyPressure:
        return csvLine(t, at, "Poly_aftertouch_c, " + std::to_string(c) + ", " + std::to_string(item.first) + ", " +
                                  std::to_string(item.second));
    case SongItem::Kind::ramp: {
        std::string lines;
        for (int step = 1; step <= kRampSteps; ++step) {
            const long when = at + item.length * step / kRampSteps;
            const int value = item.second + (item.third - item.second) * step / kRampSteps;
            lines += csvLine(t, when, item.first == kRampBend ? "Pitch_bend_c, " + std::to_string(c) + ", " +
                                                                    std::to_string(value)
                                                              : control(c, item.first, value));
        }
        return lines;
    }
    }
    return {};
}

std::string itemText(const SongItem& item) {
    const std::string channel = "channel " + std::to_string(item.channel + 1) + ": ";
    switch (item.kind) {
    case SongItem::Kind::note:
        return channel + "note " + std::to_string(item.first) + " velocity " + std::to_string(item.second) + ", " +
               std::to_string(item.length) + " ticks";
    case SongItem::Kind::program: {
        const auto [msb, lsb] = bankSelect(item);
        return channel + (msb >= 0 ? "CC0 " + std::to_string(msb) + ", " : std::string()) +
               (lsb >= 0 ? "CC32 " + std::to_string(lsb) + ", " : std::string()) +
               (item.first >= 0 ? "program " + std::to_string(item.first) : std::string("no program change"));
    }
    case SongItem::Kind::controller:
        return channel + "CC" + std::to_string(item.first) + " = " + std::to_string(item.second);
    case SongItem::Kind::bend:
        return channel + "bend " + std::to_string(item.first);
    case SongItem::Kind::rpn: {
        static constexpr std::array<const char*, 3> kNames{"bend range", "fine tuning", "coarse tuning"};
        return channel + "RPN " + std::to_string(item.first) + " (" + kNames[static_cast<std::size_t>(item.first)] +
               ") data " + std::to_string(item.second) +
               (item.third != 0 ? ", " + std::to_string(std::abs(item.third)) + (item.third > 0 ? " up" : " down")
                                : std::string()) +
               (item.length != 0 ? ", then the null RPN" : "");
    }
    case SongItem::Kind::nrpn:
        return channel + "NRPN " + std::to_string(item.first) + ":" + std::to_string(item.second) + " data " +
               std::to_string(item.third) +
               (item.first == kGeneratorNrpn ? ":" + std::to_string(item.length) : std::string());
    case SongItem::Kind::pressure: return channel + "channel pressure " + std::to_string(item.first);
    case SongItem::Kind::keyPressure:
        return channel + "key " + std::to_string(item.first) + " pressure " + std::to_string(item.second);
    case SongItem::Kind::ramp:
        return channel + (item.first == kRampBend ? std::string("bend") : "CC" + std::to_string(item.first)) +
               " from " + std::to_string(item.second) + " to " + std::to_string(item.third) + " over " +
               std::to_string(item.length) + " ticks";
    case SongItem::Kind::tempo:
        return "tempo " + std::to_string(item.first) + " µs a beat (" + std::to_string(60000000 / item.first) +
               " bpm)";
    }
    return {};
}

bool pedalUp(const SongItem& item) {
    return item.kind == SongItem::Kind::controller &&
           ((item.first == 64 && item.second < 64) || item.first == 121);
}
bool pedalDown(const SongItem& item) {
    return item.kind == SongItem::Kind::controller && item.first == 64 && item.second >= 64;
}
// Whether the item releases every note of the channel that sounds (all notes off, all sounds off), as their
// note-offs do or sooner.
bool releasesNotes(const SongItem& item) {
    return item.kind == SongItem::Kind::controller && (item.first == 123 || item.first == 120);
}
// Whether the item changes the channel's level: where a note drops, the host's reverb of what it played before rings
// over it at the reverb's own resonances.
bool movesTheLevel(const SongItem& item) {
    return ((item.kind == SongItem::Kind::controller || item.kind == SongItem::Kind::ramp) &&
            (item.first == 7 || item.first == 11 || item.first == 91 || item.first == 93)) ||
           item.kind == SongItem::Kind::nrpn || item.kind == SongItem::Kind::keyPressure;
}
// Whether the item changes how the channel's notes are tuned or modulated.
bool bendsTheTone(const SongItem& item) {
    return item.kind == SongItem::Kind::bend || item.kind == SongItem::Kind::rpn ||
           item.kind == SongItem::Kind::ramp || item.kind == SongItem::Kind::pressure ||
           item.kind == SongItem::Kind::nrpn ||
           (item.kind == SongItem::Kind::controller && (item.first == 1 || item.first == 121));
}
// The last tick the item acts at.
long lastTick(const SongItem& item) { return item.kind == SongItem::Kind::ramp ? item.tick + item.length : item.tick; }
// Whether the item leaves the channel's notes with a vibrato (the modulation wheel, channel pressure) or away from
// the tuning that the peer gives them (NRPN generator offsets, RPN steps, which the peer may take otherwise).
bool leavesVibrato(const SongItem& item) {
    return (item.kind == SongItem::Kind::controller && item.first == 1 && item.second != 0) ||
           (item.kind == SongItem::Kind::ramp && item.first == 1 && item.third != 0) ||
           (item.kind == SongItem::Kind::pressure && item.first != 0);
}

std::vector<const SongItem*> inTimeOrder(const RandomSong& song) {
    std::vector<const SongItem*> items;
    for (const SongItem& item : song.items) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](const SongItem* a, const SongItem* b) { return a->tick < b->tick; });
    return items;
}

}  // namespace

RandomSong randomSong(std::uint32_t seed) {
    Builder b(seed);
    Dice& dice = b.dice;
    const std::array<int, 4> divisions{96, 240, 480, 960};
    b.song.division = dice.pick(divisions);
    const long d = b.song.division;

    // Channels, each on a track of its own after the tempo track; drums on most songs.
    std::vector<int> channels;
    const int melodic = dice.between(2, 4);
    while (static_cast<int>(channels.size()) < melodic) {
        const int channel = dice.between(0, 15);
        if (channel != kDrumChannel && std::find(channels.begin(), channels.end(), channel) == channels.end())
            channels.push_back(channel);
    }
    if (dice.chance(70)) channels.push_back(kDrumChannel);
    b.song.tracks = 1 + static_cast<int>(channels.size());
    const auto trackOf = [&](std::size_t index) { return 2 + static_cast<int>(index); };

    // Every third seed starts at 120 beats a minute, as songs that leave their tempo unsaid do.
    if (seed % 3 == 0)
        b.add({SongItem::Kind::tempo, kTempoTrack, 0, 0, 500000});
    else
        b.tempo(0);
    // The channels' first bank selects take the melodic forms in turn, two seeds apart, so that any three seeds in a
    // row start channels in every form; the drum channel of an odd seed starts on a kit bank.
    constexpr std::array<BankForm, 6> kMelodicForms{BankForm::none,         BankForm::variation,
                                                    BankForm::variationLsb0, BankForm::lsbVariation,
                                                    BankForm::gm2,          BankForm::msbLsb};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const int c = channels[i], t = trackOf(i);
        if (c == kDrumChannel)
            b.program(t, 0, c, false, seed % 2 == 1 ? std::optional(BankForm::kit) : std::nullopt);
        else
            b.program(t, 0, c, false, kMelodicForms[(2 * seed + i) % kMelodicForms.size()]);
        if (dice.chance(50)) b.controller(t, 0, c, 7, dice.between(40, 127));
        if (dice.chance(50)) b.controller(t, 0, c, 10, dice.between(0, 127));
        if (dice.chance(30)) b.controller(t, 0, c, 11, dice.between(40, 127));
        if (c != kDrumChannel && dice.chance(30)) b.rpn(t, 0, c);
        // The sends and the sound's settings that songs' opening bars give each channel.
        if (dice.chance(50)) b.controller(t, 0, c, 91, dice.between(0, 127));
        if (dice.chance(40)) b.controller(t, 0, c, 93, dice.between(0, 127));
        if (dice.chance(30)) b.nrpn(t, 0, c);
    }

    // Phrases until the song is long enough: a note alone after a rest, or several channels at once with their
    // controllers, bends and programs changing between and under the notes.
    long tick = d;
    int tempoChanges = 0;
    while (songSeconds(b.song, tick) < kSongSeconds) {
        if (tempoChanges < 2 && dice.chance(15)) {
            b.tempo(tick);
            ++tempoChanges;
        }
        const std::size_t who = static_cast<std::size_t>(dice.between(0, static_cast<int>(channels.size()) - 1));
        if (dice.chance(40)) {
            b.note(trackOf(who), tick, channels[who]);
            tick += d * dice.between(1, 3);
            continue;
        }
        const long phrase = d * dice.between(1, 3);
        for (int n = dice.between(2, 7); n > 0; --n) {
            const std::size_t i = static_cast<std::size_t>(dice.between(0, static_cast<int>(channels.size()) - 1));
            const long at = tick + dice.between(0, static_cast<int>(phrase));
            const int c = channels[i], t = trackOf(i);
            switch (dice.between(0, 19)) {
            case 0: b.controller(t, at, c, 1, dice.chance(50) ? 0 : dice.between(1, 127)); break;
            case 1: b.controller(t, at, c, 7, dice.between(30, 127)); break;
            case 2: b.controller(t, at, c, 10, dice.between(0, 127)); break;
            case 3: b.controller(t, at, c, 11, dice.between(30, 127)); break;
            case 4:
                b.controller(t, at, c, 64, 127);
                b.controller(t, at + d * dice.between(0, 4) + dice.between(1, static_cast<int>(d)), c, 64, 0);
                break;
            case 5: b.controller(t, at, c, dice.chance(50) ? 121 : 123, 0); break;
            case 6: b.add({SongItem::Kind::bend, t, at, c, dice.between(0, 16383)}); break;
            case 7:
                if (c != kDrumChannel) b.rpn(t, at, c);
                break;
            case 8: b.program(t, at, c); break;
            case 9: b.controller(t, at, c, dice.chance(60) ? 91 : 93, dice.between(0, 127)); break;
            case 10: b.nrpn(t, at, c); break;
            case 11:
                if (dice.chance(60))
                    b.add({SongItem::Kind::pressure, t, at, c, dice.chance(30) ? 0 : dice.between(1, 127)});
                else
                    b.add({SongItem::Kind::keyPressure, t, at, c, dice.between(36, 96), dice.between(0, 127)});
                break;
            case 12:
                if (c != kDrumChannel) b.ramp(t, at, c);
                break;
            case 13:
                if (dice.chance(50))
                    b.program(t, at, c, true);
                else if (dice.chance(30))
                    b.controller(t, at, c, 120, 0);
                break;
            default: b.note(t, at, c); break;
            }
        }
        tick += phrase + d * dice.between(0, 2);
    }
    // A long song: ramps on its melodic channels all through it, until it has the events of one.
    std::vector<std::size_t> melodicChannels;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i] != kDrumChannel) melodicChannels.push_back(i);
    if (longSong(seed))
        for (std::size_t events = songEvents(b.song); events < kLongSongEvents; events += kRampSteps) {
            const std::size_t i =
                melodicChannels[static_cast<std::size_t>(dice.between(0, static_cast<int>(melodicChannels.size()) - 1))];
            b.ramp(trackOf(i), dice.between(static_cast<int>(d), static_cast<int>(tick)), channels[i]);
        }
    return b.song;
}

std::string songCsv(const RandomSong& song) {
    // Each track's lines in the order of their ticks, as csvmidi takes them; lines of one tick keep their order.
    std::vector<std::vector<std::pair<long, std::string>>> tracks(static_cast<std::size_t>(song.tracks) + 1);
    for (const SongItem& item : song.items) {
        const std::string lines = itemCsv(item);
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at) + 1;
            const std::string line = lines.substr(at, end - at);
            const std::size_t comma = line.find(", ");
            tracks[static_cast<std::size_t>(item.track)].emplace_back(std::stol(line.substr(comma + 2)), line);
            at = end;
        }
    }
    std::string csv = "0, 0, Header, 1, " + std::to_string(song.tracks) + ", " + std::to_string(song.division) + "\n";
    for (int t = 1; t <= song.tracks; ++t) {
        auto& lines = tracks[static_cast<std::size_t>(t)];
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        csv += std::to_string(t) + ", 0, Start_track\n";
        for (const auto& [tick, line] : lines) csv += line;
        csv += csvLine(t, lines.empty() ? 0 : lines.back().first, "End_track");
    }
    return csv + "0, 0, End_of_file\n";
}

bool longSong(std::uint32_t seed) { return seed % 4 == 1 || seed % 7 == 5; }

std::size_t songEvents(const RandomSong& song) {
    std::size_t events = 0;
    for (const SongItem& item : song.items) {
        const std::string lines = itemCsv(item);
        events += static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    }
    return events;
}

std::string describeSong(const RandomSong& song) {
    char head[160];
    std::snprintf(head, sizeof head, "seed %u: %d tracks, %d ticks a beat, %zu events\n", song.seed, song.tracks,
                  song.division, songEvents(song));
    std::string text = head;
    for (const SongItem* item : inTimeOrder(song)) {
        char line[64];
        std::snprintf(line, sizeof line, "  %7.3f s  tick %6ld  track %d  ", songSeconds(song, item->tick),
                      item->tick, item->track);
        text += line + itemText(*item) + "\n";
    }
    return text;
}

double songSeconds(const RandomSong& song, long tick) {
    std::map<long, int> tempos;
    for (const SongItem& item : song.items)
        if (item.kind == SongItem::Kind::tempo) tempos[item.tick] = item.first;
    double seconds = 0.0, microseconds = 500000.0;
    long from = 0;
    for (const auto& [at, value] : tempos) {
        if (at >= tick) break;
        seconds += static_cast<double>(at - from) / song.division * microseconds * 1e-6;
        from = at;
        microseconds = value;
    }
    return seconds + static_cast<double>(tick - from) / song.division * microseconds * 1e-6;
}

int programAt(const RandomSong& song, int channel, long tick) {
    int program = 0;
    long setAt = -1;
    for (const SongItem& item : song.items)
        if (item.channel == channel && item.kind == SongItem::Kind::program && item.first >= 0 && item.tick <= tick &&
            item.tick >= setAt) {
            setAt = item.tick;
            program = item.first;
        }
    return program;
}

double releaseTailSeconds(const RandomSong& song, int channel, int program, double start, double released) {
    // The send at the strike (the channel's last CC91 by then), and the most of those that follow before the release.
    long setAt = -1;
    int atStart = 0, later = 0;
    for (const SongItem& item : song.items) {
        if (item.channel != channel || item.kind != SongItem::Kind::controller || item.first != 91) continue;
        const double at = songSeconds(song, item.tick);
        if (at <= start && item.tick >= setAt) {
            setAt = item.tick;
            atStart = item.second;
        } else if (at > start && at < released) {
            later = std::max(later, item.second);
        }
    }
    const double send = bankSends(channel == kDrumChannel, program).reverbPerMille +
                        kReverbSendAtFullController * std::max(atStart, later) / 127.0;
    const double reverb =
        send > 0.0 ? kReverbTailSeconds + 20.0 * std::log10(send / kReverbSendAtFullController) /
                                              kReverbFallDecibelsPerSecond
                   : 0.0;
    return kReleaseSeconds + std::max(0.0, reverb);
}

std::vector<SongNote> songNotes(const RandomSong& song) {
    const std::vector<const SongItem*> items = inTimeOrder(song);
    const double last = items.empty() ? 0.0 : songSeconds(song, items.back()->tick) + 1.0;
    struct Sounding {
        const SongItem* item;
        // Its start, its note-off, the end of its sound (its release's, and the reverb's) and the release's start.
        double start, off, soundEnd, released;
    };
    std::vector<Sounding> notes;
    for (const SongItem* item : items) {
        if (item->kind != SongItem::Kind::note) continue;
        long offTick = item->tick + item->length;
        for (const SongItem* other : items)
            if (other->channel == item->channel && releasesNotes(*other) && other->tick > item->tick)
                offTick = std::min(offTick, other->tick);
        // Held on by a pedal down at its release until the pedal is lifted (or the controllers are reset).
        bool held = false;
        long releasedAt = -1;
        for (const SongItem* other : items) {
            if (other->channel != item->channel || other->kind != SongItem::Kind::controller) continue;
            if (other->tick <= offTick) {
                if (pedalDown(*other)) held = true;
                if (pedalUp(*other)) held = false;
            } else if (held && pedalUp(*other)) {
                releasedAt = other->tick;
                break;
            }
        }
        const double off = songSeconds(song, offTick);
        const double released = held ? (releasedAt >= 0 ? songSeconds(song, releasedAt) : last) : off;
        const double start = songSeconds(song, item->tick);
        const double tail =
            releaseTailSeconds(song, item->channel, programAt(song, item->channel, item->tick), start, released);
        notes.push_back({item, start, off, released + tail, released});
    }
    std::vector<SongNote> result;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Sounding& n = notes[i];
        double next = last + 1.0;
        for (std::size_t j = i + 1; j < notes.size() && next > last; ++j)
            if (notes[j].start > n.start) next = notes[j].start;
        // A note that starts with another is measured with it: neither has a window of its own.
        const bool alone = (i + 1 >= notes.size() || notes[i + 1].start > n.start) &&
                           (i == 0 || notes[i - 1].start < n.start);
        if (!alone) continue;
        double before = 0.0;
        for (std::size_t j = 0; j < i; ++j) before = std::max(before, notes[j].soundEnd);
        const double end = std::min(next, std::max(n.off, n.start + kPitchSpanSeconds));
        // Its pitch is its held tone's: past the release, the host's reverb rings on at its own resonances.
        const double held = n.released;
        bool steady = n.item->channel != kDrumChannel && end - n.start >= kPitchSpanSeconds &&
                      held - n.start >= kPitchSpanSeconds && before <= n.start;
        const int program = programAt(song, n.item->channel, n.item->tick);
        bool tuned = false, pitchOursAlone = false, offsetByNrpn = false;
        double attenuation = 0.0;
        for (const SongItem* other : items) {
            if (other->channel != n.item->channel || other->tick > n.item->tick) continue;
            if (other->kind == SongItem::Kind::rpn) tuned = true;
            if (other->kind == SongItem::Kind::controller && other->first == 121) pitchOursAlone |= tuned;
            if ((other->kind == SongItem::Kind::rpn && other->third != 0) || other->kind == SongItem::Kind::nrpn)
                pitchOursAlone = true;
            offsetByNrpn |= other->kind == SongItem::Kind::nrpn && other->first != 1;
            // The data entry's offset from its centre, in centibels.
            if (other->kind == SongItem::Kind::nrpn && other->first == kGeneratorNrpn && other->second == 48)
                attenuation =
                    std::max(attenuation, ((other->third - 64) * 128 + static_cast<double>(other->length)) / 10.0);
            steady &= !leavesVibrato(*other);
        }
        steady &= steadyProgram(program);
        for (const SongItem* other : items)
            if (other->channel == n.item->channel && (bendsTheTone(*other) || movesTheLevel(*other)) &&
                lastTick(*other) > n.item->tick && songSeconds(song, other->tick) < n.start + kPitchSpanSeconds)
                steady = false;
        // Where the tails of the notes before it have faded, so that two synthesizers' tails do not move it.
        const bool clear = before <= n.start;
        const bool onset = clear && end - n.start >= 0.02;
        int chorus = 0;
        bool chorused = false;
        for (const SongItem* other : items) {
            if (other->channel != n.item->channel || other->kind != SongItem::Kind::controller || other->first != 93)
                continue;
            const double at = songSeconds(song, other->tick);
            if (at <= n.start) chorus = other->second;
            else if (at < n.soundEnd) chorused |= other->second > 0;
        }
        chorused |= chorus > 0;
        const bool shorterThanLeast =
            n.item->channel != kDrumChannel && n.released < n.start + kLeastNoteSeconds;
        const bool ofNoLength = shorterThanLeast && n.item->length == 0;
        result.push_back({n.start, end, n.item->channel, clear, onset, steady, offsetByNrpn, chorused, ofNoLength,
                          shorterThanLeast, program, n.item->first, pitchOursAlone, n.soundEnd, attenuation});
    }
    return result;
}

double heldToLeastLengthUntil(const RandomSong& song) {
    const std::vector<SongNote> notes = songNotes(song);
    const SongItem* last = nullptr;
    for (const SongItem& item : song.items)
        if (item.kind == SongItem::Kind::note &&
            (last == nullptr || item.tick + item.length >= last->tick + last->length))
            last = &item;
    if (last == nullptr || last->channel == kDrumChannel) return 0.0;
    const double start = songSeconds(song, last->tick);
    for (const SongNote& note : notes)
        if (note.channel == last->channel && note.key == last->first && std::abs(note.start - start) < 1e-9)
            return note.melodicShorterThanLeast ? start + kLeastNoteSeconds : 0.0;
    // A note that starts with another has no window of its own: held as long, by its length alone.
    return songSeconds(song, last->tick + last->length) < start + kLeastNoteSeconds ? start + kLeastNoteSeconds : 0.0;
}

PeerCase songCase(const RandomSong& song) {
    return {"a random song", songCsv(song), {}};
}

}  // namespace peertest
