#pragma once
// A song for timing checks, in csvmidi's text form (480 ticks a beat): 46 short notes on three channels, with a
// controller change on every fifth, whose messages fall on frames of every kind. For its first four beats, at
// 120 bpm, a note starts every 128 ticks, which at 48000 Hz is every 6400 frames: on a boundary of 256-frame
// cycles. Then the tempo turns to 140 bpm, and at beat 8 to 92 bpm, with notes every 89 ticks or a little later.

#include <string>

namespace sequencetest {

std::string onsetSongCsv();

}  // namespace sequencetest
