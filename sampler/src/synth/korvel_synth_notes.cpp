/*
 * Starts and stops notes and manages the fixed voice pool. A note-on is handed to the channel
 * preset's noteon callback, and korvel_synth_alloc_voice and korvel_synth_start_voice take, fill
 * and start voices. A release arriving before a voice has sounded for the shortest note length is
 * deferred. The voice records when it is due, and the synth keeps the earliest due tick in
 * next_release. korvel_synth_release_due carries out the deferred releases once ticks reach that
 * point, and korvel_synth_frames_to_release tells how far off the next one is.
 */
#include "sampler/src/synth/korvel_synth.h"

#include "sampler/src/sys/korvel_log_limit.h"

#include <climits>
#include <cmath>

namespace {

// The verbose lines count time in ticks at this rate, whatever the output rate.
constexpr float VERBOSE_TICK_RATE = 44100.0f;

korvel_log_limit_t range_log;
korvel_log_limit_t alloc_log;

bool channel_ok(const korvel_synth_t* synth, int chan)
{
    return chan >= 0 && chan < synth->midi_channels;
}

// Clean and off voices are both reusable by alloc_voice and free_voice_by_kill.
bool is_free(const korvel_voice_t* voice)
{
    return voice->status == KORVEL_VOICE_CLEAN || voice->status == KORVEL_VOICE_OFF;
}

// A voice that is on and whose volume envelope has not yet reached its release.
bool is_on(const korvel_voice_t* voice)
{
    return voice->status == KORVEL_VOICE_ON && voice->volenv->section < KORVEL_ENV_RELEASE;
}

// The same, and not yet waiting for a release either: a voice that a note-off still finds.
bool is_held(const korvel_voice_t* voice)
{
    // A voice with a deferred release is excluded, so a second note-off or stop for the same note
    // does not defer it again.
    return is_on(voice) && voice->release_pending == 0;
}

// Whether tick a comes before tick b, across the wrap of the tick counter.
bool before(unsigned int a, unsigned int b)
{
    // Signed difference of the unsigned ticks. With a = 0xFFFFFFF0 and b = 0x10, a - b wraps to
    // -32 as an int, so a counts as before b although it is larger. This holds while the two are
    // under 2^31 ticks apart.
    return static_cast<int>(a - b) < 0;
}

unsigned int shortest_note_frames(const korvel_synth_t* synth)
{
    return static_cast<unsigned int>(std::lround(KORVEL_SHORTEST_NOTE_SECONDS * synth->sample_rate));
}

void wait_for(korvel_synth_t* synth, unsigned int tick)
{
    // Keeps next_release at the earliest due tick of all pending releases; the first registration
    // after the flag was cleared replaces whatever next_release held.
    if (synth->releases_pending == 0 || before(tick, synth->next_release)) {
        synth->next_release = tick;
    }
    synth->releases_pending = 1;
}

bool pedal_down(const korvel_voice_t* voice)
{
    // Controller 64 at 64 or above counts as the pedal down; a voice without a channel counts as
    // pedal up.
    return voice->channel != nullptr && voice->channel->cc[64] >= 64;
}

// A note-off for the voice: a voice that is on but has not sounded the shortest note yet is released once it has.
void release(korvel_synth_t* synth, korvel_voice_t* voice)
{
    // Example: a voice whose oscillator started at tick 1000 is due at 1000 plus the shortest-note
    // frames. A note-off at any earlier tick is deferred to that tick, while one at or after it
    // releases at once.
    const unsigned int due = voice->osc->start_time + shortest_note_frames(synth);
    if (is_on(voice) && before(synth->ticks, due)) {
        // A second note-off (all notes off after the key's own) leaves a release that no pedal holds as it is.
        if (voice->release_pending != KORVEL_RELEASE_DUE_UNHELD) {
            voice->release_pending = KORVEL_RELEASE_DUE;
        }
        voice->release_at = due;
        wait_for(synth, due);
        return;
    }
    // Voices that are past the shortest length, or not on, go straight to the voice's own
    // note-off.
    korvel_voice_noteoff(voice);
}

int voices_in_use(const korvel_synth_t* synth)
{
    int used = 0;
    for (int i = 0; i < synth->nvoice; i++) {
        used += is_free(synth->voice[i]) ? 0 : 1;
    }
    return used;
}

float seconds_since_start(const korvel_synth_t* synth)
{
    return static_cast<float>(korvel_curtime() - synth->start) / 1000.0f;
}

// Key and velocity checks of a note start; the messages are warnings.
bool note_ok(int key, int vel)
{
    if (key < 0 || key > 127) {
        korvel_log_limited(&range_log, KORVEL_WARN, "Key out of range");
        return false;
    }
    if (vel < 1 || vel > 127) {
        korvel_log_limited(&range_log, KORVEL_WARN, "Velocity out of range");
        return false;
    }
    return true;
}

int exclusive_class(const korvel_voice_t* voice)
{
    return static_cast<int>(korvel_voice_gen_value(voice, GEN_EXCLUSIVECLASS));
}

} // namespace

