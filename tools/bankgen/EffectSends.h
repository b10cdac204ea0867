// The effect sends each melodic program carries, as common General MIDI banks give them: a chorus on electric
// pianos, a clean guitar, string ensembles, choirs and pads, a reverb on bowed strings, choirs, pads and the church
// organ; everything else dry. Both in tenths of a percent of the voice's signal, as both bank formats store them.
//
// Thread contract: an immutable table and a pure function; any thread.
#pragma once

#include <cstdint>

namespace bankgen {

struct EffectSends {
    std::int16_t chorusPerMille = 0;
    std::int16_t reverbPerMille = 0;
};

EffectSends effectSendsOf(std::uint8_t program);

} // namespace bankgen
