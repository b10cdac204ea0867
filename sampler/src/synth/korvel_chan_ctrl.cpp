/*
 * Turns MIDI controller, pitch-bend and bend-range input into changes of a channel record and of
 * its voices. korvel_channel_cc stores every in-range value in cc first, then dispatches on the
 * number. Data entry goes to the RPN handler when an RPN is selected; otherwise it goes to the
 * NRPN generator logic here. NRPN selection state lives in cc[NRPN_MSB], cc[NRPN_LSB] and
 * nrpn_select: the selection steps write it and data entry reads it back. Any controller without
 * its own case updates the voices' modulators of that controller.
 */
#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/synth/korvel_chan_rpn.h"

#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/bank/korvel_mod.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_sys.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

enum Controller {
    BANK_SELECT_MSB = 0,
    DATA_ENTRY_MSB = 6,
    BANK_SELECT_LSB = 32,
    DATA_ENTRY_LSB = 38,
    SUSTAIN_SWITCH = 64,
    DATA_INCREMENT = 96,
    DATA_DECREMENT = 97,
    NRPN_LSB = 98,
    NRPN_MSB = 99,
    RPN_LSB = 100,
    RPN_MSB = 101,
    ALL_SOUND_OFF = 120,
    ALL_CTRL_OFF = 121,
    ALL_NOTES_OFF = 123
};

// NRPN MSB that addresses the SoundFont generators of the whole channel.
constexpr int GENERATOR_NRPN_MSB = 120;

// The generator of each per-note NRPN MSB 20 to 31; -1 where the MSB addresses none.
constexpr int FIRST_NOTE_NRPN_MSB = 20;
// Indexed by MSB - 20: MSB 26 gives index 6, GEN_ATTENUATION; MSB 27 holds -1, and data entry on
// it does nothing.
constexpr int note_nrpn_gen[] = {GEN_FILTERFC,   GEN_FILTERQ,    GEN_VOLENVATTACK, GEN_VOLENVDECAY,
                                 GEN_COARSETUNE, GEN_FINETUNE,   GEN_ATTENUATION,  -1,
                                 GEN_PAN,        GEN_REVERBSEND, GEN_CHORUSSEND,   GEN_VARIATIONFX1SEND};
constexpr int LAST_NOTE_NRPN_MSB = FIRST_NOTE_NRPN_MSB + static_cast<int>(std::size(note_nrpn_gen)) - 1;

// Steps of the generator selection by NRPN LSB 100, 101 and 102.
constexpr int select_step[] = {100, 1000, 10000};

// Each kind of warning is logged through its own limiter.
korvel_log_limit_t select_log;
korvel_log_limit_t data_log;
korvel_log_limit_t range_log;

void select_more(korvel_channel_t* chan, int step)
{
    // The sum saturates at SHRT_MAX instead of wrapping into a negative short.
    chan->nrpn_select = static_cast<short>(std::min(chan->nrpn_select + step, SHRT_MAX));
}

void nrpn_data_entry(korvel_channel_t* chan)
{
    // Example: data entry MSB 64 with LSB 0 gives 0 + 64 * 128 = 8192.
    const int data = chan->cc[DATA_ENTRY_LSB] + chan->cc[DATA_ENTRY_MSB] * 128;
    const int msb = chan->cc[NRPN_MSB];
    if (msb == GENERATOR_NRPN_MSB) {
        // LSB 100 to 102 only step the selection, so data entry is ignored until an LSB of 0..99
        // follows.
        if (chan->cc[NRPN_LSB] > 99) {
            return;
        }
        const int gen = chan->nrpn_select;
        // The selection is summed from MIDI input and may lie anywhere; only a generator of the table is scaled.
        if (gen < 0 || gen >= GEN_LAST) {
            korvel_log_limited(&range_log, KORVEL_WARN, "Parameter number out of range");
            return;
        }
        const float value = korvel_gen_scale_nrpn(gen, data);
        korvel_log_limited(&data_log, KORVEL_WARN, "%s: %d: Data = %d, value = %f", __FILE_NAME__, __LINE__, data,
                           static_cast<double>(value));
        korvel_synth_set_gen(chan->synth, static_cast<int>(chan->channum), gen, value);
    } else if (msb >= FIRST_NOTE_NRPN_MSB && msb <= LAST_NOTE_NRPN_MSB) {
        // A per-note MSB also makes its generator the current selection. The NRPN LSB is passed to
        // korvel_synth_set_gen3 together with the scaled value.
        const int gen = note_nrpn_gen[msb - FIRST_NOTE_NRPN_MSB];
        if (gen < 0) {
            return;
        }
        chan->nrpn_select = static_cast<short>(gen);
        const float value = korvel_gen_scale_nrpn(gen, data);
        korvel_synth_set_gen3(chan->synth, static_cast<int>(chan->channum), gen, chan->cc[NRPN_LSB], value);
    }
}

// An RPN selection ends the NRPN one: data entry no longer reaches the generators.
void end_nrpn_selection(korvel_channel_t* chan)
{
    chan->cc[NRPN_LSB] = 0;
    chan->cc[NRPN_MSB] = 0;
    chan->nrpn_select = 0;
}

