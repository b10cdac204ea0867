/*
 * Plays MIDI files live on an AudioEngine through an AudioSequencer that sends every track to the
 * engine's instrument. readLiveSong reads and checks a file up front but keeps only its bytes and
 * fault. SongQueue turns each kept SongFile into a MidiFileSong only when its turn comes and plays
 * it on a new FilePlayback. A playback is finished once the sequencer's position reaches the
 * song's end plus the instrument's tail.
 */
#include "Orvo_Tunedeck/app/FilePlayback.h"

#include <vector>

#include "Orvo_Tunedeck/app/UserFiles.h"
#include "platform/musicsequence/SequenceData.h"

// The sequencer is built on the player's engine, so player.engine must exist when this is made.
FilePlayback::FilePlayback(AudioEngine& player) : player_(player), sequencer_(*player.engine) {}

// Stopping here keeps the sequencer from playing into the instrument after this playback is gone.
FilePlayback::~FilePlayback() { sequencer_.stop(); }

namespace {

// The song of bytes read from file, a track for each channel; false with error as loadMidiFileSong.
bool liveSongOf(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, MidiFileSong& song,
                std::string& error) {
    return loadMidiFileSong(file, bytes, kMusicSequenceLoadSMF_ChannelsToTracks, song, error);
}

}  // namespace

bool readLiveSong(const std::filesystem::path& file, LiveSong& song, std::string& error) {
    auto read = std::make_shared<SongFile>();
    if (!readWholeFile(file, musicsequence::kMaxPayloadBytes, read->bytes, error)) return false;
    MusicSequence checked;
    // This sequence only serves to let loadSong give its verdict; nothing of it is kept in song.
    NewMusicSequence(&checked);
    read->fault = musicsequence::loadSong(checked, read->bytes, kMusicSequenceLoadSMF_ChannelsToTracks);
    // A song with nothing to play is passed over when its turn comes; the others that are refused stop the run here.
    if (read->fault && read->fault->refused && *read->fault != musicsequence::nothingToPlay()) {
        error = "'" + file.string() + "' " + read->fault->text;
        return false;
    }
    song = {std::move(read)};
    return true;
}

bool FilePlayback::start(const std::filesystem::path& file, std::string& error) {
    std::vector<uint8_t> bytes;
    MidiFileSong song;
    return readWholeFile(file, musicsequence::kMaxPayloadBytes, bytes, error) && liveSongOf(file, bytes, song, error) &&
           start(file, song, error);
}

bool FilePlayback::start(const std::filesystem::path& file, const MidiFileSong& song, std::string& error) {
    // The earlier song is stopped before the new one is loaded, so a second start never loads
    // under a playing sequence.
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
    // For example, a song whose last message is at 30 s on an instrument with a 2 s tail counts as
    // finished at 32 s.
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

SongQueue::SongQueue(AudioEngine& player, std::vector<std::filesystem::path> files, std::vector<LiveSong> songs)
    : player_(player), files_(std::move(files)), songs_(std::move(songs)) {}

bool SongQueue::startNext(std::string& error) {
    // The song that ended goes first, its schedule with its player, so that it and the next are never held at once.
    playback_.reset();
    // next_ moves on before the song is made, so a song that fails is passed over by the next
    // call, and playingFile still names it.
    if (next_ == songs_.size()) return false;
    const size_t index = next_++;
    MidiFileSong song;
    {
        // Moving the pointer out of songs_ drops the queue's share of the bytes; once this block
        // ends, only the other holders keep them.
        const std::shared_ptr<const SongFile> read = std::move(songs_[index].file);
        if (!liveSongOf(files_[index], read->bytes, song, error)) return false;
    }
    playback_ = std::make_unique<FilePlayback>(player_);
    return playback_->start(files_[index], song, error);
}
