#include "platform/musicsequence/MidiFileReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>

#include "midifile/damage_list.h"
#include "midifile/meta_lengths.h"
#include "midifile/track_scan.h"
#include "platform/foundation/StopChecks.h"
#include "platform/musicsequence/LargePages.h"

namespace musicsequence {

namespace {

constexpr OSStatus kMalformed = kAudioFileInvalidFileError;

// The header and the chunks of a file, read in order; a read of more bytes than are left gives none.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - position_; }
  std::size_t position() const { return position_; }

  std::optional<std::uint32_t> bigEndian(int count) {
    if (remaining() < static_cast<std::size_t>(count)) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes_[position_++];
    return value;
  }
  std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
    if (remaining() < count) return std::nullopt;
    auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

using Events = std::vector<StoredEvent>;

// Where the events of one track chunk go as they are read: the tempo map's, each channel's, and the others'.
struct Destinations {
  Events* tempo = nullptr;
  std::array<Events*, 16> channels{};
  Events* other = nullptr;
};

bool isTempoMapMeta(std::uint8_t metaType) {
  return metaType == 0x51 || metaType == 0x54 || metaType == 0x58 || metaType == 0x59;
}

template <typename Head>
std::vector<std::uint8_t> recordWithPayload(const Head& head, std::size_t headBytes,
                                            std::span<const std::uint8_t> prefix,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> record(headBytes + prefix.size() + payload.size());
  std::memcpy(record.data(), &head, headBytes);
  std::copy(prefix.begin(), prefix.end(), record.begin() + static_cast<std::ptrdiff_t>(headBytes));
  std::copy(payload.begin(), payload.end(),
            record.begin() + static_cast<std::ptrdiff_t>(headBytes + prefix.size()));
  return record;
}

class Timebase {
 public:
  // nullopt, with why in fault, for a division no song can be timed by.
  static std::optional<Timebase> fromDivision(std::uint16_t division, std::string& fault) {
    if (division == 0) {
      fault = "its header gives a time division of 0";
      return std::nullopt;
    }
    if ((division & 0x8000u) == 0) {
      return Timebase(static_cast<double>(division), static_cast<std::int16_t>(division), false);
    }
    // SMPTE time: frames per second and ticks per frame, so a tick is a fixed part of a second. The song is counted
    // at a fixed 120 beats per minute, and the file's tempo events are left out (see TrackParser::meta).
    const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    const int ticksPerFrame = division & 0xFF;
    int framesPer100Seconds = 0;
    switch (framesPerSecond) {
      case 24: case 25: case 30: framesPer100Seconds = 100 * framesPerSecond; break;
      case 29: framesPer100Seconds = 2997; break;
      default:
        fault = "its header gives SMPTE time at " + std::to_string(framesPerSecond) + " frames per second";
        return std::nullopt;
    }
    if (ticksPerFrame == 0) {
      fault = "its header gives SMPTE time with 0 ticks per frame";
      return std::nullopt;
    }
    // At 120 beats a minute a beat holds framesPer100Seconds * ticksPerFrame / 200 of the file's ticks. The song's
    // resolution is the numerator of that fraction in lowest terms, so that each file tick is a whole number of the
    // song's ticks and the schedule's moments fall on the file's own; where that does not fit, the finest that does.
    const int perBeat = framesPer100Seconds * ticksPerFrame;
    const int resolution = perBeat / std::gcd(perBeat, 200);
    return Timebase(perBeat / 200.0, static_cast<std::int16_t>(std::min(resolution, 32767)), true);
  }
  double beats(std::uint64_t ticks) const { return static_cast<double>(ticks) / ticksPerBeat_; }
  std::int16_t resolution() const { return resolution_; }
  bool smpte() const { return smpte_; }

 private:
  Timebase(double ticksPerBeat, std::int16_t resolution, bool smpte)
      : ticksPerBeat_(ticksPerBeat), resolution_(resolution), smpte_(smpte) {}
  double ticksPerBeat_;
  std::int16_t resolution_;
  bool smpte_;
};

class TrackParser {
 public:
  TrackParser(const Destinations& to, const Timebase& timebase) : to_(to), timebase_(timebase) {}