void nrpn_select(korvel_channel_t* chan, int value)
{
    if (chan->cc[NRPN_MSB] == GENERATOR_NRPN_MSB) {
        // With MSB 120, LSB 100..102 add 100, 1000 or 10000, and LSB 0..99 adds itself: LSB 101
        // then LSB 7 sums to 1007. Values above 102 leave the sum alone.
        if (value >= 100 && value <= 102) {
            select_more(chan, select_step[value - 100]);
        } else if (value <= 99) {
            select_more(chan, value);
            korvel_log_limited(&select_log, KORVEL_WARN, "%s: %d: NRPN Select = %d", __FILE_NAME__, __LINE__,
                               chan->nrpn_select);
        }
    }
    // The raw LSB is kept whatever the MSB, even when it leaves the selection unchanged.
    chan->nrpn_lsb = static_cast<unsigned char>(value);
}

} // namespace

extern "C" {

int korvel_channel_cc(korvel_channel_t* chan, int num, int value)
{
    if (num < 0 || num > 127) {
        return 0;
    }
    // Stored before dispatch, so the handlers below read the new value from cc.
    chan->cc[num] = static_cast<short>(value);
    const int channum = static_cast<int>(chan->channum);
    switch (num) {
    case BANK_SELECT_MSB:
        // With song bank select the bytes are only recorded and the bank is marked unnumbered;
        // otherwise banknum changes at once.
        if (chan->synth->profile.song_bank_select) {
            chan->song_bank_msb = static_cast<unsigned char>(value & 127);
            chan->bank_numbered = 0;
            break;
        }
        chan->bank_msb = static_cast<unsigned char>(value & 127);
        chan->banknum = static_cast<unsigned int>(value & 127);
        break;
    case BANK_SELECT_LSB:
        if (chan->synth->profile.song_bank_select) {
            chan->song_bank_lsb = static_cast<unsigned char>(value & 127);
            chan->bank_numbered = 0;
            break;
        }
        // Example: MSB 1 then LSB 3 gives bank 3 | (1 << 7) = 131.
        chan->banknum = static_cast<unsigned int>((value & 127) | (chan->bank_msb << 7));
        break;
    case DATA_ENTRY_MSB:
        // Without a selected RPN, the data entry MSB goes to the NRPN generator path.
        if (chan->rpn_select != KORVEL_RPN_NONE) {
            korvel_channel_rpn_data(chan, num, value);
        } else {
            nrpn_data_entry(chan);
        }
        break;
    case DATA_ENTRY_LSB:
    case DATA_INCREMENT:
    case DATA_DECREMENT:
        // These always go to the RPN handler, and then the voices' modulators of this controller
        // are updated.
        korvel_channel_rpn_data(chan, num, value);
        korvel_synth_modulate_voices(chan->synth, channum, 1, num);
        break;
    case SUSTAIN_SWITCH:
        // Only a value below 64, the pedal up, acts; pressing the pedal changes nothing here.
        if (value < 64) {
            korvel_synth_damp_voices(chan->synth, channum);
        }
        break;
    case NRPN_LSB:
        chan->rpn_select = KORVEL_RPN_NONE;
        nrpn_select(chan, value);
        break;
    case NRPN_MSB:
        // A new NRPN MSB ends any RPN selection and restarts the generator selection sum from
        // zero.
        chan->rpn_select = KORVEL_RPN_NONE;
        chan->cc[NRPN_LSB] = 0;
        chan->nrpn_select = 0;
        chan->nrpn_msb = static_cast<unsigned char>(value);
        break;
    case RPN_LSB:
        end_nrpn_selection(chan);
        korvel_channel_rpn_select(chan);
        break;
    case RPN_MSB:
        end_nrpn_selection(chan);
        korvel_channel_rpn_select(chan);
        korvel_synth_modulate_voices(chan->synth, channum, 1, num);
        break;
    case ALL_SOUND_OFF:
        korvel_synth_all_sounds_off(chan->synth, channum);
        break;
    case ALL_CTRL_OFF:
        // Controllers are reset first, so that modulation, tuning and damping all see the reset
        // values.
        korvel_channel_init_ctrl(chan);
        korvel_synth_modulate_voices_all(chan->synth, channum);
        korvel_channel_tune_voices(chan);
        // The pedal is up now: what it held is released as a pedal lifted by hand releases it.
        korvel_synth_damp_voices(chan->synth, channum);
        break;
    case ALL_NOTES_OFF:
        korvel_synth_all_notes_off(chan->synth, channum);
        break;
    default:
        korvel_synth_modulate_voices(chan->synth, channum, 1, num);
        break;
    }
    return 0;
}

int korvel_channel_pitch_bend(korvel_channel_t* chan, int lsb, int msb)
{
    // MIDI data bytes carry 7 bits: a stray high bit must not push the value out of 0..16383.
    chan->pitch_bend = static_cast<short>((lsb & 0x7F) + (msb & 0x7F) * 128);
    // Only the pitch-wheel modulators are updated. Example: LSB 0, MSB 64 gives 8192, the value
    // korvel_channel_init_ctrl sets.
    korvel_synth_modulate_voices(chan->synth, static_cast<int>(chan->channum), 0, KORVEL_MOD_PITCHWHEEL);
    return 0;
}

int korvel_channel_pitch_wheel_sens(korvel_channel_t* chan, int value)
{
    // The range is whole semitones: the cents part is set to 0.
    korvel_channel_set_bend_range(chan, value, 0);
    return 0;
}

void korvel_channel_set_bend_range(korvel_channel_t* chan, int semitones, int cents)
{
    chan->pitch_wheel_sensitivity = static_cast<short>(semitones);
    chan->bend_range_cents = static_cast<short>(cents);
    // Both parts are stored before the sensitivity modulators are updated, so the voices read the
    // new range.
    korvel_synth_modulate_voices(chan->synth, static_cast<int>(chan->channum), 0, KORVEL_MOD_PITCHWHEELSENS);
}

} // extern "C"
