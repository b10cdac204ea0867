/*
 * Turns a modulator's one or two sources into the value it adds to its destination generator.
 * source_value reads a raw source, either a channel controller or the voice's key or velocity.
 * map_source shapes that reading through the curve picked by the low four flag bits.
 * korvel_mod_get_value multiplies the two shaped values by the amount. korvel_gen_init fills a
 * voice's generator array with defaults, names and the channel's NRPN values.
 */
#include "sampler/src/voice/korvel_voice_inputs.h"

#include "sampler/src/voice/korvel_chan_state.h"
#include "sampler/src/sys/korvel_conv.h"
#include "sampler/src/voice/korvel_voice.h"

namespace {

// Reads a source; false when the source gives nothing. The pitch wheel spans 16384 steps, all else 128.
bool source_value(int src, int flags, bool pitch_wheel_full_range, const korvel_channel_t* chan,
                  const korvel_voice_t* voice, float& value, float& range)
{
    // The default range of 127 makes x / range run from 0 to 1: a velocity of 127 maps to exactly
    // 1.
    range = 127.0f;
    if (flags & KORVEL_MOD_CC) {
        // Masking with 127 keeps any source number inside the 128 controller slots.
        value = chan->cc[src & 127];
        return true;
    }
    switch (src) {
    case KORVEL_MOD_VELOCITY:
        value = voice->vel;
        return true;
    case KORVEL_MOD_KEY:
        value = voice->key;
        return true;
    case KORVEL_MOD_KEYPRESSURE:
        value = chan->key_pressure;
        return true;
    case KORVEL_MOD_CHANNELPRESSURE:
        value = chan->channel_pressure;
        return true;
    case KORVEL_MOD_PITCHWHEEL:
        value = chan->pitch_bend;
        // Only the primary source asks for this range, because korvel_mod_get_value passes false
        // for the second source.
        if (pitch_wheel_full_range) {
            range = 16384.0f;
        }
        return true;
    case KORVEL_MOD_PITCHWHEELSENS:
        value = korvel_channel_bend_range(chan);
        return true;
    default:
        return false;
    }
}

float map_source(int flags, float x, float range)
{
    // Curves 0 to 3 are linear: positive or negative, unipolar or bipolar. Curves 4 to 11 hand x
    // to korvel_concave or korvel_convex. Curves 12 to 15 switch at 64. For example, curve 2 with
    // x = 96 gives 2 * 96 / 127 - 1 ≈ 0.51.
    switch (flags & 15) {
    case 0:
        return x / range;
    case 1:
        return 1.0f - x / range;
    case 2:
        return 2.0f * x / range - 1.0f;
    case 3:
        return 1.0f - 2.0f * x / range;
    case 4:
        return korvel_concave(x);
    case 5:
        return korvel_concave(127.0f - x);
    case 6:
        // The bipolar curves double the distance from 64, so each half of the range spans 0 to 128
        // for the curve function; the sign gives the side.
        return x > 64.0f ? korvel_concave(2.0f * (x - 64.0f)) : -korvel_concave(2.0f * (64.0f - x));
    case 7:
        return x > 64.0f ? -korvel_concave(2.0f * (x - 64.0f)) : korvel_concave(2.0f * (64.0f - x));
    case 8:
        return korvel_convex(x);
    case 9:
        return korvel_convex(127.0f - x);
    case 10:
        return x > 64.0f ? korvel_convex(2.0f * (x - 64.0f)) : -korvel_convex(2.0f * (64.0f - x));
    case 11:
        return x > 64.0f ? -korvel_convex(2.0f * (x - 64.0f)) : korvel_convex(2.0f * (64.0f - x));
    case 12:
        // The switch curves count 64 itself as on.
        return x >= 64.0f ? 1.0f : 0.0f;
    case 13:
        return x >= 64.0f ? 0.0f : 1.0f;
    case 14:
        return x >= 64.0f ? 1.0f : -1.0f;
    default:
        return x >= 64.0f ? -1.0f : 1.0f;
    }
}

} // namespace

extern "C" {

int korvel_gen_init(korvel_gen_t* gen, korvel_channel_t* channel)
{
    // Defaults are set first; the loop then overrides only the name, the NRPN value and, where the
    // channel marks it absolute, the flags.
    korvel_gen_set_default_values(gen);
    for (int i = 0; i < GEN_LAST; i++) {
        gen[i].name = gen_verbose(i);
        gen[i].nrpn = channel->gen[i];
        if (channel->gen_abs[i]) {
            gen[i].flags = GEN_ABS_NRPN;
        }
    }
    return 0;
}

float korvel_mod_get_value(const korvel_mod_t* mod, const korvel_channel_t* chan, const korvel_voice_t* voice)
{
    if (mod->src1 == KORVEL_MOD_NONE) {
        return 0.0f;
    }
    float value;
    float range;
    if (!source_value(mod->src1, mod->flags1, true, chan, voice, value, range)) {
        return 0.0f;
    }
    float v1 = map_source(mod->flags1, value, range);
    // A zero primary value ends the work early, so the second source is never read.
    if (v1 == 0.0f) {
        return 0.0f;
    }
    float v2 = 1.0f;
    if (mod->src2 != KORVEL_MOD_NONE) {
        // A second source that yields nothing silences the whole modulator rather than counting as
        // 1.
        if (!source_value(mod->src2, mod->flags2, false, chan, voice, value, range)) {
            return 0.0f;
        }
        v2 = map_source(mod->flags2, value, range);
    }
    // For example, velocity 100 through curve 1 gives 1 - 100/127 ≈ 0.213; with no second source
    // and an amount of -960 the result is ≈ -204.7.
    return v1 * v2 * static_cast<float>(mod->amount);
}

} // extern "C"