  // The events of one track chunk (midifile::track_scan): what is not a well-formed event is passed over and named in
  // damage, as track `track` of `tracks`, whose events start at chunkStart in the file. A chunk the file's end cuts
  // short (cut) keeps its events up to the last whole one; in a whole chunk, an event running past its end loses the
  // chunk's rest.
  // False when stop was asked for: the chunk is then read only in part.
  bool parse(std::span<const std::uint8_t> chunk, bool cut, std::size_t chunkStart, std::size_t track,
             std::size_t tracks, midifile::damage_list& damage, const std::stop_token& stop) {
    midifile::track_scan scan(chunk);
    midifile::track_event event;
    midifile::lost_bytes lost;
    bool endOfTrack = false;
    for (std::size_t steps = 0; !endOfTrack; ++steps) {
      if (foundation::stopsAt(stop, steps)) return false;
      const midifile::track_scan::step step = scan.next(event, lost);
      if (step == midifile::track_scan::step::end) break;
      if (step == midifile::track_scan::step::lost) {
        tick_ += lost.delta_ticks;
        damage.add(track, tracks, chunkStart + lost.at, lost.count);
        continue;
      }
      tick_ += event.delta_ticks;
      if (!take(event, endOfTrack)) {
        damage.add(track, tracks, chunkStart + event.at,
                   static_cast<std::size_t>(event.payload.data() + event.payload.size() - chunk.data()) - event.at);
      }
    }
    if (scan.ran_out() && !cut) {
      damage.add(track, tracks, chunkStart + scan.ran_out_at(), chunk.size() - scan.ran_out_at());
    }
    for (auto& [key, open] : openNotes_) {
      for (const OpenNote& note : open) setDuration(key >> 7, note, tick_);
    }
    return true;
  }

 private:
  // false for an event whose content no song can hold (a meta event of fixed length with another, as midifile's
  // meta_lengths.h names them: a tempo event of 2 bytes, a time signature of 3, an end-of-track event with data).
  bool take(const midifile::track_event& event, bool& endOfTrack) {
    if (event.status < 0xF0) {
      channelMessage(event.status, event.data);
      return true;
    }
    if (event.status == 0xFF) return meta(event.meta_type, event.payload, endOfTrack);
    systemExclusive(event.status, event.payload);
    return true;
  }

  void channelMessage(std::uint8_t status, const std::array<std::uint8_t, 2>& data) {
    const std::uint8_t kind = status & 0xF0;
    const std::uint8_t channel = status & 0x0F;
    const std::uint16_t key = static_cast<std::uint16_t>(channel << 7 | data[0]);
    if (kind == 0x90 && data[1] > 0) {
      const MIDINoteMessage note{channel, data[0], data[1], 0, 0.0f};
      openNotes_[key].push_back({to_.channels[channel]->size(), tick_});
      add(*to_.channels[channel], kMusicEventType_MIDINoteMessage, recordOf(note));
    } else if (kind == 0x80 || kind == 0x90) {
      auto open = openNotes_.find(key);
      if (open == openNotes_.end() || open->second.empty()) return;
      // A note-off that follows a strike of its key at its own tick ends that strike (a note of length 0): the
      // messages then go out again as the file sends them, and a saved song reads back as it was saved.
      std::deque<OpenNote>& notes = open->second;
      const bool endsStrikeHere = notes.back().tick == tick_;
      const OpenNote note = endsStrikeHere ? notes.back() : notes.front();
      if (endsStrikeHere) {
        notes.pop_back();
      } else {
        notes.pop_front();
      }
      setDuration(channel, note, tick_);
      (*to_.channels[channel])[note.index].record[offsetof(MIDINoteMessage, releaseVelocity)] =
          kind == 0x80 ? data[1] : 0;
    } else {
      const MIDIChannelMessage message{status, data[0], data[1], 0};
      add(*to_.channels[channel], kMusicEventType_MIDIChannelMessage, recordOf(message));
    }
  }

  void systemExclusive(std::uint8_t status, std::span<const std::uint8_t> payload) {
    const std::array<std::uint8_t, 1> start{0xF0};
    std::span<const std::uint8_t> prefix = status == 0xF0 ? std::span<const std::uint8_t>(start)
                                                          : std::span<const std::uint8_t>();
    const MIDIRawData head{static_cast<std::uint32_t>(prefix.size() + payload.size()), {0}};
    add(*to_.other, kMusicEventType_MIDIRawData, recordWithPayload(head, offsetof(MIDIRawData, data), prefix, payload));
  }

