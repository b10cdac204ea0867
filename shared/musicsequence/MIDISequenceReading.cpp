/*
 * Reads a platform music sequence, tempo track first and then each track by index, into the
 * sequence tree, and reports each new node to the delegate. musicSequenceToSequenceNode resets the
 * shared state (channel assignments, patches, tree, length) before any reading. iterateEvents
 * walks one track with the platform iterator and refuses records shorter than their type declares.
 * It passes the rest to a TrackReader, which picks the node class and its tree track: channel
 * events go to their channel's track, tempo to the tempo track, names and end-of-track to the
 * track being read, and the rest to track 0. The reader also records the last channel seen and
 * each channel's program.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>

#include "platform/foundation/StopChecks.h"
#include "platform/musicsequence/MusicEventIterator.h"
#include "shared/globals/Print.h"
#include "shared/musicsequence/MIDISequence.h"
#include "shared/musicsequence/SequenceErrorText.h"

namespace {

// Logged when a record that would be read has no bytes.
constexpr const char* kNullRecord = "MIDISequence::Fehler: Es wurde ein NULL Pointer als Event übergeben!";
constexpr std::uint8_t kHighestChannel = 15;

// The bytes before the payload of the variable-length records, and where a meta record declares its payload length
// (raw and user data declare it in their first bytes).
constexpr std::uint32_t kLengthHeadBytes = offsetof(MIDIRawData, data);
constexpr std::uint32_t kMetaHeadBytes = offsetof(MIDIMetaEvent, data);
constexpr std::uint32_t kMetaLengthOffset = offsetof(MIDIMetaEvent, dataLength);

// One iterator step: its time, its type and the record's bytes and size as the platform returns
// them.
struct EventRecord {
  MusicTimeStamp time = 0.0;
  MusicEventType type = kMusicEventType_NULL;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
};

// memcpy reads four bytes in host byte order from any address, so the record need not be aligned.
std::uint32_t readUInt32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// True for the event types whose record becomes part of a node.
bool readsRecord(MusicEventType type) {
  // A range check over the enum's order. Types outside it are handled without reading their bytes,
  // so a null record for them is no error.
  return type >= kMusicEventType_ExtendedTempo && type <= kMusicEventType_MIDIRawData;
}

// The bytes a record (not null) of its type must hold: its fixed head and, for the variable-length kinds, the payload
// it declares. 0 for the types whose record is not read.
std::uint64_t neededRecordBytes(const EventRecord& event) {
  // For the length-declaring kinds, the declared length is read only when the head itself is
  // present; the sum is widened so a declared length near 2^32 cannot wrap. E.g. a raw record
  // declaring 10 bytes needs kLengthHeadBytes + 10.
  switch (event.type) {
    case kMusicEventType_ExtendedTempo:
      return sizeof(ExtendedTempoEvent);
    case kMusicEventType_MIDINoteMessage:
      return sizeof(MIDINoteMessage);
    case kMusicEventType_MIDIChannelMessage:
      return sizeof(MIDIChannelMessage);
    case kMusicEventType_User:
    case kMusicEventType_MIDIRawData:
      return event.size < kLengthHeadBytes ? kLengthHeadBytes
                                           : std::uint64_t{kLengthHeadBytes} + readUInt32(event.bytes);
    case kMusicEventType_Meta:
      return event.size < kMetaHeadBytes ? kMetaHeadBytes
                                         : std::uint64_t{kMetaHeadBytes} + readUInt32(event.bytes + kMetaLengthOffset);
    default:
      return 0;
  }
}

// Turns the events of one platform track into nodes of the tree and reports each to the delegate.
class TrackReader {
 public:
  // patches and assignment refer to state owned by the caller, which receives every write. index
  // is -1 for the tempo track.
  TrackReader(SequenceNode& tree, SequenceFoundDelegate* delegate, std::array<std::uint8_t, 16>& patches,
              MIDISequence::ChannelAssignment& assignment, int index)
      : tree_(tree), delegate_(delegate), patches_(patches), assignment_(assignment), index_(index) {}

  void read(const EventRecord& event) {
    time_ = event.time;
    switch (event.type) {
      // Extended notes make no node and are not reported.
      case kMusicEventType_ExtendedNote:
        return;
      case kMusicEventType_ExtendedTempo: {
        // Copied into a local, so an unaligned record is read safely; iterateEvents has already
        // checked the size.
        ExtendedTempoEvent tempo{};
        std::memcpy(&tempo, event.bytes, sizeof tempo);
        auto node = std::make_shared<TempoEvent>();
        node->value = tempo.bpm;
        return place(tree_.tempoTrack, node, &SequenceFoundDelegate::foundTempoEvent);
      }
      case kMusicEventType_User:
        return place(firstTrack(), withPayload<UserEvent>(event, kLengthHeadBytes, 0),
                     &SequenceFoundDelegate::foundUserEvent);
      case kMusicEventType_Meta:
        return readMeta(event);
      case kMusicEventType_MIDINoteMessage:
        return readNote(event);
      case kMusicEventType_MIDIChannelMessage:
        return readChannelMessage(event);
      case kMusicEventType_MIDIRawData:
        return place(firstTrack(), withPayload<SystemExclusiveEvent>(event, kLengthHeadBytes, 0),
                     &SequenceFoundDelegate::foundSysExEvent);
      case kMusicEventType_Parameter:
        return place(firstTrack(), std::make_shared<AParameterEvent>(), &SequenceFoundDelegate::foundParameterEvent);
      case kMusicEventType_AUPreset:
        return place(firstTrack(), std::make_shared<AAUPresetEvent>(), &SequenceFoundDelegate::foundAUPresetEvent);
      default:
        return place(firstTrack(), std::make_shared<UnknownEvent>(), &SequenceFoundDelegate::foundUnknownEvent);
    }
  }

 private:
  template <class Node>
  using Found = void (SequenceFoundDelegate::*)(const std::shared_ptr<Node>&);

  // getTrack may return no track; place still reports the node to the delegate then.
  std::shared_ptr<TrackNode> firstTrack() const { return tree_.getTrack(0); }
  // Tree tracks are indexed by MIDI channel, so channel 5 goes to track 5.
  std::shared_ptr<TrackNode> channelTrack(std::uint8_t channel) const { return tree_.getTrack(channel); }
  // The track of the platform track being read; the tempo track has none in the tree's music tracks, so its
  // track-bound events go to track 0.
  std::shared_ptr<TrackNode> ownTrack() const {
    // Indices above 0xFFFF are clamped to fit getTrack's 16-bit argument.
    return index_ < 0 ? firstTrack() : tree_.getTrack(static_cast<std::uint16_t>(std::min(index_, 0xFFFF)));
  }

  template <class Node>
  void place(const std::shared_ptr<TrackNode>& track, const std::shared_ptr<Node>& node, Found<Node> found) {
    // The position is set before the node is added and reported, so both see the event's time.
    node->position = time_;
    if (track) track->addEvent(node);
    if (delegate_ != nullptr) (delegate_->*found)(node);
  }

  // A node of a payload-carrying class with the record's payload, taken whole. lengthOffset is where the record
  // declares the payload length.
  template <class Node>
  static std::shared_ptr<Node> withPayload(const EventRecord& event, std::uint32_t payloadOffset,
                                           std::uint32_t lengthOffset) {
    auto node = std::make_shared<Node>();
    // iterateEvents has checked that the record holds offset plus this length, which keeps the
    // span inside the record.
    const std::uint32_t length = readUInt32(event.bytes + lengthOffset);
    node->setData(length, std::span(event.bytes + payloadOffset, length));
    return node;
  }

  template <class Node>
  void meta(const EventRecord& event, const std::shared_ptr<TrackNode>& track, Found<Node> found) {
    place(track, withPayload<Node>(event, kMetaHeadBytes, kMetaLengthOffset), found);
  }

  void readMeta(const EventRecord& event) {
    // A meta record's first byte is its meta type.
    switch (event.bytes[0]) {
      case META_SEQUENCENUMBER:
        return meta<MetaSequenceNumberEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaSequenceNumberEvent);
      case META_TEXT:
        return meta<MetaTextEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaTextEvent);
      case META_COPYRIGHT:
        return meta<MetaCopyrightEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaCopyrightEvent);
      case META_TRACKNAME:
        return meta<MetaTrackNameEvent>(event, ownTrack(), &SequenceFoundDelegate::foundMetaTrackNameEvent);
      case META_INSTRUMENTNAME:
        return meta<MetaInstrumentNameEvent>(event, ownTrack(), &SequenceFoundDelegate::foundMetaInstrumentNameEvent);
      case META_LYRICS:
        return meta<MetaLyricsEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaLyricsEvent);
      case META_MARKER:
        return meta<MetaMarkerEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaMarkerEvent);
      case META_CUEPOINT:
        return meta<MetaCuePointEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaCuePointEvent);
      case META_PROGRAMNAME:
        return meta<MetaProgramNameEvent>(event, ownTrack(), &SequenceFoundDelegate::foundMetaProgramNameEvent);
      case META_DEVICENAME:
        return meta<MetaDeviceNameEvent>(event, ownTrack(), &SequenceFoundDelegate::foundMetaDeviceNameEvent);
      case META_CHANNELPREFIX:
        return meta<MetaChannelPrefixEvent>(event, ownTrack(), &SequenceFoundDelegate::foundMetaChannelPrefixEvent);
      case META_MIDIPORT:
        return meta<MetaMidiPortEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaMidiPortEvent);
      case META_EOT:
        return meta<MetaEndOfTrackEvent>(event, ownTrack(), &SequenceFoundDelegate::foundMetaEndOfTrackEvent);
      case META_SETTEMPO:
        return meta<MetaSetTempoEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaSetTempoEvent);
      case META_SMTPOFFSET:
        return meta<MetaSMTPOffsetEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaSMTPOffsetEvent);
      case META_TIMESIGNATURE:
        return meta<MetaTimeSignatureEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaTimeSignatureEvent);
      case META_KEYSIGNATURE:
        return meta<MetaKeySignatureEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaKeySignatureEvent);
      case META_SPECIFIC:
        return meta<MetaSequencerSpecificEvent>(event, firstTrack(),
                                                &SequenceFoundDelegate::foundMetaSequencerSpecificEvent);
      default:
        // An unknown meta type still becomes a node on track 0 before the warning.
        meta<MetaUnknownEvent>(event, firstTrack(), &SequenceFoundDelegate::foundMetaUnknownEvent);
        safeprint("MIDISequence::Warnung: Unbekanntes Meta Event erhalten.");
        return;
    }
  }

  void readNote(const EventRecord& event) {
    MIDINoteMessage message{};
    std::memcpy(&message, event.bytes, sizeof message);
    auto node = std::make_shared<MidiNoteEvent>();
    // The channel is taken as the platform stores it; conversion later refuses channels above 15.
    node->channel = message.channel;
    node->number = message.note;
    node->velocity = message.velocity;
    node->releaseVelocity = message.releaseVelocity;
    node->duration = message.duration;
    place(channelTrack(node->channel), node, &SequenceFoundDelegate::foundNoteEvent);
    // The assignment ends up holding the channel of the track's last note or channel message.
    assignment_.channel = node->channel;
  }

  template <class Node>
  std::shared_ptr<Node> channelNode(std::uint8_t channel) {
    auto node = std::make_shared<Node>();
    node->channel = channel;
    return node;
  }

  void readChannelMessage(const EventRecord& event) {
    MIDIChannelMessage message{};
    std::memcpy(&message, event.bytes, sizeof message);
    // The low nibble is the channel and the high nibble is the kind: 0xB2 is a controller on
    // channel 2.
    const auto channel = static_cast<std::uint8_t>(message.status & kHighestChannel);
    switch (message.status & 0xF0) {
      case 0xA0: {
        auto node = channelNode<MidiPolyPressureEvent>(channel);
        node->number = message.data1;
        node->value = message.data2;
        place(channelTrack(channel), node, &SequenceFoundDelegate::foundPolyPressureEvent);
        break;
      }
      case 0xB0: {
        auto node = channelNode<MidiControllerEvent>(channel);
        node->number = message.data1;
        node->value = message.data2;
        place(channelTrack(channel), node, &SequenceFoundDelegate::foundControllerEvent);
        break;
      }
      case 0xC0: {
        auto node = channelNode<MidiProgramChangeEvent>(channel);
        node->value = message.data1;
        // patches ends up holding each channel's last program number read.
        patches_[channel] = message.data1;
        place(channelTrack(channel), node, &SequenceFoundDelegate::foundProgramChangeEvent);
        break;
      }
      case 0xD0: {
        auto node = channelNode<MidiChannelPressureEvent>(channel);
        node->value = message.data1;
        place(channelTrack(channel), node, &SequenceFoundDelegate::foundChannelPressureEvent);
        break;
      }
      case 0xE0: {
        auto node = channelNode<MidiPitchBendEvent>(channel);
        node->bend.msb = message.data1;
        node->bend.lsb = message.data2;
        place(channelTrack(channel), node, &SequenceFoundDelegate::foundPitchBendEvent);
        break;
      }
      // System statuses make no node and leave the assignment unchanged.
      case 0xF0:
        return;
      default:
        // Statuses below 0xA0, including note on and off sent as channel messages, become unknown
        // events on track 0 and leave the assignment unchanged.
        place(firstTrack(), std::make_shared<UnknownEvent>(), &SequenceFoundDelegate::foundUnknownEvent);
        return;
    }
    assignment_.channel = channel;
  }

  SequenceNode& tree_;
  SequenceFoundDelegate* delegate_;
  std::array<std::uint8_t, 16>& patches_;
  MIDISequence::ChannelAssignment& assignment_;
  int index_;
  MusicTimeStamp time_ = 0.0;
};

// Whether track holds a note or another channel message.
bool holdsChannelEvents(const MusicTrack& track) {
  // Stops at the first note or channel message; if the iterator cannot be created, or the event
  // info cannot be read, the track counts as having none.
  MusicEventIterator iterator;
  if (NewMusicEventIterator(track, &iterator) != noErr) return false;
  bool found = false;
  for (bool has = false; !found && MusicEventIteratorHasCurrentEvent(iterator, &has) == noErr && has;
       MusicEventIteratorNextEvent(iterator)) {
    MusicEventType type = kMusicEventType_NULL;
    if (MusicEventIteratorGetEventInfo(iterator, nullptr, &type, nullptr, nullptr) != noErr) break;
    found = type == kMusicEventType_MIDINoteMessage || type == kMusicEventType_MIDIChannelMessage;
  }
  DisposeMusicEventIterator(iterator);
  return found;
}

}  // namespace

void MIDISequence::musicSequenceToSequenceNode() {
  if (!musicSequence) {
    safeprint("MIDISequence::Fehler: Die Sequenz ist undefiniert.");
    return;
  }
  // Cleared first, so repeated calls do not add to an earlier read.
  channelAssignments.clear();
  patches.fill(0);
  if (sequenceNode) sequenceNode->clear();
  sequenceLength = 0.0;

  MusicTrack tempoTrack;
  // A missing tempo track is logged, but the music tracks are still read.
  if (OSStatus status = MusicSequenceGetTempoTrack(musicSequence, &tempoTrack); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, ". \nDie Tempo Spur konnte nicht ermittelt werden.");
    sequenceErrorText(status);
  } else {
    getTrackLength(tempoTrack);
    getTrackLoopInfo(tempoTrack);
    getTrackTimeResolution(tempoTrack);
    // Only the tempo track is read with index -1, besides the trailing tracks that hold no channel
    // events.
    iterateEvents(tempoTrack, -1);
  }

  std::uint32_t count = 0;
  if (OSStatus status = MusicSequenceGetTrackCount(musicSequence, &count); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, ". \nDie Anzahl der Spuren konnte nicht ermittelt werden.");
    sequenceErrorText(status);
    // Without a track count, no music track is read.
    return;
  }
  bool warned = false;
  // A stop request is checked before each track, and iterateEvents checks it again per event.
  for (std::uint32_t i = 0; i < count && !stop_.stop_requested(); ++i) {
    MusicTrack track;
    if (OSStatus status = MusicSequenceGetIndTrack(musicSequence, i, &track); status != noErr) {
      logStatus("MIDISequence::Fehler: ", status, ". \nFür den Index konnte keine Spur ermittelt werden.");
      sequenceErrorText(status);
      // One track that cannot be fetched ends the reading of all later tracks.
      return;
    }
    int index = static_cast<int>(i);
    // A file loaded channel by channel has its events of no channel (names, texts, system exclusive) in a track
    // after the channels' own: it is no track too many, and its events go where the tempo track's others go.
    if (i >= maxTracks && !holdsChannelEvents(track)) {
      index = -1;
    } else if (i >= maxTracks && !std::exchange(warned, true)) {
      safeprint("MIDISequence::Warnung: Die Anzahl der Spuren (" + std::to_string(count) +
                ") in der Sequenz ist größer als das Maximum: " + std::to_string(maxTracks) + ".");
    }
    // Offset, mute, solo and automated parameters are read only for music tracks, not for the
    // tempo track.
    getTrackLength(track);
    getTrackLoopInfo(track);
    getTrackOffsetTime(track);
    getTrackMuteStaus(track);
    getTrackSoloStatus(track);
    getTrackAutomatedParameters(track);
    iterateEvents(track, index);
  }
}

void MIDISequence::iterateEvents(const MusicTrack& track, int index) {
  // Every track gets an assignment for the reader to write into, but only indices 0 to 15 are kept
  // in channelAssignments, and they are kept even when the checks below stop the read.
  auto assignment = std::make_shared<ChannelAssignment>();
  assignment->index = index;
  if (index >= 0 && index <= kHighestChannel) channelAssignments.push_back(assignment);
  if (track.sequence.expired()) {
    safeprint("Fehler: Die Spur ist undefiniert.");
    return;
  }
  if (!sequenceNode) {
    safeprint("MIDISequence::Fehler: Der Song Baum ist undefiniert.");
    return;
  }
  MusicEventIterator iterator;
  if (OSStatus status = NewMusicEventIterator(track, &iterator); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, ". \nEs konnte kein Iterator erzeugt werden.");
    return;
  }
  bool hasEvent = false;
  if (OSStatus status = MusicEventIteratorHasCurrentEvent(iterator, &hasEvent); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status,
              ". \nEs konnte nicht festgestellt werden, ob sich Daten in der Spur befinden.");
  }
  TrackReader reader(*sequenceNode, delegate.get(), patches, *assignment, index);
  bool hasNext = hasEvent;
  // The loop runs only when the track reported a first event; stopsAt sees the number of events
  // handled so far in this track.
  for (std::size_t done = 0; hasNext && !foundation::stopsAt(stop_, done); ++done) {
    EventRecord event;
    const void* record = nullptr;
    OSStatus status = MusicEventIteratorGetEventInfo(iterator, &event.time, &event.type, &record, &event.size);
    event.bytes = static_cast<const std::uint8_t*>(record);
    // Only non-null records are measured here; a null one is handled below. A short record is
    // treated as failed info, so it is logged and skipped without counting toward the sequence
    // length.
    if (status == noErr && event.bytes != nullptr && event.size < neededRecordBytes(event)) {
      status = kAudio_ParamError;  // the record does not hold what it declares: nothing may be read from it
    }
    if (status != noErr) {
      logStatus("MIDISequence::Fehler: ", status, ". \nZum Event konnten keine Informationen abgerufen werden.");
    } else {
      // sequenceLength becomes the latest time among the events whose info was read.
      if (event.time > sequenceLength) sequenceLength = event.time;
      // Types whose record is not read go to the reader even when their bytes are null.
      if (event.bytes == nullptr && readsRecord(event.type)) {
        safeprint(event.type == kMusicEventType_MIDIRawData ? "MIDISequence::Error: Sysex event pointer is nil."
                                                            : kNullRecord);
      } else {
        reader.read(event);
      }
    }
    // Reset first, so a failed query leaves it false and ends the loop after this event.
    hasNext = false;
    if (status = MusicEventIteratorHasNextEvent(iterator, &hasNext); status != noErr) {
      logStatus("MIDISequence::Warnung: ", status, ". \nDas Folge Event konnte nicht ermittelt werden.");
      sequenceErrorText(status);
    }
    // The iterator is advanced even after the last event; a failure there is only logged as a
    // warning.
    if (status = MusicEventIteratorNextEvent(iterator); status != noErr) {
      logStatus("MIDISequence::Warnung: ", status,
                ". \nDas Folge Event konnte nicht abgerufen werden (Ende der Spur?).");
      sequenceErrorText(status);
    }
  }
  DisposeMusicEventIterator(iterator);
}

// The payload's own size becomes the event's length.
void MIDISequence::copyRawDataPayload(const MIDIRawDataEx& record, UserEvent& event) {
  const auto payload = record.payload();
  event.setData(static_cast<std::uint32_t>(payload.size()), payload);
}

void MIDISequence::copyMetaEventPayload(const MIDIMetaEventEx& record, UserEvent& event) {
  const auto payload = record.payload();
  event.setData(static_cast<std::uint32_t>(payload.size()), payload);
}