extern "C" {

int korvel_synth_noteon(korvel_synth_t* synth, int chan, int key, int vel)
{
    if (!channel_ok(synth, chan)) {
        return korvel_log_limited(&range_log, KORVEL_WARN, "Channel out of range");
    }
    // Velocity 0 is treated as a note-off, and this is checked before the preset test.
    if (vel == 0) {
        return korvel_synth_noteoff(synth, chan, key);
    }
    korvel_channel_t* channel = synth->channel[chan];
    if (channel->preset == nullptr) {
        if (synth->verbose) {
            korvel_render_log(KORVEL_INFO, "noteon\t%d\t%d\t%d\t%05d\t%.3f\t%.3f\t%.3f\t%d\t%s", chan, key, vel, 0,
                              static_cast<double>(static_cast<float>(synth->ticks) / VERBOSE_TICK_RATE),
                              static_cast<double>(seconds_since_start(synth)), 0.0, 0, "channel has no preset");
        }
        return -1;
    }
    // Voices already on this channel and key are released first, skipping any whose id equals the
    // id about to be given to the new note.
    korvel_synth_release_voice_on_same_note(synth, chan, key);
    // The note id is taken and advanced before key and velocity are checked, so a rejected note
    // still uses up an id.
    const unsigned int id = synth->noteid++;
    if (!note_ok(key, vel)) {
        return -1;
    }
    // storeid carries the note id to korvel_synth_alloc_voice, which stamps it on each voice it
    // initializes.
    synth->storeid = id;
    return channel->preset->noteon(channel->preset, synth, chan, key, vel);
}

int korvel_synth_noteoff(korvel_synth_t* synth, int chan, int key)
{
    int status = -1;
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        // Every held voice with this channel and key is released, so several layers of one key all
        // end; -1 is returned only when none matched.
        if (!is_held(voice) || voice->chan != chan || voice->key != key) {
            continue;
        }
        if (synth->verbose) {
            const korvel_oscillator_t* osc = voice->osc;
            korvel_render_log(KORVEL_INFO, "noteoff\t%d\t%d\t%d\t%05d\t%.3f\t%.3f\t%.3f\t%d", voice->chan, voice->key,
                              0, voice->id,
                              static_cast<double>(static_cast<float>(osc->start_time + osc->ticks) / VERBOSE_TICK_RATE),
                              static_cast<double>(seconds_since_start(synth)),
                              static_cast<double>(static_cast<float>(osc->ticks) / VERBOSE_TICK_RATE),
                              voices_in_use(synth));
        }
        release(synth, voice);
        status = 0;
    }
    return status;
}

// The unnamed int is ignored. Unlike noteon, this uses the caller's id and preset and does not
// release earlier voices on the same key.
int korvel_synth_start(korvel_synth_t* synth, unsigned int id, korvel_preset_t* preset, int, int chan, int key,
                       int vel)
{
    if (!channel_ok(synth, chan)) {
        return korvel_log_limited(&range_log, KORVEL_WARN, "Channel out of range");
    }
    if (!note_ok(key, vel) || preset == nullptr || preset->noteon == nullptr) {
        return -1;
    }
    synth->storeid = id;
    return preset->noteon(preset, synth, chan, key, vel);
}

int korvel_synth_stop(korvel_synth_t* synth, unsigned int id)
{
    int status = -1;
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        // Matches by note id rather than key, so every held voice started under that id is
        // released.
        if (is_held(voice) && voice->id == id) {
            release(synth, voice);
            status = 0;
        }
    }
    return status;
}

void korvel_synth_release_voice_on_same_note(korvel_synth_t* synth, int chan, int key)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice) && voice->chan == chan && voice->key == key &&
            voice->id != synth->noteid) {
            korvel_voice_noteoff(voice);
        }
    }
}

