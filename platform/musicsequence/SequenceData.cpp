/*
 * Keeps the storage behind sequence and track handles: music tracks held by pointer in order of
 * their numbers, plus a separate tempo track numbered 0. A handle holds the sequence weakly and a
 * track number; resolve locks the sequence and looks the number up through findTrack, so removed
 * tracks or a released sequence give a null track. Events are inserted in time order through
 * insertStable, which bumps the track's generation.
 */
#include "platform/musicsequence/SequenceData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace musicsequence {

SequenceData::SequenceData() { tempoTrack.isTempoTrack = true; }

// Each track is held by pointer, so the returned reference stays valid when the vector grows.
TrackData& SequenceData::addTrack() {
  auto track = std::make_unique<TrackData>();
  track->id = nextTrackId_++;
  tracks.push_back(std::move(track));
  return *tracks.back();
}

namespace {
thread_local std::uint64_t lookupSteps = 0;
}  // namespace

TrackData* SequenceData::findTrack(std::uint32_t id) {
  // The tempo track is not in tracks, so it is checked first.
  if (id == tempoTrack.id) return &tempoTrack;
  const std::optional<std::size_t> at = indexOfTrack(id);
  return at ? tracks[*at].get() : nullptr;
}

// The tracks keep the order of their numbers: a new one gets the next number and goes last, one removed leaves the
// others in order. Unless tracks before it were removed, the track lies as far from the first as its number from the
// first number; otherwise a search by halves finds it.
std::optional<std::size_t> SequenceData::indexOfTrack(std::uint32_t id) const {
  ++lookupSteps;
  // The first check also keeps the subtraction below from wrapping.
  if (tracks.empty() || id < tracks.front()->id) return std::nullopt;
  const std::size_t guess = id - tracks.front()->id;
  if (guess < tracks.size() && tracks[guess]->id == id) return guess;
  std::size_t low = 0;
  // Removals only shift tracks towards the front, so the index is at most guess. Example: with ids
  // 3, 4, 6, 7, looking for 6 gives guess 3, which holds 7, so halves are searched in [0, 3) and
  // find index 2.
  std::size_t high = std::min(guess, tracks.size());
  while (low < high) {
    ++lookupSteps;
    const std::size_t middle = low + (high - low) / 2;
    if (tracks[middle]->id < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < tracks.size() && tracks[low]->id == id) return low;
  return std::nullopt;
}

std::uint64_t SequenceData::lookupStepsOnThisThread() { return lookupSteps; }

void SequenceData::removeContent() {
  tracks.clear();
  tempoTrack.events.clear();
  // nextTrackId_ is not reset, so old handles never match tracks added later.
  ++tempoTrack.generation;
}

ResolvedTrack resolve(const MusicTrack& track) {
  ResolvedTrack resolved{track.sequence.lock(), nullptr};
  if (resolved.sequence) resolved.track = resolved.sequence->findTrack(track.trackId);
  return resolved;
}

MusicTrack handleFor(const std::shared_ptr<SequenceData>& sequence, const TrackData& track) {
  return MusicTrack{sequence, track.id};
}

bool isValidTime(MusicTimeStamp time) { return std::isfinite(time) && time >= 0.0; }

StoredEvent makeEvent(MusicTimeStamp time, MusicEventType type, const void* record, std::uint32_t size) {
  StoredEvent event;
  event.time = time;
  event.type = type;
  event.size = size;
  event.record = InlineByteArray<kRecordBytesInPlace>::zeros(std::max<std::size_t>(size, kRecordBytesInPlace));
  if (size > 0) std::memcpy(event.record.data(), record, size);
  return event;
}

void insertStable(TrackData& track, StoredEvent event) {
  auto at = std::upper_bound(track.events.begin(), track.events.end(), event.time,
                             [](MusicTimeStamp time, const StoredEvent& e) { return time < e.time; });
  track.events.insert(at, std::move(event));
  // The bump turns iterators made before this insert stale.
  ++track.generation;
}

MusicTimeStamp trackLength(const TrackData& track) {
  MusicTimeStamp end = track.userLength;
  for (const StoredEvent& event : track.events) {
    MusicTimeStamp eventEnd = event.time;
    if (event.type == kMusicEventType_MIDINoteMessage) {
      MIDINoteMessage note;
      std::memcpy(&note, event.record.data(), sizeof note);
      // A note at beat 2 lasting 1.5 ends at 3.5, past a userLength of 3.
      eventEnd += note.duration;
    }
    end = std::max(end, eventEnd);
  }
  return end;
}

}  // namespace musicsequence
