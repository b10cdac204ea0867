#include "platform/musicsequence/SongSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "platform/audiounit/MIDIMessageLength.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SequenceData.h"

namespace musicsequence {

namespace {

constexpr double kDefaultBeatsPerMinute = 120.0;

constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kSostenuto = 66;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

// Calls visit(beats, type, record, size) for each event of the track, in the track's order.
template <typename Visit>
void forEachEvent(const MusicTrack& track, Visit visit) {
  const ResolvedTrack resolved = resolve(track);
  if (resolved.track == nullptr) return;
  for (const StoredEvent& event : resolved.track->events)
    visit(event.time, event.type, event.record.data(), event.size);
}

// Calls add(key, bytes) for each message of the track that a song sends (a note gives its on and its off), in the
// track's order; bytes is one complete MIDI message, valid for the call.
template <typename Add>
void forEachSongMessage(const MusicTrack& track, double ticksPerBeat, std::uint32_t& order, Add add) {
  forEachEvent(track, [&](double beats, MusicEventType type, const std::uint8_t* record, std::uint32_t size) {
    if (type == kMusicEventType_MIDINoteMessage && size >= sizeof(MIDINoteMessage)) {
      MIDINoteMessage note{};
      std::memcpy(&note, record, sizeof note);
      const auto channel = static_cast<std::uint8_t>(note.channel & 0x0F);
      const NoteKeys keys = noteKeys(beats, note.duration, ticksPerBeat, channel, note.note, order);
      const std::array<std::uint8_t, 3> on{keys.on.status, note.note, note.velocity};
      const std::array<std::uint8_t, 3> off{keys.off.status, note.note, note.releaseVelocity};
      add(keys.on, std::span<const std::uint8_t>(on));
      add(keys.off, std::span<const std::uint8_t>(off));
    } else if (type == kMusicEventType_MIDIChannelMessage && size >= sizeof(MIDIChannelMessage)) {
      MIDIChannelMessage message{};
      std::memcpy(&message, record, sizeof message);
      if (message.status < 0x80 || message.status >= 0xF0) return;
      const std::array<std::uint8_t, 3> bytes{message.status, message.data1, message.data2};
      add(messageKey(beats, ticksPerBeat, message.status, order),
          std::span<const std::uint8_t>(bytes).first(midiMessageLength(message.status)));
    } else if (type == kMusicEventType_MIDIRawData && size >= offsetof(MIDIRawData, data)) {
      std::uint32_t length = 0;
      std::memcpy(&length, record, sizeof length);
      const std::size_t start = offsetof(MIDIRawData, data);
      if (length == 0 || length > size - start) return;
      add(messageKey(beats, ticksPerBeat, record[start], order), std::span<const std::uint8_t>(record + start, length));
    }
  });
}

// The tick of the song's last message, or nothing for a song without messages.
std::optional<double> lastMoment(const MusicSequence& sequence) {
  std::optional<double> last;
  std::uint32_t trackCount = 0;
  MusicSequenceGetTrackCount(sequence, &trackCount);
  std::uint32_t order = 0;
  for (std::uint32_t t = 0; t < trackCount; ++t) {
    MusicTrack track;
    if (MusicSequenceGetIndTrack(sequence, t, &track) != noErr) continue;
    forEachSongMessage(track, sequence->timeResolution, order, [&](const SongOrderKey& key, auto) {
      last = std::max(last.value_or(key.moment), key.moment);
    });
  }
  return last;
}

// A message while the song is ordered: what places it (a SongOrderKey's fields) and, for a channel message, its
// data bytes, so that the list sorted is the only one held until the messages are made from it in their order.
// Messages of another kind, and the song's end, are kept aside by their place in track order.
struct PendingMessage {
  double moment;
  std::uint32_t order;
  MomentRank rank;
  std::uint8_t status;
  std::uint8_t data1;  // a note's key
  std::uint8_t data2;

  SongOrderKey key() const {
    return {moment, rank, status, rank == MomentRank::EndOfEarlierNote ? data1 : std::uint8_t{0}, order};
  }
};
static_assert(sizeof(PendingMessage) == 16);

class SongBuilder {
 public:
  explicit SongBuilder(double ticksPerBeat) : ticksPerBeat_(ticksPerBeat) {}

  // Room for the messages of tracks and the song's end at once: grown step by step, the list would hold up to three
  // times its size while it moves.
  void reserveFor(const std::vector<MusicTrack>& tracks) {
    std::size_t count = 16 * releaseMessages(1, false).size();
    std::uint32_t order = 0;
    for (const MusicTrack& track : tracks)
      forEachSongMessage(track, ticksPerBeat_, order, [&](const SongOrderKey&, auto) { ++count; });
    pending_.reserve(count);
  }

  void addTrack(const MusicTrack& track, std::uint32_t trackIndex, std::uint16_t& channelMask) {
    trackStarts_.push_back(order_);
    forEachSongMessage(track, ticksPerBeat_, order_,
                       [&](const SongOrderKey& key, std::span<const std::uint8_t> bytes) {
                         if (bytes[0] < 0xF0) channelMask |= static_cast<std::uint16_t>(1u << (bytes[0] & 0x0F));
                         add(key, trackIndex, bytes);
                       });
  }

