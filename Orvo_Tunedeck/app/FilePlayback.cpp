#include "Orvo_Tunedeck/app/FilePlayback.h"

#include <vector>

#include "Orvo_Tunedeck/app/UserFiles.h"
#include "platform/musicsequence/SequenceData.h"

FilePlayback::FilePlayback(AudioEngine& player) : player_(player), sequencer_(*player.engine) {}

FilePlayback::~FilePlayback() { sequencer_.stop(); }

bool readLiveSong(const std::filesystem::path& file, LiveSong& song, std::string& error) {
    auto read = std::make_shared<SongFile>();
    MidiFileSong played;
    if (!readWholeFile(file, musicsequence::kMaxPayloadBytes, read->bytes, error) ||
        !loadMidiFileSong(file, read->bytes, kMusicSequenceLoadSMF_ChannelsToTracks, played, error))
        return false;
    if (!played.cutShort.empty()) read->fault = musicsequence::MidiFileFault{played.cutShort, false};
    song = {std::move(read), std::move(played)};
    return true;
}

bool FilePlayback::start(const std::filesystem::path& file, std::string& error) {
    LiveSong song;
    return readLiveSong(file, song, error) && start(file, song.song, error);
}

bool FilePlayback::start(const std::filesystem::path& file, const MidiFileSong& song, std::string& error) {
    sequencer_.stop();
    cutShort_ = song.cutShort;
    const OSStatus loaded = sequencer_.load(song.sequence);
    if (loaded != noErr) {
        error = "'" + file.string() + "' could not be loaded for playing (status " + std::to_string(loaded) + ")";
        return false;
    }
    const std::shared_ptr<AUAudioUnit>& instrument = player_.instrument->audioUnit0;
    for (int track = 0; track < static_cast<int>(sequencer_.tracks().size()); ++track)
        sequencer_.setDestination(track, instrument);
    durationSeconds_ = sequencer_.endInSeconds() + instrument->tailTime();
    sequencer_.setCurrentPositionInBeats(0.0);
    sequencer_.prepareToPlay();
    if (const OSStatus started = sequencer_.start(); started != noErr) {
        error = "'" + file.string() + "' could not be played (status " + std::to_string(started) + ")";
        return false;
    }
    return true;
}

bool FilePlayback::finished() const { return sequencer_.currentPositionInSeconds() >= durationSeconds_; }
