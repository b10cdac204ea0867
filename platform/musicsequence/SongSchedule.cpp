#include "platform/musicsequence/SongSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "platform/audiounit/MIDIMessageLength.h"
#include "platform/musicsequence/LargePages.h"
#include "platform/musicsequence/MidiFileReader.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SequenceData.h"
#include "platform/musicsequence/TrackMessageOrder.h"

namespace musicsequence {

// The song reader's limit on a song's events counts on what a message of the schedule and a note's waiting end take.
static_assert(sizeof(StoredEvent) + 2 * sizeof(SongMessage) + 16 <= kMostBytesPerSongEvent);

namespace {

constexpr double kDefaultBeatsPerMinute = 120.0;

constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kSostenuto = 66;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

// Calls add(key, bytes) for each message of the event that a song sends (a note gives its on and its off);
// bytes is one complete MIDI message, valid for the call.
template <typename Add>
void forEventMessages(const StoredEvent& event, double ticksPerBeat, std::uint32_t& order, Add add) {
  const double beats = event.time;
  const std::uint8_t* record = event.record.data();
  const std::uint32_t size = event.size;
  if (event.type == kMusicEventType_MIDINoteMessage && size >= sizeof(MIDINoteMessage)) {
    MIDINoteMessage note{};
    std::memcpy(&note, record, sizeof note);
    const auto channel = static_cast<std::uint8_t>(note.channel & 0x0F);
    const NoteKeys keys = noteKeys(beats, note.duration, ticksPerBeat, channel, note.note, order);
    const std::array<std::uint8_t, 3> on{keys.on.status, note.note, note.velocity};
    const std::array<std::uint8_t, 3> off{keys.off.status, note.note, note.releaseVelocity};
    add(keys.on, std::span<const std::uint8_t>(on));
    add(keys.off, std::span<const std::uint8_t>(off));
  } else if (event.type == kMusicEventType_MIDIChannelMessage && size >= sizeof(MIDIChannelMessage)) {
    MIDIChannelMessage message{};
    std::memcpy(&message, record, sizeof message);
    if (message.status < 0x80 || message.status >= 0xF0) return;
    const std::array<std::uint8_t, 3> bytes{message.status, message.data1, message.data2};
    add(messageKey(beats, ticksPerBeat, message.status, order),
        std::span<const std::uint8_t>(bytes).first(midiMessageLength(message.status)));
  } else if (event.type == kMusicEventType_MIDIRawData && size >= offsetof(MIDIRawData, data)) {
    std::uint32_t length = 0;
    std::memcpy(&length, record, sizeof length);
    const std::size_t start = offsetof(MIDIRawData, data);
    if (length == 0 || length > size - start) return;
    add(messageKey(beats, ticksPerBeat, record[start], order), std::span<const std::uint8_t>(record + start, length));
  }
}

// The events of a track; none for a stale handle.
std::span<const StoredEvent> eventsOf(const MusicTrack& track) {
  const ResolvedTrack resolved = resolve(track);
  if (resolved.track == nullptr) return {};
  return resolved.track->events;
}

// forEventMessages for each event of the track, in the track's order.
template <typename Add>
void forEachSongMessage(const MusicTrack& track, double ticksPerBeat, std::uint32_t& order, Add add) {
  for (const StoredEvent& event : eventsOf(track)) forEventMessages(event, ticksPerBeat, order, add);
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

// The messages of one track in the song's order, made as they are asked for. With drop, it resets each event of
// the track whose messages are made and gives the memory of those back as it goes. A song may have 65,535 tracks:
// the object stays small.
class TrackMessages {
 public:
  TrackMessages(std::vector<StoredEvent>& events, bool drop, std::size_t notes, double ticksPerBeat,
                std::uint32_t firstOrder)
      : events_(&events), ticksPerBeat_(ticksPerBeat), order_(firstOrder), drop_(drop) {
    messages_.reserveEnds(notes);
    fill();
  }

  bool empty() const { return !messages_.ready(true); }
  SongOrderKey nextKey() const { return messages_.nextKey(); }
  KeyedMessage take() {
    KeyedMessage message = messages_.take();
    fill();
    return message;
  }

 private:
  void fill() {
    while (next_ < events_->size() && !messages_.ready(false)) {
      forEventMessages((*events_)[next_++], ticksPerBeat_, order_, [&](const SongOrderKey& key, auto bytes) {
        messages_.add({key, MessageBytes(bytes)});
      });
    }
    if (drop_ && (next_ - droppedUntil_ >= kDropStep || next_ == events_->size())) dropUsed();
  }

  // The events used, reset to empty (which frees what they kept on the heap and leaves their bytes zero), and the
  // large pages they lay in given back. Once all are used, the events are ended from the last back, a step at a
  // time, and the pages of each step given back, since ending an event reads it: ended at once, the track would be
  // held whole again.
  void dropUsed() {
    std::vector<StoredEvent>& events = *events_;
    for (std::size_t i = droppedUntil_; i < next_; ++i) events[i] = StoredEvent{};
    givePagesBackBefore(events, next_);
    droppedUntil_ = static_cast<std::uint32_t>(next_);
    if (next_ < events.size()) return;
    while (!events.empty()) {
      events.erase(events.end() - static_cast<std::ptrdiff_t>(std::min(events.size(), kDropStep)), events.end());
      givePagesBackPastEnd(events);
    }
    next_ = 0;
    drop_ = false;
  }

  // Events used between two drops: those of a large page.
  static constexpr std::size_t kDropStep = kLargePageBytes / sizeof(StoredEvent);

  std::vector<StoredEvent>* events_;
  std::size_t next_ = 0;
  double ticksPerBeat_;
  std::uint32_t order_;
  std::uint32_t droppedUntil_ = 0;  // no track that fits in memory holds as many events as this counts
  bool drop_;
  TrackMessageOrder messages_;
};

// The tracks' messages merged into the song's order, each track's made in order as the merge comes to it; then the
// song's end.
class SongBuilder {
 public:
  // With dropEvents, each track's events are dropped as their messages are made (TrackMessages).
  SongBuilder(const std::vector<std::unique_ptr<TrackData>>& tracks, double ticksPerBeat, bool dropEvents)
      : ticksPerBeat_(ticksPerBeat) {
    // An event gives at most two messages and takes at most two places in track order, so each track's places
    // start past all those of the tracks before it, and room for every message at once is known: grown step by
    // step, the list would hold up to three times its size while it moves. So is room for every track's reader.
    std::size_t count = 16 * releaseMessages(1, false).size();
    tracks_.reserve(tracks.size());
    for (const std::unique_ptr<TrackData>& track : tracks) {
      const std::span<const StoredEvent> events = track->events;
      std::size_t notes = 0;
      for (const StoredEvent& event : events) notes += event.type == kMusicEventType_MIDINoteMessage ? 1 : 0;
      tracks_.emplace_back(track->events, dropEvents, notes, ticksPerBeat_, order_);
      order_ += 2 * static_cast<std::uint32_t>(events.size());
      count += events.size() + notes;
    }
    messages_.reserve(count);
    adviseLargePages(messages_);
    trackChannels_.assign(tracks.size(), 0);
  }

  void addTracks() {
    // The next message of each track with messages left, the one that goes first on top.
    struct Next {
      SongOrderKey key;
      std::uint32_t track;
    };
    const auto later = [](const Next& a, const Next& b) { return goesBefore(b.key, a.key); };
    std::vector<Next> waiting;
    waiting.reserve(tracks_.size());
    for (std::uint32_t t = 0; t < tracks_.size(); ++t) {
      if (!tracks_[t].empty()) waiting.push_back({tracks_[t].nextKey(), t});
    }
    std::make_heap(waiting.begin(), waiting.end(), later);
    while (!waiting.empty()) {
      const std::uint32_t t = waiting.front().track;
      KeyedMessage message = tracks_[t].take();
      // Every channel a status byte of the message names, also inside bytes a file sends as they stand (an F7
      // escape may carry a note-on), so that the song's end releases it.
      for (const std::uint8_t byte : message.bytes) {
        if (byte >= 0x80 && byte < 0xF0) trackChannels_[t] |= static_cast<std::uint16_t>(1u << (byte & 0x0F));
      }
      endTick_ = message.key.moment;
      messages_.push_back({message.key.moment / ticksPerBeat_, t, std::move(message.bytes)});
      if (tracks_[t].empty()) {
        std::pop_heap(waiting.begin(), waiting.end(), later);
        waiting.pop_back();
      } else {
        // The track's next message takes its place on top and sinks to where it belongs: one pass down the heap,
        // where std::pop_heap and std::push_heap take two (the schedule of 16 tracks took a fifth longer with them).
        waiting.front().key = tracks_[t].nextKey();
        for (std::size_t at = 0;;) {
          std::size_t first = at;
          for (const std::size_t child : {2 * at + 1, 2 * at + 2}) {
            if (child < waiting.size() && later(waiting[first], waiting[child])) first = child;
          }
          if (first == at) break;
          std::swap(waiting[at], waiting[first]);
          at = first;
        }
      }
    }
  }

  // The song's end, for the channels each track uses: each channel's end goes once, with the first track that uses
  // the channel, so that the song ends with the same messages however its channels were spread over tracks. It
  // follows every other message: it is at the last one's moment and ranks after all of a moment.
  void addEnd() {
    struct EndMessage {
      SongOrderKey key;
      std::uint32_t track;
      std::array<std::uint8_t, 3> bytes;
    };
    std::vector<EndMessage> end;
    std::uint16_t released = 0;
    for (std::uint32_t t = 0; t < trackChannels_.size(); ++t) {
      const auto channels = static_cast<std::uint16_t>(trackChannels_[t] & ~released);
      released |= channels;
      for (const auto& bytes : releaseMessages(channels, false))
        end.push_back({{endTick_, MomentRank::EndOfSong, bytes[0], 0, order_++}, t, bytes});
    }
    std::sort(end.begin(), end.end(),
              [](const EndMessage& a, const EndMessage& b) { return goesBefore(a.key, b.key); });
    for (const EndMessage& message : end)
      messages_.push_back({message.key.moment / ticksPerBeat_, message.track, MessageBytes(message.bytes)});
  }

  std::vector<SongMessage> messages() { return std::move(messages_); }

 private:
  double ticksPerBeat_;
  std::vector<TrackMessages> tracks_;
  std::uint32_t order_ = 0;
  std::vector<SongMessage> messages_;
  std::vector<std::uint16_t> trackChannels_;  // the channels each track's messages use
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
  for (const StoredEvent& event : eventsOf(tempoTrack)) {
    if (event.type != kMusicEventType_ExtendedTempo || event.size < sizeof(ExtendedTempoEvent)) continue;
    ExtendedTempoEvent tempo{};
    std::memcpy(&tempo, event.record.data(), sizeof tempo);
    if (!(tempo.bpm > 0.0)) continue;
    const double beats = std::max(event.time, points_.back().beats);
    const double seconds = secondsAt(beats);
    // A later change at the same beat wins.
    if (beats == points_.back().beats) points_.pop_back();
    points_.push_back({beats, tempo.bpm, seconds});
  }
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

bool holdsSongMessages(const MusicSequence& sequence) {
  if (!sequence) return false;
  std::uint32_t order = 0;
  for (const std::unique_ptr<TrackData>& track : sequence->tracks) {
    for (const StoredEvent& event : track->events) {
      bool sends = false;
      forEventMessages(event, sequence->timeResolution, order, [&sends](const SongOrderKey&, auto) { sends = true; });
      if (sends) return true;
    }
  }
  return false;
}

namespace {

SongSchedule makeSchedule(const MusicSequence& sequence, bool dropEvents) {
  SongSchedule schedule;
  if (!sequence) return schedule;
  schedule.tempo = SongTempoMap(sequence);
  // The sequence's own tracks, in its order, without a handle made for each.
  SongBuilder builder(sequence->tracks, sequence->timeResolution, dropEvents);
  builder.addTracks();
  builder.addEnd();
  schedule.messages = builder.messages();
  if (!schedule.messages.empty()) schedule.endSeconds = schedule.secondsOf(schedule.messages.back());
  return schedule;
}

}  // namespace

SongSchedule scheduleSong(const MusicSequence& sequence) { return makeSchedule(sequence, false); }

SongSchedule scheduleSong(MusicSequence&& sequence) {
  const MusicSequence song = std::move(sequence);
  return makeSchedule(song, song.use_count() == 1);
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
