#pragma once
// The host's roads as the peer tests play them: the program's offline render, headless play on the host's engine
// pulled in the cycles of the program's sound output, and korvelshell; each renders a song with the peer's bank.
// A test that uses them runs the host in this process (HostRunTest, or OurRoads of HostRoadSet.cpp).

#include <filesystem>

#include "tests/peer/SongSignal.h"

namespace peertest {

SongSignal offlineRender(const std::filesystem::path& song, const std::filesystem::path& folder);
// The offline render of the song with another bank.
SongSignal offlineRender(const std::filesystem::path& song, const std::filesystem::path& folder,
                         const std::filesystem::path& bank);
// The song's first `seconds`, the effects' latency taken out as the offline render does.
SongSignal headlessPlay(const std::filesystem::path& song, double seconds);
SongSignal korvelshellPlay(const std::filesystem::path& song, const std::filesystem::path& folder);

}  // namespace peertest
