#pragma once
// Whether a file can be played as a standard MIDI file, and if not all of it, why, in words a user reads: before a
// file is brought in or played, so that one that cannot be played is refused with its reason instead of loaded as an
// empty song, and one cut short or damaged is named with what of it is lost. What is damaged and what is refused is
// the reader's rule (MidiFileReader.h): the check says what a load does, and readSong is that load.
//
// Threads: any thread except the render thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/musicsequence/MusicSequence.h"

namespace musicsequence {

struct MidiFileFault {
  // The rest of a sentence that starts with the file's name: "is missing", "is a folder, not a file", "cannot be read
  // (...)", "is empty", "is not a standard MIDI file", "is cut short (...)", "is damaged (...)", "has nothing to
  // play: ...".
  std::string text;
  // Whether nothing of the file can be played; otherwise it plays as far as it is whole.
  bool refused = true;

  bool operator==(const MidiFileFault&) const = default;
};

// A song file read once, for the roads that bring a song in or play it: its bytes, the song loaded from those very
// bytes and what that load says is wrong with them, so that what is checked is what plays.
struct SongRead {
  // Empty when the file cannot be read.
  std::vector<std::uint8_t> bytes;
  // The song; empty when the fault refuses it.
  MusicSequence sequence;
  // None for a whole standard MIDI file.
  std::optional<MidiFileFault> fault;
};

// Loads bytes into sequence with flags: what is wrong with them as a song. A song that loads but holds no message a
// player sends (holdsSongMessages) would play nothing but the instrument's tail: it is refused as nothingToPlay(),
// whichever road it comes by.
std::optional<MidiFileFault> loadSong(const MusicSequence& sequence, std::span<const std::uint8_t> bytes,
                                      MusicSequenceLoadFlags flags, const std::stop_token& stop = {});
// The refusal of a song with nothing to play.
MidiFileFault nothingToPlay();

// Reads file once and loads its bytes with flags (loadSong). A read stopped through stop is refused as called off
// (kCalledOff) and holds no song.
SongRead readSong(const std::filesystem::path& file, MusicSequenceLoadFlags flags, const std::stop_token& stop = {});
// What a load of the bytes of a file already read says (loadSong; nullopt for a whole standard MIDI file).
std::optional<MidiFileFault> midiDataFault(std::span<const std::uint8_t> bytes);

}  // namespace musicsequence
