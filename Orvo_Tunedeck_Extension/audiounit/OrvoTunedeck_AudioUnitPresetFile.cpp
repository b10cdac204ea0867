// Preset files written from the live parameter tree, and the default preset that allocation makes sure of.

#include <filesystem>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/audiounit/PresetFileName.h"
#include "Orvo_Tunedeck_Extension/presets/OrvoPreset.h"
#include "Orvo_Tunedeck_Extension/presets/PresetPatch.h"
#include "platform/foundation/Folders.h"
#include "shared/globals/Paths.h"
#include "shared/globals/Print.h"

namespace {

// Writes the live parameter tree as a preset document into a Presets folder under the extension's
// documents folder, and writes the default preset there when it is missing. Both writers check the
// folder and the file name before any preset is built.
constexpr const char* kPresetName = "Orvo Tunedeck Preset";
constexpr std::int64_t kPresetVersion = 1;

}  // namespace

std::filesystem::path OrvoTunedeck_AudioUnit::userPresetsFolder() const {
    const auto documents = foundation::documentsFolder(foundation::kExtensionDeliverable);
    // An empty path stands for no documents folder; the callers below test for it.
    return documents ? *documents / "Presets" : std::filesystem::path{};
}

bool OrvoTunedeck_AudioUnit::savePresetFile(const std::string& filename) {
    const std::filesystem::path folder = userPresetsFolder();
    if (folder.empty() || !ensureDirectoryExists(folder)) {
        debugprint("OrvoTunedeck_AudioUnit::savePresetFile() : ERROR: The presets folder is not available.");
        return false;
    }
    // A name that isPresetFileName refuses is reported, and nothing is written.
    if (!isPresetFileName(filename)) {
        safeprint("OrvoTunedeck_AudioUnit::savePresetFile() : ERROR: '" + filename + "' is no preset file name.");
        return false;
    }
    // Host automation already rendered belongs to the preset, even when the main queue has not applied it yet.
    deliverRendered();
    OrvoPreset preset;
    preset.setup(componentDescription(), kPresetVersion, kPresetName);
    preset.makeFrom(parameters_->parameterTree.get());
    if (!preset.patch->saveToFile(folder / filename)) {
        debugprint("OrvoTunedeck_AudioUnit::savePresetFile() : ERROR: The preset " + filename +
                   " could not be written.");
        return false;
    }
    return true;
}

bool OrvoTunedeck_AudioUnit::saveUserPreset(const std::string& filename) {
    const std::filesystem::path folder = userPresetsFolder();
    if (folder.empty() || !ensureDirectoryExists(folder)) {
        safeprint("OrvoTunedeck_AudioUnit::saveUserPreset() : ERROR: Could not create preset directory.");
        return false;
    }
    return savePresetFile(filename);
}

void OrvoTunedeck_AudioUnit::ensureDefaultPreset() {
    const std::filesystem::path folder = userPresetsFolder();
    std::error_code error;
    // The error_code overload does not throw; a failed check returns false, so it counts as
    // missing and the default is written.
    if (!folder.empty() && !std::filesystem::exists(folder / kDefaultPresetName, error)) {
        // The result is dropped: a failed write shows only in the debug log.
        savePresetFile(kDefaultPresetName);
    }
}
