#pragma once
// A player of standard MIDI files on an audio engine: it plays the tracks of a loaded file in song time (the file's
// tempo map scaled by rate) and sends each track's MIDI messages to the track's destination unit through the unit's
// schedule-MIDI block, at the sample time of each message within the engine's render cycle. The messages of one
// moment go out in the song's order (musicsequence::scheduleSong), and the song's end releases every note and pedal.
//
// The sequencer keeps time with the engine's render cycles: at the start of each, before any unit renders it, it
// sends the messages of the song time the cycle covers, each at the frame nearest to its song time (the frame an
// offline render of the song gives it, at rate 1), whatever the cycle's size and the sample rate.
//
// Threads: construction, loading, routing and transport belong to the engine's control thread; the position getters
// may be read from any thread. The render side neither allocates, locks nor waits.

#include <any>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audioengine/Engine.h"
#include "platform/audiounit/AUAudioUnit.h"
#include "platform/musicsequence/MusicSequence.h"

namespace musicsequence {
struct SequencerCore;
}

class AudioSequencer {
 public:
  // One track of the loaded file (the tempo track included).
  struct Track {
    double lengthInBeats = 0.0;    // end of its last event, note ends included
    double lengthInSeconds = 0.0;  // the same through the tempo map
    std::shared_ptr<AUAudioUnit> destinationAudioUnit;
  };

  explicit AudioSequencer(audioengine::Engine& engine);
  ~AudioSequencer();
  AudioSequencer(const AudioSequencer&) = delete;
  AudioSequencer& operator=(const AudioSequencer&) = delete;

  // Loads a standard MIDI file (options as MusicSequenceFileLoad takes them) in place of the loaded one; the
  // transport stops and the position goes to beat 0. A failure keeps the loaded file and returns the status.
  OSStatus load(const std::filesystem::path& file, MusicSequenceLoadFlags options);
  // The same, with what the reader says of the file in fault (musicsequence::loadMidiFile), so that a file is read
  // once to be played and to name what of it is not.
  OSStatus load(const std::filesystem::path& file, MusicSequenceLoadFlags options, std::string& fault);
  OSStatus load(std::span<const std::uint8_t> data, MusicSequenceLoadFlags options);
  // The same for a song read already (musicsequence::loadMidiData), so that a file checked before it plays is read once.
  OSStatus load(const MusicSequence& sequence) { return install(sequence); }

  const std::vector<Track>& tracks() const { return tracks_; }
  // Where the loaded song ends (musicsequence::SongSchedule::endSeconds, song time); 0 without a song.
  double endInSeconds() const { return endSeconds_; }
  const Track& tempoTrack() const { return tempoTrack_; }
  // Sends a track's messages to unit (none: the track plays silently). index -1 names the tempo track, which has no
  // messages. False for an index out of range.
  bool setDestination(int trackIndex, std::shared_ptr<AUAudioUnit> unit);

  // Readies playback; nothing to precompute here.
  void prepareToPlay() {}
  // Plays from the current position. kAudioToolboxErr_NoSequence without a loaded file,
  // kAudioToolboxErr_InvalidPlayerState while the engine does not run.
  OSStatus start();
  // Stops at the current position and, on every channel a routed track uses, lifts the pedals and sends "all notes
  // off" and "all sound off", so that nothing of the song goes on sounding. Waits for a render cycle that is running
  // to end, so that no message of the song follows these.
  void stop();
  bool isPlaying() const;

  // Song position; it keeps advancing past the end of the song until stop().
  double currentPositionInBeats() const;
  void setCurrentPositionInBeats(double beats);
  double currentPositionInSeconds() const;
  // Song time per wall time; above 0.
  float rate() const;
  void setRate(float rate);

  // Free for the caller; the sequencer reads nothing from it.
  std::map<std::string, std::any> userInfo;

 private:
  OSStatus install(const MusicSequence& sequence);
  void route();

  audioengine::Engine& engine_;
  std::shared_ptr<musicsequence::SequencerCore> core_;
  std::vector<Track> tracks_;
  Track tempoTrack_;
  double endSeconds_ = 0.0;
};
