// Writing the sections into the platform sequence, and saving and loading the file form.

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SequenceData.h"
#include "shared/globals/Print.h"
#include "shared/midievents/MIDIEvents.h"
#include "shared/musicsequence/SequenceErrorText.h"
#include "shared/patterns/MIDIPatternSequence.h"
#include "shared/patterns/PatternFileRecords.h"

namespace {

void print(const std::string& line) { foundation::writeLogLine(line); }

// A tag is a channel-prefix or sequence-number meta event at exactly beat 0.0; the same meta
// events at any later beat are ordinary events and survive retag.
bool isTag(const std::shared_ptr<EventNode>& event) {
  return event->position == 0.0 &&
         (event->isA<MetaChannelPrefixEvent>() || event->isA<MetaSequenceNumberEvent>());
}

// The pattern's tags of an earlier write go; the new pair leads its events, so that a reader meets the tags before
// the pattern's other events at beat 0.0.
void retag(PatternNode& pattern, std::uint8_t slot, std::uint16_t sectionIndex) {
  // Dropping the earlier pair first keeps a pattern that is saved twice from carrying two pairs of
  // tags.
  std::erase_if(pattern.events, isTag);
  auto prefix = std::make_shared<MetaChannelPrefixEvent>();
  prefix->position = 0.0;
  prefix->setPrefix(slot);
  pattern.addEvent(prefix);
  auto number = std::make_shared<MetaSequenceNumberEvent>();
  number->position = 0.0;
  number->setSequenceNumber(sectionIndex);
  pattern.addEvent(number);
  // Moves the last two entries, the new pair, to the front in order: [a, b, prefix, number]
  // becomes [prefix, number, a, b].
  std::rotate(pattern.events.begin(), pattern.events.end() - 2, pattern.events.end());
}

// What goes into the file for an event: itself, or the file's own record for what a MIDI file cannot carry.
std::shared_ptr<EventNode> fileFormOf(const std::shared_ptr<EventNode>& event) {
  if (event->kind() == EventKind::UserEvent) return patternfile::userRecord(static_cast<const UserEvent&>(*event));
  // Tempo-map meta events are wrapped so that they stay with the pattern; left as they are,
  // loading the file would move them to the tempo track.
  if (const auto meta = eventCast<MetaEvent>(event); meta && patternfile::isTempoMapMeta(meta->type)) {
    return patternfile::tempoMapRecord(*meta);
  }
  return event;
}

// The events of every track, the tempo track's included.
std::size_t eventCount(const musicsequence::SequenceData& sequence) {
  std::size_t events = sequence.tempoTrack.events.size();
  for (const auto& track : sequence.tracks) events += track->events.size();
  return events;
}

}  // namespace

void MIDIPatternSequence::sectionsToMusicSequence() {
  sequenceLength = 0.0;
  // Runs before the sequence check, so every pattern's link is cleared even when there is no
  // platform sequence to write into.
  removeAllTracks();
  if (!musicSequence) return;
  MusicTrack tempoTrack;
  if (MusicSequenceGetTempoTrack(musicSequence, &tempoTrack) == noErr) {
    clear(tempoTrack);
    // The tempo changes of a loaded file are kept in the song tree; they go back to the tempo track.
    if (sequenceNode) {
      for (const auto& event : sequenceNode->tempoTrack->events) {
        // Only tempo events of the song tree's tempo track are written back; other kinds there are
        // passed over.
        if (const auto tempo = eventCast<TempoEvent>(event)) {
          MusicTrackNewExtendedTempoEvent(tempoTrack, tempo->position, tempo->value);
        }
      }
    }
  }
  // With 1030 sections, sections 0 to 1023 are written and 1024 to 1029 are only checked for
  // content.
  const std::size_t written = std::min(sections.size(), patternfile::kMostSections);
  for (std::size_t i = 0; i < written; ++i) sectionToMusicTracks(static_cast<std::uint16_t>(i));
  for (std::size_t i = written; i < sections.size(); ++i) {
    const auto& patterns = sections[i]->patterns;
    if (std::any_of(patterns.begin(), patterns.end(), [](const auto& p) { return patternfile::holdsSomething(*p); })) {
      safeprint("MIDISequence::Fehler: Die Sektionen ab " + std::to_string(patternfile::kMostSections) +
                " passen nicht in eine Pattern Datei und werden nicht gespeichert.");
      break;
    }
  }
}

