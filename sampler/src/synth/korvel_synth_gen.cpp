/*
 * Sets and reads per-channel generator values. Each setter validates the channel and generator
 * number through checked. It then stores the value on the channel, except in set_gen3, and pushes
 * it to every matching voice so notes already sounding change at once. get_gen returns the stored
 * channel value.
 */
#include "sampler/src/synth/korvel_synth.h"

#include "sampler/src/sys/korvel_render_log.h"

namespace {

// The channel, or null after the warning of the failed check.
korvel_channel_t* checked(korvel_synth_t* synth, int chan, int param)
{
    // The channel is tested first, so a call with both arguments bad warns only about the channel.
    if (chan < 0 || chan >= synth->midi_channels) {
        korvel_render_log(KORVEL_WARN, "Channel out of range");
        return nullptr;
    }
    if (param < 0 || param >= GEN_LAST) {
        korvel_render_log(KORVEL_WARN, "Parameter number out of range");
        return nullptr;
    }
    return synth->channel[chan];
}

// A negative key matches every key on the channel; set_gen3 passes a real key so only that note's
// voices change.
void set_on_voices(korvel_synth_t* synth, int chan, int key, int param, int absolute, float value)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (voice->chan == chan && (key < 0 || voice->key == key)) {
            korvel_voice_set_param(voice, param, absolute, value);
        }
    }
}

} // namespace

extern "C" {

int korvel_synth_set_gen(korvel_synth_t* synth, int chan, int param, float value)
{
    korvel_channel_t* channel = checked(synth, chan, param);
    if (channel == nullptr) {
        return -1;
    }
    channel->gen[param] = value;
    // A gen_abs of 0 marks the stored value as relative, matching the absolute flag 0 sent to the
    // voices below.
    channel->gen_abs[param] = 0;
    set_on_voices(synth, chan, -1, param, 0, value);
    return 0;
}

int korvel_synth_set_gen2(korvel_synth_t* synth, int chan, int param, int absolute, int normalized, float value)
{
    korvel_channel_t* channel = checked(synth, chan, param);
    if (channel == nullptr) {
        return -1;
    }
    if (normalized) {
        // Normalized input is converted to the generator's own units before storing, so gen holds
        // the scaled value rather than the caller's.
        value = korvel_gen_scale(param, value);
    }
    channel->gen[param] = value;
    channel->gen_abs[param] = static_cast<unsigned char>(absolute != 0);
    set_on_voices(synth, chan, -1, param, absolute, value);
    return 0;
}

int korvel_synth_set_gen3(korvel_synth_t* synth, int chan, int param, int key, float value)
{
    if (checked(synth, chan, param) == nullptr) {
        return -1;
    }
    // Only matching voices change; the channel's gen array is untouched, so later notes on the
    // channel do not get this value.
    set_on_voices(synth, chan, key, param, 0, value);
    return 0;
}

float korvel_synth_get_gen(korvel_synth_t* synth, int chan, int param)
{
    korvel_channel_t* channel = checked(synth, chan, param);
    // A bad channel or parameter gives 0.0, which cannot be told apart from a stored zero.
    return channel != nullptr ? channel->gen[param] : 0.0f;
}

} // extern "C"
