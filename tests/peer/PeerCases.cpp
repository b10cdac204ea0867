/*
 * Builds the table of small songs every road plays beside the peer, each written as csvmidi text
 * and turned into a MIDI file here. Small helpers compose header, track and note lines. Damage
 * functions patch bytes of the written file by the standard MIDI file layout: the header chunk is
 * at bytes 0–13, the first track's length at 18–21 and its events from 22. peerCases() builds the
 * table once. tickSeconds turns a case's ticks into seconds by its division and tempo map, and
 * writeSong sorts lines into time order, writes the file and applies any damage.
 */
#include "tests/peer/PeerCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/platform/musicsequence/support/SequenceTestSupport.h"
#include "tests/platform/musicsequence/support/SongCases.h"

namespace peertest {

namespace {

// The header declares format 1 with `tracks` tracks and `division` ticks a beat; End_of_file
// closes the text after the given track events.
std::string song(const std::string& events, int tracks = 1, int division = 480) {
    return "0, 0, Header, 1, " + std::to_string(tracks) + ", " + std::to_string(division) + "\n" + events +
           "0, 0, End_of_file\n";
}

// The events of one track: Start_track, the lines given, End_track at `end`.
std::string track(int number, const std::vector<std::string>& lines, long end) {
    // Every line is prefixed with the track number, so on(240, 0, 60) in track 1 becomes "1, 240,
    // Note_on_c, 0, 60, 100".
    const std::string n = std::to_string(number);
    std::string text = n + ", 0, Start_track\n";
    for (const std::string& line : lines) text += n + ", " + line + "\n";
    return text + n + ", " + std::to_string(end) + ", End_track\n";
}

std::string on(long tick, int channel, int key) {
    // Every struck note has velocity 100; off() writes a Note_off_c of velocity 0.
    return std::to_string(tick) + ", Note_on_c, " + std::to_string(channel) + ", " + std::to_string(key) + ", 100";
}
std::string off(long tick, int channel, int key) {
    return std::to_string(tick) + ", Note_off_c, " + std::to_string(channel) + ", " + std::to_string(key) + ", 0";
}

// Four drum hits half a second apart (bass drum, snare, closed hi-hat, crash), each lasting `length` ticks.
PeerCase drumHits(const char* name, long length) {
    std::vector<std::string> lines;
    std::vector<PeerNote> notes;
    long tick = 240;
    for (const int key : {36, 38, 42, 49}) {
        // Channel 9 is the zero-based General MIDI percussion channel.
        lines.push_back(on(tick, 9, key));
        lines.push_back(off(tick + length, 9, key));
        // Each hit's window spans 480 ticks, one beat at the default division; its onset is
        // measured but not its pitch.
        notes.push_back({tick, 480, true, false});
        tick += 480;
    }
    // After the loop, tick is 240 + 4 × 480 = 2160, so the track ends at 1680 + length, the last
    // hit's release.
    return {name, song(track(1, lines, tick - 480 + length)), notes};
}

// The library's player keeps its own timing of tempo events.
std::vector<KeptDifference> tempoKept() {
    // The third field sets withoutTempo, so the peer's render for the library road is made from
    // the song with its tempo events removed.
    return {{Road::library,
             "the library's player keeps 120 bpm whatever the file's tempo events say; the peer plays the song "
             "without them",
             true}};
}

// Two's complement SMPTE division: 25 frames a second of 40 ticks, a millisecond a tick.
void smpte25x40(std::vector<std::uint8_t>& bytes) {
    // Bytes 12–13 are the header's division field; 25 frames × 40 ticks gives the 1000 ticks a
    // second that the SMPTE case declares in smpteTicksPerSecond.
    bytes[12] = 0xE7;
    bytes[13] = 40;
}
// The track's last event (its end) is cut off; its length field still counts it.
void cutShort(std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() - 4); }
// An undefined status byte, an event of its own after the first one (the program change), the track's length counting
// it: every road passes it over and plays on, as the peer does.
void undefinedStatus(std::vector<std::uint8_t>& bytes) {
    const std::uint8_t inserted[] = {0x00, 0xF4};
    // The track's first event, a zero delta plus a two-byte program change, fills bytes 22–24, so
    // offset 25 follows it; the inserted pair is a zero delta and the status byte.
    bytes.insert(bytes.begin() + 25, std::begin(inserted), std::end(inserted));
    // Byte 21 is the low byte of the track's big-endian length, raised by the two inserted bytes
    // so the chunk still reaches its end.
    bytes[21] = static_cast<std::uint8_t>(bytes[21] + sizeof inserted);
}
// The header counts a second track that the file does not hold.
void missingTrack(std::vector<std::uint8_t>& bytes) { bytes[11] = 2; }

const sequencetest::SongCase& songCase(const std::string& name) {
    // Searches the shared song cases by name; an unknown name throws, which surfaces on the first
    // call of peerCases().
    for (const sequencetest::SongCase& c : sequencetest::songCases())
        if (c.name == name) return c;
    throw std::runtime_error("no song case " + name);
}

PeerCase fromSongCases(const char* name, std::vector<PeerNote> notes, std::vector<KeptDifference> kept = {},
                       const char* keptOnEveryRoad = nullptr) {
    // Fills PeerCase in declaration order with no damage and no SMPTE timing, taking the csv from
    // the shared case.
    return {name, songCase(name).csv, std::move(notes), std::move(kept), nullptr, 0.0, keptOnEveryRoad};
}

std::vector<PeerCase> makeCases() {
    std::vector<PeerCase> cases;
    cases.push_back(drumHits("drum hits of length 0", 0));
    cases.push_back(drumHits("drum hits of one tick", 1));
    {
        std::vector<std::string> lines = {"0, Program_c, 0, 0"};
        std::vector<PeerNote> notes;
        long tick = 240;
        for (const int key : {60, 64, 67, 72}) {
            lines.push_back(on(tick, 0, key));
            // The note-off shares its note-on's tick, so every note has length 0; the track ends
            // at 1680, the last note's tick.
            lines.push_back(off(tick, 0, key));
            notes.push_back({tick, 480, true, false});
            tick += 480;
        }
        // The peer leaves a melodic note of length 0 unheard here; ours sounds for the shortest note's 10 ms, as a
        // drum hit of length 0 does on both, so the end of the sound is not compared.
        cases.push_back({"piano notes of length 0", song(track(1, lines, tick - 480)), notes, {}, nullptr, 0.0,
                         "every note sounds at least 10 ms, where the peer leaves a melodic note of length 0 unheard",
                         false});
    }
    // On, off and on at tick 240 leave one note sounding until 720; inTimeOrder keeps the three
    // tick-240 lines in this order, so one 480-tick window is compared.
    cases.push_back({"a key struck again at once after its note of length 0",
                     song(track(1, {"0, Program_c, 0, 16", on(240, 0, 60), off(240, 0, 60), on(240, 0, 60),
                                    off(720, 0, 60)},
                                720)),
                     {{240, 480}}});
    // A division so fine that the one-tick note's end is within a millionth of its beat.
    {
        // 32767 is the largest ticks-a-beat division a standard MIDI file can hold, its top bit
        // marking SMPTE timing. At the tempo of 62500 µs a beat, one tick lasts about 1.9 µs. The
        // short note starts at 31 × 0.0625 = 1.9375 s, and its pitch is not measured.
        constexpr long kBeat = 32767;
        cases.push_back({"a one-tick note late in a song",
                         song(track(1, {"0, Tempo, 62500", "0, Program_c, 0, 16", on(2 * kBeat, 0, 60),
                                        off(6 * kBeat, 0, 60), on(31 * kBeat, 0, 64), off(31 * kBeat + 1, 0, 64),
                                        on(40 * kBeat, 0, 67), off(44 * kBeat, 0, 67)},
                                   44 * kBeat),
                              1, kBeat),
                         {{2 * kBeat, 4 * kBeat}, {31 * kBeat, 4 * kBeat, true, false}, {40 * kBeat, 4 * kBeat}},
                         tempoKept()});
    }
    // RPN 0/0 with data 12/0 sets the bend range to 12 semitones, and 127/127 deselects the RPN.
    // 16383 is 8191 above the centre 8192, so A4 should sound 12 × 8191/8192 ≈ 11.9985 semitones
    // up.
    cases.push_back({"a full bend of A4 after a bend range of 12",
                     song(track(1, {"0, Program_c, 0, 16", "0, Control_c, 0, 101, 0", "0, Control_c, 0, 100, 0",
                                    "0, Control_c, 0, 6, 12", "0, Control_c, 0, 38, 0", "0, Control_c, 0, 101, 127",
                                    "0, Control_c, 0, 100, 127", "0, Pitch_bend_c, 0, 16383", on(240, 0, 69),
                                    off(720, 0, 69)},
                                720)),
                     {{240, 480}}});
    // RPN 0/2 is coarse tuning, 66 − 64 = 2 semitones. At tick 1080, RPN 0/1 fine tuning takes
    // 96/0, (96 × 128 − 8192)/8192 = +0.5 of its 100-cent range, so the second A4 sounds 2.5
    // semitones up.
    cases.push_back({"A4 two semitones up by coarse tuning, then half a semitone more by fine tuning",
                     song(track(1, {"0, Program_c, 0, 16", "0, Control_c, 0, 101, 0", "0, Control_c, 0, 100, 2",
                                    "0, Control_c, 0, 6, 66", "0, Control_c, 0, 101, 127",
                                    "0, Control_c, 0, 100, 127", on(240, 0, 69), off(720, 0, 69),
                                    "1080, Control_c, 0, 101, 0", "1080, Control_c, 0, 100, 1",
                                    "1080, Control_c, 0, 6, 96", "1080, Control_c, 0, 38, 0",
                                    "1080, Control_c, 0, 101, 127", "1080, Control_c, 0, 100, 127", on(1200, 0, 69),
                                    off(1680, 0, 69)},
                                1680)),
                     {{240, 480}, {1200, 480}}});
    // Ticks are milliseconds; the tempo event says a beat is a second, which SMPTE timing does not heed.
    cases.push_back({"an SMPTE-timed song that holds a tempo event",
                     song(track(1, {"0, Tempo, 1000000", "0, Program_c, 0, 16", on(250, 0, 60), off(550, 0, 60),
                                    on(1000, 0, 64), off(1300, 0, 64)},
                                1300)),
                     // The peer counts this file at 24 frames a second, 4 % slow: the onsets are checked against
                     // the song's own seconds in the MIDI file tests, here only that every note is heard in tune.
                     {{250, 750, false}, {1000, 300, false}},
                     {{Road::library, "the library's player refuses SMPTE-timed files", false, true}},
                     smpte25x40,
                     1000.0,
                     "the peer plays an SMPTE file of 25 frames a second at 24, so onsets are not compared"});
    const std::string twoNotes = track(
        1, {"0, Program_c, 0, 16", on(240, 0, 60), off(480, 0, 60), on(960, 0, 64), off(1200, 0, 64)}, 1200);
    // The first note's window runs 720 ticks, up to the next note; the second's runs 240, up to
    // its own end. The same song serves all three damaged-file cases.
    cases.push_back({"a song whose track is cut short before its end", song(twoNotes), {{240, 720}, {960, 240}},
                     {}, cutShort});
    cases.push_back({"a song that declares more tracks than it holds", song(twoNotes), {{240, 720}, {960, 240}},
                     {}, missingTrack});
    cases.push_back({"a song with an undefined status byte between its events", song(twoNotes),
                     {{240, 720}, {960, 240}}, {}, undefinedStatus});
    // Past the 64 KB up to which the window reads a song at once: its file worker reads this one.
    cases.push_back({"a song of over 64 KB, a long text event between its two notes",
                     song(track(1, {"0, Program_c, 0, 16", on(240, 0, 60), off(480, 0, 60),
                                    "720, Text_t, \"" + std::string(80 * 1024, '.') + "\"", on(960, 0, 64),
                                    off(1200, 0, 64)},
                                1200)),
                     {{240, 720}, {960, 240}}});
    // At the default 120 bpm and division 480, 2640 − 720 = 1920 ticks is four beats, the two
    // silent seconds before the track ends.
    cases.push_back({"a song whose last event is a marker two seconds after its last note",
                     song(track(1, {"0, Program_c, 0, 16", on(240, 0, 60), off(720, 0, 60),
                                    "2640, Marker_t, \"end\""},
                                2640)),
                     {{240, 480}}});
    {
        std::vector<std::string> lines = {"0, Program_c, 0, 16"};
        std::vector<PeerNote> notes;
        for (long i = 0; i < 7; ++i) {
            // Adding 3 before dividing by 7 rounds each boundary to the nearest tick. For i = 1,
            // the note runs from 240 + 483/7 = 309 to 240 + 963/7 = 377, and i = 6 ends at exactly
            // 720. Each end equals the next start, so only the first onset stands apart and no
            // pitch is measured.
            const long start = 240 + (i * 480 + 3) / 7, end = 240 + ((i + 1) * 480 + 3) / 7;
            lines.push_back(on(start, 0, 60));
            lines.push_back(off(end, 0, 60));
            notes.push_back({start, end - start, i == 0, false});
        }
        cases.push_back({"a legato seven-tuplet of one key", song(track(1, lines, 720)), notes});
    }
    // Both tracks use channel 0, key 60. Track 2's strike and release at 720 fall inside track 1's
    // note, and only the window from 240 to 720 is compared.
    cases.push_back({"a key held in one track, struck and released at one tick in another",
                     song(track(1, {"0, Program_c, 0, 16", on(240, 0, 60), off(1200, 0, 60)}, 1200) +
                              track(2, {on(720, 0, 60), off(720, 0, 60)}, 720),
                          2),
                     {{240, 480}}});
    // Tempos are microseconds a beat: 60,000,000 / 545455 ≈ 110 bpm, then 100, 90, 80 and 70, one
    // step at each note from the second on.
    cases.push_back({"a tempo ramp from 120 down to 70 bpm",
                     song(track(1, {"0, Program_c, 0, 16", "0, Tempo, 500000", on(480, 0, 60), off(600, 0, 60),
                                    "960, Tempo, 545455", on(960, 0, 67), off(1080, 0, 67), "1440, Tempo, 600000",
                                    on(1440, 0, 60), off(1560, 0, 60), "1920, Tempo, 666667", on(1920, 0, 67),
                                    off(2040, 0, 67), "2400, Tempo, 750000", on(2400, 0, 60), off(2520, 0, 60),
                                    "2880, Tempo, 857143", on(2880, 0, 67), off(3000, 0, 67)},
                                3000)),
                     {{480, 120}, {960, 120}, {1440, 120}, {1920, 120}, {2400, 120}, {2880, 120}},
                     tempoKept()});
    // 625000 µs a beat is 60,000,000 / 625000 = 96 bpm.
    cases.push_back({"a song at a steady 96 bpm",
                     song(track(1, {"0, Tempo, 625000", "0, Program_c, 0, 16", on(480, 0, 60), off(600, 0, 60),
                                    on(960, 0, 67), off(1080, 0, 67), on(1440, 0, 60), off(1560, 0, 60),
                                    on(1920, 0, 67), off(2040, 0, 67), on(2400, 0, 60), off(2520, 0, 60)},
                                2520)),
                     {{480, 120}, {960, 120}, {1440, 120}, {1920, 120}, {2400, 120}},
                     tempoKept()});

    // The csv comes from the shared song cases; only the windows to compare are given here.
    cases.push_back(fromSongCases("a note of length 0", {{480, 240, true, false}}));
    cases.push_back(fromSongCases("a key struck again at once in one track", {{0, 480}, {480, 480, false, true}}));
    cases.push_back(fromSongCases("a key struck again at once across two tracks", {{0, 480}, {480, 480, false, true}}));
    cases.push_back(fromSongCases("a note held by the pedal when reset-all-controllers comes", {{0, 480}}));
    cases.push_back(fromSongCases("a pedal never lifted", {{0, 240}}));
    cases.push_back(fromSongCases(
        "a note-off and a pedal change at one moment", {{0, 480}, {480, 240, false, false}}, {},
        "of one moment, every road ends the notes begun before it first, so the pedal holds only the note struck "
        "with it; the peer keeps the file's order and holds both, so the second note's pitch is not compared"));
    cases.push_back(fromSongCases("a tempo change at one moment", {{480, 480}}, tempoKept()));
    return cases;
}

}  // namespace

