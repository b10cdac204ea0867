// A song handed over to be dropped while its schedule is made (scheduleSong of a moved sequence) gives back its
// events' memory as it goes: its schedule is the one the song kept gives, message for message, for songs long enough
// that their events are dropped in many steps and ended from the back in many more; a song also held elsewhere is
// left whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SequenceData.h"
#include "platform/musicsequence/SongSchedule.h"

namespace {

struct SongShape {
  const char* name;
  int tracks;
  int eventsPerTrack;
  bool withLongRecords;  // system exclusive and meta events too long to be kept in place
};

constexpr SongShape kShapes[] = {
    {"one track of programs", 1, 200'000, false},
    {"three tracks of notes, programs and long records", 3, 40'000, true},
    {"a few events", 2, 5, true},
};

MusicSequence makeSong(const SongShape& shape) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  for (int t = 0; t < shape.tracks; ++t) {
    MusicTrack track;
    MusicSequenceNewTrack(sequence, &track);
    for (int e = 0; e < shape.eventsPerTrack; ++e) {
      const double beats = e * 0.25 + t * 0.125;
      const auto channel = static_cast<std::uint8_t>(t);
      const auto value = static_cast<std::uint8_t>((e + t) % 128);
      if (e % 3 == 0) {
        const MIDINoteMessage note{channel, value, 100, 64, static_cast<float>(e % 7) * 0.5f};
        MusicTrackNewMIDINoteEvent(track, beats, &note);
      } else if (shape.withLongRecords && e % 5 == 1) {
        std::vector<std::uint8_t> record(offsetof(MIDIRawData, data) + 40);
        const std::uint32_t length = 40;
        std::memcpy(record.data(), &length, sizeof length);
        record[offsetof(MIDIRawData, data)] = 0xF0;
        for (std::uint32_t i = 1; i + 1 < length; ++i) record[offsetof(MIDIRawData, data) + i] = value;
        record.back() = 0xF7;
        MusicTrackNewMIDIRawDataEvent(track, beats, reinterpret_cast<const MIDIRawData*>(record.data()));
      } else if (shape.withLongRecords && e % 5 == 2) {
        std::vector<std::uint8_t> record(offsetof(MIDIMetaEvent, data) + 30, value);
        const MIDIMetaEvent head{0x01, 0, 0, 0, 30, {0}};
        std::memcpy(record.data(), &head, offsetof(MIDIMetaEvent, data));
        MusicTrackNewMetaEvent(track, beats, reinterpret_cast<const MIDIMetaEvent*>(record.data()));
      } else {
        const MIDIChannelMessage program{static_cast<std::uint8_t>(0xC0 | channel), value, 0, 0};
        MusicTrackNewMIDIChannelEvent(track, beats, &program);
      }
    }
  }
  return sequence;
}

// The schedule written out, a line a message.
std::vector<std::string> linesOf(const musicsequence::SongSchedule& schedule) {
  std::vector<std::string> lines;
  lines.reserve(schedule.messages.size() + 1);
  for (const musicsequence::SongMessage& message : schedule.messages) {
    std::string line = std::to_string(message.beats) + " track " + std::to_string(message.track) + ":";
    for (const std::uint8_t byte : message.bytes) line += " " + std::to_string(byte);
    lines.push_back(std::move(line));
  }
  lines.push_back("end " + std::to_string(schedule.endSeconds));
  return lines;
}

std::size_t eventsIn(const MusicSequence& sequence) {
  std::size_t events = 0;
  for (const auto& track : sequence->tracks) events += track->events.size();
  return events;
}

TEST(DroppedSongSchedule, IsTheScheduleOfTheSongKept) {
  for (const SongShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::vector<std::string> kept = linesOf(musicsequence::scheduleSong(makeSong(shape)));
    MusicSequence dropped = makeSong(shape);
    const musicsequence::SongSchedule schedule = musicsequence::scheduleSong(std::move(dropped));
    EXPECT_EQ(dropped, nullptr);
    EXPECT_EQ(linesOf(schedule), kept);
  }
}

TEST(DroppedSongSchedule, LeavesASongAlsoHeldElsewhereWhole) {
  const SongShape& shape = kShapes[1];
  const MusicSequence song = makeSong(shape);
  const std::vector<std::string> kept = linesOf(musicsequence::scheduleSong(song));
  const std::size_t events = eventsIn(song);
  MusicSequence handedOver = song;
  EXPECT_EQ(linesOf(musicsequence::scheduleSong(std::move(handedOver))), kept);
  EXPECT_EQ(eventsIn(song), events);
  EXPECT_EQ(linesOf(musicsequence::scheduleSong(song)), kept);
}

// What dropping counts on: an event reset to empty is all zero bytes, as its memory reads once given back.
TEST(DroppedSongSchedule, AnEmptyEventIsAllZeroBytes) {
  const musicsequence::StoredEvent event{};
  const std::vector<std::uint8_t> zeros(sizeof event, 0);
  EXPECT_EQ(std::memcmp(&event, zeros.data(), sizeof event), 0);
}

}  // namespace
