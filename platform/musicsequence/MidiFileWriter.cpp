#include "platform/musicsequence/MidiFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/musicsequence/LargePages.h"
#include "platform/musicsequence/SongSchedule.h"
#include "platform/musicsequence/TrackMessageOrder.h"

namespace musicsequence {

namespace {

// The longest time between two events of a track: a four-byte variable-length quantity.
constexpr std::uint64_t kMaxDeltaTicks = 0x0FFFFFFF;
// The latest tick a track may reach: where a double still counts every tick.
constexpr double kMaxTick = 9007199254740992.0;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}


// A chunk of bytes with a leading length: F0 or F7 escapes and meta payloads.
void appendWithLength(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::uint32_t length) {
  appendVariableLength(out, length);
  out.insert(out.end(), data, data + length);
}

std::uint8_t systemDataBytes(std::uint8_t status) {
  switch (status) {
    case 0xF1: case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
  }
}

template <typename Record>
Record head(const StoredEvent& event) {
  Record record;
  std::memcpy(&record, event.record.data(), sizeof record);
  return record;
}

// Writes one track chunk, its events in the order a song's messages go out, as they are added: only the notes
// sounding at once wait (TrackMessageOrder), never the whole track.
class TrackWriter {
 public:
  TrackWriter(double ticksPerBeat, std::vector<std::uint8_t>& file) : ticksPerBeat_(ticksPerBeat), file_(file) {
    file_.insert(file_.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    chunkStart_ = file_.size();
  }

  std::optional<std::uint64_t> tickOf(double beats) const { return fits(tickAt(beats, ticksPerBeat_)); }

  static std::optional<std::uint64_t> fits(double ticks) {
    if (!(ticks >= 0.0 && ticks <= kMaxTick)) return std::nullopt;
    return static_cast<std::uint64_t>(ticks);
  }

  // False when a time lies beyond what a file counts.
  bool add(const StoredEvent& event) {
    if (!tickOf(event.time)) return false;
    const std::uint8_t* payload = event.record.data();
    std::vector<std::uint8_t>& bytes = scratch_;
    bytes.clear();
    switch (event.type) {
      case kMusicEventType_MIDINoteMessage: {
        const auto note = head<MIDINoteMessage>(event);
        const auto key = static_cast<std::uint8_t>(note.note & 0x7F);
        const NoteKeys keys = noteKeys(event.time, note.duration, ticksPerBeat_, note.channel, key, order_);
        if (!fits(keys.off.moment)) return false;
        messages_.add({keys.on, {keys.on.status, key, static_cast<std::uint8_t>(note.velocity & 0x7F)}});
        messages_.add({keys.off, {keys.off.status, key, static_cast<std::uint8_t>(note.releaseVelocity & 0x7F)}});
        return writeReady(false);
      }
      case kMusicEventType_MIDIChannelMessage: {
        const auto message = head<MIDIChannelMessage>(event);
        if (message.status < 0x80) return true;
        if (message.status < 0xF0) {
          const std::uint8_t kind = message.status & 0xF0;
          bytes = {message.status, static_cast<std::uint8_t>(message.data1 & 0x7F)};
          if (kind != 0xC0 && kind != 0xD0) bytes.push_back(message.data2 & 0x7F);
        } else {
          const std::uint8_t escaped[3] = {message.status, static_cast<std::uint8_t>(message.data1 & 0x7F),
                                           static_cast<std::uint8_t>(message.data2 & 0x7F)};
          bytes.push_back(0xF7);
          appendWithLength(bytes, escaped, 1u + systemDataBytes(message.status));
        }
        break;
      }
      case kMusicEventType_MIDIRawData: {
        const auto raw = head<MIDIRawData>(event);
        const std::uint8_t* data = payload + offsetof(MIDIRawData, data);
        if (raw.length > 0 && data[0] == 0xF0) {
          bytes.push_back(0xF0);
          appendWithLength(bytes, data + 1, raw.length - 1);
        } else {
          bytes.push_back(0xF7);
          appendWithLength(bytes, data, raw.length);
        }
        break;
      }
      case kMusicEventType_Meta: {
        const auto meta = head<MIDIMetaEvent>(event);
        if (meta.metaEventType == 0x2F || (meta.metaEventType & 0x80)) return true;
        bytes = {0xFF, meta.metaEventType};
        appendWithLength(bytes, payload + offsetof(MIDIMetaEvent, data), meta.dataLength);
        break;
      }
      case kMusicEventType_ExtendedTempo: {
        const auto tempo = head<ExtendedTempoEvent>(event);
        const double microseconds = std::clamp(std::round(60'000'000.0 / tempo.bpm), 1.0, double{0xFFFFFF});
        bytes = {0xFF, 0x51, 0x03};
        appendBigEndian(bytes, static_cast<std::uint32_t>(microseconds), 3);
        break;
      }
      default:
        return true;
    }
    messages_.add({messageKey(event.time, ticksPerBeat_, bytes[0], order_), MessageBytes(bytes)});
    return writeReady(false);
  }

  // The rest of the track's events and its end; false as add.
  bool finish(double lengthBeats) {
    auto endTick = tickOf(lengthBeats);
    if (!endTick || !writeReady(true)) return false;
    if (std::max(now_, *endTick) - now_ > kMaxDeltaTicks) return false;
    appendVariableLength(file_, static_cast<std::uint32_t>(std::max(now_, *endTick) - now_));
    file_.insert(file_.end(), {0xFF, 0x2F, 0x00});
    const std::size_t length = file_.size() - chunkStart_;
    for (std::size_t i = 0; i < 4; ++i) file_[chunkStart_ - 4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return true;
  }

 private:
  // Writes each event whose turn has come; false for a time between two events that no delta counts.
  bool writeReady(bool trackDone) {
    while (messages_.ready(trackDone)) {
      const KeyedMessage message = messages_.take();
      const std::uint64_t tick = *fits(message.key.moment);
      if (tick - now_ > kMaxDeltaTicks) return false;
      // A delta of at most four bytes and the message.
      const std::size_t bytes = 4 + message.bytes.size();
      if (file_.capacity() - file_.size() < bytes)
        moveToRoom(file_, std::max(2 * file_.capacity(), file_.size() + bytes));
      appendVariableLength(file_, static_cast<std::uint32_t>(tick - now_));
      now_ = tick;
      for (const std::uint8_t byte : message.bytes) file_.push_back(byte);
    }
    return true;
  }

  double ticksPerBeat_;
  std::vector<std::uint8_t>& file_;
  std::size_t chunkStart_ = 0;  // where the chunk's events begin in file_, after its length
  std::uint64_t now_ = 0;       // the tick of the last event written
  TrackMessageOrder messages_;
  std::vector<std::uint8_t> scratch_;  // the bytes of the event being added
  std::uint32_t order_ = 0;
};

}  // namespace

void appendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

OSStatus writeStandardMidiFile(const SequenceData& sequence, std::int16_t resolution, std::vector<std::uint8_t>& file) {
  if (resolution < 0) return kAudio_ParamError;
  const std::int16_t ticksPerBeat = resolution == 0 ? sequence.timeResolution : resolution;
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
  appendBigEndian(out, 6, 4);
  appendBigEndian(out, 1, 2);
  if (sequence.tracks.size() + 1 > 0xFFFF) return kAudio_ParamError;
  appendBigEndian(out, static_cast<std::uint32_t>(sequence.tracks.size() + 1), 2);
  appendBigEndian(out, static_cast<std::uint32_t>(ticksPerBeat), 2);

  auto writeTrack = [&](const TrackData& track) {
    TrackWriter writer(ticksPerBeat, out);
    for (const StoredEvent& event : track.events) {
      if (!writer.add(event)) return false;
    }
    return writer.finish(trackLength(track));
  };
  if (!writeTrack(sequence.tempoTrack)) return kAudio_ParamError;
  for (const auto& track : sequence.tracks) {
    if (!writeTrack(*track)) return kAudio_ParamError;
  }
  file = std::move(out);
  return noErr;
}

}  // namespace musicsequence