const char* roadName(Road road) {
    switch (road) {
        case Road::render: return "offline render";
        case Road::headless: return "headless play";
        case Road::korvelshell: return "korvelshell";
        case Road::library: return "library player";
        case Road::window: return "window player";
    }
    // Reached only for a value outside the enum's named ones.
    return "?";
}

const std::vector<PeerCase>& peerCases() {
    // Built once, on first use, as a function-local static; the suite that instantiates over
    // peerCases().size() makes this happen before any test runs.
    static const std::vector<PeerCase> cases = makeCases();
    return cases;
}

std::string withoutTempo(const std::string& csv) {
    std::istringstream in(csv);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find(", Tempo, ") == std::string::npos) out += line + "\n";
    return out;
}

double tickSeconds(const PeerCase& song, const std::string& csv, long tick) {
    // An SMPTE case ignores tempo events: tick 1000 at 1000 ticks a second is 1 s.
    if (song.smpteTicksPerSecond > 0.0) return static_cast<double>(tick) / song.smpteTicksPerSecond;
    std::istringstream in(csv);
    // A division of 480 and a tempo of 500000 µs (120 bpm) stand until the header and tempo lines
    // say otherwise.
    double division = 480.0;
    std::map<long, double> tempos;  // tick: microseconds a beat
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string track, at, kind, a, b, c;
        std::getline(fields, track, ',');
        std::getline(fields, at, ',');
        std::getline(fields, kind, ',');
        // getline leaves the space after each comma, hence the leading space in " Header" and "
        // Tempo"; the division is the header's sixth field.
        if (kind == " Header") {
            std::getline(fields, a, ',');
            std::getline(fields, b, ',');
            std::getline(fields, c, ',');
            division = std::stod(c);
        } else if (kind == " Tempo") {
            std::getline(fields, a, ',');
            // Tempo events from every track go into one map keyed by tick; a later one at the same
            // tick replaces the earlier.
            tempos[std::stol(at)] = std::stod(a);
        }
    }
    double seconds = 0.0, tempo = 500000.0;
    long from = 0;
    for (const auto& [at, value] : tempos) {
        // A tempo at or after the tick cannot affect its time. In the 120-to-70 ramp, tick 1440
        // adds 960/480 × 0.5 = 1.0 s up to the change at 960, then 480/480 × 0.545455 s, for 1.545
        // s in all.
        if (at >= tick) break;
        seconds += static_cast<double>(at - from) / division * tempo * 1e-6;
        from = at;
        tempo = value;
    }
    return seconds + static_cast<double>(tick - from) / division * tempo * 1e-6;
}

