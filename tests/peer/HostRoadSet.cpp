// The host's program plays songs on the offline render, headless play and korvelshell, its documents, settings and
// data in the test's folder and the instrument module found where the build puts it.

#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/peer/HostRoads.h"
#include "tests/peer/OurRoads.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/BuildPaths.h"

namespace peertest {

std::vector<Road> roadsOfThisProgram() { return {Road::render, Road::headless, Road::korvelshell}; }

struct OurRoads::Setting {
    std::filesystem::path folder;
    testsupport::ScopedEnvironment environment;
};

OurRoads::OurRoads(const std::filesystem::path& folder) : setting_(std::make_unique<Setting>()) {
    setting_->folder = folder;
    for (const char* name : {"TUNEDECK_DOCUMENTS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        setting_->environment.set(name, (folder / name).string());
    AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
}

OurRoads::~OurRoads() {
    MIDIConnection::shared().setDelegate(nullptr);
    dispatch::MainQueue::shared().drain();
}

SongSignal OurRoads::play(Road road, const std::filesystem::path& song, double seconds) {
    if (road == Road::headless) return headlessPlay(song, seconds);
    if (road == Road::korvelshell) return korvelshellPlay(song, setting_->folder);
    return offlineRender(song, setting_->folder);
}

SongSignal OurRoads::render(const std::filesystem::path& song) { return offlineRender(song, setting_->folder); }

}  // namespace peertest
