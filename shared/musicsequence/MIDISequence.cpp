/*
 * Handles the platform-facing side of the sequence wrapper: making a sequence of n tracks with a
 * matching song tree, loading and saving files, counting, finding and clearing tracks. Every
 * platform call's status is checked. A failure is logged through logStatus, often followed by
 * sequenceErrorText, and the method then returns a neutral value (0, -1, false or a null track).
 * Construction runs create(), then init(), then the virtual create(1), so a subclass's override is
 * what builds the first sequence.
 */
#include "shared/musicsequence/MIDISequence.h"

#include "platform/musicsequence/MusicSequenceDump.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "shared/globals/Print.h"
#include "shared/musicsequence/SequenceErrorText.h"

namespace {

constexpr const char* kError = "MIDISequence::Fehler: ";
constexpr const char* kUndefinedSequence = "MIDISequence::Fehler: Die Sequenz ist undefiniert.";
constexpr std::uint16_t kMostTracks = SequenceNode::maxTracks;

}  // namespace

std::shared_ptr<MIDISequence> MIDISequence::create() {
  // new is used rather than make_shared because the constructor is protected.
  std::shared_ptr<MIDISequence> sequence(new MIDISequence());
  // init runs only once the object is finished, so its virtual call reaches the overrides.
  sequence->init();
  return sequence;
}

void MIDISequence::init() { create(1); }

void MIDISequence::logStatus(const char* prefix, OSStatus status, const char* text) {
  safeprint(std::string(prefix) + std::to_string(status) + text);
}

void MIDISequence::create(std::uint16_t numberOfTracks) {
  // This refusal comes before NewMusicSequence, so the old sequence and tree stay as they were.
  if (numberOfTracks > kMostTracks) {
    logStatus("MIDISequence::Fehler: Die Spuren für die Aufnahme konnten nicht erzeugt werden. : ", kAudio_ParamError,
              "");
    sequenceErrorText(kAudio_ParamError);
    return;
  }
  // The new handle replaces the old one at once; on failure no tracks are made and the tree is not
  // rebuilt.
  if (OSStatus status = NewMusicSequence(&musicSequence); status != noErr) {
    logStatus(kError, status, ". \nEs konnte keine Sequenz erzeugt werden.");
    return;
  }
  for (std::uint16_t i = 0; i < numberOfTracks; ++i) {
    MusicTrack track;
    // If a track fails partway, the new sequence keeps fewer tracks, and the old song tree stays
    // because the line below is not reached.
    if (OSStatus status = MusicSequenceNewTrack(musicSequence, &track); status != noErr) {
      logStatus("MIDISequence::Fehler: Die Spuren für die Aufnahme konnten nicht erzeugt werden. : ", status, "");
      sequenceErrorText(status);
      return;
    }
  }
  // The tree is rebuilt only after every platform track was made.
  sequenceNode = SequenceNode::create(numberOfTracks);
}

void MIDISequence::loadFromFile(const std::filesystem::path& url) {
  // The handle is replaced before the file is read, so a failed load never leaves the previous
  // song in place.
  if (OSStatus status = NewMusicSequence(&musicSequence); status != noErr) {
    logStatus(kError, status, ". \nEs konnte keine Sequenz erzeugt werden.");
    return;
  }
  std::string fault;
  if (OSStatus status = musicsequence::loadMidiFile(musicSequence, url, loadFlag, fault); status != noErr) {
    logStatus(kError, status, ". \nDie MIDI Datei konnte nicht geladen werden.");
    sequenceErrorText(status);
    // Falls back to an empty sixteen-track sequence and tree through the virtual create.
    create(16);
  } else if (!fault.empty()) {
    logCutShort(url, fault);
  }
}

void MIDISequence::adoptLoaded(const std::filesystem::path& url, MusicSequence loaded, const std::string& fault) {
  musicSequence = std::move(loaded);
  if (!fault.empty()) logCutShort(url, fault);
}

void MIDISequence::logCutShort(const std::filesystem::path& url, const std::string& fault) {
  safeprint("MIDISequence::Warnung: Die MIDI Datei wird gespielt, so weit sie vollständig ist: '" + url.string() + "' " +
            fault + ".");
}

