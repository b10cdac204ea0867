// The window's program plays songs on the window's player, each song tapped in a fresh instrument's file list, and
// holds it to the program's render run as its user runs it.

#include "tests/peer/OurRoads.h"
#include "tests/peer/ProgramRender.h"
#include "tests/peer/WindowPlayer.h"

namespace peertest {

std::vector<Road> roadsOfThisProgram() { return {Road::window}; }

struct OurRoads::Setting {
    std::filesystem::path folder;
};

OurRoads::OurRoads(const std::filesystem::path& folder) : setting_(std::make_unique<Setting>()) {
    setting_->folder = folder;
}

OurRoads::~OurRoads() = default;

SongSignal OurRoads::play(Road, const std::filesystem::path& song, double seconds) {
    WindowPlayer window(setting_->folder / "Documents");
    window.play(song);
    window.render(seconds);
    return window.from(0);
}

SongSignal OurRoads::render(const std::filesystem::path& song) { return programRender(song, setting_->folder); }

}  // namespace peertest
