/*
 * Creates and tears down the synthesizer record, and forwards its settings, gain, reverb, chorus
 * and effect switches. new_korvel_synth runs the one-time global setup and value-initialises the
 * record. It then reads and bounds the "synth." settings, adds the default loader, and leaves the
 * allocations to build. When build fails, delete_korvel_synth releases the partial record, which
 * works because every pointer not yet made is still null. Deletion first silences every voice and
 * releases the pending sound fonts, then frees the stack, the loaders, the channels, the voices,
 * the buffers and the effects.
 */
#include "sampler/src/synth/korvel_synth.h"

#include "filewriter/shown_output.h"
#include "sampler/src/sys/korvel_conv.h"
#include "sampler/src/synth/korvel_mix.h"
#include "sampler/src/bank/korvel_sfloader.h"
#include "sampler/src/sys/korvel_pages.h"
#include "sampler/src/voice/korvel_voice_config.h"
#include "sampler/src/sys/korvel_render_log.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <new>

namespace {

// One reverb setting, passed to korvel_synth_set_reverb in field order.
struct reverb_preset {
    const char* name;
    double roomsize, damp, width, level;
};

// Indexed by korvel_synth_set_reverb_preset: five entries, so numbers 0..4.
constexpr reverb_preset reverb_presets[] = {
    {"Test 1", 0.2, 0.0, 0.5, 0.9}, {"Test 2", 0.4, 0.2, 0.5, 0.8}, {"Test 3", 0.6, 0.4, 0.5, 0.7},
    {"Test 4", 0.8, 0.7, 0.5, 0.6}, {"Test 5", 0.8, 1.0, 0.5, 0.5}};

// Process-wide flag, so the conversion, voice and system configuration run only for the first
// synthesizer made.
bool first_synth_made = false;

void progress(const char* text)
{
    // No newline is added; callers put any line end in text.
    filewriter::print(stdout, "Soundfont Synthesizer: %s", text);
}

void global_setup()
{
    if (first_synth_made) {
        return;
    }
    first_synth_made = true;
    progress("Globale Einstellungen werden initialisiert. ");
    korvel_conversion_config();
    korvel_voice_config();
    korvel_sys_config();
    progress("Folgende globale Modulatoren wurden initialisiert: ");
    // Prints every default modulator once, as part of the same one-time setup.
    for (korvel_mod_t* mod : korvel_default_mods) {
        korvel_dump_modulator(mod);
    }
}

size_t buffers_bytes(int count)
{
    // With 4-byte floats, two buffers take 2*260*4 = 2080 bytes. delete_buffers recomputes this
    // size, so count must match the one used at creation.
    return static_cast<size_t>(count) * KORVEL_SYNTH_BUFFER * sizeof(float);
}

size_t voice_arrays_bytes(const korvel_synth_t* synth)
{
    // Used both to map and to unmap the voice arrays, so nvoice must not change between the two.
    return static_cast<size_t>(synth->nvoice) * sizeof(korvel_voice_arrays_t);
}

int get_int(korvel_settings_t* settings, const char* name)
{
    // Starts at 0, so a lookup that writes nothing reads as 0.
    int value = 0;
    korvel_settings_getint(settings, name, &value);
    return value;
}

// count buffers of KORVEL_SYNTH_BUFFER cleared samples, in one mapping of present pages behind the first.
float** new_buffers(int count)
{
    // The pointer array is value-initialised to nulls, and nothrow makes a failure return null
    // rather than throw.
    auto** buffers = new (std::nothrow) float* [static_cast<size_t>(count)] {};
    if (buffers == nullptr) {
        return nullptr;
    }
    // A count of 0 maps no pages and returns an empty, non-null array. Otherwise buffer i starts
    // i*260 floats into the one mapping.
    auto* samples = count > 0 ? static_cast<float*>(korvel_pages_new(buffers_bytes(count))) : nullptr;
    if (count > 0 && samples == nullptr) {
        delete[] buffers;
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        buffers[i] = samples + static_cast<size_t>(i) * KORVEL_SYNTH_BUFFER;
    }
    return buffers;
}

void delete_buffers(float** buffers, int count)
{
    if (buffers == nullptr) {
        return;
    }
    if (count > 0) {
        // buffers[0] is the start of the single mapping, so the sized unmap releases every buffer
        // at once.
        korvel_pages_delete(buffers[0], buffers_bytes(count));
    }
    delete[] buffers;
}

// Steps 12 to 19 of creation: everything that can fail once the record exists.
bool build(korvel_synth_t* synth)
{
    // Channels not yet made stay null, so deletion after a partial build sees which ones exist.
    synth->channel = new (std::nothrow) korvel_channel_t* [static_cast<size_t>(synth->midi_channels)] {};
    if (synth->channel == nullptr) {
        return false;
    }
    for (int i = 0; i < synth->midi_channels; i++) {
        synth->channel[i] = new_korvel_channel(synth, i);
        if (synth->channel[i] == nullptr) {
            return false;
        }
    }
    progress("Die internen Kanäle wurden erzeugt. ");

    // nvoice is fixed from polyphony before any pool allocation, because voice_arrays_bytes and
    // deletion both size by it.
    synth->nvoice = synth->polyphony;
    synth->voice = new (std::nothrow) korvel_voice_t* [static_cast<size_t>(synth->nvoice)] {};
    synth->sounding = new (std::nothrow) korvel_voice_t* [static_cast<size_t>(synth->nvoice)] {};
    // The voice arrays are reserved here, and their pages are supplied only when first touched.
    synth->voice_arrays = static_cast<korvel_voice_arrays_t*>(korvel_pages_new_on_touch(voice_arrays_bytes(synth)));
    synth->voice_parts = new_korvel_voice_parts(synth->nvoice);
    // One check covers all four allocations. Whatever did succeed is freed later by
    // delete_korvel_synth.
    if (synth->voice == nullptr || synth->sounding == nullptr || synth->voice_arrays == nullptr ||
        synth->voice_parts == nullptr) {
        return false;
    }
    for (int i = 0; i < synth->nvoice; i++) {
        synth->voice[i] = new_korvel_voice_in(synth, static_cast<float>(synth->sample_rate), &synth->voice_parts[i],
                                              &synth->voice_arrays[i]);
        // Each voice points at the synthesizer's own profile, so korvel_synth_set_profile reaches
        // every voice by copying into that one record.
        synth->voice[i]->profile = &synth->profile;
    }
    filewriter::print(stdout,
                      "Soundfont Synthesizer: Die Stimmenarchitektur mit %d Stimmen Polyphonie wurde erzeugt. \n",
                      synth->nvoice);

    // nbuf was set earlier to the larger of audio channels and audio groups.
    synth->left_buf = new_buffers(synth->nbuf);
    synth->right_buf = new_buffers(synth->nbuf);
    if (synth->left_buf == nullptr || synth->right_buf == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory.");
        return false;
    }
    progress("Die Audio Kanäle wurden erzeugt. ");
    // With zero effects channels these arrays are empty but non-null, so the check below passes.
    synth->fx_left_buf = new_buffers(synth->effects_channels);
    synth->fx_right_buf = new_buffers(synth->effects_channels);
    if (synth->fx_left_buf == nullptr || synth->fx_right_buf == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory.");
        return false;
    }
    progress("Die Send Effekt Kanäle wurden erzeugt. ");
    synth->cur = KORVEL_BUFSIZE;

    // Only the first audio_groups entries (1..16) are made; the rest of group_fx stays null.
    for (int i = 0; i < synth->audio_groups; i++) {
        synth->group_fx[i] = new_korvel_channel_fx(synth);
        if (synth->group_fx[i] == nullptr) {
            return false;
        }
    }
    // Group 0's first slot is set to KORVEL_FX_NONE; a nonzero return fails the build.
    if (korvel_fx_set_slot(synth->group_fx[0], 0, KORVEL_FX_NONE, static_cast<float>(synth->sample_rate)) != 0) {
        return false;
    }
    progress("Die Kanal Insert Effekte wurden erzeugt. ");

    synth->reverb = new_korvel_revmodel();
    if (synth->reverb == nullptr) {
        return false;
    }
    // Room size 0.7, damping 0 and width 1, with the level left as the new model reports it.
    korvel_synth_set_reverb(synth, 0.7, 0.0, 1.0, korvel_revmodel_getlevel(synth->reverb));
    progress("Das Reverb Modul wurde erzeugt. ");
    synth->chorus = new_korvel_chorus(synth->sample_rate);
    if (synth->chorus == nullptr) {
        return false;
    }
    progress("Das Chorus Modul wurde erzeugt. ");

    // Every variation entry is created. Only variation 0 is then switched on, and its first slot
    // gets the high-pass filter.
    for (korvel_send_fx_t*& fx : synth->variation_fx) {
        fx = new_korvel_send_fx(synth);
        if (fx == nullptr) {
            return false;
        }
    }
    synth->with_variation[0] = 1;
    if (korvel_fx_set_slot(synth->variation_fx[0], 0, KORVEL_FX_HPFILTER, static_cast<float>(synth->sample_rate)) !=
        0) {
        return false;
    }
    progress("Die Variation Effect Modules wurden erzeugt. ");
    synth->master_fx = new_korvel_master_fx(synth);
    if (synth->master_fx == nullptr) {
        return false;
    }
    progress("Das Master Effect Modul wurde erzeugt. ");
    return true;
}

} // namespace

