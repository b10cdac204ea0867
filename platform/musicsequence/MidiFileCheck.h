#pragma once
// Whether a file can be played as a standard MIDI file, and if not, why, in words a user reads: before a file is
// brought in or loaded, so that one that cannot be played is refused with its reason instead of loaded as an empty
// song.
//
// Threads: any thread except the render thread.

#include <filesystem>
#include <optional>
#include <string>

namespace musicsequence {

// What keeps file from being played, as the rest of a sentence that starts with its name: "is missing", "is a
// folder, not a file", "cannot be read (...)", "is empty", "is not a standard MIDI file", "is cut short (N of M
// bytes)", "is damaged (not a well-formed standard MIDI file)". nullopt when it reads as a standard MIDI file.
std::optional<std::string> midiFileFault(const std::filesystem::path& file);

}  // namespace musicsequence
