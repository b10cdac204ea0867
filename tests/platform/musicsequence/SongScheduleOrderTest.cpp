// The schedule of dense songs of several tracks against a reference: the key of every message (noteKeys,
// messageKey) in one list, sorted by goesBefore. The songs crowd many messages onto one moment: notes of one key
// overlapping within a track and across tracks, notes of length 0, and controllers between them. Saved and read
// again, a song keeps its schedule.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SongSchedule.h"

namespace {

struct Expected {
  musicsequence::SongOrderKey key;
  std::string line;
};

std::string lineOf(double beats, std::uint32_t track, const std::uint8_t* bytes, std::size_t size) {
  std::string line = std::to_string(beats) + " track " + std::to_string(track) + ":";
  for (std::size_t i = 0; i < size; ++i) line += " " + std::to_string(bytes[i]);
  return line;
}

// Every message of the song before its end, as the schedule gives it.
std::vector<std::string> scheduledLines(const MusicSequence& sequence, std::size_t count) {
  const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count && i < song.messages.size(); ++i) {
    const musicsequence::SongMessage& message = song.messages[i];
    lines.push_back(lineOf(message.beats, message.track, message.bytes.data(), message.bytes.size()));
  }
  return lines;
}

TEST(SongSchedule, DenseSongsOfSeveralTracksGoOutInTheOrderOfTheirKeys) {
  constexpr double kTicksPerBeat = 480.0;
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    std::vector<Expected> expected;
    std::uint32_t order = 0;
    for (std::uint32_t t = 0; t < 4; ++t) {
      MusicTrack track;
      ASSERT_EQ(MusicSequenceNewTrack(sequence, &track), noErr);
      double beats = 0.0;
      for (int e = 0; e < 300; ++e) {
        beats += static_cast<double>(random() % 3) * 0.25;
        const auto channel = static_cast<std::uint8_t>(random() % 3);
        if (random() % 5 == 0) {
          const MIDIChannelMessage message{static_cast<std::uint8_t>(0xB0 | channel), 7,
                                           static_cast<std::uint8_t>(random() % 128), 0};
          ASSERT_EQ(MusicTrackNewMIDIChannelEvent(track, beats, &message), noErr);
          const musicsequence::SongOrderKey key =
              musicsequence::messageKey(beats, kTicksPerBeat, message.status, order);
          expected.push_back({key, lineOf(beats, t, &message.status, 1) + " 7 " + std::to_string(message.data2)});
          continue;
        }
        const MIDINoteMessage note{channel, static_cast<std::uint8_t>(60 + random() % 4),
                                   static_cast<std::uint8_t>(1 + random() % 127),
                                   static_cast<std::uint8_t>(random() % 128),
                                   static_cast<float>(random() % 4) * 0.5f};
        ASSERT_EQ(MusicTrackNewMIDINoteEvent(track, beats, &note), noErr);
        const musicsequence::NoteKeys keys =
            musicsequence::noteKeys(beats, note.duration, kTicksPerBeat, channel, note.note, order);
        const std::array<std::uint8_t, 3> on{keys.on.status, note.note, note.velocity};
        const std::array<std::uint8_t, 3> off{keys.off.status, note.note, note.releaseVelocity};
        expected.push_back({keys.on, lineOf(keys.on.moment / kTicksPerBeat, t, on.data(), on.size())});
        expected.push_back({keys.off, lineOf(keys.off.moment / kTicksPerBeat, t, off.data(), off.size())});
      }
    }
    std::sort(expected.begin(), expected.end(),
              [](const Expected& a, const Expected& b) { return musicsequence::goesBefore(a.key, b.key); });
    std::vector<std::string> lines;
    for (const Expected& message : expected) lines.push_back(message.line);
    EXPECT_EQ(scheduledLines(sequence, lines.size()), lines);

    std::vector<std::uint8_t> saved;
    ASSERT_EQ(MusicSequenceFileCreateData(sequence, kMusicSequenceFile_MIDIType, 0, 0, &saved), noErr);
    MusicSequence reloaded;
    NewMusicSequence(&reloaded);
    ASSERT_EQ(MusicSequenceFileLoadData(reloaded, saved, kMusicSequenceFile_MIDIType,
                                        kMusicSequenceLoadSMF_PreserveTracks),
              noErr);
    EXPECT_EQ(scheduledLines(reloaded, lines.size()), lines) << "saved and read again";
  }
}

}  // namespace

namespace {

// The song's end releases every channel the song's bytes name: also one that only bytes sent as they stand (an F7
// escape) address, and no channel for a data byte such an escape begins with.
TEST(SongSchedule, TheEndReleasesEveryChannelTheSongsBytesName) {
  const std::vector<std::uint8_t> file = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,  // format 0, one track, 480 ticks a beat
      'M', 'T', 'r', 'k', 0, 0, 0, 20,
      0x00, 0x90, 0x3C, 0x64,                                   // channel 1's note on
      0x00, 0xF7, 0x04, 0x4D, 0x91, 0x40, 0x64,                 // an escape: a data byte, channel 2's note on
      0x83, 0x60, 0x80, 0x3C, 0x00,                             // channel 1's note off
      0x00, 0xFF, 0x2F, 0x00};
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  std::string fault;
  ASSERT_EQ(musicsequence::loadMidiData(sequence, std::span(file.data(), file.size()),
                                        kMusicSequenceLoadSMF_PreserveTracks, fault),
            noErr)
      << fault;
  const musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
  std::uint16_t notesOff = 0;
  for (const musicsequence::SongMessage& message : song.messages) {
    if (message.bytes.size() == 3 && (message.bytes[0] & 0xF0) == 0xB0 && message.bytes[1] == 123)
      notesOff |= static_cast<std::uint16_t>(1u << (message.bytes[0] & 0x0F));
  }
  EXPECT_EQ(notesOff, 0b11) << "channels 1 and 2, and no other";
}

}  // namespace
