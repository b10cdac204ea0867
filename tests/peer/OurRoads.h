#pragma once
// The roads of ours that a test program plays songs on. The host's roads (render, headless, korvelshell) load the
// instrument as a module, and the window's player links it into the program, so one program cannot hold both: the
// host's program links HostRoadSet.cpp, the window's WindowRoadSet.cpp.

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/peer/PeerCases.h"
#include "tests/peer/SongSignal.h"

namespace peertest {

// The roads of this program.
std::vector<Road> roadsOfThisProgram();

class OurRoads {
public:
    // Readies this program's roads, working in folder.
    explicit OurRoads(const std::filesystem::path& folder);
    ~OurRoads();
    // The song played on road from its start for at least `seconds`.
    SongSignal play(Road road, const std::filesystem::path& song, double seconds);
    // The song on the program's offline render, the road the others are held to.
    SongSignal render(const std::filesystem::path& song);

private:
    struct Setting;
    std::unique_ptr<Setting> setting_;
};

}  // namespace peertest
