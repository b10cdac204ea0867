/*
 * Builds one arrangement out of six phrases and hands it out in two forms. mixChannels() gathers
 * records in a fixed track order: the chord track's notes first, then the pad, sequence, lead and
 * bass tracks (each after the chord track's transposeTrack has run on it), then the drum records.
 * It then stably sorts them by beat position. save() and phraseEventsToAUMIDIEvents() each mix
 * again first, so both always reflect the tracks as they are at the call. save() writes the
 * records through a fresh MIDISequence16. The other form turns them into render events at
 * samplesPerBeat, with one release per note start, and orders equal sample times by Rank.
 */
#include "shared/phrases/MIDIPhraseArranger.h"

#include <algorithm>
#include <cmath>

#include "shared/midievents/ChannelEvents.h"

namespace {

std::shared_ptr<MIDIChordPhrase> chordPhrase(int channel, bool master) {
  auto phrase = std::make_shared<MIDIChordPhrase>();
  phrase->channel = channel;
  phrase->isMasterTrack = master;
  return phrase;
}

AUEventSampleTime sampleTimeOf(double beats) {
  return static_cast<AUEventSampleTime>(std::trunc(beats * MIDIPhraseArranger::samplesPerBeat));
}

// Every field is set, so callers get no stale bytes. length says how many of the three data bytes
// count, and data[2] is written even when length is 2.
AUMIDIEvent midiEvent(AUEventSampleTime time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                      std::uint16_t length) {
  AUMIDIEvent event{};
  event.next = nullptr;
  event.eventSampleTime = time;
  event.eventType = AURenderEventMIDI;
  event.reserved = 0;
  event.length = length;
  event.cable = 0;
  event.data[0] = status;
  event.data[1] = data1;
  event.data[2] = data2;
  return event;
}

// Where an event goes among those of its sample time: releases of earlier notes first, then the merged order, then
// releases of notes that end where they start.
enum class Rank { earlierRelease, merged, instantRelease };

// A render event paired with its secondary sort key, used only inside
// phraseEventsToAUMIDIEvents().
struct TimedEvent {
  AUMIDIEvent event;
  Rank rank;
};

}  // namespace

MIDIPhraseArranger::MIDIPhraseArranger()
    : chordTrack(chordPhrase(0, true)),
      padTrack(chordPhrase(13, false)),
      sequenceTrack(chordPhrase(12, false)),
      leadTrack(chordPhrase(11, false)),
      bassTrack(chordPhrase(10, false)),
      drumTrack(std::make_shared<MIDIPhrase>()) {
  drumTrack->channel = 9;
  drumTrack->quantizeEvents = false;
}

void MIDIPhraseArranger::loadTrack(int, const std::filesystem::path&) {}

void MIDIPhraseArranger::mixChannels() {
  // Cleared first so that repeated mixes do not pile up records from earlier calls.
  events.clear();
  events.insert(events.end(), chordTrack->events1.begin(), chordTrack->events1.end());
  for (const auto& track : {padTrack, sequenceTrack, leadTrack, bassTrack}) {
    // transposeTrack is run again on every mix, right before that track's events1 is copied. The
    // copy therefore takes whatever the call left there.
    chordTrack->transposeTrack(*track);
    events.insert(events.end(), track->events1.begin(), track->events1.end());
  }
  // Drums contribute their events list, not events1, and pass through without any chord-track
  // call.
  events.insert(events.end(), drumTrack->events.begin(), drumTrack->events.end());
  // The stable sort keeps the insertion order (chord, pad, sequence, lead, bass, drums) among
  // records at the same position. This is the "merged order" that Rank::merged preserves later.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a->position < b->position; });
}