void korvel_synth_release_due(korvel_synth_t* synth)
{
    // Nothing is done before the earliest due tick. Then the flag is cleared and rebuilt from the
    // voices still waiting, so next_release ends up as the earliest of those.
    if (synth->releases_pending == 0 || before(synth->ticks, synth->next_release)) {
        return;
    }
    synth->releases_pending = 0;
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (voice->release_pending == 0) {
            continue;
        }
        // Voices not yet due re-register. The rest are released: those marked unheld by
        // korvel_voice_release, which a pedal cannot hold, and the others by the ordinary
        // note-off.
        if (before(synth->ticks, voice->release_at)) {
            wait_for(synth, voice->release_at);
        } else if (voice->release_pending == KORVEL_RELEASE_DUE_UNHELD) {
            korvel_voice_release(voice);
        } else {
            korvel_voice_noteoff(voice);
        }
    }
}

int korvel_synth_frames_to_release(const korvel_synth_t* synth)
{
    if (synth->releases_pending == 0) {
        return INT_MAX;
    }
    // Once the release is due or overdue this gives 1 rather than zero or a negative count, so the
    // result is always positive.
    return before(synth->ticks, synth->next_release) ? static_cast<int>(synth->next_release - synth->ticks) : 1;
}

int korvel_synth_damp_voices(korvel_synth_t* synth, int chan)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (voice->chan != chan) {
            continue;
        }
        if (voice->status == KORVEL_VOICE_SUSTAINED) {
            // Sustained voices, held only by the pedal, now get their note-off through release,
            // which may still defer it.
            release(synth, voice);
        } else if (voice->release_pending != KORVEL_RELEASE_NONE) {
            // The pedal was lifted after the note-off: putting it down again does not take the note back.
            voice->release_pending = KORVEL_RELEASE_DUE_UNHELD;
        }
    }
    return 0;
}

int korvel_synth_all_notes_off(korvel_synth_t* synth, int chan)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice) && voice->chan == chan) {
            release(synth, voice);
            // What ends the channel's notes with the pedal up ends them: a pedal put down again holds none of them.
            if (voice->release_pending != KORVEL_RELEASE_NONE && !pedal_down(voice)) {
                voice->release_pending = KORVEL_RELEASE_DUE_UNHELD;
            }
        }
    }
    return 0;
}

int korvel_synth_all_notes_off_all(korvel_synth_t* synth)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice)) {
            release(synth, voice);
        }
    }
    return 0;
}

int korvel_synth_all_sounds_off(korvel_synth_t* synth, int chan)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice) && voice->chan == chan) {
            korvel_voice_off(voice);
        }
    }
    return 0;
}

int korvel_synth_all_sounds_off_all(korvel_synth_t* synth)
{
    // The voice array is tested for null, so with no voices allocated this returns 0 without
    // touching anything.
    for (int i = 0; synth->voice != nullptr && i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice)) {
            korvel_voice_off(voice);
        }
    }
    return 0;
}

int korvel_synth_system_reset(korvel_synth_t* synth)
{
    // Voices are silenced before the channels are reset; chorus and reverb are reset last.
    korvel_synth_all_sounds_off_all(synth);
    for (int c = 0; c < synth->midi_channels; c++) {
        korvel_channel_reset(synth->channel[c]);
    }
    korvel_chorus_reset(synth->chorus);
    korvel_revmodel_reset(synth->reverb);
    return 0;
}

void korvel_synth_clear_effects(korvel_synth_t* synth)
{
    // Unlike system reset, the chorus is cleared rather than reset here.
    korvel_chorus_clear(synth->chorus);
    korvel_revmodel_reset(synth->reverb);
}

int korvel_synth_modulate_voices(korvel_synth_t* synth, int chan, int is_cc, int ctrl)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (voice->chan == chan) {
            korvel_voice_modulate(voice, is_cc, ctrl);
        }
    }
    return 0;
}

int korvel_synth_modulate_voices_all(korvel_synth_t* synth, int chan)
{
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (voice->chan == chan) {
            korvel_voice_modulate_all(voice);
        }
    }
    return 0;
}