  bool meta(std::uint8_t type, std::span<const std::uint8_t> payload, bool& endOfTrack) {
    if (type == 0x2F) {
      // Its track ends whatever its length; data it should not carry makes the event one that is passed over.
      endOfTrack = true;
    }
    if (midifile::meta_length_is_wrong(type, payload.size())) return false;
    if (type == 0x2F) return true;
    if (type == 0x51) {
      if (timebase_.smpte()) return true;
      const std::uint32_t microsecondsPerBeat = static_cast<std::uint32_t>(payload[0]) << 16 |
                                                static_cast<std::uint32_t>(payload[1]) << 8 | payload[2];
      // A tempo of 0 microseconds per beat has no finite tempo; it is skipped.
      if (microsecondsPerBeat == 0) return true;
      const ExtendedTempoEvent tempo{60'000'000.0 / microsecondsPerBeat};
      add(*to_.tempo, kMusicEventType_ExtendedTempo, recordOf(tempo));
      return true;
    }
    const MIDIMetaEvent head{type, 0, 0, 0, static_cast<std::uint32_t>(payload.size()), {0}};
    add(isTempoMapMeta(type) ? *to_.tempo : *to_.other, kMusicEventType_Meta,
        recordWithPayload(head, offsetof(MIDIMetaEvent, data), {}, payload));
    return true;
  }

  template <typename Record>
  static std::span<const std::uint8_t> recordOf(const Record& record) {
    return {reinterpret_cast<const std::uint8_t*>(&record), sizeof record};
  }

  // The lists have their room already (makeRoom).
  void add(Events& events, MusicEventType type, std::span<const std::uint8_t> record) {
    events.push_back(makeEvent(timebase_.beats(tick_), type, record.data(), static_cast<std::uint32_t>(record.size())));
  }

  // A note struck and not yet ended: where it is in its channel's events, and its tick.
  struct OpenNote {
    std::size_t index;
    std::uint64_t tick;
  };

  void setDuration(std::uint8_t channel, const OpenNote& note, std::uint64_t endTick) {
    const float duration = static_cast<float>(timebase_.beats(endTick) - timebase_.beats(note.tick));
    std::memcpy((*to_.channels[channel])[note.index].record.data() + offsetof(MIDINoteMessage, duration), &duration,
                sizeof duration);
  }

  const Destinations& to_;
  const Timebase& timebase_;
  std::uint64_t tick_ = 0;
  std::unordered_map<std::uint16_t, std::deque<OpenNote>> openNotes_;
};

// How many events a track chunk adds to each of its destinations, counted in a first pass over it, which makes the
// same choices as TrackParser without making the events.
struct ChunkCounts {
  std::size_t tempo = 0;
  std::array<std::size_t, 16> channels{};
  std::size_t other = 0;

