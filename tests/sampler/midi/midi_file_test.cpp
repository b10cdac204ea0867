// The MIDI file reader: files written by csvmidi read into the expected events, corrupt files refused (or read
// safely) with the reader's error lines, and files cut short or damaged played as far as they are whole, with a
// warning that names what is lost.
#include "sampler/src/midi/korvel_midi_file.h"
#include "sampler/src/midi/korvel_player.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/sampler/support/midi_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using midi_fixture::Bytes;
using midi_fixture::chunk;
using midi_fixture::header;

// One event as the player's merged list holds it, reduced to the fields the tests compare; the
// defaulted equality compares every field, so an expected list must give all six, including the
// running global_index.
struct Entry {
    unsigned int global_index;
    uint32_t time;
    int type;
    int channel;
    uint32_t param1;
    uint32_t param2;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    // Prints an entry in the same shape as the expected lists, with the type in hex to match their
    // 0x notation; std::dec is restored so the channel and parameters after it print in decimal.
    return out << "{" << e.global_index << ", " << e.time << ", 0x" << std::hex << e.type << std::dec << ", "
               << e.channel << ", " << e.param1 << ", " << e.param2 << "}";
}

using Player = std::unique_ptr<korvel_player_t, decltype(&delete_korvel_player)>;

Player make_player()
{
    // The player is made without a synth and is freed by delete_korvel_player when the handle goes
    // out of scope, including when an ASSERT leaves the test early.
    return Player(new_korvel_player(nullptr), &delete_korvel_player);
}

std::vector<Entry> entries(const korvel_player_t* player)
{
    std::vector<Entry> list;
    // Follows the player's events chain through next in the order it is linked, which is the
    // merged order of all tracks; a player with no events gives an empty list.
    for (const korvel_player_event_t* e = player->events; e != nullptr; e = e->next) {
        list.push_back({e->global_index, e->time, e->type, e->channel, e->param1, e->param2});
    }
    return list;
}

// Loads quietly (the reader prints its warnings and refusals on standard output).
int load(korvel_player_t* player, const std::string& path)
{
    ::testing::internal::CaptureStdout();
    // The result is kept before the capture ends, and the captured text is dropped; the error and
    // warning lines the tests check come through LogCapture, not standard output.
    const int result = korvel_player_load(player, path.c_str());
    ::testing::internal::GetCapturedStdout();
    return result;
}

// A format 1 song of two tracks at 480 ticks a quarter note. The conductor holds a title and a
// tempo; the lead track holds one event of most kinds, including a three-byte sysex and a note-on
// of velocity 0 on channel 9, and ends at tick 600.
const char* const SONG = R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Title_t, "Conductor"
1, 0, Tempo, 1000000
1, 0, End_track
2, 0, Start_track
2, 0, Instrument_name_t, "Lead"
2, 0, Program_c, 0, 5
2, 0, Note_on_c, 0, 60, 100
2, 1, Control_c, 0, 7, 90
2, 2, Pitch_bend_c, 0, 9000
2, 100, Time_signature, 3, 2, 24, 8
2, 240, Note_off_c, 0, 60, 0
2, 480, System_exclusive, 3, 65, 16, 247
2, 480, Marker_t, "Verse"
2, 481, Lyric_t, "la"
2, 500, Note_on_c, 9, 36, 0
2, 600, End_track
0, 0, End_of_file
)";

