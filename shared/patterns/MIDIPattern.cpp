/*
 * Wraps a single-track MIDISequence as an editable pattern. It makes or loads the sequence, edits
 * beat ranges of that one track, exchanges ranges with other patterns, and rebuilds the track from
 * a PatternNode, TrackNode or SequenceNode. create() runs init so the sequence is limited to one
 * track; musicTrack is the track every operation works on, and getTrack returns it whatever the
 * index. Positions are beats, clamped by the check overloads against the relevant track's length
 * before any edit. Errors are logged, and only check, hasTarget and saveToFile report failure to
 * the caller.
 */
#include "shared/patterns/MIDIPattern.h"

#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"
#include "platform/musicsequence/MusicTrack.h"
#include "shared/globals/Print.h"

namespace {

constexpr const char* kNoSourceTrack = "Fehler: Die Quell Spur ist undefiniert.";
constexpr const char* kMergeFailed = "Fehler: Die Spuren konnten nicht zusammengeführt werden.";

// Messages in this file go to the log through foundation::writeLogLine; saveToFile uses safeprint
// instead.
void print(const std::string& line) { foundation::writeLogLine(line); }

}  // namespace

std::shared_ptr<MIDIPattern> MIDIPattern::create() {
  // init runs right after construction, so a pattern from this factory already has maxTracks 1 and
  // a loadFlag that keeps a file's tracks separate.
  std::shared_ptr<MIDIPattern> pattern(new MIDIPattern());
  pattern->init();
  return pattern;
}

void MIDIPattern::init() {
  MIDISequence::init();
  maxTracks = 1;
  loadFlag = kMusicSequenceLoadSMF_PreserveTracks;
}

// The argument is ignored: one new sequence with exactly one new track is made. If either call
// fails, musicTrack stays empty and hasTarget reports it.
void MIDIPattern::create(std::uint16_t) {
  musicTrack.reset();
  if (OSStatus status = NewMusicSequence(&musicSequence); status != noErr) {
    return print("51 Fehler: " + std::to_string(status) + ". \nEs konnte keine Sequenz erzeugt werden.");
  }
  MusicTrack track;
  if (OSStatus status = MusicSequenceNewTrack(musicSequence, &track); status != noErr) {
    return print("Fehler: Die interne Spur konnte nicht erzeugt werden. : " + std::to_string(status));
  }
  musicTrack = track;
}

// Every index gives the one stored track; when none is stored, a default-constructed MusicTrack
// comes back.
MusicTrack MIDIPattern::getTrack(int) { return musicTrack.value_or(MusicTrack{}); }

// Reads the track's length property in beats. On failure it returns 0, and every range check then
// clamps both ends to 0 and rejects the range.
double MIDIPattern::getLength() {
  double length = 0.0;
  std::uint32_t size = sizeof length;
  if (OSStatus status = MusicTrackGetProperty(getTrack(0), kSequenceTrackProperty_TrackLength, &length, &size);
      status != noErr) {
    print("83 Fehler: " + std::to_string(status) + ". \nDie Länge der Spur konnte nicht ermittelt werden.");
    return 0.0;
  }
  return length;
}

// Clamps both ends into 0..length, swaps them if reversed and rejects an empty range. With length
// 8, from 10 and to 3 become 8 and 3, then swap to 3 and 8, which is accepted; from -1 and to 0
// become 0 and 0, which is rejected.
bool MIDIPattern::check(double& from, double& to) {
  const double length = getLength();
  if (from < 0.0) {
    from = 0.0;
    print("Warnung: Die Anfangsposition ist kleiner als 0.0.");
  } else if (from > length) {
    from = length;
    print("Warnung: Die Anfangsposition ist größer als die Länge " + foundation::numberText(length) + ".");
  }
  if (to < 0.0) {
    to = 0.0;
    print("Warnung: Die Endposition ist kleiner als 0.0.");
  } else if (to > length) {
    to = length;
    print("Warnung: Die Endposition ist größer als die Länge " + foundation::numberText(length) + ".");
  }
  if (to < from) {
    std::swap(from, to);
    print("Warnung: Die Anfangsposition ist größer als die Endposition.");
  }
  if (from == to) {
    print("Fehler: Die Anfangsposition ist gleich der Endposition.");
    return false;
  }
  return true;
}

