// The reason a file cannot be played, or what of it is lost, as a user reads it, for each way a file goes wrong.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/musicsequence/MidiFileCheck.h"
#include "tests/support/TestFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One track with a note: 22 bytes of header and track header, 12 of events.
const Bytes kSong = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
                     0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// A file of one track that holds events (its end added).
Bytes songOf(Bytes events) {
    for (const std::uint8_t byte : {0x00, 0xFF, 0x2F, 0x00}) events.push_back(byte);
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                  static_cast<std::uint8_t>(events.size())};
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

Bytes withBytes(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> replaced) {
    for (const std::uint8_t byte : replaced) bytes[at++] = byte;
    return bytes;
}

TEST(MidiFileCheck, NamesWhatKeepsEachFileFromPlaying) {
    testsupport::TestFolder folder;
    struct Case {
        std::string name;
        std::optional<Bytes> content;  // none: no file at all
        std::optional<musicsequence::MidiFileFault> fault;
    };
    const auto refused = [](std::string text) { return musicsequence::MidiFileFault{std::move(text), true}; };
    const std::vector<Case> cases = {
        {"song.mid", kSong, std::nullopt},
        {"gone.mid", std::nullopt, refused("is missing")},
        // 304 bytes, past the 255 a name may have: no such file can be there, but the name is the fault.
        {std::string(300, 'n') + ".mid", std::nullopt, refused("has a name too long for the file system")},
        {"empty.mid", Bytes{}, refused("is empty")},
        {"text.mid", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, refused("is not a standard MIDI file")},
        {"header.mid", Bytes(kSong.begin(), kSong.begin() + 10), refused("is cut short (10 of 14 bytes)")},
        {"no track.mid", Bytes(kSong.begin(), kSong.begin() + 20), refused("is cut short (its one track is not there)")},
        // What the file holds plays: the note-on, which ends with it.
        {"cut.mid", Bytes(kSong.begin(), kSong.begin() + 27),
         musicsequence::MidiFileFault{"is cut short (track 1 of 1: its length says 12 bytes, 5 are there)", false}},
        // Whatever a player sends plays, a single program change or system-exclusive message too; a song of
        // nothing else than text and tempo, or of nothing at all, is refused.
        {"program.mid", songOf({0x00, 0xC0, 0x05}), std::nullopt},
        {"sysex.mid", songOf({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), std::nullopt},
        {"only the end.mid", songOf({}), musicsequence::nothingToPlay()},
        {"text and tempo.mid", songOf({0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}),
         musicsequence::nothingToPlay()},
        // Cut short where its track's events begin: nothing is left to play.
        {"cut at its events.mid", Bytes(kSong.begin(), kSong.begin() + 22), musicsequence::nothingToPlay()},
        // A running status with nothing to run on: the first note is lost up to the next status byte; the rest
        // plays.
        {"damaged.mid", withBytes(songOf({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3E, 0x64, 0x60,
                                          0x80, 0x3E, 0x00}),
                                  23, {0x3C, 0x64}),
         musicsequence::MidiFileFault{
             "is damaged (track 1 of 1 loses 4 bytes at byte 23 that are not a well-formed event)", false}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const std::filesystem::path file = folder.path() / one.name;
        if (one.content) {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(one.content->data()),
                      static_cast<std::streamsize>(one.content->size()));
        }
        const musicsequence::SongRead read = musicsequence::readSong(file, kMusicSequenceLoadSMF_ChannelsToTracks);
        EXPECT_EQ(read.fault, one.fault);
        // What the check loaded is the song, unless nothing of it plays; the bytes are those it loaded.
        EXPECT_EQ(read.sequence == nullptr, one.fault && one.fault->refused);
        EXPECT_EQ(read.bytes, one.content && !one.content->empty() ? *one.content : Bytes{});
    }
    std::filesystem::create_directories(folder.path() / "songs.mid");
    EXPECT_EQ(musicsequence::readSong(folder.path() / "songs.mid", kMusicSequenceLoadSMF_ChannelsToTracks).fault,
              refused("is a folder, not a file"));
}

}  // namespace
