#include "Orvo_Tunedeck/app/MidiFileSchedule.h"

#include <cmath>

#include "Orvo_Tunedeck/app/ProgramMessages.h"
#include "Orvo_Tunedeck/app/UserFiles.h"
#include "platform/musicsequence/MidiFileReader.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "platform/musicsequence/SongSchedule.h"

bool loadMidiFileSchedule(const std::filesystem::path& file, double sampleRateHz, MidiFileSchedule& schedule,
                          std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(file, musicsequence::kMaxPayloadBytes, bytes, error)) return false;
    MusicSequence sequence;
    NewMusicSequence(&sequence);
    std::string fault;
    if (musicsequence::loadMidiData(sequence, bytes, kMusicSequenceLoadSMF_PreserveTracks, fault) != noErr) {
        error = "'" + file.string() + "' " + fault;
        return false;
    }
    MidiFileSchedule result;
    result.cutShort = fault;
    musicsequence::SongSchedule song = musicsequence::scheduleSong(sequence);
    for (musicsequence::SongMessage& message : song.messages) {
        const auto frame = static_cast<int64_t>(std::llround(message.seconds * sampleRateHz));
        result.messages.push_back({frame, message.beats, std::move(message.bytes)});
    }
    result.endFrame = static_cast<int64_t>(std::llround(song.endSeconds * sampleRateHz));
    schedule = std::move(result);
    return true;
}

void reportCutShort(const std::filesystem::path& file, const std::string& cutShort) {
    reportWarning("'" + file.string() + "' " + cutShort + "; it plays as far as it is whole");
}