  std::size_t total() const { return std::accumulate(channels.begin(), channels.end(), tempo + other); }
};

ChunkCounts countEvents(std::span<const std::uint8_t> chunk, bool smpte) {
  ChunkCounts counts;
  midifile::track_scan scan(chunk);
  midifile::track_event event;
  midifile::lost_bytes lost;
  for (;;) {
    const midifile::track_scan::step step = scan.next(event, lost);
    if (step == midifile::track_scan::step::end) break;
    if (step == midifile::track_scan::step::lost) continue;
    if (event.status < 0xF0) {
      const std::uint8_t kind = event.status & 0xF0;
      // A note's end makes no event of its own.
      if (kind == 0x80 || (kind == 0x90 && event.data[1] == 0)) continue;
      ++counts.channels[event.status & 0x0F];
    } else if (event.status != 0xFF) {
      ++counts.other;
    } else if (event.meta_type == 0x2F) {
      break;
    } else if (midifile::meta_length_is_wrong(event.meta_type, event.payload.size())) {
      continue;
    } else if (event.meta_type == 0x51) {
      const auto& p = event.payload;
      if (!smpte && (p[0] | p[1] | p[2]) != 0) ++counts.tempo;
    } else {
      ++(isTempoMapMeta(event.meta_type) ? counts.tempo : counts.other);
    }
  }
  return counts;
}

// Gives each list of a chunk's destinations room for the events the chunk adds to it before they are read: a list
// that is still empty gets exactly its room, so that a list never holds more than it needs nor moves while it
// grows; one fed by earlier chunks too (the tempo map, a channel's track) at least doubles, so that it moves seldom.
void makeRoom(const Destinations& to, const ChunkCounts& counts) {
  std::array<std::pair<Events*, std::size_t>, 18> lists{};
  std::size_t used = 0;
  const auto addTo = [&](Events* events, std::size_t count) {
    if (count == 0) return;
    for (std::size_t i = 0; i < used; ++i) {
      if (lists[i].first == events) {
        lists[i].second += count;
        return;
      }
    }
    lists[used++] = {events, count};
  };
  addTo(to.tempo, counts.tempo);
  for (std::size_t channel = 0; channel < 16; ++channel) addTo(to.channels[channel], counts.channels[channel]);
  addTo(to.other, counts.other);
  for (std::size_t i = 0; i < used; ++i) {
    Events& events = *lists[i].first;
    const std::size_t needed = events.size() + lists[i].second;
    if (needed <= events.capacity()) continue;
    moveToRoom(events, events.empty() ? needed : std::max(needed, 2 * events.capacity()));
  }
}

// The song's tracks from the events read: for channels-to-tracks, one for each channel used, in channel order, then
// one for the other events, if any; for preserve-tracks, one for each file track but a first one that only fed the
// tempo map in a format 1 file. A song track fed by several file tracks (and the tempo map) is then ordered by
// time, events of one time in file order. A list fed by several chunks is then cut to its size: grown chunk by
// chunk, it may hold twice what it needs.
class SongTracks {
 public:
  explicit SongTracks(MusicSequenceLoadFlags flags)
      : byChannel_((flags & kMusicSequenceLoadSMF_ChannelsToTracks) != 0) {}

  // Where the events of the next track chunk go.
  Destinations nextChunk(ParsedSong& song) {
    Destinations to{&song.tempoEvents, {}, &other_};
    if (byChannel_) {
      for (std::size_t channel = 0; channel < 16; ++channel) to.channels[channel] = &channels_[channel];
    } else {
      Events& events = song.tracks.emplace_back();
      to.channels.fill(&events);
      to.other = &events;
    }
    return to;
  }

  void finish(std::uint16_t format, ParsedSong& song) {
    if (byChannel_) {
      for (Events& events : channels_) {
        if (!events.empty()) song.tracks.push_back(std::move(events));
      }
      if (!other_.empty()) song.tracks.push_back(std::move(other_));
    } else if (format == 1 && !song.tracks.empty() && song.tracks.front().empty()) {
      song.tracks.erase(song.tracks.begin());
    }
    const auto byTime = [](const StoredEvent& a, const StoredEvent& b) { return a.time < b.time; };
    const auto order = [&](Events& events) {
      if (!std::is_sorted(events.begin(), events.end(), byTime)) std::stable_sort(events.begin(), events.end(), byTime);
      if (events.capacity() > events.size()) moveToRoom(events, events.size());
    };
    order(song.tempoEvents);
    for (Events& events : song.tracks) order(events);
  }

