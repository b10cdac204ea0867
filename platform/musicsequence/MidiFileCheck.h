#pragma once
// Whether a file can be played as a standard MIDI file, and if not all of it, why, in words a user reads: before a
// file is brought in or loaded, so that one that cannot be played is refused with its reason instead of loaded as an
// empty song, and one cut short is named with what of it is lost. What is damaged and what is refused is the
// reader's rule (MidiFileReader.h): the check says what a load would.
//
// Threads: any thread except the render thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace musicsequence {

struct MidiFileFault {
  // The rest of a sentence that starts with the file's name: "is missing", "is a folder, not a file", "cannot be read
  // (...)", "is empty", "is not a standard MIDI file", "is cut short (...)", "is damaged (...)".
  std::string text;
  // Whether nothing of the file can be played; otherwise it plays as far as it is whole.
  bool refused = true;

  bool operator==(const MidiFileFault&) const = default;
};

// nullopt for a whole standard MIDI file.
std::optional<MidiFileFault> midiFileFault(const std::filesystem::path& file);
// The same for the bytes of a file already read.
std::optional<MidiFileFault> midiDataFault(std::span<const std::uint8_t> bytes);

}  // namespace musicsequence
