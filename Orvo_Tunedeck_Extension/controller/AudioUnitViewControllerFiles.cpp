// The start-up selection and the loading of a file into the unit's player.

#include "Orvo_Tunedeck_Extension/controller/AudioUnitViewController.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/musicsequence/MidiFileCheck.h"
#include "platform/ui/AlertController.h"
#include "shared/globals/Print.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

bool isSelectableFile(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension == ".MID";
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

void AudioUnitViewController::loadSelectedFile() {
    if (filelist.empty()) return;
    // Drawn uniformly among the MIDI files of the list: the same choice as drawing among all entries until one is a
    // MIDI file, without hanging on a selection that holds none.
    std::vector<std::filesystem::path> candidates;
    for (const std::string& entry : filelist) {
        std::filesystem::path url = resourcesPath + kSelectionFolder + entry;
        if (isSelectableFile(url)) candidates.push_back(std::move(url));
    }
    if (candidates.empty()) {
        safeprint("AudioUnitViewController::loadSelectedFile() : WARNING: The selection holds no MIDI file.");
        return;
    }
    const std::filesystem::path& chosen = candidates[randomIndex(candidates.size()) % candidates.size()];
    safeprint(chosen.lexically_relative(resourcesPath + kSelectionFolder).string());
    loadFile(chosen.string());
}

void AudioUnitViewController::showFileRefused(const std::string& name, const std::string& fault) {
    safeprint("AudioUnitViewController::loadFile() : '" + name + "' " + fault + "; the song before stays loaded.");
    auto alert = std::make_shared<ui::AlertController>(
        "MIDI file not loaded", "The MIDI file '" + name + "' " + fault + ".\nThe song loaded before stays.");
    alert->addAction({"OK", ui::AlertActionStyle::cancel, nullptr});
    // The list the file was tapped in closes after its report: the alert follows it.
    dispatch::MainQueue::shared().async([weak = std::weak_ptr<AudioUnitViewController>(self()), alert] {
        const auto controller = weak.lock();
        if (!controller) return;
        if (ui::ViewController* top = controller->topViewController()) top->present(alert, true);
    });
}

void AudioUnitViewController::loadFile(const std::string& file) {
    if (!audioUnit_) {
        safeprint("WARNING: The Audio unit is not initialized.");
        return;
    }
    if (const std::optional<musicsequence::MidiFileFault> fault = musicsequence::midiFileFault(file);
        fault && fault->refused) {
        showFileRefused(std::filesystem::path(file).filename().string(), fault->text);
        return;
    }
    audioUnit_->loadMIDIFile(file);
    audioUnit_->startSequencer();
    updatePlayButton();
    if (tunedeckView) {
        tunedeckView->reset();
        tunedeckView->setFileName(std::filesystem::path(file).filename().string());
    }
}
