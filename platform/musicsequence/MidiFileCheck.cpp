/*
 * Loads MIDI bytes and turns the reader's outcome into a fault a user reads. readSong reads a file
 * once and loads a new song from those bytes, while midiDataFault loads into a scratch song.
 */
#include "platform/musicsequence/MidiFileCheck.h"

#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"

namespace musicsequence {

MidiFileFault nothingToPlay() {
  return MidiFileFault{"has nothing to play: its tracks hold no notes or other MIDI messages", true};
}

std::optional<MidiFileFault> loadSong(const MusicSequence& sequence, std::span<const std::uint8_t> bytes,
                                      MusicSequenceLoadFlags flags, const std::stop_token& stop) {
  std::string text;
  const OSStatus status = loadMidiData(sequence, bytes, flags, text, stop);
  // A song that loads but holds nothing to play is refused, and this fault replaces any damage
  // text.
  if (status == noErr && !holdsSongMessages(sequence)) return nothingToPlay();
  if (text.empty()) return std::nullopt;
  // With a successful status, the text names damage or a cut, and the song still plays.
  return MidiFileFault{text, status != noErr};
}

SongRead readSong(const std::filesystem::path& file, MusicSequenceLoadFlags flags, const std::stop_token& stop) {
  SongRead song;
  OSStatus status = noErr;
  std::string text;
  std::optional<std::vector<std::uint8_t>> bytes = readMidiFile(file, status, text);
  if (!bytes) {
    song.fault = MidiFileFault{text, true};
    return song;
  }
  song.bytes = std::move(*bytes);
  NewMusicSequence(&song.sequence);
  song.fault = loadSong(song.sequence, song.bytes, flags, stop);
  // Only a playable song reaches the caller; the bytes are kept.
  if (song.fault && song.fault->refused) song.sequence.reset();
  return song;
}

std::optional<MidiFileFault> midiDataFault(std::span<const std::uint8_t> bytes) {
  MusicSequence scratch;
  NewMusicSequence(&scratch);
  return loadSong(scratch, bytes, kMusicSequenceLoadSMF_ChannelsToTracks);
}

}  // namespace musicsequence
