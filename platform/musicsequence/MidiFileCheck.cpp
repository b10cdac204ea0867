#include "platform/musicsequence/MidiFileCheck.h"

#include "platform/musicsequence/MusicSequenceFile.h"

namespace musicsequence {
namespace {

// What load (loadMidiFile or loadMidiData into a scratch sequence) says is wrong.
template <typename Load>
std::optional<MidiFileFault> faultOfLoad(Load load) {
  MusicSequence scratch;
  NewMusicSequence(&scratch);
  std::string text;
  const OSStatus status = load(scratch, text);
  if (text.empty()) return std::nullopt;
  return MidiFileFault{text, status != noErr};
}

}  // namespace

std::optional<MidiFileFault> midiFileFault(const std::filesystem::path& file) {
  return faultOfLoad([&](const MusicSequence& scratch, std::string& text) {
    return loadMidiFile(scratch, file, kMusicSequenceLoadSMF_ChannelsToTracks, text);
  });
}

std::optional<MidiFileFault> midiDataFault(std::span<const std::uint8_t> bytes) {
  return faultOfLoad([&](const MusicSequence& scratch, std::string& text) {
    return loadMidiData(scratch, bytes, kMusicSequenceLoadSMF_ChannelsToTracks, text);
  });
}

}  // namespace musicsequence
