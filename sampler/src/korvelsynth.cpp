/*
 * Keeps a fixed table of synthesizer instances keyed by caller-chosen identifiers, and exposes C
 * entry points that find an instance by identifier and forward to its synth, player, audio driver
 * or first sound font bank. Initialization takes a free slot and builds settings, synth, sound
 * font, audio driver and, when MIDI files are among the arguments, a player. Finalization deletes
 * those parts and frees the slot. Calls kept off the render thread look up through `assigned`,
 * which first drains the render log; calls that may run on the render thread use
 * `assigned_for_render`. Progress and errors are printed in German to stdout or stderr.
 */
#include "sampler/src/korvelsynth.h"

#include "filewriter/shown_output.h"
#include "sampler/src/formats/korvel_aiff_export.h"
#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/formats/korvel_xml_edit.h"
#include "sampler/src/formats/korvel_xml_writer.h"
#include "sampler/src/formats/korvelsynth_channel_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Slots for live instances, where a null entry is free. Lookups scan every slot and match the
// stored identifier, so a slot's index has no meaning outside this file.
korvelsynth_instance_t* instances[KORVEL_INSTANCES];
std::string resource_location;
// The flag, not the string, decides whether `korvel_resource_location` reports a folder; before
// any initialization it returns null.
bool have_resource_location = false;

// Returns the first live instance whose identifier matches, or null. It neither logs nor drains,
// so the getters and the render-thread path can use it directly.
korvelsynth_instance_t* find(unsigned int id)
{
    for (korvelsynth_instance_t* instance : instances) {
        if (instance != nullptr && instance->id == id) {
            return instance;
        }
    }
    return nullptr;
}

// For the calls that never run on the render thread; they first write what the render thread left in the render
// log.
korvelsynth_instance_t* assigned(unsigned int id)
{
    // Draining before the lookup means lines the render thread queued are written ahead of
    // anything this control call prints.
    korvel_render_log_drain();
    korvelsynth_instance_t* instance = find(id);
    if (instance == nullptr) {
        filewriter::print(stdout, "Soundfont Synthesizer: Instance assignment failed.\n");
    }
    return instance;
}

// The same for the calls that may run on the render thread: the line is limited to a few a second.
korvel_log_limit_t render_assignment_log;

korvelsynth_instance_t* assigned_for_render(unsigned int id)
{
    korvelsynth_instance_t* instance = find(id);
    if (instance == nullptr) {
        korvel_log_limited(&render_assignment_log, KORVEL_RENDER_PRINT,
                           "Soundfont Synthesizer: Instance assignment failed.\n");
    }
    return instance;
}

// Oversized messages and pulls are refused with a line limited the same way.
korvel_log_limit_t oversize_log;

int dispatch(const korvelsynth_instance_t* instance, const korvel_midi_message_t& msg)
{
    // Passes the instance's current player, which stays null until a MIDI file has made one.
    return korvel_synth_handle_midi_event2(instance->synth, instance->player, &msg);
}

// The bank of the instance's first sound font, or null.
korvel_defsfont_t* first_bank(unsigned int id)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr || instance->synth == nullptr) {
        return nullptr;
    }
    korvel_sfont_t* sfont = korvel_synth_get_sfont(instance->synth, 0);
    return sfont != nullptr ? static_cast<korvel_defsfont_t*>(sfont->data) : nullptr;
}

int created(unsigned int uid)
{
    // Turns the bank's 0 for a failed creation into -1 and passes any other identifier through: 7
    // stays 7, and 0 becomes -1.
    return uid != 0 ? static_cast<int>(uid) : -1;
}

// Creates an object in the first sound font and applies an XML fragment to it; what names the object in the
// messages ("Das Sample") completes them.
int create_with_xml(unsigned int id, const char* xml, int (*create)(unsigned int),
                    int (*set)(unsigned int, unsigned int, const char*), const char* what)
{
    const int uid = create(id);
    // `create` yields -1 when there is no bank and -1 again for a failed creation, so one test
    // covers both. This path then returns 0, not -1.
    if (uid <= 0) {
        filewriter::print(stdout, "FEHLER: %s (XML) konnte nicht erstellt werden.", what);
        return 0;
    }
    // A failed XML set is only printed: the object already exists, so its identifier is still
    // returned.
    if (set(id, static_cast<unsigned int>(uid), xml) != 0) {
        filewriter::print(stdout, "FEHLER: %s (XML) konnte nicht gesetzt werden.", what);
    }
    return uid;
}

