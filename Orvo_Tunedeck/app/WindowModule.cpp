/*
 * Loads the window code from a shared object in the product's window folder and keeps its two
 * entry points. The program can then ask whether a window can be shown and run one through them.
 */
#include "Orvo_Tunedeck/app/WindowModule.h"

#include "Orvo_Tunedeck/app/BuiltWindowFolder.h"

#include <dlfcn.h>

#include "platform/foundation/Folders.h"

std::optional<WindowModule> WindowModule::load(std::string& error) {
    const std::filesystem::path file =
        foundation::productFolder(TUNEDECK_INSTALLED_WINDOW_FOLDER, buildtree::windowFolder()) /
        "Orvo-Tunedeck2-Window.so";
    // RTLD_NOW resolves every symbol at open, so an unmet dependency fails here with dlerror's
    // reason. RTLD_LOCAL keeps its symbols out of later lookups.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = ::dlerror();
        return std::nullopt;
    }
    auto available = reinterpret_cast<Available>(::dlsym(handle, "TunedeckWindowAvailable"));
    auto run = reinterpret_cast<Run>(::dlsym(handle, "TunedeckRunWindowed"));
    if (available == nullptr || run == nullptr) {
        error = file.string() + " lacks its entry points";
        return std::nullopt;
    }
    return WindowModule(available, run);
}

bool WindowModule::available() const { return available_(); }

int WindowModule::run(const std::string& device, const std::vector<std::filesystem::path>& files,
                      const SoundChoice& sound) const {
    return run_(device, files, sound);
}
