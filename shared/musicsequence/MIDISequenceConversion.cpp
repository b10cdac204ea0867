/*
 * Converts the sequence's event tree into render-event lists for a sample rate, in two forms. The
 * rich form passes every track's nodes to a RowBuilder, which makes rows for notes, channel
 * messages, meta and user events and keys each one through a shared SongPlaces. finish sorts the
 * rows by those keys, drops rows past the last sounding moment and appends release messages for
 * every channel used. Tempo markers are then merged in by sample time, and ids are numbered. The
 * plain form builds fixed three-byte AUMIDIEvent records through PlainRowBuilder and stable-sorts
 * them by sample time.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "platform/foundation/NumberText.h"
#include "platform/foundation/StopChecks.h"
#include "platform/musicsequence/SequenceData.h"
#include "platform/musicsequence/SongSchedule.h"
#include "shared/globals/Print.h"
#include "shared/midievents/MIDIConstants.h"
#include "shared/musicsequence/MIDISequence.h"
#include "shared/musicsequence/SampleTimeGrid.h"

namespace {

using EventList = std::vector<std::shared_ptr<AUMIDIEventEx>>;
using foundation::numberText;

// Channels live in the low nibble of a status byte, so 0 to 15 are the only ones a message can
// carry; channelFits refuses anything above.
constexpr std::uint8_t kHighestChannel = 15;
// The head of a meta row: the internal meta status, the meta type, a zero byte.
constexpr std::size_t kMetaRowHeadBytes = 3;

// Used by finish to log rows whose status byte is zero.
std::string describe(const AUMIDIEventEx& record) {
  const AUMIDIEvent& header = *record.pEvent();
  return "AUMIDIEventEx(sampleTime: " + std::to_string(header.eventSampleTime) +
         ", type: " + std::to_string(header.eventType) + ", cable: " + std::to_string(header.cable) +
         ", length: " + std::to_string(record.length()) + ", data: " + record.toHex() + ")";
}

void logSampleTimeRefused(double beats) {
  safeprint("error: sample time of event at beat " + numberText(beats) + " does not fit 64 bits.");
}

// An empty result means the event's time cannot be placed on the grid; every caller then skips the
// event, and this logs it once.
std::optional<AUEventSampleTime> sampleTimeAt(double samplesPerBeat, double beats) {
  const auto time = beatsToSampleTime(samplesPerBeat, beats);
  if (!time) logSampleTimeRefused(beats);
  return time;
}

// Notes and channel messages with a channel above 15 are logged and dropped by their callers.
bool channelFits(const EventNode& node) {
  if (node.channel <= kHighestChannel) return true;
  safeprint("error: channel " + std::to_string(node.channel) + " of event is not a MIDI channel.");
  return false;
}

using musicsequence::NoteKeys;
using musicsequence::SongOrderKey;

// Where the rows of a song stand in it: its moments in ticks of the sequence's resolution, ordered as every player of
// a song orders them (musicsequence::goesBefore), and its end.
class SongPlaces {
 public:
  explicit SongPlaces(double ticksPerBeat) : ticksPerBeat_(ticksPerBeat) {}

  // The key pair for a note's on and off; note, message and end all draw on the same order_
  // counter, so the keys of one song share one sequence of tie-breaking numbers.
  NoteKeys note(const MidiNoteEvent& note) {
    return musicsequence::noteKeys(note.position, note.duration, ticksPerBeat_, note.channel, note.number, order_);
  }
  SongOrderKey message(double beats, std::uint8_t status) {
    return musicsequence::messageKey(beats, ticksPerBeat_, status, order_);
  }
  // Moments are kept in ticks, so dividing by ticks per beat gives beats: moment 960 at 480 ticks
  // per beat is beat 2.
  double beatsOf(const SongOrderKey& key) const { return key.moment / ticksPerBeat_; }

  // A message that sounds (a note, a channel message, system exclusive) sets the song's end at its moment.
  void sounds(const SongOrderKey& key) {
    // The optional tells "no sounding message yet" apart from one at tick 0, so the first sounding
    // message always sets the end.
    if (!endTick_ || key.moment > *endTick_) endTick_ = key.moment;
    // Only channel-voice statuses 0x80 to 0xEF mark a channel: 0x93 sets bit 3 (0x0008). System
    // exclusive moves the end but marks no channel.
    if (key.status >= 0x80 && key.status < 0xF0) channels_ |= static_cast<std::uint16_t>(1u << (key.status & 0x0F));
  }
  // The moment of the song's last sounding message; 0 for a song without one.
  double endTick() const { return endTick_.value_or(0.0); }
  std::uint16_t channels() const { return channels_; }
  // Each call takes a fresh order number, so several release keys at the same end tick stay
  // distinct.
  SongOrderKey end(std::uint8_t status) {
    return {endTick(), musicsequence::MomentRank::EndOfSong, status, 0, order_++};
  }

 private:
  double ticksPerBeat_;
  std::uint32_t order_ = 0;
  std::optional<double> endTick_;
  std::uint16_t channels_ = 0;
};

double ticksPerBeatOf(const MusicSequence& sequence) {
  // Without a platform sequence, 480 ticks per beat is used.
  return sequence ? sequence->timeResolution : 480.0;
}

struct NoteTimes {
  AUEventSampleTime on;
  AUEventSampleTime off;
};

// The sample times of a note's on and off on the grid; none, with a log line, when they do not fit.
std::optional<NoteTimes> noteTimes(const MidiNoteEvent& note, const NoteKeys& keys, const SongPlaces& places,
                                   double samplesPerBeat) {
  if (!channelFits(note)) return std::nullopt;
  const auto on = sampleTimeAt(samplesPerBeat, places.beatsOf(keys.on));
  if (!on) return std::nullopt;
  // Checked here rather than through sampleTimeAt so that the log names the note's own end beat,
  // position plus duration.
  const auto off = beatsToSampleTime(samplesPerBeat, places.beatsOf(keys.off));
  if (!off) {
    logSampleTimeRefused(note.position + note.duration);
    return std::nullopt;
  }
  return NoteTimes{*on, *off};
}

// A channel message other than a note: its bytes and how many of them the message has.
struct ChannelRow {
  std::array<std::uint8_t, 3> bytes;
  std::uint32_t count;
};

// Notes, meta, user and other nodes yield nothing here. Two-byte kinds (program change, channel
// pressure) carry an unused 0 as their third byte, and pitch bend puts its msb before its lsb.
std::optional<ChannelRow> channelRow(const std::shared_ptr<EventNode>& node) {
  if (const auto program = eventCast<MidiProgramChangeEvent>(node)) {
    return ChannelRow{{program->getStausByte(), program->value, 0}, 2};
  }
  if (const auto controller = eventCast<MidiControllerEvent>(node)) {
    return ChannelRow{{controller->getStausByte(), controller->number, controller->value}, 3};
  }
  if (const auto bend = eventCast<MidiPitchBendEvent>(node)) {
    return ChannelRow{{bend->getStausByte(), bend->bend.msb, bend->bend.lsb}, 3};
  }
  if (const auto pressure = eventCast<MidiChannelPressureEvent>(node)) {
    return ChannelRow{{pressure->getStausByte(), pressure->value, 0}, 2};
  }
  if (const auto poly = eventCast<MidiPolyPressureEvent>(node)) {
    return ChannelRow{{poly->getStausByte(), poly->number, poly->value}, 3};
  }
  return std::nullopt;
}

struct KeyedRow {
  SongOrderKey key;
  std::shared_ptr<AUMIDIEventEx> row;
};

// The records of the tree's events, one or two per event, placed in the song.
class RowBuilder {
 public:
  RowBuilder(SongPlaces& places, double samplesPerBeat, std::uint8_t cable)
      : places_(places), samplesPerBeat_(samplesPerBeat), cable_(cable) {}

  // The order of the checks decides the row form: notes first, then two- and three-byte channel
  // messages, meta, and user events.
  void add(const std::shared_ptr<EventNode>& node) {
    if (const auto note = eventCast<MidiNoteEvent>(node)) return addNote(*note);
    if (const auto row = channelRow(node)) return addChannelRow(*node, row->bytes, row->count);
    if (const auto meta = eventCast<MetaEvent>(node)) return addMeta(*meta);
    if (const auto user = eventCast<UserEvent>(node)) return addUser(*user);
    // No MIDI form: a row of zeros, kept and logged after sorting.
    if (sampleTimeAt(node->position)) append(makeRow({0, 0, 0}, 3), places_.message(node->position, 0), false);
  }

  // The rows in the song's order up to its end, which releases every channel the song uses.
  std::vector<KeyedRow> finish() {
    // Sorting by song key rather than sample time keeps the order every player of the song uses
    // for events at the same moment.
    std::sort(rows_.begin(), rows_.end(),
              [](const KeyedRow& a, const KeyedRow& b) { return musicsequence::goesBefore(a.key, b.key); });
    for (const KeyedRow& row : rows_) {
      // Zero-status rows come from nodes without a MIDI form; they are logged but kept unless they
      // lie past the end.
      if (row.row->length() > 0 && row.row->data()[0] == 0) safeprint("INVALID EVENT (status): " + describe(*row.row));
    }
    // Non-sounding rows (meta, zero rows) after the last sounding moment are dropped. A song with
    // no sounding row keeps only rows at tick 0.
    std::erase_if(rows_, [&](const KeyedRow& row) { return row.key.moment > places_.endTick(); });
    // Appended after the sort and the trimming, so the release rows always come last and are never
    // trimmed. They do not sound, so they change neither the end nor the channel mask.
    for (const auto& bytes : musicsequence::releaseMessages(places_.channels(), false))
      append(makeRow(bytes, 3), places_.end(bytes[0]), false);
    // The builder's rows are moved out, so finish is meant to be called once.
    return std::move(rows_);
  }

 private:
  std::optional<AUEventSampleTime> sampleTimeAt(double beats) const { return ::sampleTimeAt(samplesPerBeat_, beats); }

  std::shared_ptr<AUMIDIEventEx> makeRow(std::array<std::uint8_t, 3> bytes, std::uint32_t count) const {
    return std::make_shared<AUMIDIEventEx>(AURenderEventMIDI, bytes.data(), count, 0);
  }

  // The row takes the time of its moment on the grid.
  void append(std::shared_ptr<AUMIDIEventEx> row, const SongOrderKey& key, bool sounds) {
    const double beats = places_.beatsOf(key);
    // Callers check beforehand that their event's time fits the grid; if the key's beat still does
    // not fit, the row falls back to sample time 0.
    row->pEvent()->eventSampleTime = beatsToSampleTime(samplesPerBeat_, beats).value_or(0);
    row->pEvent()->cable = cable_;
    row->beats = beats;
    if (sounds) places_.sounds(key);
    rows_.push_back({key, std::move(row)});
  }

  void addNote(const MidiNoteEvent& note) {
    const NoteKeys keys = places_.note(note);
    // noteTimes checks both the channel and the on and off times; its values are not used, because
    // append takes each row's time from its key.
    if (!noteTimes(note, keys, places_, samplesPerBeat_)) return;
    auto noteOn = makeRow({note.getStausByte(), note.number, note.velocity}, 3);
    // The note-on row carries the duration in beats; the off row does not.
    noteOn->duration = note.duration;
    append(std::move(noteOn), keys.on, true);
    // The note-off status is 0x80 plus the channel, e.g. 0x82 for channel 2.
    append(makeRow({static_cast<std::uint8_t>(STATUS_NOTEOFF + note.channel), note.number, note.releaseVelocity}, 3),
           keys.off, true);
  }

  void addChannelRow(const EventNode& node, std::array<std::uint8_t, 3> bytes, std::uint32_t count) {
    if (!channelFits(node) || !sampleTimeAt(node.position)) return;
    append(makeRow(bytes, count), places_.message(node.position, bytes[0]), true);
  }

  void addMeta(const MetaEvent& meta) {
    if (meta.data.empty()) {
      safeprint("error: data count of meta is zero.");
      return;
    }
    if (meta.length == 0) {
      safeprint("error: meta length is smaller than 1.");
      return;
    }
    // A meta row is its 3 head bytes plus the whole payload, and it must fit the render event's
    // data.
    if (kMetaRowHeadBytes + meta.data.size() > AUMIDIEventEx::kMaxDataCount) {
      safeprint("error: meta event of " + std::to_string(meta.data.size()) + " bytes does not fit a render event.");
      return;
    }
    if (!sampleTimeAt(meta.position)) return;
    std::vector<std::uint8_t> bytes(kMetaRowHeadBytes + meta.data.size());
    bytes[0] = STATUS_META;
    bytes[1] = meta.type;
    std::copy(meta.data.begin(), meta.data.end(), bytes.begin() + kMetaRowHeadBytes);
    auto row = std::make_shared<AUMIDIEventEx>(bytes);
    row->meta = meta.type;
    // Meta rows do not sound, so a meta event alone never extends the song.
    append(std::move(row), places_.message(meta.position, STATUS_META), false);
  }

  void addUser(const UserEvent& user) {
    const bool isSysEx = user.isA<SystemExclusiveEvent>();
    // Every user event is logged and dumped before it is checked, including the ones refused
    // below.
    safeprint((isSysEx ? " S Y S E X : length = " : " U S E R E V E N T : length = ") + std::to_string(user.length));
    user.dumpout();
    if (user.data.empty()) {
      safeprint("error: data count of user event is zero.");
      return;
    }
    // The first data byte becomes the row's status and the key's status, so zero is refused.
    if (user.data.front() == 0) {
      safeprint("error: data of user event is 0.");
      return;
    }
    if (user.length == 0) {
      safeprint("error: user event length is smaller than 1.");
      return;
    }
    // A message cut to fit would leave without its end: refuse it whole.
    if (user.data.size() > AUMIDIEventEx::kMaxDataCount) {
      safeprint("error: user event of " + std::to_string(user.data.size()) + " bytes does not fit a render event.");
      return;
    }
    if (!sampleTimeAt(user.position)) return;
    // User rows sound: system exclusive moves the end. A first byte from 0x80 to 0xEF also marks
    // that channel as used.
    append(std::make_shared<AUMIDIEventEx>(user.data), places_.message(user.position, user.data.front()), true);
  }

  SongPlaces& places_;
  double samplesPerBeat_;
  std::uint8_t cable_;
  std::vector<KeyedRow> rows_;
};

std::string describe(const AUMIDIEvent& record) {
  return "AUMIDIEvent(sampleTime: " + std::to_string(record.eventSampleTime) +
         ", type: " + std::to_string(record.eventType) + ", cable: " + std::to_string(record.cable) +
         ", length: " + std::to_string(record.length) + ", data: " + std::to_string(record.data[0]) + " " +
         std::to_string(record.data[1]) + " " + std::to_string(record.data[2]) + ")";
}

// The plain form's rows: three-byte records on cable 0, meta and user events as bare markers of their kind.
class PlainRowBuilder {
 public:
  // Its SongPlaces serves only to key notes; the plain form does no end trimming and adds no
  // release messages.
  PlainRowBuilder(std::vector<AUMIDIEvent>& list, double samplesPerBeat, double ticksPerBeat)
      : list_(list), samplesPerBeat_(samplesPerBeat), places_(ticksPerBeat) {}

  void add(const std::shared_ptr<EventNode>& node) {
    if (const auto note = eventCast<MidiNoteEvent>(node)) {
      if (const auto times = noteTimes(*note, places_.note(*note), places_, samplesPerBeat_)) {
        // In the plain form the note-off always has velocity 0, not the note's release velocity.
        append(AURenderEventMIDI, {note->getStausByte(), note->number, note->velocity}, times->on);
        append(AURenderEventMIDI, {static_cast<std::uint8_t>(STATUS_NOTEOFF + note->channel), note->number, 0},
               times->off);
      }
      return;
    }
    if (const auto row = channelRow(node)) {
      if (channelFits(*node)) appendAt(AURenderEventMIDI, row->bytes, node->position);
      return;
    }
    if (const auto meta = eventCast<MetaEvent>(node)) {
      // Only the meta type is kept; the payload is not copied.
      if (carriesData(*meta)) appendAt(AURenderEventMIDI, {STATUS_META, meta->type, 0}, meta->position);
      return;
    }
    if (const auto user = eventCast<UserEvent>(node)) {
      // This record keeps the SysEx type, so the type check after sorting reports it.
      if (carriesData(*user)) appendAt(AURenderEventMIDISysEx, {SystemExclusiveEvent::start, 0, 0}, user->position);
      return;
    }
    // A node of no handled kind adds no record.
    safeprint("stop");
  }

 private:
  // Meta events reach this through their UserEvent base; all three conditions match the checks
  // that RowBuilder logs.
  static bool carriesData(const UserEvent& event) {
    return !event.data.empty() && event.data.front() != 0 && event.length != 0;
  }

  void appendAt(AURenderEventType type, std::array<std::uint8_t, 3> bytes, double beats) {
    if (const auto time = sampleTimeAt(samplesPerBeat_, beats)) append(type, bytes, *time);
  }

  void append(AURenderEventType type, std::array<std::uint8_t, 3> bytes, AUEventSampleTime time) {
    // Every plain record is on cable 0 with a length of 3.
    list_.push_back(AUMIDIEvent{nullptr, time, type, 0, 3, 0, {bytes[0], bytes[1], bytes[2]}});
  }

  std::vector<AUMIDIEvent>& list_;
  double samplesPerBeat_;
  SongPlaces places_;
};

}  // namespace

std::vector<std::shared_ptr<AUMIDIEventEx>> MIDISequence::nodesToAUMIDIEvent(double samplerate, std::uint8_t cable) {
  EventList sorted;
  // Without a tree the list is empty; a stop request also returns it empty, since nothing has been
  // added yet.
  if (!sequenceNode) return sorted;
  EventList markers;
  if (const auto tempoTrack = getTempoTrack()) markers = getTempoEvents(*tempoTrack, samplerate);

  SongPlaces places(ticksPerBeatOf(musicSequence));
  RowBuilder rows(places, samplesPerBeatAt(samplerate), cable);
  std::size_t done = 0;
  for (const auto& track : sequenceNode->tracks) {
    for (const auto& node : track->events) {
      // The count runs across all tracks, so the stop check sees the total number of nodes
      // handled.
      if (foundation::stopsAt(stop_, done++)) return sorted;
      rows.add(node);
    }
  }
  const std::vector<KeyedRow> ordered = rows.finish();

  // The rows come in the song's order, which keeps their sample times in order; a tempo marker goes before the rows
  // of its sample time, and none after the song's end.
  const AUEventSampleTime end = ordered.empty() ? 0 : ordered.back().row->pEvent()->eventSampleTime;
  std::erase_if(markers, [&](const auto& marker) { return marker->pEvent()->eventSampleTime > end; });
  sorted.reserve(markers.size() + ordered.size());
  auto marker = markers.begin();
  for (const KeyedRow& row : ordered) {
    // Markers at the same sample time as a row go before it.
    for (; marker != markers.end() && (*marker)->pEvent()->eventSampleTime <= row.row->pEvent()->eventSampleTime;
         ++marker)
      sorted.push_back(std::move(*marker));
    sorted.push_back(row.row);
  }
  for (; marker != markers.end(); ++marker) sorted.push_back(std::move(*marker));
  // Ids follow the final merged order, starting at 0.
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i]->id = static_cast<std::int64_t>(i);
  return sorted;
}

// The plain form takes no cable and has no stop check.
std::vector<AUMIDIEvent> MIDISequence::nodesToAUMIDIEvent(double samplerate) {
  std::vector<AUMIDIEvent> list;
  if (!sequenceNode) return list;
  PlainRowBuilder rows(list, samplesPerBeatAt(samplerate), ticksPerBeatOf(musicSequence));
  for (const auto& track : sequenceNode->tracks) {
    for (const auto& node : track->events) rows.add(node);
  }
  // A stable sort keeps the order of insertion among records with equal sample time, so a
  // zero-length note's on still precedes its off.
  std::stable_sort(list.begin(), list.end(),
                   [](const AUMIDIEvent& a, const AUMIDIEvent& b) { return a.eventSampleTime < b.eventSampleTime; });
  for (const AUMIDIEvent& record : list) {
    if (record.data[0] == 0) safeprint("INVALID EVENT (status): " + describe(record));
    if (record.eventType != AURenderEventMIDI) safeprint("INVALID EVENT (type): " + describe(record));
  }
  return list;
}