 private:
  bool byChannel_;
  std::array<Events, 16> channels_;
  Events other_;
};

// "track 3 of 4 is missing", "tracks 3 and 4 of 4 are missing", "tracks 2 to 4 of 4 are missing".
std::string missingTracks(std::size_t first, std::size_t declared) {
  const std::string of = " of " + std::to_string(declared);
  if (first == declared) return "track " + std::to_string(first) + of + " is missing";
  const char* joint = first + 1 == declared ? " and " : " to ";
  return "tracks " + std::to_string(first) + joint + std::to_string(declared) + of + " are missing";
}

OSStatus refuse(std::string& fault, std::string text) {
  fault = std::move(text);
  return kMalformed;
}

}  // namespace

OSStatus readStandardMidiFile(std::span<const std::uint8_t> bytes, MusicSequenceLoadFlags flags, ParsedSong& song,
                              std::string& fault, const std::stop_token& stop) {
  fault.clear();
  if (bytes.size() > kMaxPayloadBytes) {
    return refuse(fault, "is larger than " + std::to_string(kMaxPayloadBytes) + " bytes");
  }
  if (bytes.empty()) return refuse(fault, "is empty");
  ByteReader in(bytes);
  auto id = in.take(4);
  if (!id || !std::equal(id->begin(), id->end(), "MThd")) return refuse(fault, "is not a standard MIDI file");
  auto headerLength = in.bigEndian(4);
  const std::size_t headerEnd = 8 + std::max<std::size_t>(6, headerLength.value_or(6));
  if (bytes.size() < headerEnd) {
    return refuse(fault, "is cut short (" + std::to_string(bytes.size()) + " of " + std::to_string(headerEnd) +
                             " bytes)");
  }
  if (*headerLength < 6) {
    return refuse(fault, "is damaged (its header has " + std::to_string(*headerLength) + " bytes, not 6)");
  }
  auto header = in.take(*headerLength);
  ByteReader headerIn(*header);
  const auto format = headerIn.bigEndian(2);
  const auto declaredTracks = headerIn.bigEndian(2);
  const auto division = headerIn.bigEndian(2);
  if (*format > 2) return refuse(fault, "is damaged (its header gives format " + std::to_string(*format) + ")");
  std::string timebaseFault;
  const auto timebase = Timebase::fromDivision(static_cast<std::uint16_t>(*division), timebaseFault);
  if (!timebase) return refuse(fault, "is damaged (" + timebaseFault + ")");

  // A file that ends early plays the tracks it holds, each up to its last whole event, and bytes that are not a
  // well-formed event are passed over: cutShort and damaged name what is lost.
  std::vector<std::string> cutShort;
  midifile::damage_list damaged;
  const auto trackName = [&](std::size_t index) {
    return "track " + std::to_string(index + 1) + " of " + std::to_string(*declaredTracks);
  };
  ParsedSong parsed;
  parsed.timeResolution = timebase->resolution();
  SongTracks tracks(flags);
  std::size_t tracksRead = 0;
  std::size_t eventsHeld = 0;
  while (tracksRead < *declaredTracks) {
    if (in.remaining() < 8) {
      cutShort.push_back(missingTracks(tracksRead + 1, *declaredTracks));
      break;
    }
    const std::size_t chunkStart = in.position() + 8;
    auto chunkId = in.take(4);
    const std::uint32_t chunkLength = *in.bigEndian(4);
    const bool cut = chunkLength > in.remaining();
    auto chunk = in.take(cut ? in.remaining() : chunkLength);
    const bool isTrack = std::equal(chunkId->begin(), chunkId->end(), "MTrk");
    if (isTrack) {
      const std::size_t index = tracksRead++;
      const ChunkCounts counts = countEvents(*chunk, timebase->smpte());
      eventsHeld += counts.total();
      if (eventsHeld > kMaxSongEvents) {
        return refuse(fault, "holds more than " + std::to_string(kMaxSongEvents) +
                                 " events, the most a song may hold");
      }
      const Destinations to = tracks.nextChunk(parsed);
      makeRoom(to, counts);
      TrackParser parser(to, *timebase);
      if (!parser.parse(*chunk, cut, chunkStart, index + 1, *declaredTracks, damaged, stop)) {
        return refuse(fault, kCalledOff);
      }
      if (cut) {
        cutShort.push_back(trackName(index) + ": its length says " + std::to_string(chunkLength) + " bytes, " +
                           std::to_string(chunk->size()) + " are there");
      }
    }
    if (cut) {
      if (tracksRead < *declaredTracks) cutShort.push_back(missingTracks(tracksRead + 1, *declaredTracks));
      break;
    }
  }
  if (tracksRead == 0 && *declaredTracks > 0) {
    return refuse(fault, *declaredTracks == 1 ? std::string("is cut short (its one track is not there)")
                                              : "is cut short (none of its " + std::to_string(*declaredTracks) +
                                                    " tracks is there)");
  }

  tracks.finish(static_cast<std::uint16_t>(*format), parsed);
  song = std::move(parsed);
  std::string cut;
  for (const std::string& part : cutShort) cut += (cut.empty() ? "" : "; ") + part;
  if (!damaged.empty()) {
    fault = "is damaged (" + damaged.text() + ")" + (cut.empty() ? "" : " and cut short (" + cut + ")");
  } else if (!cut.empty()) {
    fault = "is cut short (" + cut + ")";
  }
  return noErr;
}

}  // namespace musicsequence