// Clamps a target position into 0..length and always returns true, so callers use it only for the
// clamping; e.g. 12 on an 8-beat track becomes 8.
bool MIDIPattern::check(double& to) {
  const double length = getLength();
  if (to < 0.0) {
    to = 0.0;
    print("Warnung: Die Zielposition ist 0.0.");
  } else if (to > length) {
    to = length;
    print("Warnung: Die Zielposition ist kleiner die Länge " + foundation::numberText(length) + ".");
  }
  return true;
}

void MIDIPattern::clearRange(double from, double to) {
  if (!check(from, to)) return;
  if (MusicTrackClear(getTrack(0), from, to) != noErr) print("Fehler: Die Spur konnte nicht geleert werden.");
}

void MIDIPattern::cut(double from, double to) {
  if (!check(from, to)) return;
  if (MusicTrackCut(getTrack(0), from, to) != noErr) print("Fehler: Die Events konnten nicht ausgeschnitten werden.");
}

// The source range and the target are both clamped to this track's own length.
void MIDIPattern::move(double begin, double end, double to) {
  if (!check(begin, end)) return;
  check(to);
  if (MusicTrackMoveEvents(getTrack(0), begin, end, to) != noErr) {
    print("Fehler: Die Events konnten nicht verschoben werden.");
  }
}

void MIDIPattern::mergeFrom(const std::shared_ptr<MIDIPattern>& other) {
  if (!other) return print(kNoSourceTrack);
  mergeFrom(other, 0.0, other->getLength(), 0.0);
}

// begin and end are clamped to the source pattern's length and to is clamped to this pattern's
// length, so each side is checked against its own track.
void MIDIPattern::mergeFrom(const std::shared_ptr<MIDIPattern>& other, double begin, double end, double to) {
  if (!other) return print(kNoSourceTrack);
  if (!other->check(begin, end)) return;
  check(to);
  if (MusicTrackMerge(other->getTrack(0), begin, end, getTrack(0), to) != noErr) print(kMergeFailed);
}

void MIDIPattern::mergeTo(const std::shared_ptr<MIDIPattern>& other) {
  if (!other) return print(kNoSourceTrack);
  mergeTo(other, 0.0, getLength(), 0.0);
}

void MIDIPattern::mergeTo(const std::shared_ptr<MIDIPattern>& other, double begin, double end, double to) {
  if (!other) return print(kNoSourceTrack);
  if (!check(begin, end)) return;
  other->check(to);
  if (MusicTrackMerge(getTrack(0), begin, end, other->getTrack(0), to) != noErr) print(kMergeFailed);
}

// Unlike the merge methods, a null other returns here without a log message.
void MIDIPattern::copyFrom(const std::shared_ptr<MIDIPattern>& other, double begin, double end, double to) {
  if (!other) return;
  if (!other->check(begin, end)) return;
  check(to);
  if (MusicTrackCopyInsert(other->getTrack(0), begin, end, getTrack(0), to) != noErr) {
    print("Fehler: Die Events konnten nicht in diese Spur eingefügt werden.");
  }
}

void MIDIPattern::copyTo(const std::shared_ptr<MIDIPattern>& other, double begin, double end, double to) {
  if (!other) return;
  if (!check(begin, end)) return;
  other->check(to);
  if (MusicTrackCopyInsert(getTrack(0), begin, end, other->getTrack(0), to) != noErr) {
    print("Fehler: Die Events konnten nicht in die andere Spur eingefügt werden.");
  }
}

// A node can be written only when both the sequence and its track exist.
bool MIDIPattern::hasTarget() {
  if (!musicSequence) {
    print("Fehler: Die Ziel Sequenz ist undefiniert.");
    return false;
  }
  if (!musicTrack) {
    print("Fehler: Die Ziel Spur ist undefiniert.");
    return false;
  }
  return true;
}

