/*
 * Loads standard MIDI files and byte buffers into a sequence, and writes sequences out as MIDI
 * bytes or files. Loading reads the file's bytes with readMidiFile and parses them into a
 * ParsedSong with readStandardMidiFile. Only when parsing succeeds does install replace the
 * sequence's content, so a refused file leaves the sequence as it was. The musicsequence functions
 * fill in a fault that completes a sentence starting with the file's name; the public
 * MusicSequenceFile calls drop it and return only the status. Writing builds every byte in memory
 * before the file is touched.
 */
#include "platform/musicsequence/MusicSequenceFile.h"

#include <optional>
#include <string>
#include <system_error>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/musicsequence/MidiFileReader.h"
#include "platform/musicsequence/MidiFileWriter.h"
#include "platform/musicsequence/SequenceData.h"

namespace {

namespace fs = std::filesystem;
using musicsequence::SequenceData;
using musicsequence::TrackData;

// Resetting the tempo track with TrackData{} would replace its generation counter, so the old
// value is kept and raised by one.
void install(SequenceData& sequence, musicsequence::ParsedSong& song) {
  // The tempo track is a member rather than an entry in tracks, so it is rebuilt in place after
  // the old content is removed.
  sequence.removeContent();
  TrackData& tempo = sequence.tempoTrack;
  const std::uint64_t generation = tempo.generation;
  tempo = TrackData{};
  tempo.isTempoTrack = true;
  tempo.generation = generation + 1;
  tempo.events = std::move(song.tempoEvents);
  sequence.timeResolution = song.timeResolution;
  // Each parsed track is added in the order the reader produced them, and its events are moved
  // rather than copied.
  for (auto& events : song.tracks) sequence.addTrack().events = std::move(events);
}

// Only the MIDI type or AnyType is accepted; any other hint is refused before anything is read.
bool knownType(MusicSequenceFileTypeID fileTypeHint) {
  return fileTypeHint == kMusicSequenceFile_MIDIType || fileTypeHint == kMusicSequenceFile_AnyType;
}

}  // namespace

namespace musicsequence {

OSStatus loadMidiData(const MusicSequence& sequence, std::span<const std::uint8_t> data, MusicSequenceLoadFlags flags,
                      std::string& fault, const std::stop_token& stop) {
  // Clearing fault first ensures an early return never leaves behind text from an earlier load.
  fault.clear();
  if (!sequence) return kAudio_ParamError;
  ParsedSong song;
  if (OSStatus status = readStandardMidiFile(data, flags, song, fault, stop); status != noErr) return status;
  install(*sequence, song);
  return noErr;
}

OSStatus loadMidiFile(const MusicSequence& sequence, const fs::path& file, MusicSequenceLoadFlags flags,
                      std::string& fault) {
  fault.clear();
  if (!sequence) return kAudio_ParamError;
  OSStatus status = noErr;
  // When readMidiFile gives no bytes, it has already set status and fault.
  const std::optional<std::vector<std::uint8_t>> bytes = readMidiFile(file, status, fault);
  if (!bytes) return status;
  return loadMidiData(sequence, *bytes, flags, fault);
}

std::optional<std::vector<std::uint8_t>> readMidiFile(const fs::path& file, OSStatus& status, std::string& fault) {
  fault.clear();
  std::error_code error;
  // The error_code form does not throw; false with no error means the path does not exist.
  if (!fs::exists(file, error)) {
    // Only a name that leads nowhere is missing; one the system cannot even look up is said as what it is.
    if (!error) {
      fault = "is missing";
      status = kAudio_FileNotFoundError;
    } else {
      fault = foundation::lookupFailure(error);
      status = ioErr;
    }
    return std::nullopt;
  }
  // If this check fails it returns false, and the read below goes ahead and reports its own
  // reason.
  if (fs::is_directory(file, error)) {
    fault = "is a folder, not a file";
    status = ioErr;
    return std::nullopt;
  }
  std::string reason;
  // Reading is capped at kMaxPayloadBytes, so a larger file gives no bytes.
  std::optional<std::vector<std::uint8_t>> bytes = foundation::readFile(file, kMaxPayloadBytes, reason);
  if (!bytes) {
    fault = "cannot be read (" + reason + ")";
    // The size is checked only after a failed read, to choose the status. A regular file larger
    // than kMaxPayloadBytes is an invalid file; any other failure, including failing to get the
    // size, is ioErr.
    const bool tooLarge = fs::is_regular_file(file, error) && fs::file_size(file, error) > kMaxPayloadBytes;
    status = tooLarge ? kAudioFileInvalidFileError : ioErr;
  }
  // On success, status is left untouched; loadMidiFile starts it at noErr.
  return bytes;
}

}  // namespace musicsequence

OSStatus MusicSequenceFileLoadData(const MusicSequence& sequence, std::span<const std::uint8_t> data,
                                   MusicSequenceFileTypeID fileTypeHint, MusicSequenceLoadFlags flags) {
  if (!sequence) return kAudio_ParamError;
  if (!knownType(fileTypeHint)) return kAudioFileUnsupportedFileTypeError;
  // The fault text is filled in and then dropped, because this call returns only a status.
  std::string fault;
  return musicsequence::loadMidiData(sequence, data, flags, fault);
}

OSStatus MusicSequenceFileLoad(const MusicSequence& sequence, const fs::path& file,
                               MusicSequenceFileTypeID fileTypeHint, MusicSequenceLoadFlags flags) {
  if (!sequence) return kAudio_ParamError;
  if (!knownType(fileTypeHint)) return kAudioFileUnsupportedFileTypeError;
  std::string fault;
  return musicsequence::loadMidiFile(sequence, file, flags, fault);
}

OSStatus MusicSequenceFileCreateData(const MusicSequence& sequence, MusicSequenceFileTypeID fileType,
                                     MusicSequenceFileFlags, std::int16_t resolution,
                                     std::vector<std::uint8_t>* outData) {
  if (!sequence || outData == nullptr) return kAudio_ParamError;
  // Writing accepts only the MIDI type; AnyType, which loading takes, is refused here.
  if (fileType != kMusicSequenceFile_MIDIType) return kAudioFileUnsupportedFileTypeError;
  return musicsequence::writeStandardMidiFile(*sequence, resolution, *outData);
}

OSStatus MusicSequenceFileCreate(const MusicSequence& sequence, const fs::path& file,
                                 MusicSequenceFileTypeID fileType, MusicSequenceFileFlags flags,
                                 std::int16_t resolution) {
  std::vector<std::uint8_t> bytes;
  // A sequence that cannot be written is refused before the file system is touched.
  if (OSStatus status = MusicSequenceFileCreateData(sequence, fileType, flags, resolution, &bytes); status != noErr) {
    return status;
  }
  std::error_code error;
  // Without EraseFile, an existing path is refused with dupFNErr. If the existence check itself
  // fails, it gives false and the write goes ahead.
  if (!(flags & kMusicSequenceFileFlags_EraseFile) && fs::exists(file, error)) return dupFNErr;
  std::string description;
  if (!foundation::writeFileAtomically(file, bytes, description)) {
    // The status code alone cannot say why (a full disk, a folder without write permission): the log line does.
    foundation::writeLogLine("MusicSequenceFileCreate: " + description);
    return ioErr;
  }
  return noErr;
}
