/*
 * Builds the songs the render thread plays and keeps each one alive in retained_ until the render
 * thread no longer needs it. A song is sorted by sample time, set to one channel when the shape
 * asks for it, and given a new generation before install() queues it as a load or a staged load.
 * collect() compares each retained song's serial and generation with the render thread's state and
 * hands the unused ones to the file worker. setSamplerate() rebuilds the held songs from their
 * conversions and sends the timing ratio along with each replacement.
 */
#include "shared/playback/AUMIDISequencer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/NumberText.h"
#include "shared/globals/FileWork.h"
#include "shared/globals/Print.h"

// Songs: built on the main queue, handed to the render thread by pointer, and freed by the file worker once it no
// longer uses them.

std::shared_ptr<const SequencerSong> AUMIDISequencer::retain(std::shared_ptr<SequencerSong> song,
                                                             std::uint64_t serial) {
    // The serial is the one the render thread must have applied before collect() may drop the
    // song.
    retained_.push_back({song, serial});
    return song;
}

std::shared_ptr<SequencerSong> AUMIDISequencer::makeSong(const Conversion& convert, const SongShape& shape) {
    auto song = std::make_shared<SequencerSong>();
    song->events = convert(shape.samplerate);
    const auto earlier = [](const auto& a, const auto& b) {
        return a->pEvent()->eventSampleTime < b->pEvent()->eventSampleTime;
    };
    // A stable sort is done only when the order is wrong, and it keeps events with equal sample
    // times in their converted order.
    if (!std::is_sorted(song->events.begin(), song->events.end(), earlier)) {
        std::stable_sort(song->events.begin(), song->events.end(), earlier);
    }
    if (!shape.multiChannel) {
        // A single-channel shape moves every event onto shape.channel.
        for (auto& event : song->events) {
            event = copyEvent(*event, shape.channel);
        }
    }
    song->prepare();
    return song;
}

std::shared_ptr<const SequencerSong> AUMIDISequencer::build(const Conversion& convert) {
    return adopt(makeSong(convert, songShape()));
}

std::shared_ptr<const SequencerSong> AUMIDISequencer::adopt(std::shared_ptr<SequencerSong> song) {
    song->generation = nextGeneration_++;
    return retain(std::move(song), issuedSerial_ + 1);
}

// A song can be freed once the render thread has taken every command sent before it and holds it neither as the
// loaded nor as the staged song.
void AUMIDISequencer::collect() {
    const SequencerPlayState now = state();
    std::vector<std::shared_ptr<const SequencerSong>> unused;
    // E.g. a song retained with serial 8 stays while the applied serial is 7, even when it is
    // neither the playing nor the staged song.
    std::erase_if(retained_, [&](const Retained& entry) {
        const std::uint64_t generation = entry.song->generation;
        if (now.appliedSerial < entry.sentSerial || generation == now.songGeneration ||
            generation == now.stagedGeneration) {
            return false;
        }
        unused.push_back(entry.song);
        return true;
    });
    // A song of millions of events takes a while to free: the file worker does it, away from the main queue.
    if (!unused.empty()) {
        filework::worker().async([unused = std::move(unused)] {});
    }
}

std::shared_ptr<const SequencerSong> AUMIDISequencer::playingSong() const {
    // A null result means no retained song has the generation the render thread reports.
    const std::uint64_t generation = state().songGeneration;
    for (const Retained& entry : retained_) {
        if (entry.song->generation == generation) {
            return entry.song;
        }
    }
    return nullptr;
}

void AUMIDISequencer::load(Conversion convert, std::optional<std::string> file, bool force) {
    stop();
    setTempoFactor(1.0);
    currentFile_ = std::move(file);
    if (currentFile_) {
        debugprint("AUMIDISequencer: The following MIDI file will be loaded and parsed: " + *currentFile_);
    }
    auto song = build(convert);
    install(std::move(convert), std::move(song), force, true);
}

void AUMIDISequencer::install(Conversion convert, std::shared_ptr<const SequencerSong> song, bool force,
                              bool resetTempo) {
    SequencerCommand command;
    command.song = song.get();
    // A song that is not forced is only staged: the loaded song and its conversion stay, and the
    // delegate is not told.
    if (!force) {
        command.kind = SequencerCommand::Kind::StageLoad;
        staged_ = {song, std::move(convert)};
        push(command);
        return;
    }
    if (resetTempo) {
        debugprint("AUMIDISequencer::seek(0.0)");
    }
    command.kind = SequencerCommand::Kind::Load;
    command.flag = resetTempo;
    loaded_ = {song, std::move(convert)};
    // A forced load drops any staged song, which collect() later frees.
    staged_ = {};
    push(command);
    if (delegate_) {
        delegate_->onSequencerFileLoaded();
    }
}

void AUMIDISequencer::setSamplerate(double samplerate) {
    // The negated comparison rejects NaN as well as zero and negatives, and infinite rates are
    // rejected next.
    if (!(samplerate > 0.0) || !std::isfinite(samplerate)) {
        debugprint("AUMIDISequencer::setSamplerate() : ERROR: The sample rate " + foundation::numberText(samplerate) +
                   " is invalid.");
        return;
    }
    // E.g. going from 44100 to 48000 gives a ratio of about 1.088, which goes to the render thread
    // with each rebuilt song.
    const double ratio = samplerate / samplerate_;
    samplerate_ = samplerate;
    // An unchanged rate rebuilds nothing.
    if (ratio == 1.0) {
        return;
    }
    for (Loaded* held : {&loaded_, &staged_}) {
        // A song held without a conversion cannot be rebuilt and keeps its old timing.
        if (!held->song || !held->convert) {
            continue;
        }
        SequencerCommand command;
        command.kind = SequencerCommand::Kind::ReplaceSong;
        command.generation = held->song->generation;
        command.value = ratio;
        held->song = build(held->convert);
        command.song = held->song.get();
        push(command);
    }
}
