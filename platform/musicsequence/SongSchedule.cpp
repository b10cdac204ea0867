#include "platform/musicsequence/SongSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/audiounit/MIDIMessageLength.h"
#include "platform/musicsequence/MusicEventIterator.h"
#include "platform/musicsequence/MusicTrack.h"

namespace musicsequence {

namespace {

constexpr double kDefaultBeatsPerMinute = 120.0;

constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kSostenuto = 66;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

struct Entry {
  SongMessage message;
  MomentRank rank;
  std::size_t order;  // track after track, event after event
};

// Calls visit(beats, type, record, size) for each event of the track, in the track's order.
template <typename Visit>
void forEachEvent(const MusicTrack& track, Visit visit) {
  MusicEventIterator iterator;
  if (NewMusicEventIterator(track, &iterator) != noErr) return;
  bool has = false;
  while (MusicEventIteratorHasCurrentEvent(iterator, &has) == noErr && has) {
    MusicTimeStamp beats = 0.0;
    MusicEventType type = kMusicEventType_NULL;
    const void* record = nullptr;
    std::uint32_t size = 0;
    if (MusicEventIteratorGetEventInfo(iterator, &beats, &type, &record, &size) == noErr && record != nullptr)
      visit(beats, type, static_cast<const std::uint8_t*>(record), size);
    if (MusicEventIteratorNextEvent(iterator) != noErr) break;
  }
  DisposeMusicEventIterator(iterator);
}

void addTrack(const MusicTrack& track, std::uint32_t trackIndex, std::vector<Entry>& entries,
              std::uint16_t& channelMask) {
  const auto add = [&](double beats, MomentRank rank, std::vector<std::uint8_t> bytes) {
    if (bytes[0] < 0xF0) channelMask |= static_cast<std::uint16_t>(1u << (bytes[0] & 0x0F));
    entries.push_back({{beats, 0.0, trackIndex, std::move(bytes)}, rank, entries.size()});
  };
  forEachEvent(track, [&](double beats, MusicEventType type, const std::uint8_t* record, std::uint32_t size) {
    if (type == kMusicEventType_MIDINoteMessage && size >= sizeof(MIDINoteMessage)) {
      MIDINoteMessage note{};
      std::memcpy(&note, record, sizeof note);
      const auto channel = static_cast<std::uint8_t>(note.channel & 0x0F);
      const double length = note.duration > 0.0f ? note.duration : 0.0;
      add(beats, MomentRank::InTrackOrder, {static_cast<std::uint8_t>(0x90 | channel), note.note, note.velocity});
      add(beats + length, noteEndRank(length == 0.0),
          {static_cast<std::uint8_t>(0x80 | channel), note.note, note.releaseVelocity});
    } else if (type == kMusicEventType_MIDIChannelMessage && size >= sizeof(MIDIChannelMessage)) {
      MIDIChannelMessage message{};
      std::memcpy(&message, record, sizeof message);
      if (message.status < 0x80 || message.status >= 0xF0) return;
      std::vector<std::uint8_t> bytes{message.status, message.data1, message.data2};
      bytes.resize(midiMessageLength(message.status));
      add(beats, MomentRank::InTrackOrder, std::move(bytes));
    } else if (type == kMusicEventType_MIDIRawData && size >= offsetof(MIDIRawData, data)) {
      std::uint32_t length = 0;
      std::memcpy(&length, record, sizeof length);
      const std::size_t start = offsetof(MIDIRawData, data);
      if (length == 0 || length > size - start) return;
      add(beats, MomentRank::InTrackOrder, std::vector<std::uint8_t>(record + start, record + start + length));
    }
  });
}

// A note's length is kept in single precision, so its end can miss by a hair the moment where the file ended it and
// where the same key may be struck again; each end goes back to the moment of another event that close to it.
void snapNoteEnds(std::vector<Entry>& entries) {
  std::vector<double> moments;
  for (const Entry& entry : entries)
    if (entry.rank == MomentRank::InTrackOrder) moments.push_back(entry.message.beats);
  std::sort(moments.begin(), moments.end());
  for (Entry& entry : entries) {
    if (entry.rank != MomentRank::EndOfEarlierNote) continue;
    double& end = entry.message.beats;
    const double tolerance = std::max(1e-9, end * 1e-6);
    const auto next = std::lower_bound(moments.begin(), moments.end(), end - tolerance);
    if (next != moments.end() && std::abs(*next - end) <= tolerance) end = *next;
  }
}

}  // namespace

bool goesBefore(const SongOrderKey& a, const SongOrderKey& b) {
  if (a.moment != b.moment) return a.moment < b.moment;
  if (a.rank != b.rank) return a.rank < b.rank;
  // The song's end goes channel by channel, whichever tracks the channels came from.
  if (a.rank == MomentRank::EndOfSong && a.status != b.status) return a.status < b.status;
  return a.order < b.order;
}

SongTempoMap::SongTempoMap() : points_{{0.0, kDefaultBeatsPerMinute, 0.0}} {}

SongTempoMap::SongTempoMap(const MusicSequence& sequence) : SongTempoMap() {
  MusicTrack tempoTrack;
  if (MusicSequenceGetTempoTrack(sequence, &tempoTrack) != noErr) return;
  forEachEvent(tempoTrack, [&](double beats, MusicEventType type, const std::uint8_t* record, std::uint32_t size) {
    if (type != kMusicEventType_ExtendedTempo || size < sizeof(ExtendedTempoEvent)) return;
    ExtendedTempoEvent tempo{};
    std::memcpy(&tempo, record, sizeof tempo);
    if (!(tempo.bpm > 0.0)) return;
    beats = std::max(beats, points_.back().beats);
    const double seconds = secondsAt(beats);
    // A later change at the same beat wins.
    if (beats == points_.back().beats) points_.pop_back();
    points_.push_back({beats, tempo.bpm, seconds});
  });
}

double SongTempoMap::secondsAt(double beats) const {
  auto point = std::upper_bound(points_.begin(), points_.end(), beats,
                                [](double b, const Point& p) { return b < p.beats; });
  const Point& at = *(point == points_.begin() ? point : point - 1);
  return at.seconds + (beats - at.beats) * 60.0 / at.bpm;
}

double SongTempoMap::beatsAt(double seconds) const {
  auto point = std::upper_bound(points_.begin(), points_.end(), seconds,
                                [](double s, const Point& p) { return s < p.seconds; });
  const Point& at = *(point == points_.begin() ? point : point - 1);
  return at.beats + (seconds - at.seconds) * at.bpm / 60.0;
}

SongSchedule scheduleSong(const MusicSequence& sequence) {
  SongSchedule schedule;
  schedule.tempo = SongTempoMap(sequence);
  std::vector<Entry> entries;
  std::uint32_t trackCount = 0;
  MusicSequenceGetTrackCount(sequence, &trackCount);
  std::vector<std::uint16_t> trackChannels(trackCount, 0);
  for (std::uint32_t t = 0; t < trackCount; ++t) {
    MusicTrack track;
    if (MusicSequenceGetIndTrack(sequence, t, &track) == noErr) addTrack(track, t, entries, trackChannels[t]);
  }
  snapNoteEnds(entries);
  double endBeats = 0.0;
  for (const Entry& entry : entries) endBeats = std::max(endBeats, entry.message.beats);
  // Each channel's end goes once, with the first track that uses the channel, so that the song ends with the same
  // messages however its channels were spread over tracks.
  std::uint16_t released = 0;
  for (std::uint32_t t = 0; t < trackCount; ++t) {
    const auto channels = static_cast<std::uint16_t>(trackChannels[t] & ~released);
    released |= channels;
    for (const auto& bytes : releaseMessages(channels, false))
      entries.push_back({{endBeats, 0.0, t, {bytes.begin(), bytes.end()}}, MomentRank::EndOfSong, entries.size()});
  }
  const auto key = [](const Entry& entry) {
    return SongOrderKey{entry.message.beats, entry.rank, entry.message.bytes[0], entry.order};
  };
  std::sort(entries.begin(), entries.end(),
            [&](const Entry& a, const Entry& b) { return goesBefore(key(a), key(b)); });
  schedule.messages.reserve(entries.size());
  for (Entry& entry : entries) {
    entry.message.seconds = schedule.tempo.secondsAt(entry.message.beats);
    schedule.messages.push_back(std::move(entry.message));
  }
  if (!schedule.messages.empty()) schedule.endSeconds = schedule.messages.back().seconds;
  return schedule;
}

std::vector<std::array<std::uint8_t, 3>> releaseMessages(std::uint16_t channelMask, bool cutSound) {
  std::vector<std::array<std::uint8_t, 3>> messages;
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    if ((channelMask & (1u << channel)) == 0) continue;
    const auto controller = static_cast<std::uint8_t>(0xB0 | channel);
    messages.push_back({controller, kSustain, 0});
    messages.push_back({controller, kSostenuto, 0});
    messages.push_back({controller, kAllNotesOff, 0});
    if (cutSound) messages.push_back({controller, kAllSoundOff, 0});
  }
  return messages;
}

}  // namespace musicsequence
