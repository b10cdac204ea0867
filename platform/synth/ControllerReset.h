#pragma once
// The controller values each channel of the synthesizer holds after "reset all controllers", for whatever keeps a
// model of what the synthesizer holds: the library's own rule (korvel_chan_reset.h), read from there rather than
// written again. Pure data.

#include "sampler/src/synth/korvel_chan_reset.h"

namespace synth {

inline constexpr const auto& kControllersAfterReset = korvel_controller_reset::VALUES;

}  // namespace synth
