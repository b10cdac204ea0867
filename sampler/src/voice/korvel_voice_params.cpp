/*
 * Turns a voice's generator values into the runtime state of its oscillator, filter, LFOs,
 * envelopes, pan and sends. korvel_voice_calculate_runtime_synthesis_parameters runs at set-up. It
 * adds every modulator's value into its destination and derives the pitch from the key and the
 * scale tuning. It then applies each generator in runtime_gens through korvel_voice_update_param
 * and records two lower bounds for the attenuation. korvel_voice_modulate and
 * korvel_voice_modulate_all later rebuild the modulation sum of the affected generators and apply
 * them again. Every update raises replan, which makes the renderer re-plan the rest of its block.
 * Envelope sections count whole blocks of KORVEL_BUFSIZE frames.
 */
#include "sampler/src/voice/korvel_voice_steps.h"

#include "sampler/src/voice/korvel_chan_state.h"
#include "sampler/src/sys/korvel_conv.h"
#include "sampler/src/bank/korvel_sample.h"
#include "sampler/src/voice/korvel_tuning.h"
#include "sampler/src/voice/korvel_voice_inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The generators the runtime set-up applies, in order; the coarse offsets, key scalings, sustains and tunings are
// applied together with their partners.
constexpr int runtime_gens[] = {
    GEN_STARTADDROFS, GEN_ENDADDROFS, GEN_STARTLOOPADDROFS, GEN_ENDLOOPADDROFS, GEN_MODLFOTOPITCH,
    GEN_VIBLFOTOPITCH, GEN_MODENVTOPITCH, GEN_FILTERFC, GEN_FILTERQ, GEN_MODLFOTOFILTERFC, GEN_MODENVTOFILTERFC,
    GEN_MODLFOTOVOL, GEN_CHORUSSEND, GEN_REVERBSEND, GEN_PAN, GEN_MODLFODELAY, GEN_MODLFOFREQ, GEN_VIBLFODELAY,
    GEN_VIBLFOFREQ, GEN_MODENVDELAY, GEN_MODENVATTACK, GEN_MODENVHOLD, GEN_MODENVDECAY, GEN_MODENVRELEASE,
    GEN_VOLENVDELAY, GEN_VOLENVATTACK, GEN_VOLENVHOLD, GEN_VOLENVDECAY, GEN_VOLENVRELEASE, GEN_KEYNUM,
    GEN_VELOCITY, GEN_ATTENUATION, GEN_OVERRIDEROOTKEY, GEN_PITCH};

// Envelope counts and per-section increments are measured in blocks of this many frames.
constexpr float BLOCK_FRAMES = static_cast<float>(KORVEL_BUFSIZE);

float value_of(const korvel_voice_t* voice, int gen)
{
    return korvel_voice_gen_value(voice, gen);
}

unsigned int blocks(const korvel_voice_t* voice, float seconds)
{
    // The count truncates. With a rate of 44100 and, say, 64-frame blocks, 0.01 s gives 441 / 64 ≈
    // 6.9, which becomes 6 blocks.
    return static_cast<unsigned int>(voice->output_rate * seconds / BLOCK_FRAMES);
}

void set_section(korvel_envelope_t* env, int section, unsigned int count, float coeff, float incr, float min,
                 float max)
{
    korvel_env_section_t& s = env->data[section];
    s.count = count;
    s.coeff = coeff;
    s.incr = incr;
    s.min = min;
    s.max = max;
}

// The attack rises by its own rate each block, so that it reaches full level where its time ends: in the block it
// ends in, the value stops at 1 and the voice's gain ramp stops at that frame (korvel_voice_render.cpp).
void set_attack(korvel_voice_t* voice, korvel_envelope_t* env, float g)
{
    const float seconds = korvel_tc2sec_attack(g);
    unsigned int n = blocks(voice, seconds);
    // Flooring the length at one frame avoids a division by zero for attacks shorter than a frame.
    // The count n + 1 gives even a zero-block attack one block.
    const float frames = std::max(1.0f, voice->output_rate * seconds);
    set_section(env, KORVEL_ENV_ATTACK, n + 1, 1.0f, BLOCK_FRAMES / frames, -1.0f, 1.0f);
}

