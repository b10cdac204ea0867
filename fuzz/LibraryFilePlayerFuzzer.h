// The harness of the library's file player (LibraryFilePlayerFuzzer.cpp), as a test sees it: what its last input
// made the player send.
#pragma once

#include <cstddef>

namespace fuzzing {

// The events the player handed to the capture hooks while it played the last input.
std::size_t libraryPlayerEventsSent();

}  // namespace fuzzing
