// The start-up selection and the loading of a file into the unit's player.

#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/musicsequence/MidiFileCheck.h"
#include "platform/ui/AlertController.h"
#include "shared/globals/FileWork.h"
#include "shared/globals/Print.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// What the reader found in a file loadFile was given: why it is refused, or the song read from it.
struct AudioUnitViewController::FileRead {
    std::string name;
    std::optional<musicsequence::MidiFileFault> refusal;
    AUMIDISequencer::ReadFile song;
};

namespace {

bool isSelectableFile(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension == ".MID";
}

// A load called off has nobody left to tell but the log.
std::nullptr_t calledOff(const std::string& name) {
    safeprint("AudioUnitViewController::loadFile() : The load of '" + name + "' was called off.");
    return nullptr;
}

// A point where tests hold a read open: with TUNEDECK_TEST_HOLD_SONG_READS_WHILE naming a file, a read of a file
// that is not quick waits here while that file is there, or until it is called off.
void holdReadForTest(const std::string& file, const std::stop_token& stop) {
    const char* hold = std::getenv("TUNEDECK_TEST_HOLD_SONG_READS_WHILE");
    if (hold == nullptr || *hold == '\0' || filework::isQuick(file)) return;
    std::error_code error;
    while (std::filesystem::exists(hold, error) && !stop.stop_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

void AudioUnitViewController::makeFileList() {
    getDirectories();
    const std::filesystem::path folder = resourcesPath + kSelectionFolder;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, error);
    if (error || resourcesPath.empty()) {
        safeprint("Error: Could not generate a filelist.");
        return;
    }
    std::vector<std::string> entries;
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            safeprint("Error: Could not generate a filelist.");
            return;
        }
        entries.push_back(it->path().lexically_relative(folder).string());
    }
    filelist = std::move(entries);
}

std::vector<std::filesystem::path> AudioUnitViewController::playableSelection() const {
    std::vector<std::filesystem::path> candidates;
    for (const std::string& entry : filelist) {
        std::filesystem::path url = resourcesPath + kSelectionFolder + entry;
        if (isSelectableFile(url) && std::find(unplayable_.begin(), unplayable_.end(), url) == unplayable_.end())
            candidates.push_back(std::move(url));
    }
    return candidates;
}

void AudioUnitViewController::loadSelectedFile() {
    if (filelist.empty()) return;
    // A file the user chose is on its way: it is the next song, unless it is refused (fileRead).
    if (isLoadingFile()) {
        selectionWaits_ = audioUnit_->sequencer()->transportSerial();
        return;
    }
    // Drawn uniformly among the MIDI files of the list: the same choice as drawing among all entries until one is a
    // MIDI file, without hanging on a selection that holds none.
    const std::vector<std::filesystem::path> candidates = playableSelection();
    if (candidates.empty()) {
        safeprint(unplayable_.empty()
                      ? "AudioUnitViewController::loadSelectedFile() : WARNING: The selection holds no MIDI file."
                      : "AudioUnitViewController::loadSelectedFile() : WARNING: No MIDI file of the selection can be "
                        "played.");
        return;
    }
    const std::filesystem::path& chosen = candidates[randomIndex(candidates.size()) % candidates.size()];
    safeprint(chosen.lexically_relative(resourcesPath + kSelectionFolder).string());
    startLoad(chosen.string(), true);
}

void AudioUnitViewController::showFileRefused(const std::string& name, const std::string& fault) {
    showFileRefused(name, fault, "the song before stays loaded");
}

void AudioUnitViewController::showFileRefused(const std::string& name, const std::string& fault,
                                              const std::string& instead) {
    safeprint("AudioUnitViewController::loadFile() : '" + name + "' " + fault + "; " + instead + ".");
    std::string after = instead;
    if (!after.empty()) after[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(after[0])));
    auto alert = std::make_shared<ui::AlertController>(
        "MIDI file not loaded", std::vector<std::string>{"The MIDI file '" + name + "' " + fault + ".", after + "."});
    alert->addAction({"OK", ui::AlertActionStyle::cancel, nullptr});
    // The list the file was tapped in closes after its report: the alert follows it.
    dispatch::MainQueue::shared().async([weak = std::weak_ptr<AudioUnitViewController>(self()), alert] {
        const auto controller = weak.lock();
        if (!controller) return;
        if (ui::ViewController* top = controller->topViewController()) top->present(alert, true);
    });
}

