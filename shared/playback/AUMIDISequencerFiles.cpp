/*
 * Reads standard MIDI files into a sequence and a ready song, and installs such reads or a
 * platform music sequence as the loaded song. A conversion closure shares ownership of its
 * sequence, so a sequence lives as long as any conversion held in the loaded or staged slot. A
 * read can be done ahead of time, with a stop token to call it off, and loadMIDIFile() later
 * adopts its song when the song shape still matches or rebuilds it from the sequence. The sequence
 * that is being replaced is handed to the file worker, where it is freed.
 */
#include <system_error>
#include <tuple>

#include "shared/globals/FileWork.h"
#include "shared/globals/Print.h"
#include "shared/playback/AUMIDISequencer.h"

// Songs read from standard MIDI files and platform music sequences.

AUMIDISequencer::Conversion AUMIDISequencer::sequenceConversion(std::shared_ptr<MIDISequence16> sequence) {
    // The closure owns the sequence, so each later rebuild, for instance after a sample rate
    // change, converts its nodes again at the rate given, on cable kCable.
    return [sequence = std::move(sequence)](double samplerate) { return sequence->nodesToAUMIDIEvent(samplerate, kCable); };
}

void AUMIDISequencer::loadMIDIFile(const std::filesystem::path& path, bool force) {
    loadMIDIFile(readMIDIFile(path, songShape()), force);
}

AUMIDISequencer::ReadFile AUMIDISequencer::readMIDIFile(const std::filesystem::path& path, SongShape shape) {
    ReadFile file{path, nullptr, nullptr, shape};
    std::error_code error;
    // A path that does not exist, or whose check fails, gives a read with no sequence, which the
    // load below reports as a missing file.
    if (!std::filesystem::exists(path, error)) {
        return file;
    }
    debugprint("AUMIDISequencer: The following MIDI file will be loaded and parsed: " + path.string());
    file.sequence = MIDISequence16::create();
    file.sequence->loadFromFile(path);
    file.sequence->musicSequenceToSequenceNode();
    file.song = makeSong(sequenceConversion(file.sequence), shape);
    return file;
}

AUMIDISequencer::ReadFile AUMIDISequencer::readMIDIFile(const std::filesystem::path& path, MusicSequence loaded,
                                                        const std::string& fault, SongShape shape,
                                                        const std::stop_token& stop) {
    // Returned whenever the stop is requested before or after the song is made, with no sequence
    // or song and its fifth field set.
    const ReadFile calledOff{path, nullptr, nullptr, shape, true};
    if (stop.stop_requested()) return calledOff;
    ReadFile file{path, MIDISequence16::create(), nullptr, shape};
    file.sequence->stopOn(stop);
    file.sequence->adoptLoaded(path, std::move(loaded), fault);
    file.sequence->musicSequenceToSequenceNode();
    file.song = makeSong(sequenceConversion(file.sequence), shape);
    // A stop that comes during the conversion throws away the finished work, so a called-off read
    // never yields a song.
    if (stop.stop_requested()) return calledOff;
    // The song is made: what is done with its sequence later is not part of this read.
    file.sequence->stopOn({});
    return file;
}

void AUMIDISequencer::loadMIDIFile(ReadFile file, bool force) {
    stop();
    setTempoFactor(1.0);
    // Nothing is installed, so the previous song and sequence stay in place while the file name is
    // cleared.
    if (!file.sequence) {
        debugprint("AUMIDISequencer::ERROR: The given MIDI file (" + file.path.string() + " does not exist.");
        currentFile_.reset();
        return;
    }
    currentFile_ = file.path.string();
    // The sequence before is held by the conversions as well: the file worker frees it once they are replaced.
    std::tuple before{std::move(sequence_), loaded_.convert, staged_.convert};
    sequence_ = std::move(file.sequence);
    Conversion convert = sequenceConversion(sequence_);
    // The song read ahead is used only if it was made for the current shape, for instance the same
    // sample rate; otherwise it is converted again from the new sequence.
    auto song = file.shape == songShape() ? adopt(std::move(file.song)) : build(convert);
    install(std::move(convert), std::move(song), force, true);
    // The lambda does nothing; the captured tuple is destroyed with it on the worker, which frees
    // the old sequence there.
    filework::worker().async([before = std::move(before)] {});
}

void AUMIDISequencer::loadSequence(MusicSequence musicSequence) {
    sequence_ = MIDISequence16::create();
    sequence_->setMusicSequence(musicSequence);
    sequence_->diagnostics();
    sequence_->musicSequenceToSequenceNode();
    Conversion convert = sequenceConversion(sequence_);
    auto song = build(convert);
    // Forced in at once, unlike loadMIDIFile(), without stopping first or resetting tempo.
    install(std::move(convert), std::move(song), true, false);
}

std::vector<std::shared_ptr<AUMIDIEventEx>> AUMIDISequencer::getTempoEvents() {
    const auto track = sequence_->getTempoTrack();
    if (!track) {
        return {};
    }
    return sequence_->getTempoEvents(*track, samplerate_);
}

std::uint8_t AUMIDISequencer::getPatchForChannel(std::uint8_t channel) {
    // Channels past 15 give patch 0 without asking the sequence.
    return channel < 16 ? sequence_->getPatchForChannel(channel) : 0;
}

bool AUMIDISequencer::saveMIDIFile(const std::filesystem::path& url) {
    return sequence_->saveToFile(url);
}

void AUMIDISequencer::saveMIDIFile2(const std::filesystem::path&) {}

void AUMIDISequencer::loadArranger() {
    arranger_->loadTrack(0, {});
    arranger_->loadTrack(1, {});
}
