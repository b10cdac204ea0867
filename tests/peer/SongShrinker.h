#pragma once
// Makes a failing random song as small as it still fails, so that what is left shows the fault.

#include <functional>

#include "tests/peer/RandomSong.h"

namespace peertest {

// Drops whole tracks, then runs of items of halving length, then single items, keeping each drop after which the
// song still fails; asks `fails` at most `tries` times. Returns the smallest failing song found.
RandomSong shrinkSong(RandomSong song, const std::function<bool(const RandomSong&)>& fails, int tries);

}  // namespace peertest