void say(const char* text)
{
    filewriter::print(stdout, "Soundfont Synthesizer: %s\n", text);
}

void delete_player(korvelsynth_instance_t* instance, const char* line)
{
    // The player is joined before it is deleted, and the pointer is cleared so later calls see no
    // player.
    korvel_player_join(instance->player);
    delete_korvel_player(instance->player);
    instance->player = nullptr;
    say(line);
}

korvel_player_t* make_player(korvelsynth_instance_t* instance)
{
    korvel_player_t* player = new_korvel_player(instance->synth);
    if (player == nullptr) {
        filewriter::print(stderr, "FEHLER: Ein Sequenzer konnte nicht erzeugt werden.\n");
    }
    return player;
}

// The MIDI files among the arguments after the resource folder go to the play list of a player made on first need.
void add_midi_files(korvelsynth_instance_t* instance, int argc, char** argv)
{
    // Starts at 1 to skip argv[0], the resource folder. argv[1], the sound font path, is still
    // tested but is added only if `korvel_is_midifile` accepts it. Arguments starting with '-' are
    // skipped.
    for (int i = 1; i < argc; i++) {
        if (argv[i] == nullptr || argv[i][0] == '-' || !korvel_is_midifile(argv[i])) {
            continue;
        }
        // The player is made on the first MIDI file only; if that fails, the remaining arguments
        // are not scanned.
        if (instance->player == nullptr && (instance->player = make_player(instance)) == nullptr) {
            return;
        }
        if (korvel_player_add(instance->player, argv[i]) == 0) {
            say("Eine MIDI Datei wurde dem Sequencer hinzugefügt. ");
        }
    }
}

} // namespace

