/*
 * Applies registered-parameter data to a channel. korvel_channel_rpn_select turns controllers 101
 * and 100 into the channel's selection. korvel_channel_rpn_data reads the selected parameter's
 * present value back as 14-bit data, replaces its upper or lower seven bits, and writes the result
 * through set_data. Tuning changes then reach the channel's voices through
 * korvel_channel_tune_voices.
 */
#include "sampler/src/synth/korvel_chan_rpn.h"

#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/synth/korvel_synth.h"

#include <algorithm>

namespace {

enum Controller { DATA_ENTRY_MSB = 6, DATA_ENTRY_LSB = 38, DATA_INCREMENT = 96, DATA_DECREMENT = 97, RPN_LSB = 100,
                  RPN_MSB = 101 };

enum Parameter { BEND_RANGE = 0, FINE_TUNING = 1, COARSE_TUNING = 2 };

constexpr int LOW_BITS = 127;
constexpr int CENTRE = 8192;
constexpr int COARSE_CENTRE = 64;

// The parameter's present value as the 14-bit data that sets it.
int present_data(const korvel_channel_t* chan, int param)
{
    // Bend range keeps semitones (clamped to 0..127) in the upper seven bits and cents in the
    // lower: 2 semitones and 50 cents read as 2*128+50 = 306. Fine tuning 0 reads as 8192, and
    // coarse tuning 0 reads as 64*128 = 8192.
    switch (param) {
    case BEND_RANGE:
        return std::clamp<int>(chan->pitch_wheel_sensitivity, 0, LOW_BITS) * 128 + chan->bend_range_cents;
    case FINE_TUNING:
        return chan->fine_tune + CENTRE;
    default:
        return (chan->coarse_tune + COARSE_CENTRE) * 128;
    }
}

void set_data(korvel_channel_t* chan, int param, int data)
{
    switch (param) {
    case BEND_RANGE:
        korvel_channel_set_bend_range(chan, data >> 7, data & LOW_BITS);
        break;
    case FINE_TUNING:
        chan->fine_tune = static_cast<short>(data - CENTRE);
        korvel_channel_tune_voices(chan);
        break;
    default:
        // The coarse tuning is whole semitones: its lower seven bits carry nothing.
        chan->coarse_tune = static_cast<short>((data >> 7) - COARSE_CENTRE);
        korvel_channel_tune_voices(chan);
        break;
    }
}

} // namespace

extern "C" {

void korvel_channel_rpn_select(korvel_channel_t* chan)
{
    // The null parameter 127/127 gives 127*128+127 = 16383, which lies outside 0..2, so data entry
    // then changes nothing.
    chan->rpn_select = static_cast<short>(chan->cc[RPN_MSB] * 128 + chan->cc[RPN_LSB]);
}

void korvel_channel_rpn_data(korvel_channel_t* chan, int num, int value)
{
    const int param = chan->rpn_select;
    if (param != BEND_RANGE && param != FINE_TUNING && param != COARSE_TUNING) {
        return;
    }
    // The present value is read first so that an LSB or a step keeps the other half. With 306, LSB
    // 10 gives 2*128+10 = 266, and an increment gives 3*128+50 = 434.
    const int data = present_data(chan, param);
    const int upper = data >> 7;
    value &= LOW_BITS;
    switch (num) {
    case DATA_ENTRY_MSB:
        set_data(chan, param, value * 128);
        break;
    case DATA_ENTRY_LSB:
        set_data(chan, param, upper * 128 + value);
        break;
    case DATA_INCREMENT:
    case DATA_DECREMENT: {
        const int step = num == DATA_INCREMENT ? 1 : -1;
        set_data(chan, param, std::clamp(upper + step, 0, LOW_BITS) * 128 + (data & LOW_BITS));
        break;
    }
    default:
        break;
    }
}

void korvel_channel_tune_voices(korvel_channel_t* chan)
{
    korvel_synth_t* synth = chan->synth;
    // Walks the whole pool and updates every voice whose channel number matches, whatever that
    // voice's state.
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (voice->chan == static_cast<int>(chan->channum)) {
            korvel_voice_update_param(voice, GEN_PITCH);
        }
    }
}

} // extern "C"
