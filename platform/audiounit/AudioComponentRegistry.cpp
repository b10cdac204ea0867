/*
 * Keeps the audio components a program can make, both those registered in code and those loaded
 * from shared modules (.so files) in search folders. shared() builds one registry, seeded with the
 * folders listed in kModulePathVariable. components() first loads any module not yet tried, then
 * matches both lists against a description, and instantiateAsync makes a unit and reports on the
 * main queue. Each module file is tried once, whether it loads or not, and the reasons files were
 * passed over are kept for searchText, which describes the search. One mutex guards the lists, the
 * folders and the modules.
 */
#include "platform/audiounit/AudioComponentRegistry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/audiounit/AudioModuleEntry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"

std::shared_ptr<AUAudioUnit> AudioComponent::instantiate() const {
    // A factory may return null, which becomes an error rather than a null unit.
    auto unit = factory_(description_);
    if (!unit)
        throw AudioUnitStatusError(foundation::kAudioUnitErr_FailedInitialization,
                                   "component '" + name_ + "' made no unit");
    // Gives the unit its name and version, so audioUnitName and manufacturerName work on it.
    unit->setComponentIdentity(name_, version_);
    return unit;
}

bool componentMatches(const AudioComponentDescription& component, const AudioComponentDescription& searched) {
    // A zero field in the searched description matches any value. Flags are compared only on the
    // bits set in the mask, so a mask of 0 accepts any flags.
    auto field = [](OSType wanted, OSType have) { return wanted == 0 || wanted == have; };
    return field(searched.componentType, component.componentType) &&
           field(searched.componentSubType, component.componentSubType) &&
           field(searched.componentManufacturer, component.componentManufacturer) &&
           ((component.componentFlags ^ searched.componentFlags) & searched.componentFlagsMask) == 0;
}

AudioComponentRegistry& AudioComponentRegistry::shared() {
    // Built once and never deleted, so it stays usable until the process ends.
    static AudioComponentRegistry* registry = [] {
        auto* made = new AudioComponentRegistry();
        if (const char* path = std::getenv(kModulePathVariable)) {
            std::stringstream folders(path);
            std::string folder;
            // Folders are separated by ':', and empty pieces are skipped, so "a::b" adds a and b.
            while (std::getline(folders, folder, ':'))
                if (!folder.empty()) made->addSearchFolder(folder);
        }
        return made;
    }();
    return *registry;
}

void AudioComponentRegistry::registerComponent(const AudioComponentDescription& description, std::string name,
                                               uint32_t version, AudioComponentFactory factory) {
    std::lock_guard lock(mutex_);
    // Duplicates are not checked, so components() returns every copy.
    registered_.emplace_back(description, std::move(name), version, std::move(factory));
}

void AudioComponentRegistry::addSearchFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    // A folder already in the list is not added twice.
    if (std::find(searchFolders_.begin(), searchFolders_.end(), folder) == searchFolders_.end())
        searchFolders_.push_back(folder);
}

std::vector<std::filesystem::path> AudioComponentRegistry::searchFolders() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock.
    return searchFolders_;
}

namespace {

// What is wrong with a folder of the search path that cannot be listed: missing, no folder, or unreadable and why.
std::string unreadableFolderText(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory) return "no such folder";
    if (error == std::errc::not_a_directory) return "not a folder";
    return "cannot be read: " + error.message();
}

// The reason the dynamic loader gives for a file it could not load, without the path it begins with.
std::string loaderReason(const std::filesystem::path& path) {
    const char* given = dlerror();
    // The text dlerror returns has the "path: " prefix removed when it begins with it.
    std::string reason = given != nullptr ? given : "the loader gives no reason";
    if (const std::string prefix = path.string() + ": "; reason.starts_with(prefix)) reason.erase(0, prefix.size());
    return reason;
}

}  // namespace

std::string AudioComponentRegistry::searchText() const {
    // searchFolders takes the mutex itself, so it is called before the lock below.
    const std::vector<std::filesystem::path> folders = searchFolders();
    std::vector<Problem> problems;
    {
        std::lock_guard lock(mutex_);
        problems = problems_;
    }
    std::string text =
        folders.empty() ? "no folder was named to look for audio modules in" : "looked for audio modules in ";
    for (size_t i = 0; i < folders.size(); ++i) {
        std::error_code error;
        std::filesystem::directory_iterator items(folders[i], error);
        // Each folder is described as unreadable, or "no module in it" until a .so file is seen,
        // followed by the problems recorded for it. For example: "looked for audio modules in '/a'
        // (no module in it), '/b'".
        std::string why = error ? unreadableFolderText(error) : "no module in it";
        for (; !error && items != std::filesystem::directory_iterator(); items.increment(error))
            if (items->path().extension() == ".so") why.clear();
        for (const Problem& problem : problems) {
            if (problem.folder != folders[i]) continue;
            why += (why.empty() ? "" : "; ") + problem.text;
        }
        text += (i == 0 ? "'" : ", '") + folders[i].string() + "'" + (why.empty() ? "" : " (" + why + ")");
    }
    return text + "; name the folder that holds the module in " + kModulePathVariable + " (folders separated by ':')";
}