extern "C" {

const char* korvel_resource_location(void)
{
    return have_resource_location ? resource_location.c_str() : nullptr;
}

int KorvelInitialize(const char* resource_folder, const char* soundfont_path, unsigned int id)
{
    // Two arguments plus a null terminator, the shape `korvelsynth_main_initialize` expects.
    char* argv[] = {const_cast<char*>(resource_folder), const_cast<char*>(soundfont_path), nullptr};
    return korvelsynth_main_initialize(2, argv, id);
}

int korvelsynth_main_initialize(int argc, char** argv, unsigned int id)
{
    // A second instance under a live identifier would be unreachable, and finalising either would free both.
    int slot = -1;
    // Takes the first free slot. The loop condition stops the scan once a slot is found.
    for (int i = 0; i < KORVEL_INSTANCES && slot < 0; i++) {
        if (instances[i] == nullptr) {
            slot = i;
        }
    }
    if (slot < 0 || find(id) != nullptr || argc < 2 || argv[0] == nullptr || argv[1] == nullptr) {
        say("Instance initialization failed.");
        return -1;
    }
    // Value-initialized, so every part pointer starts null. Finalization relies on this to skip
    // parts that were never made.
    auto* instance = new (std::nothrow) korvelsynth_instance_t{};
    if (instance == nullptr) {
        say("Instance initialization failed.");
        return -1;
    }
    instance->id = id;
    // Registered before any part exists: a failure below returns -1 with the instance still in its
    // slot. Only finalizing that identifier frees it and the slot.
    instances[slot] = instance;

    say("Der Synthesizer wird initialisiert...");
    say("Folgende Argumente wurden übergeben: ");
    for (int i = 0; i < argc; i++) {
        filewriter::print(stdout, "- %s\n", argv[i]);
    }
    // One location shared by all instances; each initialization overwrites it.
    resource_location = argv[0];
    have_resource_location = true;

    instance->settings = new_korvel_settings();
    instance->synth = instance->settings != nullptr ? new_korvel_synth(instance->settings) : nullptr;
    if (instance->synth == nullptr) {
        filewriter::print(stderr, "FEHLER: Der Synthesizer konnte nicht erzeugt werden.\n");
        return -1;
    }
    // Points at the most recently created synth. Finalization clears it only when it points at the
    // synth being deleted.
    sharedInstance = instance->synth;
    say("Der Synthesizer wurde erzeugt. ");
    instance->synth->instance_id = id;
    std::snprintf(instance->synth->resource_path, KORVEL_PATH_SIZE, "%s", argv[0]);

    say("Die Soundfonts werden geladen... ");
    // A sound font that fails to load is reported, but initialization carries on with an empty
    // synth.
    if (korvel_synth_sfload(instance->synth, argv[1], 1) < 0) {
        filewriter::print(stderr, "FEHLER: Der Soundfont '%s' konnte nicht geladen werden.\n", argv[1]);
    }
    say("Die Soundfonts wurden geladen. ");

    say("Der Audio Treiber wird initialisiert... ");
    instance->adriver = new_korvel_audio_driver(instance->settings, instance->synth);
    // Without a driver, initialization still reports success and skips the MIDI arguments.
    // `korvelsynth_process` then returns -1 for this instance.
    if (instance->adriver == nullptr) {
        filewriter::print(stderr, "FEHLER: Der Audio Treiber konnte nicht erzeugt werden.\n");
        say("Der Synthesizer wurde erfolgreich initialisiert. ");
        return 0;
    }
    say("Der Audio Treiber wurde initialisiert. ");
    say("Die Argumente für den MIDI Sequencer werden geparst... ");
    add_midi_files(instance, argc, argv);
    if (instance->player != nullptr) {
        say("Der MIDI Sequenzer wird abgespielt... ");
        korvel_player_play(instance->player);
    }
    say("Der Synthesizer wurde erfolgreich initialisiert. ");
    return 0;
}

int KorvelFinalize(unsigned int id)
{
    return korvelsynth_main_finalize(id);
}

int korvelsynth_main_finalize(unsigned int id)
{
    // Same drain as `assigned`, since finalization searches the slots itself rather than going
    // through it.
    korvel_render_log_drain();
    int slot = -1;
    for (int i = 0; i < KORVEL_INSTANCES && slot < 0; i++) {
        if (instances[i] != nullptr && instances[i]->id == id) {
            slot = i;
        }
    }
    if (slot < 0) {
        say("Instance finalization failed.");
        return -1;
    }
    korvelsynth_instance_t* instance = instances[slot];
    say("Der Synthesizer wird finalisiert... ");
    // The parts go in this order: handler, player (joined first), driver, synth, settings. Each
    // part is deleted before the ones it was made from.
    if (instance->cmd_handler != nullptr) {
        delete_korvel_cmd_handler(instance->cmd_handler);
        instance->cmd_handler = nullptr;
        say("Der Kommando Handler wurde gelöscht. ");
    }
    if (instance->player != nullptr) {
        delete_player(instance, "Der interne Sequenzer wurde gelöscht. ");
    }
    if (instance->adriver != nullptr) {
        delete_korvel_audio_driver(instance->adriver);
        instance->adriver = nullptr;
        say("Der Audio Treiber wurde gelöscht. ");
    }
    if (instance->synth != nullptr) {
        // Another instance may have set the shared pointer since; it is left alone in that case.
        if (sharedInstance == instance->synth) {
            sharedInstance = nullptr;
        }
        delete_korvel_synth(instance->synth);
        instance->synth = nullptr;
        say("Der Synthesizer wurde gelöscht. ");
    }
    if (instance->settings != nullptr) {
        delete_korvel_settings(instance->settings);
        instance->settings = nullptr;
        say("Die Einstellungen wurden gelöscht. ");
    }
    delete instance;
    instances[slot] = nullptr;
    say("Der Synthesizer wurde erfolgreich finalisiert. ");
    return 0;
}

korvel_synth_t* KorvelGetSynth(unsigned int id)
{
    // Looks up without logging; a null result alone tells the caller no instance or part exists.
    korvelsynth_instance_t* instance = find(id);
    return instance != nullptr ? instance->synth : nullptr;
}

korvel_player_t* KorvelGetPlayer(unsigned int id)
{
    korvelsynth_instance_t* instance = find(id);
    return instance != nullptr ? instance->player : nullptr;
}

int korvelsynth_load_file(unsigned int id, const char* path)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr) {
        return 1;
    }
    // Loading a file always starts a fresh player, so a running sequence is joined and discarded
    // first.
    if (instance->player != nullptr) {
        delete_player(instance, "Der interne Sequenzer wurde finalisiert. ");
    }
    instance->player = make_player(instance);
    if (instance->player == nullptr || korvel_player_add(instance->player, path) != 0) {
        return 1;
    }
    say("Eine MIDI Datei wurde dem Sequencer hinzugefügt. ");
    say("Der MIDI Sequenzer wird abgespielt... ");
    korvel_player_play(instance->player);
    // Success is 0 only when `korvel_player_load_next_file` returns 1 for the player's current
    // count; any other result maps to 1.
    return korvel_player_load_next_file(instance->player, instance->player->cur_count) == 1 ? 0 : 1;
}

