#include "platform/musicsequence/AudioSequencer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/MusicTrack.h"
#include "platform/musicsequence/SongSchedule.h"

namespace musicsequence {

namespace {

// Whether the player sends a message of the song: system-exclusive messages stay with the file.
bool sentByPlayer(const SongMessage& message) { return message.bytes.size() <= 3 && message.bytes[0] < 0xF0; }

double trackLength(const MusicTrack& track) {
  double length = 0.0;
  std::uint32_t size = sizeof length;
  MusicTrackGetProperty(track, kSequenceTrackProperty_TrackLength, &length, &size);
  return length;
}

}  // namespace

// One loaded file as the render side plays it: the song's schedule itself, read in place; never changed once built.
struct SequencerSongData {
  SongSchedule schedule;

  double secondsAt(double beat) const { return schedule.tempo.secondsAt(beat); }
  double beatAt(double seconds) const { return schedule.tempo.beatsAt(seconds); }
};

// Where each track's messages go; never changed once built.
struct SequencerRouting {
  std::vector<AUScheduleMIDIEventBlock> blocks;  // per track; empty: not routed
};

// What the control thread and the render side share. Songs and routings are swapped whole; the ones replaced stay
// until the sequencer goes, since the render side may still read them.
//
// The engine tells the core of each cycle before any unit renders it, so the cycle's messages reach their units in
// that cycle's render, each at its own frame: the frame nearest to its song time, as an offline render of the song
// places it. A cycle therefore sends the messages up to half a frame before its end, and the next cycle goes on from
// there.
struct SequencerCore final : audioengine::CycleObserver {
  std::atomic<const SequencerSongData*> song{nullptr};
  std::atomic<const SequencerRouting*> routing{nullptr};
  std::atomic<double> positionBeats{0.0};
  std::atomic<float> rate{1.0f};
  std::atomic<bool> playing{false};
  std::vector<std::unique_ptr<const SequencerSongData>> songs;
  std::vector<std::unique_ptr<const SequencerRouting>> routings;

  void cycleWillRender(const audioengine::RenderCycle& cycle) noexcept override {
    // Sequentially consistent, with the engine's count of cycles: a cycle that starts after stop() has waited for
    // the running one sees the transport stopped, so nothing of the song follows the release of its notes.
    if (!playing.load()) return;
    const SequencerSongData* current = song.load(std::memory_order_acquire);
    const SequencerRouting* paths = routing.load(std::memory_order_acquire);
    if (current == nullptr || cycle.sampleRate <= 0.0 || cycle.frames == 0) return;
    const double framesPerSongSecond = cycle.sampleRate / rate.load(std::memory_order_relaxed);
    double from = positionBeats.load(std::memory_order_acquire);
    const double fromSeconds = current->secondsAt(from);
    const double toSeconds = fromSeconds + cycle.frames / framesPerSongSecond;
    const double to = current->beatAt(toSeconds);
    // Where the last cycle stopped sending, unless the position or the song changed since.
    const double sendFromSeconds = current == sentSong_ && from == sentTo_ ? sentUntilSeconds_ : fromSeconds;
    const double sendUntilSeconds = toSeconds - 0.5 / framesPerSongSecond;
    if (paths != nullptr) {
      const SongSchedule& schedule = current->schedule;
      const auto& messages = schedule.messages;
      auto message = std::lower_bound(messages.begin(), messages.end(), sendFromSeconds,
                                      [&](const SongMessage& m, double s) { return schedule.secondsOf(m) < s; });
      for (; message != messages.end(); ++message) {
        const double seconds = schedule.secondsOf(*message);
        if (seconds >= sendUntilSeconds) break;
        if (!sentByPlayer(*message) || message->track >= paths->blocks.size() || !paths->blocks[message->track])
          continue;
        const double offset = (seconds - fromSeconds) * framesPerSongSecond;
        const auto frame = std::clamp<std::int64_t>(std::llround(offset), 0, std::int64_t{cycle.frames} - 1);
        paths->blocks[message->track](cycle.sampleTime + frame, 0, static_cast<std::int64_t>(message->bytes.size()),
                                      message->bytes.data());
      }
    }
    sentSong_ = current;
    sentTo_ = to;
    sentUntilSeconds_ = sendUntilSeconds;
    // A position set meanwhile by the control thread wins.
    positionBeats.compare_exchange_strong(from, to, std::memory_order_acq_rel);
  }

 private:
  // The render side's own: the song and position at the end of the last cycle, and the song time up to which it
  // sent.
  const SequencerSongData* sentSong_ = nullptr;
  double sentTo_ = 0.0;
  double sentUntilSeconds_ = 0.0;
};


}  // namespace musicsequence

using musicsequence::SequencerCore;
using musicsequence::SequencerRouting;
using musicsequence::SequencerSongData;

AudioSequencer::AudioSequencer(audioengine::Engine& engine)
    : engine_(engine), core_(std::make_shared<SequencerCore>()) {
  engine_.addCycleObserver(core_);
}

AudioSequencer::~AudioSequencer() {
  core_->playing.store(false);
  engine_.removeCycleObserver(core_);
}

