#include "tests/peer/RandomSong.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "tools/bankgen/MelodicVoices.h"

namespace peertest {

namespace {

constexpr int kDrumChannel = 9;
constexpr int kTempoTrack = 1;
// How long the songs run: notes are written until this many seconds.
constexpr double kSongSeconds = 6.0;
constexpr double kReleaseSeconds = kTailSeconds;
// A pitch is measured over the note's first this long.
constexpr double kPitchSpanSeconds = 0.3;
// The longest attack the bank gives a program whose onset counts as sharp.
constexpr float kSharpAttackSeconds = 0.005f;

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
    void program(int track, long tick, int channel) {
        const int program = channel == kDrumChannel ? 0 : dice.between(0, 127);
        add({SongItem::Kind::program, track, tick, channel, program, 0, dice.chance(60) ? 1 : 0});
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
        add({SongItem::Kind::rpn, track, tick, channel, number, value, dice.chance(75) ? 1 : 0});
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
    case SongItem::Kind::program:
        return (item.length != 0 ? csvLine(t, at, control(c, 0, item.second)) + csvLine(t, at, control(c, 32, 0))
                                 : std::string()) +
               csvLine(t, at, "Program_c, " + std::to_string(c) + ", " + std::to_string(item.first));
    case SongItem::Kind::controller:
        return csvLine(t, at, control(c, item.first, item.second));
    case SongItem::Kind::bend:
        return csvLine(t, at, "Pitch_bend_c, " + std::to_string(c) + ", " + std::to_string(item.first));
    case SongItem::Kind::rpn:
        return csvLine(t, at, control(c, 101, 0)) + csvLine(t, at, control(c, 100, item.first)) +
               csvLine(t, at, control(c, 6, item.second)) + csvLine(t, at, control(c, 38, 0)) +
               (item.length != 0 ? csvLine(t, at, control(c, 101, 127)) + csvLine(t, at, control(c, 100, 127))
                                 : std::string());
    case SongItem::Kind::tempo:
        return csvLine(t, at, "Tempo, " + std::to_string(item.first));
    }
    return {};
}

std::string itemText(const SongItem& item) {
    const std::string channel = "channel " + std::to_string(item.channel + 1) + ": ";
    switch (item.kind) {
    case SongItem::Kind::note:
        return channel + "note " + std::to_string(item.first) + " velocity " + std::to_string(item.second) + ", " +
               std::to_string(item.length) + " ticks";
    case SongItem::Kind::program:
        return channel + (item.length != 0 ? "bank " + std::to_string(item.second) + ":0, " : std::string()) +
               "program " + std::to_string(item.first);
    case SongItem::Kind::controller:
        return channel + "CC" + std::to_string(item.first) + " = " + std::to_string(item.second);
    case SongItem::Kind::bend:
        return channel + "bend " + std::to_string(item.first);
    case SongItem::Kind::rpn: {
        static constexpr std::array<const char*, 3> kNames{"bend range", "fine tuning", "coarse tuning"};
        return channel + "RPN " + std::to_string(item.first) + " (" + kNames[static_cast<std::size_t>(item.first)] +
               ") data " + std::to_string(item.second) + (item.length != 0 ? ", then the null RPN" : "");
    }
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
// Whether the item releases every note of the channel that sounds (all notes off), as their note-offs do.
bool releasesNotes(const SongItem& item) { return item.kind == SongItem::Kind::controller && item.first == 123; }
// Whether the item changes the channel's level: where a note drops, the host's reverb of what it played before rings
// over it at the reverb's own resonances.
bool movesTheLevel(const SongItem& item) {
    return item.kind == SongItem::Kind::controller && (item.first == 7 || item.first == 11);
}
// Whether the item changes how the channel's notes are tuned or modulated.
bool bendsTheTone(const SongItem& item) {
    return item.kind == SongItem::Kind::bend || item.kind == SongItem::Kind::rpn ||
           (item.kind == SongItem::Kind::controller && (item.first == 1 || item.first == 121));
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

    b.tempo(0);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const int c = channels[i], t = trackOf(i);
        b.program(t, 0, c);
        if (dice.chance(50)) b.controller(t, 0, c, 7, dice.between(40, 127));
        if (dice.chance(50)) b.controller(t, 0, c, 10, dice.between(0, 127));
        if (dice.chance(30)) b.controller(t, 0, c, 11, dice.between(40, 127));
        if (c != kDrumChannel && dice.chance(30)) b.rpn(t, 0, c);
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
            switch (dice.between(0, 11)) {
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
            default: b.note(t, at, c); break;
            }
        }
        tick += phrase + d * dice.between(0, 2);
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

std::string describeSong(const RandomSong& song) {
    char head[160];
    std::snprintf(head, sizeof head, "seed %u: %d tracks, %d ticks a beat\n", song.seed, song.tracks,
                  song.division);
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

std::vector<SongNote> songNotes(const RandomSong& song) {
    const std::vector<const SongItem*> items = inTimeOrder(song);
    const double last = items.empty() ? 0.0 : songSeconds(song, items.back()->tick) + 1.0;
    struct Sounding {
        const SongItem* item;
        double start, off, soundEnd;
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
        const double soundEnd = held ? (releasedAt >= 0 ? songSeconds(song, releasedAt) : last) : off;
        notes.push_back({item, songSeconds(song, item->tick), off, soundEnd + kReleaseSeconds});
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
        const double held = n.soundEnd - kReleaseSeconds;
        bool steady = n.item->channel != kDrumChannel && end - n.start >= kPitchSpanSeconds &&
                      held - n.start >= kPitchSpanSeconds && before <= n.start;
        int program = 0;
        bool volumeFromSong = false, tuned = false, tuningReset = false;
        for (const SongItem* other : items) {
            if (other->channel != n.item->channel || other->tick > n.item->tick) continue;
            if (other->kind == SongItem::Kind::program) program = other->first;
            if (other->kind == SongItem::Kind::controller && other->first == 7) volumeFromSong = true;
            if (other->kind == SongItem::Kind::rpn) tuned = true;
            if (other->kind == SongItem::Kind::controller && other->first == 121) tuningReset |= tuned;
            if (other->kind == SongItem::Kind::controller && other->first == 1) steady &= other->second == 0;
        }
        steady &= steadyProgram(program);
        // The families whose attacks are sharp (pianos, chromatic percussion, organs, guitars, basses), but for the
        // programs the bank gives a slower attack (church and reed organ, accordion, harmonica).
        const bool sharp = n.item->channel == kDrumChannel ||
                           (program < 40 &&
                            bankgen::recipeForProgram(static_cast<std::uint8_t>(program)).envelope.attack <=
                                kSharpAttackSeconds);
        for (const SongItem* other : items)
            if (other->channel == n.item->channel && (bendsTheTone(*other) || movesTheLevel(*other)) &&
                other->tick > n.item->tick &&
                songSeconds(song, other->tick) < n.start + kPitchSpanSeconds)
                steady = false;
        // Where the tails of the notes before it have faded, so that two synthesizers' tails do not move it.
        const bool clear = before <= n.start;
        const bool onset = clear && end - n.start >= 0.02;
        result.push_back({n.start, end, n.item->channel, clear, onset, steady, sharp, volumeFromSong, tuningReset,
                          n.soundEnd});
    }
    return result;
}

bool endsOnNoteOfNoLength(const RandomSong& song) {
    const SongItem* last = nullptr;
    for (const SongItem& item : song.items)
        if (item.kind == SongItem::Kind::note &&
            (last == nullptr || item.tick + item.length >= last->tick + last->length))
            last = &item;
    return last != nullptr && last->length == 0 && last->channel != kDrumChannel;
}

PeerCase songCase(const RandomSong& song) {
    return {"a random song",
            songCsv(song),
            {},
            {{Road::window,
              "the window's player takes a tempo marker's factor one render cycle late: onsets after a tempo change "
              "may be off by one cycle's worth of the change",
              false, true}}};
}

}  // namespace peertest