void set_release(korvel_voice_t* voice, korvel_envelope_t* env, float g, float lowest, float max)
{
    // The caller has already capped g at 8000; lowest is the floor. The slope -1/(n+1) takes the
    // value from 1 to 0 over n + 1 blocks, so n = 9 gives -0.1 per block.
    unsigned int n = blocks(voice, korvel_tc2sec_release(std::max(g, lowest)));
    set_section(env, KORVEL_ENV_RELEASE, n + 1, 1.0f, -1.0f / static_cast<float>(n + 1), 0.0f, max);
}

void set_hold(korvel_voice_t* voice, korvel_envelope_t* env, int time_gen, int keynum_gen)
{
    // A count of 0 skips the hold; otherwise the value stays put, with a zero increment, for n
    // blocks.
    unsigned int n = static_cast<unsigned int>(calculate_hold_decay_buffers(voice, time_gen, keynum_gen, 0));
    set_section(env, KORVEL_ENV_HOLD, n, 1.0f, 0.0f, -1.0f, 2.0f);
}

float set_decay(korvel_voice_t* voice, korvel_envelope_t* env, int time_gen, int sustain_gen, int keynum_gen)
{
    unsigned int n = static_cast<unsigned int>(calculate_hold_decay_buffers(voice, time_gen, keynum_gen, 1));
    // The sustain generator is an attenuation in tenths of a percent, so 250 gives a level of
    // 0.75. The decay slope of -1/n would reach 0 in n blocks, but its floor stops it at the
    // sustain level. A count of 0 gets a zero slope instead of a division by zero.
    float sustain = std::clamp(1.0f - value_of(voice, sustain_gen) / 1000.0f, 0.0f, 1.0f);
    set_section(env, KORVEL_ENV_DECAY, n, 1.0f, n != 0 ? -1.0f / static_cast<float>(n) : 0.0f, sustain, 2.0f);
    return sustain;
}

void set_addresses(korvel_voice_t* voice, int fine, int coarse)
{
    const korvel_sample_t* sample = voice->osc->sample;
    if (sample == nullptr) {
        return;
    }
    // Each coarse step is worth 32768 points, so fine 100 with coarse 2 gives an offset of 65636.
    int offset = static_cast<int>(value_of(voice, fine)) + 32768 * static_cast<int>(value_of(voice, coarse));
    korvel_oscillator_t* osc = voice->osc;
    // The fine generator picks which address is moved; anything other than the three named ones is
    // taken as the loop end.
    switch (fine) {
    case GEN_STARTADDROFS:
        osc->start = static_cast<int>(sample->pstart) + offset;
        break;
    case GEN_ENDADDROFS:
        osc->end = static_cast<int>(sample->pend) + offset;
        break;
    case GEN_STARTLOOPADDROFS:
        osc->loop_start = static_cast<int>(sample->lstart) + offset;
        break;
    default:
        osc->loop_end = static_cast<int>(sample->lend) + offset;
        break;
    }
    // This asks korvel_voice_check_sample_sanity to run on the next planned block. A request
    // already pending, such as a startup check, is left as it is.
    if (osc->sanity_request == KORVEL_OSC_NO_CHECK) {
        osc->sanity_request = KORVEL_OSC_CHECK;
    }
}

void set_root(korvel_voice_t* voice)
{
    const korvel_sample_t* sample = voice->osc->sample;
    // A sample rate of 0 would divide by zero below, so the root frequency is left unchanged.
    if (sample == nullptr || sample->rate == 0) {
        return;
    }
    double root_key = voice->gen[GEN_OVERRIDEROOTKEY].val;
    // The sample's pitch correction raises the note by its cents (SoundFont 2.04, section 7.10), whichever key
    // stands as the root: it belongs to the recording, not to the key.
    float root_cents = root_key > -1.0 ? static_cast<float>(100.0 * root_key) : 100.0f * static_cast<float>(sample->pitch);
    // An override of -1 or below means none is set. For example, root key 60 gives 6000 cents
    // before the sample's adjust is subtracted; the result is then scaled by output rate over
    // sample rate.
    float root_pitch = root_cents - static_cast<float>(sample->adjust);
    voice->osc->root_freq_hz = korvel_act2hz(root_pitch) * voice->output_rate / static_cast<float>(sample->rate);
}

