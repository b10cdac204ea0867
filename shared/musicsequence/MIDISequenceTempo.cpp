/*
 * Keeps the tempo of a MIDISequence on its tempo track. It can set one tempo from beat 0, add
 * tempo changes at later beats, delete every tempo event, and turn the track's tempo events into
 * sample-timed tempo markers for the file player. Deleting and reading both go through
 * walkTempoTrack, and every failure is logged and ends the call instead of being returned.
 * currentTempo is a cached value these methods share: removeTempoEvents and getTempoEvents reset
 * it to 120, setTempo(tempo) sets it, and getTempo only reads it back.
 */
#include <cstring>

#include "platform/foundation/NumberText.h"
#include "platform/musicsequence/MusicEventIterator.h"
#include "platform/musicsequence/MusicTrack.h"
#include "shared/globals/Print.h"
#include "shared/musicsequence/MIDISequence.h"
#include "shared/musicsequence/SampleTimeGrid.h"
#include "shared/musicsequence/SequenceErrorText.h"
#include "shared/musicsequence/TempoMarker.h"

namespace {

using foundation::numberText;

constexpr const char* kUndefinedSequence = "MIDISequence::Fehler: Die Sequenz ist undefiniert.";
constexpr const char* kNoTempoTrack = ". \nDie Tempo Spur konnte nicht ermittelt werden.";
// The value currentTempo falls back to whenever tempo events are removed or read back into
// markers.
constexpr double kDefaultTempo = 120.0;

// Joins prefix, the numeric status and text into a single line for safeprint.
void logStatusLine(const char* prefix, OSStatus status, const char* text) {
  safeprint(std::string(prefix) + std::to_string(status) + text);
}

// Walks the events of a tempo track in track order and hands each extended tempo event (beats per minute, position)
// to visitTempo, which returns true to have it deleted; every other event stays, with a warning. An event whose
// information cannot be queried is passed over with a warning.
template <class VisitTempo>
void walkTempoTrack(const MusicTrack& track, VisitTempo visitTempo) {
  MusicEventIterator iterator;
  if (OSStatus status = NewMusicEventIterator(track, &iterator); status != noErr) {
    logStatusLine("MIDISequence::Fehler: ", status, ". \nEs konnte kein Iterator erzeugt werden.");
    return;
  }
  bool hasEvent = false;
  if (OSStatus status = MusicEventIteratorHasCurrentEvent(iterator, &hasEvent); status != noErr) {
    logStatusLine("MIDISequence::Fehler: ", status,
                  ". \nEs konnte nicht festgestellt werden, ob sich Daten in der Spur befinden.");
    DisposeMusicEventIterator(iterator);
    return;
  }
  if (!hasEvent) {
    safeprint("MIDISequence::Warnung: Die Spur enthält keine Daten.");
    DisposeMusicEventIterator(iterator);
    return;
  }
  for (;;) {
    MusicTimeStamp time = 0.0;
    MusicEventType type = kMusicEventType_NULL;
    const void* record = nullptr;
    std::uint32_t size = 0;
    OSStatus status = MusicEventIteratorGetEventInfo(iterator, &time, &type, &record, &size);
    // An extended tempo event whose record is missing or shorter than one double counts as a
    // failed query, so it is warned about and skipped instead of being read.
    if (status == noErr && type == kMusicEventType_ExtendedTempo && (record == nullptr || size < sizeof(double))) {
      status = kAudio_ParamError;
    }
    if (status != noErr) {
      logStatusLine("MIDISequence::Warnung: ", status,
                    ". \nZum Event konnten keine Timestamp Informationen abgerufen werden.");
    } else if (type == kMusicEventType_ExtendedTempo) {
      ExtendedTempoEvent tempo{};
      // Copying into a local struct reads the tempo without relying on how record is aligned.
      std::memcpy(&tempo, record, sizeof tempo);
      if (visitTempo(tempo.bpm, time)) {
        if (status = MusicEventIteratorDeleteEvent(iterator); status == noErr) {
          // The iterator now stands on the event that followed the deleted one.
          bool hasFollower = false;
          // If the deleted event was the last, or the check fails, the walk ends here; otherwise
          // continue skips the advance below, which would pass over the follower without visiting
          // it.
          if (MusicEventIteratorHasCurrentEvent(iterator, &hasFollower) != noErr || !hasFollower) break;
          continue;
        }
        // A failed delete leaves the event in place, and the walk then advances past it as usual.
        logStatusLine("MIDISequence::Warnung: ", status, ". \nEin Tempo Event konnte nicht gelöscht werden.");
        sequenceErrorText(status);
      }
    } else {
      safeprint("MIDISequence::Warnung: Anderes MIDI Event auf der Tempospur vom Type " + std::to_string(type) +
                " gefunden.");
    }
    bool hasNext = false;
    if (status = MusicEventIteratorHasNextEvent(iterator, &hasNext); status != noErr) {
      logStatusLine("MIDISequence::Warnung: ", status, ". \nDas Folge Event konnte nicht ermittelt werden.");
      sequenceErrorText(status);
      break;
    }
    if (!hasNext) break;
    if (status = MusicEventIteratorNextEvent(iterator); status != noErr) {
      logStatusLine("MIDISequence::Warnung: ", status,
                    ". \nDas Folge Event konnte nicht abgerufen werden (Ende der Spur?).");
      sequenceErrorText(status);
      break;
    }
  }
  DisposeMusicEventIterator(iterator);
}

}  // namespace

void MIDISequence::ensureSongLength(double length) {
  // Only ever lengthens: asking for 16 and then 8 leaves sequenceLength at 16.
  if (sequenceLength < length) sequenceLength = length;
}

