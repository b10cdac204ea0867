// An end-of-track event of the wrong length, read by both readers of songs (the library's file player and the
// host's song reader): each ends the track there, plays nothing after it, and names the event's bytes as damage in
// the same words.
#include "platform/musicsequence/MidiFileReader.h"
#include "sampler/src/midi/korvel_player.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

struct Case {
    const char* name;
    Bytes file;
    int notes;          // the notes both readers keep
    std::string damage; // what both name as lost, empty for none
};

// The notes the library's player holds for the file, and its damage warning (without its lead words).
std::pair<int, std::string> libraryReads(const std::string& path)
{
    korvel_test::LogCapture log;
    korvel_player_t* player = new_korvel_player(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(korvel_player_load(player, path.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    int notes = 0;
    for (const korvel_player_event_t* e = player->events; e != nullptr; e = e->next) {
        notes += e->type == 0x90 && e->param2 > 0 ? 1 : 0; // note-ons; a velocity of 0 ends a note
    }
    delete_korvel_player(player);
    const std::string lead = "Damaged MIDI file: ";
    std::string damage;
    for (const std::string& warning : log.texts(KORVEL_WARN)) {
        if (warning.rfind(lead, 0) == 0) damage = warning.substr(lead.size());
    }
    return {notes, damage};
}

// The notes the song reader holds for the file (read both ways it reads songs), and the damage its fault names.
std::pair<int, std::string> songReaderReads(const Bytes& file)
{
    std::pair<int, std::string> read{-1, ""};
    for (const MusicSequenceLoadFlags flags :
         {kMusicSequenceLoadSMF_PreserveTracks, kMusicSequenceLoadSMF_ChannelsToTracks}) {
        musicsequence::ParsedSong song;
        std::string fault;
        EXPECT_EQ(musicsequence::readStandardMidiFile(file, flags, song, fault), noErr);
        int notes = 0;
        for (const auto& track : song.tracks) {
            for (const auto& event : track) notes += event.type == kMusicEventType_MIDINoteMessage ? 1 : 0;
        }
        const std::string lead = "is damaged (";
        const std::size_t end = fault.find(')');
        std::string damage = fault.rfind(lead, 0) == 0 && end != std::string::npos
                                 ? fault.substr(lead.size(), end - lead.size())
                                 : "";
        if (read.first >= 0) {
            EXPECT_EQ(read, std::make_pair(notes, damage)) << "the two ways of reading a song differ";
        }
        read = {notes, damage};
    }
    return read;
}

const Bytes kHeader = fromHex("4d546864000000060000000100c0");

Bytes oneTrack(const Bytes& events)
{
    Bytes file = kHeader;
    const std::uint32_t length = static_cast<std::uint32_t>(events.size());
    for (const std::uint8_t b : {'M', 'T', 'r', 'k'}) file.push_back(b);
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

TEST(EndOfTrack, BothReadersEndTheTrackAtAnEndOfTrackEventOfAnyLengthAndNameOneWithDataAsDamage)
{
    const Case cases[] = {
        // Found by fuzzing: five tracks announced, the first cut short, its end-of-track event carrying two bytes.
        {"two bytes of data in a track cut short", fromHex("4d546864000000060001000500c04d54726b0307a12000ff2f02000000966c40"),
         0, "track 1 of 5 loses 6 bytes at byte 22 that are not a well-formed event"},
        {"one byte of data in a whole track", oneTrack(fromHex("00903c4000ff2f01000083603c00")), 1,
         "track 1 of 1 loses 5 bytes at byte 26 that are not a well-formed event"},
        {"no data: the ordinary end", oneTrack(fromHex("00903c4000ff2f000083603c00")), 1, ""},
        {"a note before and after", oneTrack(fromHex("00903c40603c0000ff2f0100003e40")), 1,
         "track 1 of 1 loses 5 bytes at byte 29 that are not a well-formed event"},
    };
    const testsupport::TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / "song.mid").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        const auto library = libraryReads(path);
        const auto song = songReaderReads(c.file);
        EXPECT_EQ(library.first, c.notes);
        EXPECT_EQ(song.first, c.notes);
        EXPECT_EQ(library.second, c.damage);
        EXPECT_EQ(song.second, c.damage);
    }
}

} // namespace