// The attenuation in cB, of which the profile may take only a share of the zone's own value. A SoundFont zone's own
// value (its preset's and its instrument's added up) has no range below 0: a sum under it gives no gain, where it
// would otherwise take back what the modulators (velocity, volume) attenuate.
float attenuation_cb(const korvel_voice_t* voice)
{
    const korvel_gen_t& g = voice->gen[GEN_ATTENUATION];
    const float value = value_of(voice, GEN_ATTENUATION);
    const korvel_sample_t* sample = voice->osc->sample;
    // An absolute NRPN value, or a sample flagged to take the full attenuation, uses the whole
    // value.
    if (g.flags == GEN_ABS_NRPN || (sample != nullptr && sample->attenuation_in_full != 0)) {
        return value;
    }
    const float own = static_cast<float>(g.val);
    // With value 300, own 200 and share 0.4, the result is 300 - 200 + 80 = 180. An own value of
    // -100 with value 50 gives 50 + 100 + 0 = 150.
    return value - own + voice->profile->attenuation_share * std::max(own, 0.0f);
}

// The chorus takes the bank's own send on the profile's scale; an NRPN value that replaces the generator's is no
// bank's.
void update_sends(korvel_voice_t* voice, int gen, float g)
{
    const korvel_profile_t& profile = *voice->profile;
    if (gen == GEN_CHORUSSEND) {
        const korvel_gen_t& own = voice->gen[GEN_CHORUSSEND];
        // The bank's share and everything added on top of it (modulation and NRPN) reach the
        // profile function separately.
        const float bank = own.flags == GEN_ABS_NRPN ? 0.0f : static_cast<float>(own.val);
        voice->chorus_send = korvel_profile_chorus_send(profile, bank, g - bank);
        voice->amp_chorus = voice->chorus_send * voice->synth_gain;
    } else {
        // The reverb send is in tenths of a percent; it is clamped to 0..1 and then scaled by the
        // profile's gain.
        voice->reverb_send = std::clamp(g / 1000.0f, 0.0f, 1.0f) * profile.reverb_send_gain;
        voice->amp_reverb = voice->reverb_send * voice->synth_gain;
    }
}

bool has_controller_source(const korvel_mod_t& m)
{
    // Only MIDI controller sources count here; this picks the modulators behind
    // min_attenuation_cb.
    return (m.flags1 & KORVEL_MOD_CC) || (m.flags2 & KORVEL_MOD_CC);
}

bool source_moves(unsigned char src, unsigned char flags)
{
    // Any controller can move. Of the other sources only the ones below change after note-on; key
    // and velocity stay fixed.
    if (flags & KORVEL_MOD_CC) {
        return true;
    }
    switch (src) {
    case KORVEL_MOD_KEYPRESSURE:
    case KORVEL_MOD_CHANNELPRESSURE:
    case KORVEL_MOD_PITCHWHEEL:
    case KORVEL_MOD_PITCHWHEELSENS:
        return true;
    default:
        return false;
    }
}

// A source that the player can move while the note sounds: a controller, pressure, the pitch wheel or its range.
bool moves_during_note(const korvel_mod_t& m)
{
    return source_moves(m.src1, m.flags1) || source_moves(m.src2, m.flags2);
}

// The attenuation with every modulator on it that `picked` takes at the least it can give; never below 0.
float lowest_attenuation(korvel_voice_t* voice, bool (*picked)(const korvel_mod_t&))
{
    float lower = attenuation_cb(voice);
    for (int i = 0; i < voice->mod_count; i++) {
        const korvel_mod_t& m = voice->mod[i];
        if (m.dest != GEN_ATTENUATION || !picked(m)) {
            continue;
        }
        float current = korvel_mod_get_value(&m, voice->channel, voice);
        // Such a modulator can go down to -|amount|, others only to 0. Each one lowers the bound
        // by how far it could still fall: a unipolar one now at 200 lowers it by 200.
        bool can_go_negative = m.src1 == KORVEL_MOD_PITCHWHEEL || (m.flags1 & KORVEL_MOD_BIPOLAR) ||
                               (m.flags2 & KORVEL_MOD_BIPOLAR) || m.amount < 0.0;
        float smallest = can_go_negative ? -static_cast<float>(std::fabs(m.amount)) : 0.0f;
        lower -= current - smallest;
    }
    return std::max(lower, 0.0f);
}