korvel_voice_t* korvel_synth_alloc_voice(korvel_synth_t* synth, korvel_sample_t* sample, int chan, int key, int vel)
{
    korvel_voice_t* voice = nullptr;
    // The first free voice in array order is taken; only when none is free is a sounding voice
    // stolen.
    for (int i = 0; i < synth->nvoice && voice == nullptr; i++) {
        if (is_free(synth->voice[i])) {
            voice = synth->voice[i];
        }
    }
    if (voice == nullptr) {
        voice = korvel_synth_free_voice_by_kill(synth);
    }
    if (voice == nullptr) {
        korvel_log_limited(&alloc_log, KORVEL_WARN, "Failed to allocate a synthesis process. (chan=%d,key=%d)", chan,
                           key);
        return nullptr;
    }
    if (synth->verbose) {
        korvel_render_log(KORVEL_INFO, "noteon\t%d\t%d\t%d\t%05d\t%.3f\t%.3f\t%.3f\t%d", chan, key, vel, synth->storeid,
                          static_cast<double>(static_cast<float>(synth->ticks) / VERBOSE_TICK_RATE),
                          static_cast<double>(seconds_since_start(synth)), 0.0, voices_in_use(synth));
    }
    // An out-of-range channel gives the voice a null channel instead of failing.
    korvel_channel_t* channel = chan >= 0 && chan < synth->midi_channels ? synth->channel[chan] : nullptr;
    if (korvel_voice_init(voice, sample, channel, key, vel, synth->storeid, synth->ticks,
                          static_cast<float>(synth->gain)) != 0) {
        korvel_log_limited(&alloc_log, KORVEL_WARN, "Failed to initialize voice");
        return nullptr;
    }
    // Each default modulator has its id set to -1 before it is added to the voice.
    for (korvel_mod_t* mod : korvel_default_mods) {
        if (mod->id != -1) {
            mod->id = -1;
        }
        korvel_voice_add_mod(voice, mod, KORVEL_VOICE_DEFAULT);
    }
    // A positive profile value overrides the velocity-to-attenuation amount for this voice only,
    // through a local copy, so default_vel2att_mod itself is unchanged.
    if (synth->profile.velocity_attenuation_cb > 0.0f) {
        korvel_mod_t velocity = default_vel2att_mod;
        velocity.amount = synth->profile.velocity_attenuation_cb;
        korvel_voice_add_mod(voice, &velocity, KORVEL_VOICE_OVERWRITE);
    }
    return voice;
}

void korvel_synth_start_voice(korvel_synth_t* synth, korvel_voice_t* voice)
{
    // Other voices of the same exclusive class are cut before this one starts, and
    // sounding_complete is cleared because a voice is sounding again.
    korvel_synth_kill_by_exclusive_class(synth, voice);
    korvel_voice_start(voice);
    synth->sounding_complete = 0;
}

korvel_voice_t* korvel_synth_free_voice_by_kill(korvel_synth_t* synth)
{
    // The lowest score is killed. The base is 14000 on the drum channel, 8000 with no channel and
    // 10000 otherwise. Sustained voices lose 1000, and each note id issued since the voice's own
    // costs 1. A voice past its attack adds its envelope value times 1000. Example: a melodic
    // voice 50 notes old, in decay at 0.5, scores 10000 - 50 + 500 = 10450, so a no-channel voice
    // in the same state (8450) goes first.
    float best_score = 999999.0f;
    korvel_voice_t* best = nullptr;
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* voice = synth->voice[i];
        // A free voice found on the way is returned without killing anything.
        if (is_free(voice)) {
            return voice;
        }
        float score = voice->chan == KORVEL_DRUM_CHANNEL ? 14000.0f
                      : voice->chan == KORVEL_NO_CHANNEL ? 8000.0f
                                                         : 10000.0f;
        if (voice->status == KORVEL_VOICE_SUSTAINED) {
            score -= 1000.0f;
        }
        score -= static_cast<float>(synth->noteid - voice->id);
        if (voice->volenv->section != KORVEL_ENV_ATTACK) {
            score += voice->volenv->value * 1000.0f;
        }
        if (score < best_score) {
            best_score = score;
            best = voice;
        }
    }
    if (best != nullptr) {
        korvel_voice_off(best);
    }
    return best;
}

void korvel_synth_kill_by_exclusive_class(korvel_synth_t* synth, korvel_voice_t* voice)
{
    const int excl = exclusive_class(voice);
    // Class 0 means no exclusive class, so nothing is cut.
    if (excl == 0) {
        return;
    }
    for (int i = 0; i < synth->nvoice; i++) {
        korvel_voice_t* other = synth->voice[i];
        // Only voices on the same channel, in the same class and with a different note id are cut,
        // so layers of one note sharing a class all keep playing.
        if (other != voice && korvel_voice_is_playing(other) && other->chan == voice->chan &&
            exclusive_class(other) == excl && other->id != voice->id) {
            korvel_voice_kill_excl(other);
        }
    }
}

} // extern "C"