void MIDIPatternSequence::sectionToMusicTracks(std::uint16_t sectionIndex) {
  if (!hasSection(sectionIndex, "Fehler: Mit der Anzahl der Sektionen stimmt etwas nicht.")) return;
  const auto& patterns = sections[sectionIndex]->patterns;
  for (std::size_t slot = 0; slot < patterns.size(); ++slot) {
    const auto& pattern = patterns[slot];
    // A pattern with nothing to write gets no track and no new tags, and keeps its channel and
    // offset.
    if (!patternfile::holdsSomething(*pattern)) continue;
    retag(*pattern, static_cast<std::uint8_t>(slot), sectionIndex);
    pattern->channel = static_cast<std::uint8_t>(slot);
    // Section 3 gives offset 12.0 beats; the events keep their own positions, since the writer
    // adds no offset.
    pattern->offset = sectionIndex * patternfile::kBeatsPerSection;
    // The pattern's previous platform track is disposed before a new one is made, so a repeated
    // save leaves no stale track behind.
    disposeLink(*pattern);
    MusicTrack track;
    if (OSStatus status = MusicSequenceNewTrack(musicSequence, &track); status != noErr) {
      safeprint("MIDISequence::Fehler: Die Spur konnte nicht erzeugt werden. : " + std::to_string(status));
      sequenceErrorText(status);
      continue;
    }
    pattern->link = track;
    patternNodeToMusicTrack(pattern, track);
  }
}

void MIDIPatternSequence::patternNodeToMusicTrack(const std::shared_ptr<PatternNode>& patternNode,
                                                  const MusicTrack& musicTrack) {
  if (!musicSequence) return print("Fehler: Die Ziel Sequenz ist undefiniert.");
  if (!patternNode) return print("Fehler: Das Quell Pattern ist undefiniert.");
  if (musicTrack.sequence.expired()) return print("Fehler: Die Ziel Spur ist undefiniert.");
  // While set, the getTrack override returns this track, so every event the base writers place
  // lands here whatever its channel.
  writeTarget_ = musicTrack;
  for (const auto& event : patternNode->events) eventsToMusicTrack(fileFormOf(event), musicTrack, 0.0);
  // Written after the events, so the properties record is the track's last event at beat 0.0.
  eventsToMusicTrack(patternfile::propertiesRecord(*patternNode), musicTrack, 0.0);
  writeTarget_.reset();
}

MusicTrack MIDIPatternSequence::getTrack(int trackIndex) {
  if (writeTarget_) return *writeTarget_;
  return MIDISequence::getTrack(trackIndex);
}

void MIDIPatternSequence::sequenceNodeToMusicSequence() {}

bool MIDIPatternSequence::saveToFile(const std::filesystem::path& url) {
  if (!musicSequence) {
    safeprint("MIDISequence::Fehler: MusicSequence konnte nicht initialisiert werden.");
    return false;
  }
  sectionsToMusicSequence();
  return MIDISequence::saveToFile(url);
}

void MIDIPatternSequence::loadFromFile(const std::filesystem::path& url) {
  // The file is read into a separate sequence first; each failure up to the event count returns
  // before setMusicSequence, leaving the current sequence and sections as they were.
  MusicSequence loaded;
  if (OSStatus status = NewMusicSequence(&loaded); status != noErr) {
    safeprint("MIDISequence::Fehler: " + std::to_string(status) + ". \nEs konnte keine Sequenz erzeugt werden.");
    return;
  }
  std::string fault;
  if (OSStatus status = musicsequence::loadMidiFile(loaded, url, loadFlag, fault); status != noErr) {
    safeprint("MIDISequence::Fehler: " + std::to_string(status) + ". \nDie MIDI Datei konnte nicht geladen werden.");
    sequenceErrorText(status);
    return;
  }
  if (const std::size_t events = eventCount(*loaded); events > patternfile::kMostEvents) {
    safeprint("MIDISequence::Fehler: Die Pattern Datei '" + url.string() + "' enthält " + std::to_string(events) +
              " Events, mehr als das Maximum " + std::to_string(patternfile::kMostEvents) +
              ". Sie wird nicht geladen.");
    return;
  }
  // A fault text does not stop the load; it is logged and the file is used as read.
  if (!fault.empty()) logCutShort(url, fault);
  setMusicSequence(loaded);
  // While set, the fresh section made by clearAllSections and those the reader adds are unnamed,
  // so names come only from the file.
  readingFile_ = true;
  clearAllSections();
  musicSequenceToSequenceNode();
  readingFile_ = false;
}