  // The song's end, for the channels each track uses: each channel's end goes once, with the first track that uses
  // the channel, so that the song ends with the same messages however its channels were spread over tracks.
  void addEnd(const std::vector<std::uint16_t>& trackChannels) {
    std::uint16_t released = 0;
    for (std::uint32_t t = 0; t < trackChannels.size(); ++t) {
      const auto channels = static_cast<std::uint16_t>(trackChannels[t] & ~released);
      released |= channels;
      for (const auto& bytes : releaseMessages(channels, false)) {
        aside_.push_back({order_, t, MessageBytes(bytes)});
        pending_.push_back({endTick_, order_++, MomentRank::EndOfSong, bytes[0], 0, 0});
      }
    }
  }

  // A channel message goes in place; any other is kept aside.
  void add(const SongOrderKey& key, std::uint32_t trackIndex, std::span<const std::uint8_t> bytes) {
    endTick_ = std::max(endTick_, key.moment);
    std::array<std::uint8_t, 3> data{bytes[0], 0, 0};
    if (bytes[0] < 0xF0 && bytes.size() == midiMessageLength(bytes[0])) {
      std::copy(bytes.begin(), bytes.end(), data.begin());
    } else {
      aside_.push_back({key.order, trackIndex, MessageBytes(bytes)});
    }
    pending_.push_back({key.moment, key.order, key.rank, data[0], data[1], data[2]});
  }

  // The messages in the order they go out.
  std::vector<SongMessage> ordered() {
    std::sort(pending_.begin(), pending_.end(),
              [](const PendingMessage& a, const PendingMessage& b) { return goesBefore(a.key(), b.key()); });
    std::vector<SongMessage> messages;
    messages.reserve(pending_.size());
    for (const PendingMessage& message : pending_) {
      const double beats = message.moment / ticksPerBeat_;
      // Only a message kept aside has its place in track order (a note's on and end share one, and are in place).
      const auto aside = std::lower_bound(aside_.begin(), aside_.end(), message.order,
                                          [](const AsideMessage& m, std::uint32_t order) { return m.order < order; });
      if (aside != aside_.end() && aside->order == message.order) {
        messages.push_back({beats, aside->track, aside->bytes});
        continue;
      }
      const auto track = std::upper_bound(trackStarts_.begin(), trackStarts_.end(), message.order) -
                         trackStarts_.begin() - 1;
      const std::array<std::uint8_t, 3> bytes{message.status, message.data1, message.data2};
      messages.push_back({beats, static_cast<std::uint32_t>(track),
                          MessageBytes(std::span<const std::uint8_t>(bytes).first(midiMessageLength(message.status)))});
    }
    std::vector<PendingMessage>().swap(pending_);
    return messages;
  }

 private:
  struct AsideMessage {
    std::uint32_t order;
    std::uint32_t track;
    MessageBytes bytes;
  };

  double ticksPerBeat_;
  std::vector<PendingMessage> pending_;
  std::vector<AsideMessage> aside_;         // by their place in track order
  std::vector<std::uint32_t> trackStarts_;  // the place in track order of each track's first message
  std::uint32_t order_ = 0;
  double endTick_ = 0.0;
};

}  // namespace

double tickAt(double beats, double ticksPerBeat) { return std::round(beats * ticksPerBeat); }

NoteKeys noteKeys(double beats, float durationBeats, double ticksPerBeat, std::uint8_t channel, std::uint8_t key,
                  std::uint32_t& order) {
  const double on = tickAt(beats, ticksPerBeat);
  const double off = std::max(on, tickAt(beats + std::max(0.0, static_cast<double>(durationBeats)), ticksPerBeat));
  const auto noteOn = static_cast<std::uint8_t>(0x90 | (channel & 0x0F));
  const auto noteOff = static_cast<std::uint8_t>(0x80 | (channel & 0x0F));
  NoteKeys keys{{on, MomentRank::InTrackOrder, noteOn, key, order++},
                {off, MomentRank::EndOfEarlierNote, noteOff, key, 0}};
  if (off == on) {
    keys.off.rank = MomentRank::InTrackOrder;
    keys.off.order = order++;
  } else {
    keys.off.order = keys.on.order;
  }
  return keys;
}

SongOrderKey messageKey(double beats, double ticksPerBeat, std::uint8_t status, std::uint32_t& order) {
  return {tickAt(beats, ticksPerBeat), MomentRank::InTrackOrder, status, 0, order++};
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

double songEndSeconds(const MusicSequence& sequence) {
  if (!sequence) return 0.0;
  const std::optional<double> last = lastMoment(sequence);
  return last ? SongTempoMap(sequence).secondsAt(*last / sequence->timeResolution) : 0.0;
}

SongSchedule scheduleSong(const MusicSequence& sequence) {
  SongSchedule schedule;
  if (!sequence) return schedule;
  schedule.tempo = SongTempoMap(sequence);
  SongBuilder builder(sequence->timeResolution);
  std::uint32_t trackCount = 0;
  MusicSequenceGetTrackCount(sequence, &trackCount);
  std::vector<MusicTrack> tracks(trackCount);
  for (std::uint32_t t = 0; t < trackCount; ++t) MusicSequenceGetIndTrack(sequence, t, &tracks[t]);
  builder.reserveFor(tracks);
  std::vector<std::uint16_t> trackChannels(trackCount, 0);
  for (std::uint32_t t = 0; t < trackCount; ++t) builder.addTrack(tracks[t], t, trackChannels[t]);
  builder.addEnd(trackChannels);
  schedule.messages = builder.ordered();
  if (!schedule.messages.empty()) schedule.endSeconds = schedule.secondsOf(schedule.messages.back());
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
