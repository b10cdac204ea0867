#pragma once
// The program's offline render run as its user runs it (Orvo-Tunedeck2 --render), with the peer's bank: the render a
// test program that links the instrument itself compares with, as it cannot load the instrument as a module too.

#include <filesystem>

#include "tests/peer/SongSignal.h"

namespace peertest {

// The render of song, written into folder; empty (with a failure) when the program refuses it.
SongSignal programRender(const std::filesystem::path& song, const std::filesystem::path& folder);

}  // namespace peertest