// The lines of each track in the order of their ticks, as csvmidi takes them; lines of one tick keep their order.
std::string inTimeOrder(const std::string& csv) {
    struct Line {
        long track;
        long tick;
        std::string text;
    };
    std::vector<Line> lines;
    std::istringstream in(csv);
    for (std::string text; std::getline(in, text);) {
        // stol reads the leading track number; the tick is the number after the first comma.
        const long track = std::stol(text);
        const long tick = std::stol(text.substr(text.find(',') + 1));
        // The file's end comes after every track.
        lines.push_back({track == 0 && text.find("End_of_file") != std::string::npos ? LONG_MAX : track, tick, text});
    }
    // Sorts by track, then tick, and keeps lines of one tick in their order: the on, off and on at
    // tick 240 of the re-struck key stay in sequence, and Start_track stays ahead of tick-0
    // events.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.track != b.track ? a.track < b.track : a.tick < b.tick;
    });
    std::string out;
    for (const Line& line : lines) out += line.text + "\n";
    return out;
}

std::filesystem::path writeSong(const PeerCase& song, const std::string& csv, const std::filesystem::path& folder,
                                const std::string& name) {
    // Writes the time-ordered text as a MIDI file; an undamaged case returns it unchanged.
    const std::filesystem::path file = sequencetest::midiFromCsv(folder, name, inTimeOrder(csv));
    if (song.damage == nullptr) return file;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Closed before the same file is reopened for writing.
    in.close();
    // Damage patches bytes by offset or resizes the buffer. The file is then rewritten whole with
    // trunc, so a shortened buffer leaves no stale tail.
    song.damage(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

}  // namespace peertest