int korvelsynth_midi_short_message(unsigned int id, unsigned char status, unsigned char data1, unsigned char data2)
{
    korvelsynth_instance_t* instance = assigned_for_render(id);
    if (instance == nullptr) {
        return -1;
    }
    // The message starts zeroed. The type is the status's high nibble and the channel its low
    // nibble: status 0x93 gives type 0x90 and channel 3.
    korvel_midi_message_t msg{};
    msg.status = status;
    msg.type = static_cast<unsigned char>(status & 0xF0);
    msg.channel = static_cast<unsigned char>(status & 0x0F);
    msg.param1 = data1;
    msg.param2 = data2;
    return dispatch(instance, msg);
}

int korvelsynth_midi_long_message(unsigned int id, const unsigned char* data, int length)
{
    korvelsynth_instance_t* instance = assigned_for_render(id);
    // A zero length with null data passes and sends an empty SysEx; a negative length, or null
    // data with a positive length, is refused.
    if (instance == nullptr || length < 0 || (data == nullptr && length > 0)) {
        return -1;
    }
    // Lengths from KORVEL_SYSEX_MAX - 1 upward are refused before any byte is copied, with the
    // rate-limited line.
    if (length >= KORVEL_SYSEX_MAX - 1) {
        korvel_log_limited(&oversize_log, KORVEL_RENDER_PRINT, "SYSEX message too long!");
        return -1;
    }
    korvel_midi_message_t msg{};
    msg.status = 0xF0;
    msg.type = 0xF0;
    msg.param1 = 0xF0;
    std::copy_n(data, length, msg.sysex);
    msg.sysex_len = static_cast<unsigned int>(length);
    return dispatch(instance, msg);
}

int korvelsynth_process(unsigned int id, int frames, float* left, float* right)
{
    korvelsynth_instance_t* instance = assigned_for_render(id);
    if (instance == nullptr) {
        return -1;
    }
    // Blocks larger than KORVEL_IOS_AUDIO_BUFSIZE frames are refused before the driver sees them.
    if (frames > KORVEL_IOS_AUDIO_BUFSIZE) {
        korvel_log_limited(&oversize_log, KORVEL_RENDER_PRINT,
                           "FEHLER: Die Größe des Audio Buffers ist nicht ausreichend.");
        return -1;
    }
    if (instance->adriver == nullptr) {
        return -1;
    }
    return korvel_ios_audio_callback(frames, left, right, instance->adriver);
}

int korvelsynth_all_notes_off_all(unsigned int id)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr) {
        return -1;
    }
    // An instance without a synth counts as success and returns 0; the two calls below do the
    // same.
    return instance->synth != nullptr ? korvel_synth_all_notes_off_all(instance->synth) : 0;
}

