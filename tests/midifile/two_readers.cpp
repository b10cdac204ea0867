/*
 * Reads one MIDI file through two readers and reduces each read to a note count and a damage text,
 * so tests can compare the two. bothRead writes the bytes to a scratch file for the library's
 * player, which loads from a path. It hands the same bytes directly to the song reader.
 * libraryReads counts note-ons of nonzero velocity in the player's event list and keeps the text
 * after a warning's lead words. songReaderReads counts note messages over all tracks and keeps the
 * text inside the fault's parentheses. fromHex and oneTrack build test files from hex event bytes.
 */
#include "tests/midifile/two_readers.h"

#include "platform/musicsequence/MidiFileReader.h"
#include "sampler/src/midi/korvel_player.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace two_readers {

Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    // Digits are read in pairs, so "0a90" gives the two bytes 0x0a and 0x90. An odd trailing digit
    // is dropped, and std::stoi throws on a pair that is not hex.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::pair<int, std::string> libraryReads(const std::string& path)
{
    korvel_test::LogCapture log;
    korvel_player_t* player = new_korvel_player(nullptr);
    ::testing::internal::CaptureStdout();
    // Whatever the player prints to stdout while loading is captured and thrown away, but a
    // nonzero return still fails the test.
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
        // rfind at position 0 is a prefix test. Only the last matching warning is kept, and with
        // none the damage stays empty.
        if (warning.rfind(lead, 0) == 0) damage = warning.substr(lead.size());
    }
    return {notes, damage};
}

std::pair<int, std::string> songReaderReads(const Bytes& file)
{
    // A note count of -1 means no pass has run yet. The first flag setting stores its read, and
    // each later one must equal the stored read.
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
        // A fault "is damaged (short track) at end" gives "short track", the text up to the first
        // ')'. A fault without the lead or without a ')' gives an empty damage.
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

Bytes oneTrack(const Bytes& events)
{
    Bytes file = fromHex("4d546864000000060000000100c0");
    const std::uint32_t length = static_cast<std::uint32_t>(events.size());
    for (const std::uint8_t b : {'M', 'T', 'r', 'k'}) file.push_back(b);
    // The event count is written big-endian in four bytes after the track tag, so 3 event bytes
    // give 00 00 00 03.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

Reads bothRead(const Bytes& file)
{
    const testsupport::TestFolder folder;
    const std::string path = (folder.path() / "song.mid").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before libraryReads opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return {libraryReads(path), songReaderReads(file)};
}

}  // namespace two_readers
