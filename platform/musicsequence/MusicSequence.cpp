/*
 * Creates sequences and manages their music tracks through shared handles. Each call first checks
 * its sequence and output pointer and returns kAudio_ParamError if either is missing. Calls that
 * take a track handle resolve it back to its sequence and track, and return
 * kAudioToolboxErr_TrackNotFound unless it belongs to the same sequence. Track counts and indices
 * cover only the entries of sequence->tracks; the tempo track is a separate member, reached
 * through MusicSequenceGetTempoTrack rather than an index.
 */
#include "platform/musicsequence/MusicSequence.h"

#include "platform/musicsequence/SequenceData.h"

using musicsequence::SequenceData;
using musicsequence::TrackData;

OSStatus NewMusicSequence(MusicSequence* outSequence) {
  if (outSequence == nullptr) return kAudio_ParamError;
  *outSequence = std::make_shared<SequenceData>();
  return noErr;
}

OSStatus MusicSequenceNewTrack(const MusicSequence& sequence, MusicTrack* outTrack) {
  if (!sequence || outTrack == nullptr) return kAudio_ParamError;
  *outTrack = musicsequence::handleFor(sequence, sequence->addTrack());
  return noErr;
}

OSStatus MusicSequenceDisposeTrack(const MusicSequence& sequence, const MusicTrack& track) {
  if (!sequence) return kAudio_ParamError;
  musicsequence::ResolvedTrack resolved = musicsequence::resolve(track);
  if (resolved.sequence != sequence || resolved.track == nullptr) return kAudioToolboxErr_TrackNotFound;
  // A handle to the tempo track resolves against this sequence but is not among the music tracks,
  // so it is refused as a bad parameter.
  if (resolved.track->isTempoTrack) return kAudio_ParamError;
  // Erasing the owning unique_ptr destroys the track, and every track after it moves down one
  // index.
  std::erase_if(sequence->tracks, [&](const std::unique_ptr<TrackData>& t) { return t.get() == resolved.track; });
  return noErr;
}

OSStatus MusicSequenceGetTrackCount(const MusicSequence& sequence, std::uint32_t* outNumberOfTracks) {
  if (!sequence || outNumberOfTracks == nullptr) return kAudio_ParamError;
  *outNumberOfTracks = static_cast<std::uint32_t>(sequence->tracks.size());
  return noErr;
}

OSStatus MusicSequenceGetIndTrack(const MusicSequence& sequence, std::uint32_t trackIndex, MusicTrack* outTrack) {
  if (!sequence || outTrack == nullptr) return kAudio_ParamError;
  // Valid indices run from 0 to count - 1; with 3 tracks, index 3 gives
  // kAudioToolboxErr_TrackIndexError.
  if (trackIndex >= sequence->tracks.size()) return kAudioToolboxErr_TrackIndexError;
  *outTrack = musicsequence::handleFor(sequence, *sequence->tracks[trackIndex]);
  return noErr;
}

OSStatus MusicSequenceGetTrackIndex(const MusicSequence& sequence, const MusicTrack& track,
                                    std::uint32_t* outTrackIndex) {
  if (!sequence || outTrackIndex == nullptr) return kAudio_ParamError;
  musicsequence::ResolvedTrack resolved = musicsequence::resolve(track);
  if (resolved.sequence != sequence || resolved.track == nullptr) return kAudioToolboxErr_TrackNotFound;
  // A handle of this sequence can still have no index here, and that is reported as not found too.
  const std::optional<std::size_t> index = sequence->indexOfTrack(resolved.track->id);
  if (!index) return kAudioToolboxErr_TrackNotFound;
  *outTrackIndex = static_cast<std::uint32_t>(*index);
  return noErr;
}

OSStatus MusicSequenceGetTempoTrack(const MusicSequence& sequence, MusicTrack* outTrack) {
  if (!sequence || outTrack == nullptr) return kAudio_ParamError;
  *outTrack = musicsequence::handleFor(sequence, sequence->tempoTrack);
  return noErr;
}