std::vector<std::string> AudioComponentRegistry::loadModules() {
    // The lock is held through every load, so concurrent calls load each file only once.
    std::lock_guard lock(mutex_);
    std::vector<std::string> problems;
    // Why a file is of no use, for the log, for loadModules' caller and for searchText.
    const auto passOver = [&](const std::filesystem::path& folder, const std::filesystem::path& file,
                              const std::string& why) {
        problems_.push_back({folder, "'" + file.filename().string() + "' " + why});
        problems.push_back("audio module '" + file.string() + "' " + why);
        foundation::writeLogLine("AudioComponentRegistry: passed over " + problems.back());
    };
    for (const auto& folder : searchFolders_) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::directory_iterator(folder, error))
            if (item.path().extension() == ".so") files.push_back(item.path());
        // An unreadable folder is logged only the first time, but it is checked again on each
        // call.
        if (error && std::none_of(folderProblemsSaid_.begin(), folderProblemsSaid_.end(),
                                  [&](const std::filesystem::path& said) { return said == folder; })) {
            folderProblemsSaid_.push_back(folder);
            foundation::writeLogLine("AudioComponentRegistry: the folder of audio modules '" + folder.string() +
                                     "' is passed over: " + unreadableFolderText(error));
        }
        // Sorted so that components come in the same order on every run.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // Canonical paths make one file reached by two names count as one module.
            const std::filesystem::path path = std::filesystem::weakly_canonical(file, error);
            if (std::any_of(modules_.begin(), modules_.end(), [&](const Module& m) { return m.path == path; })) continue;
            // Only a regular file is handed to the loader: opening a FIFO would wait for a writer.
            if (!std::filesystem::is_regular_file(path, error)) {
                // Recorded with no handle, so the file is not tried again.
                modules_.push_back({path, nullptr});
                passOver(folder, file, error ? "cannot be read: " + error.message() : "is not a regular file");
                continue;
            }
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                modules_.push_back({path, nullptr});
                passOver(folder, file, "cannot be loaded: " + loaderReason(path));
                continue;
            }
            // Recorded once loaded, even if it is rejected below, so it is not loaded again.
            modules_.push_back({path, handle});
            auto entry =
                reinterpret_cast<TunedeckAudioModuleEntryFunction>(dlsym(handle, TUNEDECK_AUDIO_MODULE_ENTRY_NAME));
            const TunedeckAudioModule* module = entry != nullptr ? entry() : nullptr;
            if (module == nullptr) {
                passOver(folder, file, "has no " TUNEDECK_AUDIO_MODULE_ENTRY_NAME);
                continue;
            }
            if (module->interfaceVersion != TUNEDECK_AUDIO_MODULE_INTERFACE_VERSION) {
                passOver(folder, file,
                         "has interface version " + std::to_string(module->interfaceVersion) + ", not " +
                             std::to_string(TUNEDECK_AUDIO_MODULE_INTERFACE_VERSION));
                continue;
            }
            for (uint32_t i = 0; i < module->componentCount; ++i) {
                const TunedeckAudioComponentInfo& info = module->components[i];
                // The factory calls into the module through its pointer and the component's index,
                // and a status other than noErr becomes an AudioUnitStatusError.
                AudioComponentFactory factory = [module, i](const AudioComponentDescription& description) {
                    std::shared_ptr<AUAudioUnit> unit;
                    const int32_t status = module->instantiate(module->context, i, &description, &unit);
                    if (status != foundation::noErr)
                        throw AudioUnitStatusError(status, "the audio module refused to make the unit");
                    return unit;
                };
                // A null name becomes empty.
                fromModules_.emplace_back(info.description, info.name != nullptr ? info.name : "", info.version,
                                          std::move(factory), path.string());
            }
        }
    }
    return problems;
}

std::vector<AudioComponent> AudioComponentRegistry::components(const AudioComponentDescription& matching) {
    // Called on each search, so modules added to the folders since the last call are found. It
    // takes the lock itself, before the lock below.
    loadModules();
    std::lock_guard lock(mutex_);
    std::vector<AudioComponent> found;
    // Components registered in code come first, so a search by description prefers them.
    for (const auto* list : {&registered_, &fromModules_})
        for (const auto& component : *list)
            if (componentMatches(component.description(), matching)) found.push_back(component);
    return found;
}

void AudioComponentRegistry::instantiateAsync(const AudioComponentDescription& description, Completion completion) {
    const auto found = components(description);
    // With no match, the completion still runs on the main queue, with null and kAudio_ParamError.
    if (found.empty()) {
        dispatch::MainQueue::shared().async(
            [completion = std::move(completion)] { completion(nullptr, foundation::kAudio_ParamError); });
        return;
    }
    instantiateAsync(found.front(), std::move(completion));
}

// The unit is made on the caller's thread, and only the completion is deferred to the main queue.
// An AudioUnitStatusError becomes a null unit with its status, and any other exception reaches the
// caller.
void AudioComponentRegistry::instantiateAsync(const AudioComponent& component, Completion completion) {
    std::shared_ptr<AUAudioUnit> unit;
    foundation::OSStatus status = foundation::noErr;
    try {
        unit = component.instantiate();
    } catch (const AudioUnitStatusError& error) {
        status = error.status();
    }
    dispatch::MainQueue::shared().async(
        [completion = std::move(completion), unit = std::move(unit), status] { completion(unit, status); });
}