// The modulation of one generator is the sum of every modulator that drives it.
void remodulate(korvel_voice_t* voice, int dest)
{
    // The sum is rebuilt from scratch, not adjusted, so repeated controller moves never
    // accumulate.
    double sum = 0.0;
    for (int k = 0; k < voice->mod_count; k++) {
        if (voice->mod[k].dest == dest) {
            sum += korvel_mod_get_value(&voice->mod[k], voice->channel, voice);
        }
    }
    voice->gen[dest].mod = sum;
    korvel_voice_update_param(voice, dest);
}

} // namespace

extern "C" {

void korvel_voice_update_param(korvel_voice_t* voice, int gen)
{
    // replan is raised even for generators that have no case below.
    voice->replan = 1;
    const float g = value_of(voice, gen);
    korvel_oscillator_t* osc = voice->osc;
    const float rate = voice->output_rate;
    switch (gen) {
    case GEN_STARTADDROFS:
    case GEN_STARTADDRCOARSEOFS:
        set_addresses(voice, GEN_STARTADDROFS, GEN_STARTADDRCOARSEOFS);
        break;
    case GEN_ENDADDROFS:
    case GEN_ENDADDRCOARSEOFS:
        set_addresses(voice, GEN_ENDADDROFS, GEN_ENDADDRCOARSEOFS);
        break;
    case GEN_STARTLOOPADDROFS:
    case GEN_STARTLOOPADDRCOARSEOFS:
        set_addresses(voice, GEN_STARTLOOPADDROFS, GEN_STARTLOOPADDRCOARSEOFS);
        break;
    case GEN_ENDLOOPADDROFS:
    case GEN_ENDLOOPADDRCOARSEOFS:
        set_addresses(voice, GEN_ENDLOOPADDROFS, GEN_ENDLOOPADDRCOARSEOFS);
        break;
    case GEN_MODLFOTOPITCH:
        // Pitch depths are clamped to ±12000 cents.
        voice->modlfo->pitch_depth_cents = std::clamp(g, -12000.0f, 12000.0f);
        break;
    case GEN_VIBLFOTOPITCH:
        voice->viblfo->pitch_depth_cents = std::clamp(g, -12000.0f, 12000.0f);
        break;
    case GEN_MODENVTOPITCH:
        voice->modenv->pitch_depth_cents = std::clamp(g, -12000.0f, 12000.0f);
        break;
    case GEN_FILTERFC:
        voice->filter->cutoff_cents = g;
        voice->filter->last_fc_hz = -1.0f;
        break;
    case GEN_FILTERQ: {
        // The generator is in centibels, so dividing by 10 gives dB, clamped to 0..96. At 0 dB, q
        // = 10^(-3.01/20) ≈ 0.707 and gain = 1/sqrt(q) ≈ 1.19.
        float q_db = std::clamp(g / 10.0f, 0.0f, 96.0f);
        voice->filter->q = std::pow(10.0f, (q_db - 3.01f) / 20.0f);
        voice->filter->gain = 1.0f / std::sqrt(voice->filter->q);
        voice->filter->flat_resonance = q_db == 0.0f ? 1 : 0;
        voice->filter->last_fc_hz = -1.0f;
        break;
    }
    case GEN_MODLFOTOFILTERFC:
        voice->modlfo->fc_depth_cents = std::clamp(g, -12000.0f, 12000.0f);
        break;
    case GEN_MODENVTOFILTERFC:
        voice->modenv->fc_depth_cents = g;
        break;
    case GEN_MODLFOTOVOL:
        voice->modlfo->volume_depth_cb = std::clamp(g, -960.0f, 960.0f);
        break;
    case GEN_CHORUSSEND:
    case GEN_REVERBSEND:
        update_sends(voice, gen, g);
        break;
    case GEN_PAN:
        voice->pan = g;
        // The pan gains carry synth_gain just as the send amplitudes do.
        voice->amp_left = korvel_pan(g, 1) * voice->synth_gain;
        voice->amp_right = korvel_pan(g, 0) * voice->synth_gain;
        break;
    case GEN_MODLFODELAY:
        // LFO delays are counted in frames, unlike the block-counted envelope delay sections.
        voice->modlfo->delay = static_cast<unsigned int>(rate * korvel_tc2sec_delay(g));
        break;
    case GEN_VIBLFODELAY:
        voice->viblfo->delay = static_cast<unsigned int>(rate * korvel_tc2sec_delay(g));
        break;
    case GEN_MODLFOFREQ:
        // The frequency is clamped to -16000..4500 cents before conversion.
        voice->modlfo->increment = 1024.0f * korvel_act2hz(std::clamp(g, -16000.0f, 4500.0f)) / rate;
        break;
    case GEN_VIBLFOFREQ:
        voice->viblfo->increment = 1024.0f * korvel_act2hz(std::clamp(g, -16000.0f, 4500.0f)) / rate;
        break;
    case GEN_MODENVDELAY:
        // A delay section holds its value: zero coefficient and zero increment.
        set_section(voice->modenv, KORVEL_ENV_DELAY, blocks(voice, korvel_tc2sec_delay(g)), 0.0f, 0.0f, -1.0f, 1.0f);
        break;
    case GEN_VOLENVDELAY:
        set_section(voice->volenv, KORVEL_ENV_DELAY, blocks(voice, korvel_tc2sec_delay(g)), 0.0f, 0.0f, -1.0f, 1.0f);
        break;
    case GEN_MODENVATTACK:
        set_attack(voice, voice->modenv, g);
        break;
    case GEN_VOLENVATTACK:
        set_attack(voice, voice->volenv, g);
        // Besides the attack section, the volume envelope keeps the clamped attack time itself.
        voice->volenv->attack_timecents = std::clamp(g, -12000.0f, 8000.0f);
        break;
    case GEN_MODENVHOLD:
    case GEN_KEYTOMODENVHOLD:
        set_hold(voice, voice->modenv, GEN_MODENVHOLD, GEN_KEYTOMODENVHOLD);
        break;
    case GEN_VOLENVHOLD:
    case GEN_KEYTOVOLENVHOLD:
        set_hold(voice, voice->volenv, GEN_VOLENVHOLD, GEN_KEYTOVOLENVHOLD);
        break;
    case GEN_MODENVDECAY:
    case GEN_MODENVSUSTAIN:
    case GEN_KEYTOMODENVDECAY:
        set_decay(voice, voice->modenv, GEN_MODENVDECAY, GEN_MODENVSUSTAIN, GEN_KEYTOMODENVDECAY);
        break;
    case GEN_VOLENVDECAY:
    case GEN_VOLENVSUSTAIN:
    case GEN_KEYTOVOLENVDECAY:
        voice->volenv->sustain_level =
            set_decay(voice, voice->volenv, GEN_VOLENVDECAY, GEN_VOLENVSUSTAIN, GEN_KEYTOVOLENVDECAY);
        break;
    case GEN_MODENVRELEASE:
        // The modulation envelope's release is floored at -12000 and peaks at 2. The volume
        // envelope's is floored at -7200 and peaks at 1.
        set_release(voice, voice->modenv, std::min(g, 8000.0f), -12000.0f, 2.0f);
        break;
    case GEN_VOLENVRELEASE:
        set_release(voice, voice->volenv, std::min(g, 8000.0f), -7200.0f, 1.0f);
        voice->volenv->release_timecents = std::clamp(g, -7200.0f, 8000.0f);
        break;
    case GEN_KEYNUM:
        // A negative key number means none is set, so the played key stays; larger values are
        // capped at 127.
        if (g >= 0.0f) {
            voice->key = static_cast<unsigned char>(std::min(g, 127.0f));
        }
        break;
    case GEN_VELOCITY:
        // The velocity must be above 0 to replace the played one.
        if (g > 0.0f) {
            voice->vel = static_cast<unsigned char>(std::min(g, 127.0f));
        }
        break;
    case GEN_ATTENUATION:
        // The stored attenuation is held to 0..1440 cB.
        osc->attenuation_cb = std::clamp(attenuation_cb(voice), 0.0f, 1440.0f);
        break;
    case GEN_COARSETUNE:
    case GEN_FINETUNE:
    case GEN_PITCH:
        // Any of the three tuning generators recomputes the whole sum: base pitch, coarse
        // semitones times 100, fine cents and the channel's tuning.
        osc->pitch_cents = value_of(voice, GEN_PITCH) + 100.0f * value_of(voice, GEN_COARSETUNE) +
                           value_of(voice, GEN_FINETUNE) +
                           (voice->channel != nullptr ? korvel_channel_tune_cents(voice->channel) : 0.0f);
        break;
    case GEN_OVERRIDEROOTKEY:
        set_root(voice);
        break;
    default:
        break;
    }
}

void korvel_voice_calculate_runtime_synthesis_parameters(korvel_voice_t* voice)
{
    // Each modulator's value is added onto whatever mod already holds for its destination.
    for (int i = 0; i < voice->mod_count; i++) {
        const korvel_mod_t& m = voice->mod[i];
        voice->gen[m.dest].mod += korvel_mod_get_value(&m, voice->channel, voice);
    }
    // Without a tuning, scale 100 and key 72 give 6000 + 100 * 12 = 7200 cents. With a tuning, the
    // table's distance from key 60 is scaled by scale / 100.
    const double scale = value_of(voice, GEN_SCALETUNE);
    const korvel_tuning_t* tuning = voice->channel != nullptr ? voice->channel->tuning : nullptr;
    if (tuning != nullptr) {
        voice->gen[GEN_PITCH].val = tuning->pitch[60] + scale / 100.0 * (tuning->pitch[voice->key] - tuning->pitch[60]);
    } else {
        voice->gen[GEN_PITCH].val = 6000.0 + scale * (voice->key - 60);
    }
    for (int gen : runtime_gens) {
        korvel_voice_update_param(voice, gen);
    }
    // Two bounds are kept: one over controller modulators only, for the oscillator, and a wider
    // one that also takes pressure and the pitch wheel, for least_attenuation_cb.
    voice->osc->min_attenuation_cb = korvel_voice_get_lower_boundary_for_attenuation(voice);
    voice->least_attenuation_cb = lowest_attenuation(voice, moves_during_note);
}

float korvel_voice_get_lower_boundary_for_attenuation(korvel_voice_t* voice)
{
    return lowest_attenuation(voice, has_controller_source);
}

int calculate_hold_decay_buffers(korvel_voice_t* voice, int time_gen, int keynum_gen, int is_decay)
{
    // Each key below 60 adds the key-scaling amount. For example, key 72, scaling 50 and time
    // -2000 give -12 * 50 - 2000 = -2600 timecents.
    float tc = (60.0f - voice->key) * value_of(voice, keynum_gen) + value_of(voice, time_gen);
    tc = std::min(tc, is_decay ? 8000.0f : 5000.0f);
    // A hold at or below -32768 timecents is no hold at all; decays get no such cut-off.
    if (!is_decay && tc <= -32768.0f) {
        return 0;
    }
    tc = std::max(tc, -12000.0f);
    // The block count is rounded and then saturated at the largest int.
    double n = std::round(voice->output_rate * korvel_tc2sec(tc) / BLOCK_FRAMES);
    return static_cast<int>(std::min(n, static_cast<double>(std::numeric_limits<int>::max())));
}

int korvel_voice_modulate(korvel_voice_t* voice, int is_cc, int ctrl)
{
    for (int i = 0; i < voice->mod_count; i++) {
        const korvel_mod_t& m = voice->mod[i];
        // The CC flag must agree with is_cc, so a controller number is never taken for a general
        // source with the same number.
        bool uses = (m.src1 == ctrl && ((m.flags1 & KORVEL_MOD_CC) != 0) == (is_cc != 0)) ||
                    (m.src2 == ctrl && ((m.flags2 & KORVEL_MOD_CC) != 0) == (is_cc != 0));
        if (uses) {
            // Several modulators with the same destination trigger its recomputation more than
            // once, with the same result each time.
            remodulate(voice, m.dest);
        }
    }
    return 0;
}

int korvel_voice_modulate_all(korvel_voice_t* voice)
{
    for (int i = 0; i < voice->mod_count; i++) {
        // One recomputation runs per modulator, so a destination shared by several modulators is
        // rebuilt more than once.
        remodulate(voice, voice->mod[i].dest);
    }
    return 0;
}

} // extern "C"