bool MIDIPhraseArranger::save(const std::filesystem::path& url) {
  mixChannels();
  // Each save starts a new sequence, so nothing from a previous save is carried over.
  sequence = MIDISequence16::create();
  for (const auto& record : events) {
    switch (record->type) {
      case PhraseEvent::noteStart:
        sequence->createNoteEvent(record->position, record->channel, record->number, record->value, record->value2,
                                  static_cast<float>(record->duration));
        break;
      case PhraseEvent::controller:
        sequence->createControllerEvent(record->position, record->channel, record->number, record->value);
        break;
      case PhraseEvent::programChange: {
        auto program = std::make_shared<MidiProgramChangeEvent>();
        program->channel = record->channel;
        program->position = record->position;
        program->value = record->number;
        // The program-change event is put on its channel's track before its message is created.
        // Its value comes from the record's number field.
        sequence->sequenceNode->getTrack(record->channel)->addEvent(program);
        sequence->createProgramChangeMessage(program);
        break;
      }
      case PhraseEvent::pitchBend:
        sequence->createPitchWheelEvent(record->position, record->channel, record->number, record->value);
        break;
      case PhraseEvent::channelPressure:
        sequence->createAfterTouchEvent(record->position, record->channel, record->number);
        break;
      // Other record types write nothing, since a note start already carries its duration.
      default:
        break;
    }
  }
  return sequence->saveToFile(url);
}

std::vector<AUMIDIEvent> MIDIPhraseArranger::phraseEventsToAUMIDIEvents() {
  mixChannels();
  std::vector<TimedEvent> timed;
  for (const auto& record : events) {
    // The status byte is the type plus the channel, so channel 16 would turn 0x90 into 0xA0, a
    // different message type.
    if (record->channel > 15) continue;
    const AUEventSampleTime time = sampleTimeOf(record->position);
    const std::uint8_t channel = record->channel;
    switch (record->type) {
      case PhraseEvent::noteStart: {
        // For example, note 60 on channel 2 at beat 1.5 gives status 0x92 at sample time 36000.
        timed.push_back({midiEvent(time, 0x90 + channel, record->number, record->value, 3), Rank::merged});
        // The end is capped at MAXBEATLENGTH and never lies before the start. For example, a note
        // at beat 15 lasting 4 beats is released at beat 16, which is 384000 samples.
        const double end = std::min(record->position + record->duration, double{MIDIPhrase::MAXBEATLENGTH});
        const AUEventSampleTime endTime = std::max(sampleTimeOf(end), time);
        // A release that falls later than its note-on sorts ahead of everything else at its time,
        // so a note re-struck there is released before it sounds again. A zero-length note's
        // release comes after its own note-on.
        timed.push_back({midiEvent(endTime, 0x90 + channel, record->number, 0, 3),
                         endTime > time ? Rank::earlierRelease : Rank::instantRelease});
        break;
      }
      case PhraseEvent::controller:
        timed.push_back({midiEvent(time, 0xB0 + channel, record->number, record->value, 3), Rank::merged});
        break;
      case PhraseEvent::programChange:
        timed.push_back({midiEvent(time, 0xC0 + channel, record->number, record->value, 2), Rank::merged});
        break;
      case PhraseEvent::pitchBend:
        timed.push_back({midiEvent(time, 0xE0 + channel, record->number, record->value, 3), Rank::merged});
        break;
      case PhraseEvent::channelPressure:
        timed.push_back({midiEvent(time, 0xD0 + channel, record->number, record->value, 2), Rank::merged});
        break;
      default:
        // Note ends included: every note start brings its own release.
        break;
    }
  }
  // Events are ordered by sample time first and rank second; ties within a rank keep the mixed
  // order.
  std::stable_sort(timed.begin(), timed.end(), [](const TimedEvent& a, const TimedEvent& b) {
    if (a.event.eventSampleTime != b.event.eventSampleTime) return a.event.eventSampleTime < b.event.eventSampleTime;
    return a.rank < b.rank;
  });
  std::vector<AUMIDIEvent> result;
  result.reserve(timed.size());
  for (const TimedEvent& entry : timed) result.push_back(entry.event);
  return result;
}