TEST(MidiFileReader, ReadsACsvmidiFileIntoItsEvents)
{
    // An empty path means the csvmidi text could not be turned into a file, so nothing after it
    // can be checked.
    const std::string path = midi_fixture::from_csv("song", SONG);
    ASSERT_FALSE(path.empty());
    Player player = make_player();
    ASSERT_EQ(load(player.get(), path), 0);

    EXPECT_EQ(player->division, 480u);
    ASSERT_EQ(korvel_player_count_tracks(player.get()), 2);
    const korvel_track_t* conductor = korvel_player_get_track(player.get(), 0);
    const korvel_track_t* lead = korvel_player_get_track(player.get(), 1);
    EXPECT_STREQ(korvel_track_get_name(conductor), "Conductor");
    EXPECT_STREQ(lead->instrument, "Lead");
    // The csvmidi time signature gives the denominator as the power of two, 2, which the track
    // keeps as 2 squared, 4.
    EXPECT_EQ(lead->numerator, 3);
    EXPECT_EQ(lead->denominator, 4u);
    EXPECT_EQ(lead->metronome, 24);
    EXPECT_EQ(lead->notes32, 8);

    // The time signature at tick 100 keeps nothing, and the note-off after it still falls on tick 240.
    const std::vector<Entry> expected = {
        {1, 0, 0x51, 0, 1000000, 0}, {2, 0, 0xC0, 0, 5, 0},      {3, 0, 0x90, 0, 60, 100},
        {4, 1, 0xB0, 0, 7, 90},      {5, 2, 0xE0, 0, 9000, 0},   {6, 240, 0x80, 0, 60, 0},
        {7, 480, 0xF0, 0, 240, 0},   {8, 480, 6, 0, 0, 0},       {9, 481, 5, 0, 0, 0},
        {10, 500, 0x90, 9, 36, 0},
    };
    // Both tracks are merged in tick order with global indexes 1 to 10. The title, the instrument
    // name and the time signature are not in the list, the marker and lyric carry types 6 and 5,
    // and the note-on of velocity 0 stays 0x90 rather than becoming a note-off.
    EXPECT_EQ(entries(player.get()), expected);
    EXPECT_EQ(player->event_count, 10);
    // The lead track's duration is 500, the tick of its last listed event, not the 600 of its
    // End_track.
    EXPECT_EQ(korvel_track_get_duration(lead), 500u);

    // Walks the lead track's own list, not the player's merged one, to the first event of type
    // 0xF0.
    const korvel_midi_event_t* sysex = lead->first;
    while (sysex->type != 0xF0) {
        sysex = sysex->next;
    }
    // The sysex data holds the three bytes given in the csv, the closing 0xF7 included.
    EXPECT_EQ(Bytes(sysex->data, sysex->data + sysex->data_len), (Bytes{65, 16, 0xF7}));
    EXPECT_EQ(sysex->index, 6u);
    // The marker follows the sysex directly in the track, and its data is the text alone, five
    // bytes with no terminator.
    const korvel_midi_event_t* marker = sysex->next;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(marker->data), marker->data_len), "Verse");

    // Loading again replaces the tracks.
    ASSERT_EQ(load(player.get(), path), 0);
    // The same counts and the same list after a second load show the tracks were replaced rather
    // than added to.
    EXPECT_EQ(korvel_player_count_tracks(player.get()), 2);
    EXPECT_EQ(entries(player.get()), expected);
}