int korvelsynth_all_notes_off(unsigned int id, int chan)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr) {
        return -1;
    }
    return instance->synth != nullptr ? korvel_synth_all_notes_off(instance->synth, chan) : 0;
}

int korvelsynth_all_sounds_off(unsigned int id)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr) {
        return -1;
    }
    return instance->synth != nullptr ? korvel_synth_all_sounds_off_all(instance->synth) : 0;
}

korvel_defpreset_t* KorvelGetPreset(unsigned int id, unsigned int uid)
{
    // Preset, instrument and sample lookups all go to the first sound font's bank. No bank, or no
    // instance, gives null.
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_preset_by_id(bank, uid) : nullptr;
}

korvel_inst_t* KorvelGetInstrument(unsigned int id, unsigned int uid)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_instrument_by_id(bank, uid) : nullptr;
}

korvel_sample_t* KorvelGetSample(unsigned int id, unsigned int uid)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_sample_by_id(bank, uid) : nullptr;
}

korvel_defpreset_t* korvelsynth_get_preset_with_id(unsigned int id, unsigned int uid)
{
    return KorvelGetPreset(id, uid);
}

korvel_inst_t* korvelsynth_get_instrument_with_id(unsigned int id, unsigned int uid)
{
    return KorvelGetInstrument(id, uid);
}

korvel_sample_t* korvelsynth_get_sample_with_id(unsigned int id, unsigned int uid)
{
    return KorvelGetSample(id, uid);
}

int KorvelSetSample(unsigned int, korvel_sample_t*)
{
    return 0;
}

int KorvelSetInstrument(unsigned int, korvel_inst_t*)
{
    return 0;
}

int KorvelSetPreset(unsigned int, korvel_defpreset_t*)
{
    return 0;
}

int korvelsynth_create_soundbank(unsigned int id)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr || instance->synth == nullptr) {
        return -1;
    }
    return static_cast<int>(korvel_defsfont_create_soundbank(instance->synth));
}

int korvelsynth_create_sample(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    // -1 both when there is no bank and when the bank's creation returned 0.
    return bank != nullptr ? created(korvel_defsfont_create_sample(bank)) : -1;
}

int korvelsynth_create_instrument(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? created(korvel_defsfont_create_instrument(bank)) : -1;
}

int korvelsynth_create_preset(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? created(korvel_defsfont_create_preset(bank)) : -1;
}

int korvelsynth_create_soundbank_xml(unsigned int id, const char* xml)
{
    korvelsynth_instance_t* instance = assigned(id);
    // sfont_id stays 0 when the instance or its synth is missing, so the single check below
    // reports both cases with the creation message.
    const int sfont_id = instance != nullptr && instance->synth != nullptr
                             ? static_cast<int>(korvel_defsfont_create_soundbank(instance->synth))
                             : 0;
    if (sfont_id <= 0) {
        filewriter::print(stdout, "FEHLER: Die Soundbank (XML) konnte nicht erstellt werden.");
        return 0;
    }
    // Only a positive return counts as set. On failure the message is printed but the new bank's
    // identifier is still returned.
    if (korvel_defsfont_set_soundbank(instance->synth, 0, xml) <= 0) {
        filewriter::print(stdout, "FEHLER: Die Soundbank (XML) konnte nicht gesetzt werden.");
    }
    return sfont_id;
}

int korvelsynth_create_sample_xml(unsigned int id, const char* xml)
{
    return create_with_xml(id, xml, korvelsynth_create_sample, korvelsynth_set_sample, "Das Sample");
}

int korvelsynth_create_instrument_xml(unsigned int id, const char* xml)
{
    return create_with_xml(id, xml, korvelsynth_create_instrument, korvelsynth_set_instrument, "Das Instrument");
}

int korvelsynth_create_preset_xml(unsigned int id, const char* xml)
{
    return create_with_xml(id, xml, korvelsynth_create_preset, korvelsynth_set_preset, "Das Preset");
}

