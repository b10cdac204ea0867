// Test help for voice states right after a note-off.
#pragma once

#include "sampler/src/synth/korvel_synth.h"

namespace sf2 {

// Renders the shortest note's frames and drops them: the voices started before have sounded it, so that a note-off
// from here on releases them at once.
void sound_shortest_note(korvel_synth_t* synth);

} // namespace sf2
