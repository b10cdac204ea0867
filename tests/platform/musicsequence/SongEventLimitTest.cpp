// A song may hold at most 10,485,760 events (kMaxSongEvents), counted over all its tracks and its tempo map: one more
// is refused with the limit named, before its events are made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/musicsequence/MidiFileReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void appendTrack(Bytes& file, const Bytes& events) {
  const auto length = static_cast<std::uint32_t>(events.size());
  file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(length >> 24),
                           static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length)});
  file.insert(file.end(), events.begin(), events.end());
}

// A tempo track with one tempo change, then a track of `programs` program changes (two bytes each, running status).
Bytes songOf(std::size_t programs) {
  Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
  appendTrack(file, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
  Bytes events{0x00, 0xC0, 0x00};
  events.reserve(2 * programs + 8);
  for (std::size_t i = 1; i < programs; ++i) events.insert(events.end(), {0x00, static_cast<std::uint8_t>(i & 0x7F)});
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  appendTrack(file, events);
  return file;
}

// The limit by its number: a change of it is a change of what songs the programs play.
constexpr std::size_t kLimit = 10485760;

TEST(SongEventLimit, ASongAtTheLimitIsReadAndOneEventMoreIsRefusedNamingIt) {
  static_assert(musicsequence::kMaxSongEvents * musicsequence::kMostBytesPerSongEvent +
                    musicsequence::kMaxPayloadBytes <=
                std::size_t{1} << 30);
  std::string fault;
  {
    musicsequence::ParsedSong song;
    ASSERT_EQ(readStandardMidiFile(songOf(kLimit - 1), kMusicSequenceLoadSMF_PreserveTracks, song, fault),
              noErr)
        << fault;
    EXPECT_EQ(fault, "");
    ASSERT_EQ(song.tracks.size(), 1u);
    EXPECT_EQ(song.tempoEvents.size() + song.tracks[0].size(), kLimit);
    // Each list was given its room once: it holds nothing past its events.
    EXPECT_EQ(song.tracks[0].capacity(), song.tracks[0].size());
  }
  const Bytes tooMany = songOf(kLimit);
  for (const MusicSequenceLoadFlags flags : {kMusicSequenceLoadSMF_PreserveTracks, kMusicSequenceLoadSMF_ChannelsToTracks}) {
    musicsequence::ParsedSong song;
    EXPECT_EQ(readStandardMidiFile(tooMany, flags, song, fault), kAudioFileInvalidFileError);
    EXPECT_EQ(fault, "holds more than 10485760 events, the most a song may hold");
    EXPECT_TRUE(song.tracks.empty());
  }
}

}  // namespace