OSStatus AudioSequencer::load(const std::filesystem::path& file, MusicSequenceLoadFlags options) {
  std::string fault;
  return load(file, options, fault);
}

OSStatus AudioSequencer::load(const std::filesystem::path& file, MusicSequenceLoadFlags options, std::string& fault) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  if (OSStatus status = musicsequence::loadMidiFile(sequence, file, options, fault); status != noErr) return status;
  return install(sequence);
}

OSStatus AudioSequencer::load(std::span<const std::uint8_t> data, MusicSequenceLoadFlags options) {
  MusicSequence sequence;
  NewMusicSequence(&sequence);
  if (OSStatus status = MusicSequenceFileLoadData(sequence, data, kMusicSequenceFile_AnyType, options);
      status != noErr) {
    return status;
  }
  return install(sequence);
}

OSStatus AudioSequencer::install(const MusicSequence& sequence) {
  stop();
  auto song = std::make_unique<SequencerSongData>(SequencerSongData{musicsequence::scheduleSong(sequence)});
  endSeconds_ = song->schedule.endSeconds;
  MusicTrack tempo;
  MusicSequenceGetTempoTrack(sequence, &tempo);
  std::uint32_t count = 0;
  MusicSequenceGetTrackCount(sequence, &count);
  std::vector<Track> tracks(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    MusicTrack track;
    MusicSequenceGetIndTrack(sequence, i, &track);
    tracks[i].lengthInBeats = musicsequence::trackLength(track);
    tracks[i].lengthInSeconds = song->secondsAt(tracks[i].lengthInBeats);
  }
  tempoTrack_ = Track{musicsequence::trackLength(tempo), 0.0, tempoTrack_.destinationAudioUnit};
  tempoTrack_.lengthInSeconds = song->secondsAt(tempoTrack_.lengthInBeats);
  tracks_ = std::move(tracks);
  core_->song.store(song.get(), std::memory_order_release);
  core_->songs.push_back(std::move(song));
  core_->positionBeats.store(0.0);
  route();
  return noErr;
}

bool AudioSequencer::setDestination(int trackIndex, std::shared_ptr<AUAudioUnit> unit) {
  if (trackIndex == -1) {
    tempoTrack_.destinationAudioUnit = std::move(unit);
    return true;
  }
  if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= tracks_.size()) return false;
  tracks_[static_cast<std::size_t>(trackIndex)].destinationAudioUnit = std::move(unit);
  route();
  return true;
}

void AudioSequencer::route() {
  auto routing = std::make_unique<SequencerRouting>();
  for (const Track& track : tracks_) {
    routing->blocks.push_back(track.destinationAudioUnit ? track.destinationAudioUnit->scheduleMIDIEventBlock()
                                                         : AUScheduleMIDIEventBlock{});
  }
  core_->routing.store(routing.get(), std::memory_order_release);
  core_->routings.push_back(std::move(routing));
}

OSStatus AudioSequencer::start() {
  if (core_->song.load() == nullptr) return kAudioToolboxErr_NoSequence;
  if (!engine_.isRunning()) return kAudioToolboxErr_InvalidPlayerState;
  core_->playing.store(true, std::memory_order_release);
  return noErr;
}

void AudioSequencer::stop() {
  if (!core_->playing.exchange(false)) return;
  // A cycle that read the transport as playing sends its messages before the release below.
  engine_.waitForRunningCycle();
  const SequencerSongData* song = core_->song.load();
  const SequencerRouting* routing = core_->routing.load();
  if (song == nullptr || routing == nullptr) return;
  // Every unit gets the channels its tracks use released and silenced, held pedals included, so that nothing of
  // this song rings on into the next one.
  std::vector<std::uint16_t> channels(routing->blocks.size(), 0);
  for (const auto& message : song->schedule.messages) {
    if (musicsequence::sentByPlayer(message) && message.track < channels.size())
      channels[message.track] |= static_cast<std::uint16_t>(1u << (message.bytes[0] & 0x0F));
  }
  const auto now = static_cast<AUEventSampleTime>(engine_.sampleTime());
  for (std::size_t t = 0; t < routing->blocks.size(); ++t) {
    if (!routing->blocks[t]) continue;
    for (const auto& bytes : musicsequence::releaseMessages(channels[t], true))
      routing->blocks[t](now, 0, 3, bytes.data());
  }
}

bool AudioSequencer::isPlaying() const { return core_->playing.load(); }

double AudioSequencer::currentPositionInBeats() const { return core_->positionBeats.load(); }

void AudioSequencer::setCurrentPositionInBeats(double beats) {
  core_->positionBeats.store(std::max(0.0, beats), std::memory_order_release);
}

double AudioSequencer::currentPositionInSeconds() const {
  const SequencerSongData* song = core_->song.load();
  const double beats = core_->positionBeats.load();
  return song == nullptr ? beats * 0.5 : song->secondsAt(beats);
}

float AudioSequencer::rate() const { return core_->rate.load(); }

void AudioSequencer::setRate(float rate) {
  if (rate > 0.0f) core_->rate.store(rate);
}