int korvelsynth_set_preset(unsigned int id, unsigned int uid, const char* xml)
{
    korvelsynth_instance_t* instance = assigned(id);
    // Maps the bank's positive result to 0 and anything else, or a missing instance, to -1. The
    // instrument and sample setters work the same way.
    return instance != nullptr && korvel_defsfont_set_preset(instance->synth, uid, xml) > 0 ? 0 : -1;
}

int korvelsynth_set_instrument(unsigned int id, unsigned int uid, const char* xml)
{
    korvelsynth_instance_t* instance = assigned(id);
    return instance != nullptr && korvel_defsfont_set_instrument(instance->synth, uid, xml) > 0 ? 0 : -1;
}

int korvelsynth_set_sample(unsigned int id, unsigned int uid, const char* xml)
{
    korvelsynth_instance_t* instance = assigned(id);
    return instance != nullptr && korvel_defsfont_set_sample(instance->synth, uid, xml) > 0 ? 0 : -1;
}

const char* korvelsynth_get_preset_list(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_presets(bank) : nullptr;
}

const char* korvelsynth_get_instrument_list(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_instruments(bank) : nullptr;
}

const char* korvelsynth_get_sample_list(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_samples(bank) : nullptr;
}

const char* korvelsynth_get_preset_with_id_xml(unsigned int id, unsigned int uid)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_preset_with_id(bank, uid) : nullptr;
}

const char* korvelsynth_get_instrument_with_id_xml(unsigned int id, unsigned int uid)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_instrument_with_id(bank, uid) : nullptr;
}

const char* korvelsynth_get_sample_with_id_xml(unsigned int id, unsigned int uid)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_get_sample_with_id(bank, uid) : nullptr;
}

int KorvelExportXML(unsigned int id, const char* path)
{
    korvel_defsfont_t* bank = first_bank(id);
    return bank != nullptr ? korvel_defsfont_export_xml(bank, path) : -1;
}

int korvelsynth_save_bank(unsigned int id, const char* path)
{
    return KorvelExportXML(id, path);
}

int KorvelExportSamples(unsigned int id)
{
    korvel_defsfont_t* bank = first_bank(id);
    if (bank == nullptr) {
        return 0;
    }
    // A failed export gives -1. Otherwise the result is 1 when the bank holds samples and 0 when
    // its list is empty.
    if (korvel_sample_export_list(bank->sample) != 0) {
        return -1;
    }
    return bank->sample != nullptr ? 1 : 0;
}

korvel_defpreset_t* korvelsynth_get_preset_on_channel(unsigned int)
{
    say("Not implemented yet.");
    return nullptr;
}

const char* korvelsynth_get_preset_on_channel_xml(unsigned int id)
{
    assigned(id);
    return nullptr;
}

const char* korvelsynth_get_channel_setup(unsigned int id)
{
    if (assigned(id) == nullptr) {
        return nullptr;
    }
    const char* text = korvel_channel_setup_text();
    // Copies the setup text, with its terminator, into the shared `xml_buffer` and returns that
    // buffer, so the next call here overwrites what an earlier caller was given.
    std::memcpy(xml_buffer, text, std::strlen(text) + 1);
    return xml_buffer;
}

int korvelsynth_get_last_buffersize(unsigned int id)
{
    if (assigned(id) == nullptr) {
        return -1;
    }
    // The length of whatever `xml_buffer` holds, plus one for the terminator, which is the size a
    // caller needs to copy it.
    return static_cast<int>(std::strlen(xml_buffer)) + 1;
}

int korvelsynth_set_cmd_handler(unsigned int id, korvel_cmd_handler_t* handler)
{
    korvelsynth_instance_t* instance = assigned(id);
    if (instance == nullptr) {
        return -1;
    }
    // The instance owns its handler and deletes the one it replaces. Passing the installed handler
    // again skips the delete, which would otherwise free the handler being stored. Finalization
    // deletes whichever handler is current.
    if (instance->cmd_handler != nullptr && instance->cmd_handler != handler) {
        delete_korvel_cmd_handler(instance->cmd_handler);
    }
    instance->cmd_handler = handler;
    return 0;
}

} // extern "C"