// Writes the node's events from beat 0 and sets the length to bars * beats, so 4 bars of 4 beats
// give 16. A looping pattern gets loop info over length + 1, 17 in this case, with 0 as the last
// argument. The offset is set only when it is 0 or more.
void MIDIPattern::writePattern(const PatternNode& patternNode) {
  for (const auto& event : patternNode.events) eventsToMusicTrack(event, *musicTrack, 0.0);
  const double length = static_cast<double>(patternNode.bars) * patternNode.beats;
  setTrackLength(*musicTrack, length);
  if (patternNode.loop) setLoopInfo(*musicTrack, 0.0, length + 1.0, 0);
  if (patternNode.mute) setMuteStatus(*musicTrack, true);
  if (patternNode.solo) setSoloStatus(*musicTrack, true);
  if (patternNode.offset >= 0.0) setOfssetTime(*musicTrack, patternNode.offset);
}

// The track argument is ignored; the node always replaces the contents of musicTrack.
void MIDIPattern::patternNodeToMusicTrack(const std::shared_ptr<PatternNode>& patternNode, const MusicTrack&) {
  if (!hasTarget()) return;
  if (!patternNode) return print("Fehler: Das Quell Pattern ist undefiniert.");
  clear(*musicTrack);
  writePattern(*patternNode);
}

void MIDIPattern::patternNodeToMusicSequence(const std::shared_ptr<PatternNode>& patternNode) {
  // The whole sequence is cleared first, and the getTrack(0) argument only fills the ignored
  // parameter.
  clear();
  patternNodeToMusicTrack(patternNode, getTrack(0));
}

// Writes the track's own events and then each pattern in list order, all from beat 0 into the same
// musicTrack, so each later pattern sets the track length and loop info again.
void MIDIPattern::trackNodeToMusicTrack(const std::shared_ptr<TrackNode>& trackNode, const MusicTrack&) {
  if (!hasTarget()) return;
  if (!trackNode) return print(kNoSourceTrack);
  clear(*musicTrack);
  for (const auto& event : trackNode->events) eventsToMusicTrack(event, *musicTrack, 0.0);
  for (const auto& pattern : trackNode->patterns) writePattern(*pattern);
}

void MIDIPattern::trackNodeToMusicSequence(const std::shared_ptr<TrackNode>& trackNode) {
  clear();
  trackNodeToMusicTrack(trackNode, getTrack(0));
}

void MIDIPattern::sequenceNodeToMusicSequence() {
  if (!sequenceNode) return print(kNoSourceTrack);
  clear();
  // Only the first track of sequenceNode is taken, matching a pattern's single track.
  trackNodeToMusicTrack(sequenceNode->getTrack(0), getTrack(0));
}

bool MIDIPattern::saveToFile(const std::filesystem::path& url) {
  if (!musicSequence) {
    safeprint("MIDISequence::Fehler: MusicSequence konnte nicht initialisiert werden.");
    return false;
  }
  // When a sequenceNode exists, the track is rebuilt from it before saving, so the file holds what
  // the node describes.
  if (sequenceNode) sequenceNodeToMusicSequence();
  return MIDISequence::saveToFile(url);
}

void MIDIPattern::loadFromFile(const std::filesystem::path& url) {
  MIDISequence::loadFromFile(url);
  // After the base load, musicTrack becomes the file's first track, or a new track when there is
  // none, or stays empty if both calls fail. The node tree is then rebuilt from the loaded
  // sequence, and sequenceNode is created first if needed.
  MusicTrack first;
  if (musicSequence && MusicSequenceGetIndTrack(musicSequence, 0, &first) == noErr) {
    musicTrack = first;
  } else if (musicSequence && MusicSequenceNewTrack(musicSequence, &first) == noErr) {
    musicTrack = first;
  } else {
    musicTrack.reset();
  }
  if (!sequenceNode) sequenceNode = SequenceNode::create();
  musicSequenceToSequenceNode();
}

// The channel is ignored, and this method does nothing.
void MIDIPattern::setChannel(std::uint8_t) {}
