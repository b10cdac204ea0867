/*
 * Renders the shortest note's length at the synth's rate, rounded to whole frames (480 at 48000
 * Hz), into buffers that are then thrown away.
 */
#include "tests/sampler/support/shortest_note.h"

#include "sampler/src/synth/korvel_synth_render.h"

#include <cmath>
#include <vector>

namespace sf2 {

void sound_shortest_note(korvel_synth_t* synth)
{
    const auto frames = static_cast<int>(std::lround(KORVEL_SHORTEST_NOTE_SECONDS * synth->sample_rate));
    std::vector<float> left(static_cast<size_t>(frames));
    std::vector<float> right(static_cast<size_t>(frames));
    korvel_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
}

} // namespace sf2