bool MIDISequence::saveToFile(const std::filesystem::path& url) {
  if (!musicSequence) {
    safeprint("MIDISequence::Fehler: MusicSequence konnte nicht initialisiert werden.");
    return false;
  }
  if (OSStatus status = MusicSequenceFileCreate(musicSequence, url, kMusicSequenceFile_MIDIType,
                                                kMusicSequenceFileFlags_EraseFile, 0);
      status != noErr) {
    logStatus("MIDISequence::Fehler: Die MIDI Datei konnte nicht gespeichert werden. : ", status, "");
    sequenceErrorText(status);
    return false;
  }
  return true;
}

void MIDISequence::deleteTrack(const MusicTrack& track) {
  if (OSStatus status = MusicSequenceDisposeTrack(musicSequence, track); status != noErr) {
    logStatus("MIDISequence::Fehler: Die Spur konnte nicht gelöscht werden. : ", status, "");
    sequenceErrorText(status);
  }
}

void MIDISequence::clear() {
  // A count of -1 (no sequence) or 0 (a failed count) makes the loop below do nothing.
  const int count = getNumberOfTracks();
  // getTrack gives a null track for an index it cannot resolve, and that null track is passed on
  // to emptyTrack.
  for (int i = 0; i < count; ++i) emptyTrack(getTrack(i));
  sequenceLength = 0.0;
}

std::uint32_t MIDISequence::getTrackIndex(const MusicTrack& track) {
  std::uint32_t index = 0;
  if (MusicSequenceGetTrackIndex(musicSequence, track, &index) != noErr) {
    safeprint("MIDISequence::Fehler: Der Spur Index konnte nicht ermittelt werden.");
    // 0 is also the index of the first track, so a failure is visible only in the log.
    return 0;
  }
  return index;
}

void MIDISequence::setMusicSequence(MusicSequence sequence) { musicSequence = std::move(sequence); }

MusicSequence MIDISequence::getMusicSequence() { return musicSequence; }

std::shared_ptr<SequenceNode> MIDISequence::getSequenceNode() { return sequenceNode; }

double MIDISequence::getLength() { return sequenceLength; }

int MIDISequence::getNumberOfTracks() {
  if (!musicSequence) {
    safeprint(kUndefinedSequence);
    // -1 marks a missing sequence, unlike the 0 that a failed count gives below.
    return -1;
  }
  std::uint32_t count = 0;
  if (OSStatus status = MusicSequenceGetTrackCount(musicSequence, &count); status != noErr) {
    logStatus(kError, status, ". \nDie Anzahl der Spuren konnte nicht ermittelt werden.");
    sequenceErrorText(status);
    return 0;
  }
  return static_cast<int>(count);
}

MusicTrack MIDISequence::getTrack(int trackIndex) {
  if (!musicSequence) {
    safeprint(kUndefinedSequence);
    return {};
  }
  MusicTrack track;
  // A negative index is not cast to unsigned, which would give a huge index; it is treated as a
  // track index error.
  const OSStatus status = trackIndex < 0 ? kAudioToolboxErr_TrackIndexError
                                         : MusicSequenceGetIndTrack(musicSequence,
                                                                    static_cast<std::uint32_t>(trackIndex), &track);
  if (status != noErr) {
    logStatus(kError, status, ". \nFür den Index konnte keine Spur gefunden werden.");
    sequenceErrorText(status);
    return {};
  }
  return track;
}

std::uint8_t MIDISequence::getChannelAssignment(std::uint8_t channel) {
  // An index past the list of assignments found while reading gives 0.
  return channel < channelAssignments.size() ? channelAssignments[channel]->channel : 0;
}

std::uint8_t MIDISequence::getPatchForChannel(std::uint8_t channel) {
  // patches has 16 entries, so channel 16 or above gives 0.
  return channel < patches.size() ? patches[channel] : 0;
}

void MIDISequence::diagnostics() {
  if (!musicSequence) {
    safeprint(kUndefinedSequence);
    return;
  }
  CAShow(musicSequence);
}

void MIDISequence::diagnose(const std::string&) {}

void MIDISequence::nodesToPhraseEvents() {}
