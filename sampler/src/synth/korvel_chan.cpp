/*
 * Creates and deletes channel records, brings them to their defaults, and reads and writes their
 * bank, program, font, preset and interpolation fields. A new channel starts zero-filled and is
 * then reset. korvel_channel_init picks the bank, program and preset; korvel_channel_init_ctrl
 * takes the controllers from the reset table. The plain setters only store their value, while
 * korvel_channel_set_preset also notifies the presets involved.
 */
#include "sampler/src/synth/korvel_chan.h"

#include "sampler/src/bank/korvel_sfont.h"
#include "sampler/src/synth/korvel_chan_reset.h"
#include "sampler/src/synth/korvel_chan_rpn.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_sys.h"

#include <algorithm>
#include <new>

namespace {

constexpr int PRESET_SELECTED = 0;
constexpr int PRESET_UNSELECTED = 1;
constexpr unsigned int DRUM_BANK = 128;

// std::copy in korvel_channel_init_ctrl writes the whole reset table into cc, so the two sizes
// must match exactly.
static_assert(sizeof(korvel_channel_t::cc) / sizeof(short) == korvel_controller_reset::CONTROLLERS,
              "the reset table covers every controller the channel stores");

} // namespace

extern "C" {

korvel_channel_t* new_korvel_channel(korvel_synth_t* synth, int num)
{
    // Value-initialized, so preset starts null and the first korvel_channel_set_preset sends no
    // unselect notice.
    auto* chan = new (std::nothrow) korvel_channel_t{};
    if (chan == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    chan->synth = synth;
    chan->channum = static_cast<unsigned int>(num);
    korvel_channel_reset(chan);
    return chan;
}

int delete_korvel_channel(korvel_channel_t* chan)
{
    delete chan;
    return 0;
}

void korvel_channel_init(korvel_channel_t* chan)
{
    // Example: channel 9 gets bank 128 program 0; channel 3 gets bank 0 program 3.
    if (chan->channum == KORVEL_DRUM_CHANNEL) {
        chan->banknum = DRUM_BANK;
        chan->prognum = 0;
    } else {
        chan->banknum = 0;
        chan->prognum = chan->channum;
    }
    chan->sfontnum = 0;
    chan->song_bank_msb = 0;
    chan->song_bank_lsb = 0;
    chan->played_bank_msb = 0;
    chan->played_bank_lsb = 0;
    chan->bank_numbered = 0;
    // The preset is looked up for the bank and program just chosen. A null result leaves the
    // channel with no preset and notifies nothing new.
    korvel_channel_set_preset(chan, korvel_synth_find_preset(chan->synth, chan->banknum, chan->prognum));
    chan->interp_method = KORVEL_INTERP_DEFAULT;
    chan->tuning = nullptr;
}

void korvel_channel_init_ctrl(korvel_channel_t* chan)
{
    chan->key_pressure = 0;
    chan->channel_pressure = 0;
    chan->pitch_bend = 8192;
    chan->pitch_wheel_sensitivity = 2;
    chan->bend_range_cents = 0;
    chan->fine_tune = 0;
    chan->coarse_tune = 0;
    chan->rpn_select = KORVEL_RPN_NONE;
    chan->nrpn_select = 0;
    chan->nrpn_msb = 0;
    chan->nrpn_lsb = 0;
    // cc takes every value from the reset table. bank_msb, the byte later combined into bank
    // numbers, is cleared separately.
    std::copy(korvel_controller_reset::VALUES.begin(), korvel_controller_reset::VALUES.end(), chan->cc);
    chan->bank_msb = 0;
    for (int i = 0; i < GEN_LAST; i++) {
        chan->gen[i] = 0.0f;
        chan->gen_abs[i] = 0;
    }
}

void korvel_channel_reset(korvel_channel_t* chan)
{
    korvel_channel_init(chan);
    korvel_channel_init_ctrl(chan);
}

int korvel_channel_set_preset(korvel_channel_t* chan, korvel_preset_t* preset)
{
    // The old preset is told it is unselected before the new one is told it is selected. Setting
    // the same preset again sends both notices to it.
    if (chan->preset != nullptr && chan->preset->notify != nullptr) {
        chan->preset->notify(chan->preset, PRESET_UNSELECTED, static_cast<int>(chan->channum));
    }
    if (preset != nullptr && preset->notify != nullptr) {
        preset->notify(preset, PRESET_SELECTED, static_cast<int>(chan->channum));
    }
    chan->preset = preset;
    return 0;
}

korvel_preset_t* korvel_channel_get_preset(korvel_channel_t* chan)
{
    return chan->preset;
}

unsigned int korvel_channel_get_banknum(korvel_channel_t* chan)
{
    return chan->banknum;
}

int korvel_channel_set_banknum(korvel_channel_t* chan, unsigned int bank)
{
    chan->banknum = bank;
    return 0;
}

int korvel_channel_get_prognum(korvel_channel_t* chan)
{
    return static_cast<int>(chan->prognum);
}

int korvel_channel_set_prognum(korvel_channel_t* chan, int prog)
{
    chan->prognum = static_cast<unsigned int>(prog);
    return 0;
}

unsigned int korvel_channel_get_sfontnum(korvel_channel_t* chan)
{
    return chan->sfontnum;
}

int korvel_channel_set_sfontnum(korvel_channel_t* chan, unsigned int sfont)
{
    chan->sfontnum = sfont;
    return 0;
}

int korvel_channel_get_num(korvel_channel_t* chan)
{
    return static_cast<int>(chan->channum);
}

int korvel_channel_get_interp_method(korvel_channel_t* chan)
{
    return chan->interp_method;
}

void korvel_channel_set_interp_method(korvel_channel_t* chan, int method)
{
    chan->interp_method = method;
}

int korvel_channel_get_cc(korvel_channel_t* chan, int num)
{
    // A negative number also gives 0 rather than reading outside cc.
    return num >= 0 && num < 128 ? chan->cc[num] : 0;
}

} // extern "C"
