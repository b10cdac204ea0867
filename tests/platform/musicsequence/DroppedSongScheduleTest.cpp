// A song handed over to be dropped while its schedule is made (scheduleSong of a moved sequence) gives back its
// events' memory as it goes: its schedule is the one the song kept gives, message for message, for songs long enough
// that their events are dropped in many steps and ended from the back in many more; a song also held elsewhere is
// left whole.

#include <gtest/gtest.h>

#include <algorithm>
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
    {"one track of programs", 1, 140'000, false},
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

struct Message {
  double beats;
  std::uint32_t track;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Message&) const = default;
};

// The schedule's messages, and its end as one more.
std::vector<Message> messagesOf(const musicsequence::SongSchedule& schedule) {
  std::vector<Message> messages;
  messages.reserve(schedule.messages.size() + 1);
  for (const musicsequence::SongMessage& message : schedule.messages)
    messages.push_back({message.beats, message.track, {message.bytes.begin(), message.bytes.end()}});
  messages.push_back({schedule.endSeconds, 0, {}});
  return messages;
}

// The first message where two schedules part, or none.
std::string firstDifference(const std::vector<Message>& got, const std::vector<Message>& expected) {
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
    if (!(got[i] == expected[i])) {
      return "message " + std::to_string(i) + " is at " + std::to_string(got[i].beats) + " beats on track " +
             std::to_string(got[i].track) + ", not at " + std::to_string(expected[i].beats) + " on " +
             std::to_string(expected[i].track) + (got[i].bytes == expected[i].bytes ? "" : ", or its bytes differ");
    }
  }
  return got.size() == expected.size() ? "" : std::to_string(got.size()) + " messages, not " +
                                                  std::to_string(expected.size());
}

std::size_t eventsIn(const MusicSequence& sequence) {
  std::size_t events = 0;
  for (const auto& track : sequence->tracks) events += track->events.size();
  return events;
}

TEST(DroppedSongSchedule, IsTheScheduleOfTheSongKept) {
  for (const SongShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const MusicSequence song = makeSong(shape);
    const std::size_t events = eventsIn(song);
    const std::vector<Message> kept = messagesOf(musicsequence::scheduleSong(song));
    EXPECT_EQ(eventsIn(song), events) << "a song kept keeps its events";
    MusicSequence dropped = makeSong(shape);
    const musicsequence::SongSchedule schedule = musicsequence::scheduleSong(std::move(dropped));
    EXPECT_EQ(dropped, nullptr);
    EXPECT_EQ(firstDifference(messagesOf(schedule), kept), "");
  }
}

TEST(DroppedSongSchedule, LeavesASongAlsoHeldElsewhereWhole) {
  const SongShape& shape = kShapes[1];
  const MusicSequence song = makeSong(shape);
  const std::vector<Message> kept = messagesOf(musicsequence::scheduleSong(song));
  const std::size_t events = eventsIn(song);
  MusicSequence handedOver = song;
  EXPECT_EQ(firstDifference(messagesOf(musicsequence::scheduleSong(std::move(handedOver))), kept), "");
  EXPECT_EQ(eventsIn(song), events);
  EXPECT_EQ(firstDifference(messagesOf(musicsequence::scheduleSong(song)), kept), "");
}

// What dropping counts on: an event reset to empty is all zero bytes, as its memory reads once given back.
TEST(DroppedSongSchedule, AnEmptyEventIsAllZeroBytes) {
  const musicsequence::StoredEvent event{};
  const std::vector<std::uint8_t> zeros(sizeof event, 0);
  EXPECT_EQ(std::memcmp(&event, zeros.data(), sizeof event), 0);
}

}  // namespace