std::shared_ptr<AudioUnitViewController::FileRead> AudioUnitViewController::readFile(
    const std::string& file, const AUMIDISequencer::SongShape& shape, const std::stop_token& stop) {
    auto read = std::make_shared<FileRead>();
    read->name = std::filesystem::path(file).filename().string();
    safeprint("AudioUnitViewController::loadFile() : Reading '" + read->name + "'.");
    holdReadForTest(file, stop);
    // One read and one load: the song that plays is the one its check loaded, whatever happens to the file after.
    musicsequence::SongRead song = musicsequence::readSong(file, kMusicSequenceLoadSMF_ChannelsToTracks, stop);
    if (stop.stop_requested()) return calledOff(read->name);
    if (song.fault && song.fault->refused) {
        read->refusal = std::move(song.fault);
        return read;
    }
    const std::string lost = song.fault ? song.fault->text : "";
    read->song = AUMIDISequencer::readMIDIFile(file, std::move(song.sequence), lost, shape, stop);
    if (read->song.calledOff) return calledOff(read->name);
    return read;
}

void AudioUnitViewController::loadFile(const std::string& file) { startLoad(file, false); }

void AudioUnitViewController::startLoad(const std::string& file, bool fromSelection) {
    if (!audioUnit_) {
        safeprint("WARNING: The Audio unit is not initialized.");
        return;
    }
    const std::uint64_t load = latestLoad_->fetch_add(1) + 1;
    const AUMIDISequencer::SongShape shape = audioUnit_->sequencer()->songShape();
    const bool quick = filework::isQuick(file);
    if (!quick && tunedeckView) {
        tunedeckView->setFileName("Loading " + std::filesystem::path(file).filename().string() + " …");
    }
    filework::run(
        quick,
        [latest = latestLoad_, load, file, shape, stop = filework::stopToken()] {
            // A file chosen over before its turn is not read at all.
            return latest->load() == load ? readFile(file, shape, stop) : nullptr;
        },
        [weak = std::weak_ptr<AudioUnitViewController>(self()), load, file,
         fromSelection](std::shared_ptr<FileRead> read) {
            const auto controller = weak.lock();
            if (controller && read) controller->fileRead(load, std::move(read), fromSelection ? file : "");
        });
}

bool AudioUnitViewController::isLoadingFile() const { return finishedLoad_ != latestLoad_->load(); }

void AudioUnitViewController::fileRead(std::uint64_t load, std::shared_ptr<FileRead> read,
                                       const std::string& selected) {
    if (load != latestLoad_->load()) {
        // A song of millions of events takes a while to free as well.
        filework::worker().async([dropped = std::move(read)] {});
        return;
    }
    finishedLoad_ = load;
    // The selection's turn came during the load, and the player was left as it was then: the selection goes on
    // unless this load brings a song.
    const std::optional<std::uint64_t> waited = std::exchange(selectionWaits_, std::nullopt);
    const bool selectionsTurn = waited && *waited == audioUnit_->sequencer()->transportSerial();
    if (read->refusal) {
        if (tunedeckView) {
            const std::optional<std::string> current = audioUnit_->getCurrentFile();
            tunedeckView->setFileName(current ? std::filesystem::path(*current).filename().string() : std::string());
        }
        if (selected.empty() && !selectionsTurn) {
            showFileRefused(read->name, read->refusal->text);
            return;
        }
        // The selection goes on without it, from now on.
        if (!selected.empty()) unplayable_.emplace_back(selected);
        showFileRefused(read->name, read->refusal->text,
                        playableSelection().empty() ? "no other song of the selection can be played"
                                                    : "the next song of the selection plays instead");
        loadSelectedFile();
        return;
    }
    audioUnit_->loadMIDIFile(std::move(read->song));
    audioUnit_->startSequencer();
    updatePlayButton();
    resetViews();
    if (tunedeckView) tunedeckView->setFileName(read->name);
}
