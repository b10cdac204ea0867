// The MIDI channel record: bank and program, controllers, pitch wheel and its range, tunings and the channel's
// generator offsets. Voices read it when they start, whenever their modulators follow a controller and whenever the
// channel's tuning changes; the channel functions that change it live with the synthesizer (korvel_chan.h).
#pragma once

#include "sampler/src/bank/korvel_gen.h"
#include "sampler/src/sys/korvel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct _korvel_channel_t {
    unsigned int channum;
    unsigned int sfontnum;
    unsigned int banknum;
    unsigned int prognum;
    korvel_preset_t* preset;
    korvel_synth_t* synth; // borrowed
    short key_pressure;
    short channel_pressure;
    short pitch_bend;
    short pitch_wheel_sensitivity; // semitones of the bend range
    short cc[128];
    unsigned char bank_msb;
    // With the profile's bank rule: the bank select as controllers 0 and 32 last gave it, and as the last program
    // change took it (a new sound bank looks the programs up again with that one); a reset of all controllers keeps
    // both. bank_numbered: the bank was chosen by its number (korvel_synth_bank_select), which the next program
    // change takes as it is; a bank select controller ends that.
    unsigned char song_bank_msb;
    unsigned char song_bank_lsb;
    unsigned char played_bank_msb;
    unsigned char played_bank_lsb;
    unsigned char bank_numbered;
    int interp_method;
    korvel_tuning_t* tuning; // borrowed from the synthesizer's tuning table
    short nrpn_select;
    unsigned char nrpn_msb;
    unsigned char nrpn_lsb;
    float gen[GEN_LAST];
    unsigned char gen_abs[GEN_LAST];
    short bend_range_cents; // added to the semitones of pitch_wheel_sensitivity
    short fine_tune;        // -8192..8191 for -100..+100 cents
    short coarse_tune;      // semitones
    short rpn_select;       // the selected registered parameter, or KORVEL_RPN_NONE (korvel_chan_rpn.h)
};

// The bend range in semitones that the pitch wheel spans either way.
static inline float korvel_channel_bend_range(const korvel_channel_t* chan)
{
    return (float)chan->pitch_wheel_sensitivity + (float)chan->bend_range_cents / 100.0f;
}

// The channel's own tuning in cents, added to the pitch of every voice on it.
static inline float korvel_channel_tune_cents(const korvel_channel_t* chan)
{
    return 100.0f * (float)chan->coarse_tune + 100.0f * (float)chan->fine_tune / 8192.0f;
}

#ifdef __cplusplus
}
#endif