// Returns the cached value, not a reading of the tempo track; setTempo(tempo, at) does not change
// it.
double MIDISequence::getTempo() { return currentTempo; }

// Yields no value, after logging the status, when the sequence cannot hand out its tempo track.
std::optional<MusicTrack> MIDISequence::getTempoTrack() {
  MusicTrack track;
  if (OSStatus status = MusicSequenceGetTempoTrack(musicSequence, &track); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, kNoTempoTrack);
    sequenceErrorText(status);
    return std::nullopt;
  }
  return track;
}

void MIDISequence::setTempo(double tempo) {
  if (!musicSequence) {
    safeprint("MIDISequence::Fehler: Die Sequenz ist undefiniert. Tempo kann nicht gesetzt werden.");
    return;
  }
  currentTempo = tempo;
  MusicTrack track;
  if (OSStatus status = MusicSequenceGetTempoTrack(musicSequence, &track); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, kNoTempoTrack);
    sequenceErrorText(status);
    return;
  }
  // Clears every existing tempo change first, so that when the deletes succeed the event added at
  // beat 0 is the track's only tempo event.
  removeTempoEvents(track);
  // removeTempoEvents has just reset currentTempo to 120, so the requested tempo is stored again
  // here.
  currentTempo = tempo;
  if (OSStatus status = MusicTrackNewExtendedTempoEvent(track, 0.0, tempo); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, ". \nDas Tempo für die Sequenz konnte nicht festgelegt weren.");
    sequenceErrorText(status);
    return;
  }
  safeprint("Das Tempo der Sequenz wurde auf " + numberText(tempo) + " gesetzt.");
}

// Adds a tempo change at beat position at next to the existing ones, without deleting anything or
// touching currentTempo; e.g. setTempo(90, 8.0) puts a 90 beats per minute event at beat 8.
void MIDISequence::setTempo(double tempo, double at) {
  if (!musicSequence) {
    safeprint(kUndefinedSequence);
    return;
  }
  MusicTrack track;
  if (OSStatus status = MusicSequenceGetTempoTrack(musicSequence, &track); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, kNoTempoTrack);
    sequenceErrorText(status);
    return;
  }
  if (OSStatus status = MusicTrackNewExtendedTempoEvent(track, at, tempo); status != noErr) {
    logStatus("MIDISequence::Fehler: ", status, ". \nDas Tempo konnte nicht zur Tempo Spur hinzugefügt werden.");
    sequenceErrorText(status);
    return;
  }
  safeprint("MIDISequence::Info: Ein neues Tempo '" + numberText(tempo) + "' wurde in die Tempo Spur eingefügt.");
}

// Deletes every extended tempo event of track, logging each one, and leaves other events in place;
// currentTempo returns to 120 even when nothing is deleted.
void MIDISequence::removeTempoEvents(const MusicTrack& track) {
  if (!musicSequence) {
    safeprint(kUndefinedSequence);
    return;
  }
  currentTempo = kDefaultTempo;
  safeprint("MIDISequence::Warnung: Alle Tempo Events werden aus der Spur gelöscht.");
  walkTempoTrack(track, [](double bpm, MusicTimeStamp time) {
    safeprint("MIDISequence::Info: Lösche Extended Tempo Message: " + numberText(bpm) +
              ", Position = " + numberText(time));
    return true;
  });
}

// Builds one marker per usable extended tempo event, in track order, and converts each beat
// position with the samples per beat of samplerate. The track stays unchanged because the visitor
// always returns false.
std::vector<std::shared_ptr<AUMIDIEventEx>> MIDISequence::getTempoEvents(const MusicTrack& track, double samplerate) {
  std::vector<std::shared_ptr<AUMIDIEventEx>> markers;
  if (!musicSequence) {
    safeprint(kUndefinedSequence);
    return markers;
  }
  currentTempo = kDefaultTempo;
  const double samplesPerBeat = samplesPerBeatAt(samplerate);
  walkTempoTrack(track, [&](double bpm, MusicTimeStamp time) {
    safeprint("MIDISequence::Info: Extended Tempo Event: " + numberText(bpm) + ", Position = " + numberText(time));
    if (!tempoMarkerCanCarry(bpm) && bpm > 0.0) {
      // Too fast for the marker, and faster than the player plays: it plays at its fastest rather than not at all.
      const double fastest = kFastestTempoFactor * kTempoAtFactorOne;
      safeprint("MIDISequence::Warnung: Das Tempo " + numberText(bpm) +
                " ist schneller als das schnellste Tempo des Players; es wird mit " + numberText(fastest) +
                " gespielt.");
      bpm = fastest;
    }
    // A tempo that still cannot be carried here was not positive, e.g. -5, and that event is
    // skipped. 9000 was lowered to 1200 above, while 2000 passes unchanged because 2000 * 500000
    // fits 32 bits.
    if (!tempoMarkerCanCarry(bpm)) {
      safeprint("MIDISequence::Fehler: Das Tempo " + numberText(bpm) + " kann nicht als Tempo Marke kodiert werden.");
      return false;
    }
    // A position that beatsToSampleTime cannot convert gives no value, and that event is skipped
    // rather than clamped.
    const auto sampleTime = beatsToSampleTime(samplesPerBeat, time);
    if (!sampleTime) {
      safeprint("MIDISequence::Fehler: Die Position " + numberText(time) + " ergibt keine gültige Sample Zeit.");
      return false;
    }
    // Ids follow the count of markers already made, so they run 1000000, 1000001 and on without
    // gaps even when events were skipped.
    markers.push_back(
        makeTempoMarker(bpm, *sampleTime, kFirstTempoMarkerId + static_cast<std::int64_t>(markers.size())));
    return false;
  });
  return markers;
}