extern "C" {

korvel_synth_t* sharedInstance = nullptr;

// Order: global setup, the record, settings, bounds, the loader, then build. Only build's failures
// and the record's own allocation return null.
korvel_synth_t* new_korvel_synth(korvel_settings_t* settings)
{
    progress("Die Synthese Einheit wird erzeugt... ");
    global_setup();
    // Value-initialisation zeroes every pointer and count, which delete_korvel_synth relies on
    // after a failed build.
    auto* synth = new (std::nothrow) korvel_synth_t{};
    if (synth == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    synth->settings = settings;
    synth->with_filter = 1;
    synth->with_reverb = 1;
    synth->with_chorus = 1;
    synth->verbose = korvel_settings_str_equal(settings, "synth.verbose", "yes") ? 1 : 0;

    synth->polyphony = get_int(settings, "synth.polyphony");
    korvel_settings_getnum(settings, "synth.sample-rate", &synth->sample_rate);
    synth->midi_channels = get_int(settings, "synth.midi-channels");
    synth->audio_channels = get_int(settings, "synth.audio-channels");
    synth->audio_groups = get_int(settings, "synth.audio-groups");
    synth->effects_channels = get_int(settings, "synth.effects-channels");
    korvel_settings_getnum(settings, "synth.gain", &synth->gain);
    double gain_min = 0.0;
    double gain_max = 10.0;
    // If no range is written, the bounds stay 0 and 10. The gain is then registered with default
    // 0.2 and korvel_synth_update_gain as its change callback, with the synthesizer as data.
    korvel_settings_getnum_range(settings, "synth.gain", &gain_min, &gain_max);
    korvel_settings_register_num(settings, "synth.gain", 0.2f, gain_min, gain_max, 0, korvel_synth_update_gain,
                                 synth);

    // Rounds up to a multiple of 16 and writes the result back to the settings: 20 becomes
    // (1+1)*16 = 32, while 16 and 0 stay as they are.
    if (synth->midi_channels % 16 != 0) {
        synth->midi_channels = (synth->midi_channels / 16 + 1) * 16;
        korvel_settings_setint(settings, "synth.midi-channels", synth->midi_channels);
        korvel_log(KORVEL_WARN, "Requested number of MIDI channels is not a multiple of 16. I'll increase the "
                                "number of channels to the next multiple.");
    }
    // Audio channels and audio groups are each kept within 1..16, with a warning when changed.
    if (synth->audio_channels < 1) {
        korvel_log(KORVEL_WARN, "Requested number of audio channels is smaller than 1. Changing this setting to 1.");
        synth->audio_channels = 1;
    } else if (synth->audio_channels > 16) {
        korvel_log(KORVEL_WARN, "Requested number of audio channels is too big (%d). Limiting this setting to 16.",
                   synth->audio_channels);
        synth->audio_channels = 16;
    }
    if (synth->audio_groups < 1) {
        korvel_log(KORVEL_WARN, "Requested number of audio groups is smaller than 1. Changing this setting to 1.");
        synth->audio_groups = 1;
    } else if (synth->audio_groups > 16) {
        korvel_log(KORVEL_WARN, "Requested number of audio groups is too big (%d). Limiting this setting to 16.",
                   synth->audio_groups);
        synth->audio_groups = 16;
    }
    // Only values of 7 and up are changed, to 6.
    if (synth->effects_channels >= 7) {
        korvel_log(KORVEL_WARN, "Invalid number of effects channels (%d).Setting effects channels to 6.",
                   synth->effects_channels);
        synth->effects_channels = 6;
    }
    filewriter::print(stdout, "Soundfont Synthesizer: Verbose Modus ist %d \n", synth->verbose);
    filewriter::print(stdout, "Soundfont Synthesizer: Die konfigurierte Anzahl der MIDI Kanäle ist %d \n",
                      synth->midi_channels);
    filewriter::print(stdout, "Soundfont Synthesizer: Die konfigurierte Anzahl der internen Audio Kanäle ist %d \n",
                      synth->audio_groups);
    filewriter::print(stdout, "Soundfont Synthesizer: Die konfigurierte Anzahl der internen Effekt Kanäle ist %d \n",
                      synth->effects_channels);
    filewriter::print(stdout,
                      "Soundfont Synthesizer: Die Samplerate wird für die Wiedergabe mit %f kHz konfiguriert.\n",
                      synth->sample_rate);

    // Enough stereo buffer pairs for both the audio channels and the audio groups: for example, 2
    // channels and 4 groups give 4.
    synth->nbuf = std::max(synth->audio_channels, synth->audio_groups);
    filewriter::print(stdout,
                      "Soundfont Synthesizer: Es werden %d interne Audiokanäle (Stereo) erzeugt. \n", synth->nbuf);
    // The state is set to playing before build, and deletion sets it to stopped again.
    synth->state = KORVEL_SYNTH_PLAYING;
    progress("Die Synthese Einheit wurde initialisiert. ");

    korvel_sfloader_t* loader = new_korvel_defsfloader();
    // A missing default loader only warns; creation goes on without one.
    if (loader == nullptr) {
        korvel_log(KORVEL_WARN, "Failed to create the default SoundFont loader.");
    } else {
        korvel_synth_add_sfloader(synth, loader);
        progress("Der Soundfont Lader wurde erzeugt. ");
    }

    if (!build(synth)) {
        korvel_log(KORVEL_ERR, "Die Initialisierung des Synthesizers ist fehlgeschlagen. \n");
        // Releases everything made so far through the ordinary deletion path.
        delete_korvel_synth(synth);
        return nullptr;
    }
    synth->start = korvel_curtime();
    progress("Die Synthese Einheit wurde initialisiert. ");
    return synth;
}

int delete_korvel_synth(korvel_synth_t* synth)
{
    // The render log is drained before anything is freed, even for a null synthesizer.
    korvel_render_log_drain();
    filewriter::print(stdout, "Soundfont Synthesizer: Die Synthese Einheit wird finalisiert...");
    if (synth == nullptr) {
        return 0;
    }
    synth->state = KORVEL_SYNTH_STOPPED;
    // Every voice is stopped before the pending sound fonts are released, because that release
    // requires their voices to have ended.
    korvel_synth_all_sounds_off_all(synth);
    korvel_synth_release_pending_sfonts(synth);
    for (korvel_list_t* cell = synth->sfont; cell != nullptr; cell = cell->next) {
        auto* sfont = static_cast<korvel_sfont_t*>(cell->data);
        // Each sound font and loader is released through its own free function before its list
        // cells are deleted.
        sfont->free(sfont);
    }
    delete_korvel_list(synth->sfont);
    for (korvel_list_t* cell = synth->bank_offsets; cell != nullptr; cell = cell->next) {
        delete static_cast<korvel_bank_offset_t*>(cell->data);
    }
    delete_korvel_list(synth->bank_offsets);
    for (korvel_list_t* cell = synth->loaders; cell != nullptr; cell = cell->next) {
        auto* loader = static_cast<korvel_sfloader_t*>(cell->data);
        loader->free(loader);
    }
    delete_korvel_list(synth->loaders);
    // The channel array may be null after a failed build; its entries are released one by one
    // before the array itself.
    if (synth->channel != nullptr) {
        for (int i = 0; i < synth->midi_channels; i++) {
            delete_korvel_channel(synth->channel[i]);
        }
        delete[] synth->channel;
    }
    delete[] synth->voice;
    delete_korvel_voice_parts(synth->voice_parts, synth->nvoice);
    // nvoice is still the count the arrays were mapped with, so the sizes match.
    korvel_pages_delete(synth->voice_arrays, voice_arrays_bytes(synth));
    delete[] synth->sounding;
    delete_buffers(synth->left_buf, synth->nbuf);
    delete_buffers(synth->right_buf, synth->nbuf);
    delete_buffers(synth->fx_left_buf, synth->effects_channels);
    delete_buffers(synth->fx_right_buf, synth->effects_channels);
    if (synth->reverb != nullptr) {
        delete_korvel_revmodel(synth->reverb);
    }
    if (synth->chorus != nullptr) {
        delete_korvel_chorus(synth->chorus);
    }
    // All KORVEL_MAX_GROUPS and KORVEL_VARIATIONS entries are passed on, including those build
    // left null.
    for (korvel_channel_fx_t* fx : synth->group_fx) {
        delete_korvel_channel_fx(fx);
    }
    for (korvel_send_fx_t* fx : synth->variation_fx) {
        delete_korvel_send_fx(fx);
    }
    delete_korvel_master_fx(synth->master_fx);
    korvel_tuning_table_clear(&synth->tuning);
    delete synth;
    filewriter::print(stdout, "Soundfont Synthesizer: Die Synthese Einheit wurde finalisiert.");
    return 0;
}

int korvel_synth_verify_settings(korvel_settings_t*)
{
    // The settings are not examined; this always returns 0.
    return 0;
}

void korvel_version(int* major, int* minor, int* micro)
{
    *major = 1;
    *minor = 0;
    *micro = 5;
}

const char* korvel_version_str(void)
{
    return "5.0.0";
}

korvel_settings_t* korvel_synth_get_settings(korvel_synth_t* synth)
{
    return synth->settings;
}

int korvel_synth_setstr(korvel_synth_t* synth, const char* name, const char* str)
{
    return korvel_settings_setstr(synth->settings, name, str);
}

int korvel_synth_getstr(korvel_synth_t* synth, const char* name, const char** str)
{
    return korvel_settings_getstr(synth->settings, name, str);
}

int korvel_synth_setnum(korvel_synth_t* synth, const char* name, double val)
{
    return korvel_settings_setnum(synth->settings, name, val);
}

int korvel_synth_getnum(korvel_synth_t* synth, const char* name, double* val)
{
    return korvel_settings_getnum(synth->settings, name, val);
}

int korvel_synth_setint(korvel_synth_t* synth, const char* name, int val)
{
    return korvel_settings_setint(synth->settings, name, val);
}

int korvel_synth_getint(korvel_synth_t* synth, const char* name, int* val)
{
    return korvel_settings_getint(synth->settings, name, val);
}

void korvel_synth_set_gain(korvel_synth_t* synth, float gain)
{
    // Clamped to 0..10, so 12 becomes 10. The new gain is pushed only to voices that are playing.
    synth->gain = std::clamp(static_cast<double>(gain), 0.0, 10.0);
    for (int i = 0; i < synth->nvoice; i++) {
        if (korvel_voice_is_playing(synth->voice[i])) {
            korvel_voice_set_gain(synth->voice[i], static_cast<float>(synth->gain));
        }
    }
}

float korvel_synth_get_gain(korvel_synth_t* synth)
{
    return static_cast<float>(synth->gain);
}

int korvel_synth_update_gain(void* data, const char*, double value)
{
    // Change callback: data is the synthesizer given at registration, and the return is always 0.
    korvel_synth_set_gain(static_cast<korvel_synth_t*>(data), static_cast<float>(value));
    return 0;
}

int korvel_synth_count_midi_channels(korvel_synth_t* synth)
{
    return synth->midi_channels;
}

int korvel_synth_count_audio_channels(korvel_synth_t* synth)
{
    return synth->audio_channels;
}

int korvel_synth_count_audio_groups(korvel_synth_t* synth)
{
    return synth->audio_groups;
}

int korvel_synth_count_effects_channels(korvel_synth_t* synth)
{
    return synth->effects_channels;
}

double korvel_synth_get_cpu_load(korvel_synth_t* synth)
{
    return synth->cpu_load;
}

int korvel_synth_get_internal_bufsize(korvel_synth_t*)
{
    return KORVEL_BUFSIZE;
}

int korvel_synth_set_interp_method(korvel_synth_t* synth, int chan, int interp_method)
{
    // A null channel array or channel entry stops the loop and returns the log call's result.
    for (int i = 0; i < synth->midi_channels; i++) {
        if (synth->channel == nullptr || synth->channel[i] == nullptr) {
            return korvel_log(KORVEL_ERR, "Channels don't exist (yet)!");
        }
        // A negative chan selects every channel; otherwise channels are matched by their own
        // number, not by index.
        if (chan < 0 || korvel_channel_get_num(synth->channel[i]) == chan) {
            korvel_channel_set_interp_method(synth->channel[i], interp_method);
        }
    }
    return 0;
}

void korvel_synth_get_voicelist(korvel_synth_t* synth, korvel_voice_t* buf[], int bufsize, int id)
{
    int count = 0;
    // Fills at most bufsize slots, in pool order. A negative id takes every playing voice.
    for (int i = 0; i < synth->nvoice && count < bufsize; i++) {
        korvel_voice_t* voice = synth->voice[i];
        if (korvel_voice_is_playing(voice) && (id < 0 || static_cast<int>(voice->id) == id)) {
            buf[count++] = voice;
        }
    }
    // The null end marker is written only when there is room, so a full buffer has none and a
    // bufsize of 0 writes nothing.
    if (count < bufsize) {
        buf[count] = nullptr;
    }
}

void korvel_synth_set_midi_router(korvel_synth_t* synth, void* router)
{
    synth->midi_router = router;
}

const char* korvel_synth_error(korvel_synth_t*)
{
    return korvel_error();
}

int korvel_synth_set_reverb_preset(korvel_synth_t* synth, int num)
{
    // Numbers outside 0..4 return -1 and leave the reverb unchanged.
    if (num < 0 || num >= static_cast<int>(std::size(reverb_presets))) {
        return -1;
    }
    const reverb_preset& p = reverb_presets[num];
    korvel_synth_set_reverb(synth, p.roomsize, p.damp, p.width, p.level);
    return 0;
}

void korvel_synth_set_reverb(korvel_synth_t* synth, double roomsize, double damping, double width, double level)
{
    korvel_revmodel_setroomsize(synth->reverb, roomsize);
    korvel_revmodel_setdamp(synth->reverb, damping);
    korvel_revmodel_setwidth(synth->reverb, width);
    korvel_revmodel_setlevel(synth->reverb, level);
}

void korvel_synth_set_chorus(korvel_synth_t* synth, int nr, int type, double level, double speed, double depth_ms)
{
    korvel_chorus_set_nr(synth->chorus, nr);
    korvel_chorus_set_level(synth->chorus, level);
    korvel_chorus_set_speed_Hz(synth->chorus, speed);
    korvel_chorus_set_depth_ms(synth->chorus, depth_ms);
    korvel_chorus_set_type(synth->chorus, type);
    // The chorus is recomputed once, after all five values are stored.
    korvel_chorus_update(synth->chorus);
}

double korvel_synth_get_reverb_roomsize(korvel_synth_t* synth)
{
    return korvel_revmodel_getroomsize(synth->reverb);
}

double korvel_synth_get_reverb_damp(korvel_synth_t* synth)
{
    return korvel_revmodel_getdamp(synth->reverb);
}

double korvel_synth_get_reverb_level(korvel_synth_t* synth)
{
    return korvel_revmodel_getlevel(synth->reverb);
}

double korvel_synth_get_reverb_width(korvel_synth_t* synth)
{
    return korvel_revmodel_getwidth(synth->reverb);
}

int korvel_synth_get_chorus_nr(korvel_synth_t* synth)
{
    return korvel_chorus_get_nr(synth->chorus);
}

double korvel_synth_get_chorus_level(korvel_synth_t* synth)
{
    return korvel_chorus_get_level(synth->chorus);
}

double korvel_synth_get_chorus_speed_Hz(korvel_synth_t* synth)
{
    return korvel_chorus_get_speed_Hz(synth->chorus);
}

double korvel_synth_get_chorus_depth_ms(korvel_synth_t* synth)
{
    return korvel_chorus_get_depth_ms(synth->chorus);
}

int korvel_synth_get_chorus_type(korvel_synth_t* synth)
{
    return korvel_chorus_get_type(synth->chorus);
}

void korvel_synth_set_filter_on(korvel_synth_t* synth, int on)
{
    // Any nonzero value is stored as 1.
    synth->with_filter = on != 0;
}

void korvel_synth_set_reverb_on(korvel_synth_t* synth, int on)
{
    synth->with_reverb = on != 0;
}

void korvel_synth_set_chorus_on(korvel_synth_t* synth, int on)
{
    synth->with_chorus = on != 0;
}

void korvel_synth_set_profile(korvel_synth_t* synth, const korvel_profile_t* profile)
{
    if (synth == nullptr || profile == nullptr) {
        return;
    }
    // The profile is copied by value, so the caller's record may go away afterwards, and voices
    // see the copy through their profile pointer.
    synth->profile = *profile;
    // No tail rings before a voice has fed the effects.
    synth->quiet_frames = KORVEL_MIX_QUIET_FRAMES;
}

} // extern "C"
