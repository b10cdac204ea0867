#include "platform/musicsequence/MidiFileCheck.h"

#include "platform/musicsequence/MusicSequenceFile.h"

namespace musicsequence {

std::optional<MidiFileFault> midiFileFault(const std::filesystem::path& file) {
  MusicSequence scratch;
  NewMusicSequence(&scratch);
  std::string text;
  const OSStatus status = loadMidiFile(scratch, file, kMusicSequenceLoadSMF_ChannelsToTracks, text);
  if (text.empty()) return std::nullopt;
  return MidiFileFault{text, status != noErr};
}

}  // namespace musicsequence