// A track of one note and its end, as the corrupt cases below vary it.
Bytes note_track()
{
    // Delta 0, note-on key 0x3C velocity 0x64; delta 0x60 (96 ticks), note-off; delta 0, end of
    // track: 12 bytes, giving two events.
    return {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
}

Bytes one_track_file(const Bytes& track)
{
    // A format 0 file with 96 ticks a quarter note; the 14-byte header and the 8-byte chunk header
    // put the track's first byte at byte 22 of the file.
    return midi_fixture::cat({header(0, 1, 96), chunk("MTrk", track)});
}

TEST(MidiFileReader, RunningStatusCarriesOverMetaEventsButNotAcrossTracks)
{
    // The note-on at 0 sets the status; 0x3E 0x64 after a delta of 16 runs on it; a one-byte text
    // meta event follows at tick 16; and 0x40 0x64 after a further 16 still runs on the note-on
    // status, at tick 32.
    const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x10, 0x3E, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x',
                         0x10, 0x40, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    Player player = make_player();
    ASSERT_EQ(load(player.get(), midi_fixture::write("running.mid", one_track_file(track))), 0);
    const std::vector<Entry> expected = {
        {1, 0, 0x90, 0, 0x3C, 0x64}, {2, 16, 0x90, 0, 0x3E, 0x64}, {3, 16, 127, 0, 0, 0}, {4, 32, 0x90, 0, 0x40, 0x64}};
    EXPECT_EQ(entries(player.get()), expected);

    // The second track's data has no status of its own to run on: it is passed over, not read as a note.
    const Bytes second = {0x00, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    // The second track starts at byte 42 (14 + 20 for the first track + its 8-byte chunk header);
    // its delta is byte 42, so the lost bytes start at 43.
    const Bytes file = midi_fixture::cat({header(1, 2, 96), chunk("MTrk", note_track()), chunk("MTrk", second)});
    Player damaged = make_player();
    korvel_test::LogCapture log;
    EXPECT_EQ(load(damaged.get(), midi_fixture::write("carried.mid", file)), 0);
    // The loss is only a warning: the file loads, both tracks are counted, and only the first
    // track's note plays.
    EXPECT_EQ(log.texts(KORVEL_ERR), std::vector<std::string>{});
    EXPECT_EQ(log.texts(KORVEL_WARN),
              std::vector<std::string>{"Damaged MIDI file: track 2 of 2 loses 3 bytes at byte 43 that are not a "
                                       "well-formed event"});
    EXPECT_EQ(damaged->ntracks, 2);
    EXPECT_EQ(entries(damaged.get()), (std::vector<Entry>{{1, 0, 0x90, 0, 0x3C, 0x64}, {2, 96, 0x80, 0, 0x3C, 0}}));
}

TEST(MidiFileReader, PassesOverUnknownChunksAndKeepsEveryTrack)
{
    // The XYZW chunk between the tracks is skipped without being counted, so the two note tracks
    // give two tracks and four events; their end-of-track events are not counted.
    const Bytes file = midi_fixture::cat({header(1, 2, 96), chunk("MTrk", note_track()), chunk("XYZW", {1, 2, 3}),
                                          chunk("MTrk", note_track())});
    Player player = make_player();
    ASSERT_EQ(load(player.get(), midi_fixture::write("chunks.mid", file)), 0);
    EXPECT_EQ(player->ntracks, 2);
    EXPECT_EQ(player->event_count, 4);

    // 1,100 tracks of one note each: every one of them plays.
    std::string csv = "0, 0, Header, 1, 1100, 96\n";
    // Each track holds one note-on with key t % 128 and velocity 1, so the last track, number
    // 1100, has key 76.
    for (int t = 1; t <= 1100; t++) {
        csv += std::to_string(t) + ", 0, Start_track\n" + std::to_string(t) + ", 0, Note_on_c, 0, " +
               std::to_string(t % 128) + ", 1\n" + std::to_string(t) + ", 0, End_track\n";
    }
    csv += "0, 0, End_of_file\n";
    const std::string many = midi_fixture::from_csv("many", csv);
    ASSERT_FALSE(many.empty());
    Player full = make_player();
    korvel_test::LogCapture log;
    ASSERT_EQ(load(full.get(), many), 0);
    EXPECT_EQ(log.texts(KORVEL_ERR), std::vector<std::string>{});
    EXPECT_EQ(log.texts(KORVEL_WARN), std::vector<std::string>{});
    EXPECT_EQ(korvel_player_count_tracks(full.get()), 1100);
    EXPECT_EQ(full->event_count, 1100);
    // Track index 1099 is the 1100th track; index 1100 is past the end and gives null.
    EXPECT_EQ(korvel_player_get_track(full.get(), 1099)->first->param1, 1100u % 128);
    EXPECT_EQ(korvel_player_get_track(full.get(), 1100), nullptr);
}

// One corrupt file with the load result it must give and the exact error and warning lines in
// order; an empty list means no line of that level at all.
struct Corrupt {
    const char* name;
    Bytes file;
    int result;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

std::ostream& operator<<(std::ostream& out, const Corrupt& c)
{
    // Only the name is printed, so gtest's messages about a parameter show the case's name.
    return out << c.name;
}

class CorruptFiles : public ::testing::TestWithParam<Corrupt> {};

// A corrupt header or chunk refuses the file; bytes of a track that are not a well-formed event are passed over with
// a warning that names them, and what is whole around them plays.
TEST_P(CorruptFiles, AreRefusedWithTheirErrorOrPlayWhatIsWhole)
{
    // Each case writes its own bytes to the same file name before loading, so each case reads only
    // its own file.
    const Corrupt& c = GetParam();
    Player player = make_player();
    korvel_test::LogCapture log;
    EXPECT_EQ(load(player.get(), midi_fixture::write("corrupt.mid", c.file)), c.result);
    EXPECT_EQ(log.texts(KORVEL_ERR), c.errors);
    EXPECT_EQ(log.texts(KORVEL_WARN), c.warnings);
    if (c.result != 0) {
        // A refused file leaves no track in the player.
        EXPECT_EQ(player->ntracks, 0);
    }
}

const std::string EOF_LINE = "Unexpected end of file";

// What the reader says of count bytes at byte at of the one track that are no event.
std::vector<std::string> lost(size_t count, size_t at)
{
    // For example, lost(3, 23) gives "Damaged MIDI file: track 1 of 1 loses 3 bytes at byte 23
    // that are not a well-formed event", and a count of 1 takes "byte" and "that is".
    return {"Damaged MIDI file: track 1 of 1 loses " + std::to_string(count) + (count == 1 ? " byte" : " bytes") +
            " at byte " + std::to_string(at) + (count == 1 ? " that is" : " that are") + " not a well-formed event"};
}

// A broken header, a bad chunk name and an unknown chunk reaching past the end refuse the file
// with -1. A track whose length reaches past the end, tracks that are announced but missing, and
// bad bytes inside a track load with 0. In a one_track_file the track data starts at byte 22, so
// most losses are counted from there. Meta events of the wrong length give both an error line and
// a warning, and the name lambda turns each case's name into the test's name, so names must be
// unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    MidiFileReader, CorruptFiles,
    ::testing::Values(
        Corrupt{"empty", {}, -1, {"Doesn't look like a MIDI file: invalid MThd header"}, {}},
        Corrupt{"not_a_header", midi_fixture::cat({chunk("RIFF", {0, 0, 0, 0, 0, 0})}), -1,
                {"Doesn't look like a MIDI file: invalid MThd header"}, {}},
        Corrupt{"header_length_7", midi_fixture::cat({chunk("MThd", {0, 0, 0, 1, 0, 96, 0})}), -1,
                {"Doesn't look like a MIDI file: invalid MThd header"}, {}},
        Corrupt{"format_3", midi_fixture::cat({header(3, 1, 96), chunk("MTrk", note_track())}), -1,
                {"Doesn't look like a MIDI file: invalid MThd header"}, {}},
        Corrupt{"smpte_division", midi_fixture::cat({header(0, 1, 0xE728), chunk("MTrk", note_track())}), -1,
                {"File uses SMPTE timing -- Not implemented yet"}, {}},
        Corrupt{"more_tracks_announced", midi_fixture::cat({header(1, 3, 96), chunk("MTrk", note_track())}), 0, {},
                {"Unexpected end of file: tracks 2 and 3 of 3 are missing"}},
        Corrupt{"no_track_there", header(1, 2, 96), -1, {EOF_LINE}, {}},
        Corrupt{"non_ascii_chunk", midi_fixture::cat({header(0, 1, 96), chunk("MT\xF2k", note_track())}), -1,
                {"An non-ascii track header found, currupt file"}, {}},
        Corrupt{"unknown_chunk_past_the_end",
                midi_fixture::cat({header(0, 1, 96), chunk("JUNK", {1, 2}, 0x7FFFFFF0)}), -1, {EOF_LINE}, {}},
        Corrupt{"unknown_chunk_length_above_2g",
                midi_fixture::cat({header(0, 1, 96), chunk("JUNK", {1, 2}, 0xFFFFFFF0)}), -1, {EOF_LINE}, {}},
        Corrupt{"track_length_past_the_end",
                midi_fixture::cat({header(0, 1, 96), chunk("MTrk", note_track(), 0x7FFFFFFF)}), 0, {},
                {"Unexpected end of file: track 1 of 1 is cut short (its length says 2147483647 bytes, 12 are there)"}},
        Corrupt{"track_without_end", one_track_file({0x00, 0x90, 0x3C, 0x64}), 0, {}, {}},
        Corrupt{"track_length_too_short", midi_fixture::cat({header(0, 1, 96), chunk("MTrk", note_track(), 4)}), 0,
                {}, {}},
        Corrupt{"running_status_without_status", one_track_file({0x00, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}), 0, {},
                lost(3, 23)},
        Corrupt{"five_byte_delta", one_track_file({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64}), 0, {},
                lost(4, 22)},
        Corrupt{"huge_meta_length", one_track_file({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), 0, {},
                lost(8, 22)},
        Corrupt{"meta_length_past_the_end", one_track_file({0x00, 0xFF, 0x03, 0x20, 'a', 'b'}), 0, {}, lost(6, 22)},
        Corrupt{"huge_sysex_length", one_track_file({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}), 0, {},
                lost(7, 22)},
        Corrupt{"sysex_length_past_the_end", one_track_file({0x00, 0xF0, 0x05, 0x01, 0xF7}), 0, {}, lost(5, 22)},
        Corrupt{"note_cut_short", one_track_file({0x00, 0x90, 0x3C}), 0, {}, lost(3, 22)},
        Corrupt{"tempo_of_two_bytes", one_track_file({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00}), 0,
                {"Invalid length for SetTempo meta event."}, lost(6, 22)},
        Corrupt{"end_of_track_with_data", one_track_file({0x00, 0xFF, 0x2F, 0x01, 0x00}), 0,
                {"Invalid length for EndOfTrack event."}, lost(5, 22)},
        Corrupt{"time_signature_of_three", one_track_file({0x00, 0xFF, 0x58, 0x03, 4, 2, 24, 0x00, 0xFF, 0x2F, 0x00}),
                0, {"Invalid length for TimeSignature meta event."}, lost(7, 22)},
        Corrupt{"key_signature_of_one", one_track_file({0x00, 0xFF, 0x59, 0x01, 0, 0x00, 0xFF, 0x2F, 0x00}), 0,
                {"Invalid length for KeySignature meta event."}, lost(5, 22)},
        Corrupt{"smpte_offset_of_four", one_track_file({0x00, 0xFF, 0x54, 0x04, 0, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00}), 0,
                {"Invalid length for SMPTE Offset meta event."}, lost(8, 22)},
        // The system common status ends the running status: the data after it has none to run on.
        Corrupt{"system_common_in_a_track", one_track_file({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00}), 0, {},
                {"Damaged MIDI file: track 1 of 1 loses 1 byte at byte 23 that is not a well-formed event; track 1 of "
                 "1 loses 2 bytes at byte 25 that are not a well-formed event"}},
        Corrupt{"huge_denominator_exponent",
                one_track_file({0x00, 0xFF, 0x58, 0x04, 4, 200, 24, 8, 0x00, 0xFF, 0x2F, 0x00}), 0, {}, {}},
        Corrupt{"sysex_escape_read_like_sysex", one_track_file({0x00, 0xF7, 0x02, 0xF8, 0xFA, 0x00, 0xFF, 0x2F, 0x00}), 0,
                {}, {}}),
    [](const ::testing::TestParamInfo<Corrupt>& info) { return std::string(info.param.name); });

Bytes first_bytes(const Bytes& bytes, size_t count)
{
    // The first count bytes of the file; count must not exceed its size.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

struct CutShort {
    const char* name;
    Bytes file;
    std::vector<Entry> events;
    std::vector<std::string> warnings;
};

// A file that ends before its tracks do plays the tracks it holds, each up to its last whole event, and the warning
// names what is lost.
TEST(MidiFileReader, FilesCutShortPlayTheirWholeEventsWithAWarning)
{
    // 54 bytes: the 14-byte header and two 20-byte track chunks, each chunk being 8 bytes of
    // header and 12 of note_track.
    const Bytes two_tracks = midi_fixture::cat({header(1, 2, 96), chunk("MTrk", note_track()), chunk("MTrk", note_track())});
    const Entry on = {1, 0, 0x90, 0, 0x3C, 0x64};
    const Entry off = {2, 96, 0x80, 0, 0x3C, 0};
    // Cutting 6 bytes from two_tracks leaves 00 90 3C 64 60 80 of the second track, so its note-on
    // plays as global event 3 and its note-off is lost. Cutting to 26 bytes leaves only the first
    // four bytes of the first track, its note-on, and the second track is missing altogether.
    const CutShort cases[] = {
        {"track_length_past_the_end", midi_fixture::cat({header(0, 1, 96), chunk("MTrk", note_track(), 0x7FFFFFFF)}),
         {on, off},
         {"Unexpected end of file: track 1 of 1 is cut short (its length says 2147483647 bytes, 12 are there)"}},
        {"one_track_more_announced", midi_fixture::cat({header(1, 2, 96), chunk("MTrk", note_track())}), {on, off},
         {"Unexpected end of file: track 2 of 2 is missing"}},
        {"three_tracks_more_announced", midi_fixture::cat({header(1, 4, 96), chunk("MTrk", note_track())}), {on, off},
         {"Unexpected end of file: tracks 2 to 4 of 4 are missing"}},
        {"cut_in_a_note_off", first_bytes(two_tracks, two_tracks.size() - 6),
         {on, off, {3, 0, 0x90, 0, 0x3C, 0x64}},
         {"Unexpected end of file: track 2 of 2 is cut short (its length says 12 bytes, 6 are there)"}},
        {"cut_in_the_first_track", first_bytes(two_tracks, 14 + 8 + 4), {on},
         {"Unexpected end of file: track 1 of 2 is cut short (its length says 12 bytes, 4 are there)",
          "Unexpected end of file: track 2 of 2 is missing"}},
        {"unknown_chunk_past_the_end_after_a_track",
         midi_fixture::cat({header(1, 2, 96), chunk("MTrk", note_track()), chunk("JUNK", {1, 2}, 100)}), {on, off},
         {"Unexpected end of file: track 2 of 2 is missing"}},
    };
    for (const CutShort& c : cases) {
        SCOPED_TRACE(c.name);
        Player player = make_player();
        korvel_test::LogCapture log;
        // Every cut file loads with 0 and warns without an error line, so a cut never refuses a
        // file whose header and first chunk header are whole.
        EXPECT_EQ(load(player.get(), midi_fixture::write("cut.mid", c.file)), 0);
        EXPECT_EQ(entries(player.get()), c.events);
        EXPECT_EQ(log.texts(KORVEL_WARN), c.warnings);
        EXPECT_EQ(log.texts(KORVEL_ERR), std::vector<std::string>{});
    }
}

// Every cut of a whole song: without its header or any track it is refused; from the first track's chunk on, each
// track holds the first events of the whole song's track.
TEST(MidiFileReader, EveryTruncationPlaysWhatIsWholeAndEveryByteFlipIsReadSafely)
{
    const std::string path = midi_fixture::from_csv("whole", SONG);
    ASSERT_FALSE(path.empty());
    const Bytes whole = midi_fixture::read(path);
    ASSERT_GT(whole.size(), 100u);
    Player reference = make_player();
    ASSERT_EQ(load(reference.get(), path), 0);
    korvel_test::LogCapture log;
    // The cut sizes run from 0 up to one byte short of the whole file, so every size is a real
    // truncation.
    for (size_t size = 0; size < whole.size(); size++) {
        SCOPED_TRACE(size);
        Player player = make_player();
        const int result = load(player.get(), midi_fixture::write("cut.mid", first_bytes(whole, size)));
        // Below 22 bytes the file lacks a whole header and a whole first chunk header, and it is
        // refused.
        if (size < 14 + 8) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(player->ntracks, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_GE(player->ntracks, 1);
        for (int t = 0; t < player->ntracks; t++) {
            // Each event read from the cut file must equal the event at the same place in the same
            // track of the whole song; a cut track may be shorter, but it may never differ or hold
            // more events.
            const korvel_midi_event_t* expected = reference->track[t]->first;
            for (const korvel_midi_event_t* e = player->track[t]->first; e != nullptr; e = e->next) {
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(std::vector<uint32_t>({e->type, e->channel, e->param1, e->param2, e->dtime}),
                          std::vector<uint32_t>({expected->type, expected->channel, expected->param1,
                                                 expected->param2, expected->dtime}));
                expected = expected->next;
            }
        }
    }
    // Whatever a flipped byte makes of the file, the reader gives an answer without reading past its end.
    for (size_t at = 0; at < whole.size(); at++) {
        // Each byte is set to each of four values, so there are four loads per byte; where the
        // byte already had that value, the file is the whole song.
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            Bytes flipped = whole;
            flipped[at] = value;
            Player player = make_player();
            const int result = load(player.get(), midi_fixture::write("flipped.mid", flipped));
            EXPECT_TRUE(result == 0 || result == -1);
        }
    }
}

TEST(MidiFileReader, MissingFileAndDivisionZero)
{
    Player player = make_player();
    korvel_test::LogCapture log;
    ::testing::internal::CaptureStdout();
    // A missing file gives -1, prints its error on standard output and also logs its own error
    // line.
    EXPECT_EQ(korvel_player_load(player.get(), "/nonexistent/none.mid"), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR: Could not open MIDI file.\n");
    EXPECT_EQ(log.texts(KORVEL_ERR), std::vector<std::string>{"Couldn't open the MIDI file"});

    ASSERT_EQ(load(player.get(), midi_fixture::write("zero.mid",
                                                     midi_fixture::cat({header(0, 1, 0), chunk("MTrk", note_track())}))),
              0);
    // A division of 0 in the header is kept as 1, and the file still loads.
    EXPECT_EQ(player->division, 1u);
}

} // namespace
