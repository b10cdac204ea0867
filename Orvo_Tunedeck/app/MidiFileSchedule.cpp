/*
 * Reads standard MIDI files into a MusicSequence and turns them into schedules with frame
 * positions. A file is read whole up to the payload limit and loaded with its tracks kept apart.
 * It is refused only when loadSong marks its fault as refusing; otherwise it is kept along with
 * any cut-short note. Frames are seconds times the sample rate, rounded to the nearest.
 */
#include "Orvo_Tunedeck/app/MidiFileSchedule.h"

#include <cmath>
#include <utility>

#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/app/UserFiles.h"
#include "platform/musicsequence/MidiFileCheck.h"
#include "platform/musicsequence/MidiFileReader.h"
#include "platform/musicsequence/SongSchedule.h"

bool loadMidiFileSong(const std::filesystem::path& file, MidiFileSong& song, std::string& error) {
    std::vector<uint8_t> bytes;
    // Stops at a failed read, leaving error as readWholeFile set it.
    return readWholeFile(file, musicsequence::kMaxPayloadBytes, bytes, error) &&
           loadMidiFileSong(file, bytes, kMusicSequenceLoadSMF_PreserveTracks, song, error);
}

bool loadMidiFileSong(const std::filesystem::path& file, std::span<const uint8_t> bytes, MusicSequenceLoadFlags flags,
                      MidiFileSong& song, std::string& error) {
    MidiFileSong result;
    // Loads into a local song, so the caller's song is untouched when the file is refused.
    NewMusicSequence(&result.sequence);
    const std::optional<musicsequence::MidiFileFault> fault = musicsequence::loadSong(result.sequence, bytes, flags);
    if (fault && fault->refused) {
        error = "'" + file.string() + "' " + fault->text;
        return false;
    }
    // A fault that is not a refusal still loads; its text records what was cut off.
    if (fault) result.cutShort = fault->text;
    song = std::move(result);
    return true;
}

MidiFileSchedule scheduleMidiFileSong(MidiFileSong song, double sampleRateHz) {
    MidiFileSchedule result;
    result.cutShort = song.cutShort;
    result.song = musicsequence::scheduleSong(std::move(song.sequence));
    result.sampleRateHz = sampleRateHz;
    // A song ending at 2.5 s at 48000 Hz ends at frame 120000.
    result.endFrame = static_cast<int64_t>(std::llround(result.song.endSeconds * sampleRateHz));
    return result;
}

int64_t MidiFileSchedule::frameOf(const musicsequence::SongMessage& message) const {
    // 1.00001 s at 44100 Hz is 44100.44, rounded to frame 44100.
    return static_cast<int64_t>(std::llround(song.secondsOf(message) * sampleRateHz));
}

bool loadMidiFileSchedule(const std::filesystem::path& file, double sampleRateHz, MidiFileSchedule& schedule,
                          std::string& error) {
    MidiFileSong song;
    if (!loadMidiFileSong(file, song, error)) return false;
    schedule = scheduleMidiFileSong(std::move(song), sampleRateHz);
    return true;
}

void reportCutShort(const std::filesystem::path& file, const std::string& cutShort) {
    // Example line: the quoted path, then cutShort, then "; it plays as far as it is whole".
    reportWarning("'" + file.string() + "' " + cutShort + "; it plays as far as it is whole");
}
