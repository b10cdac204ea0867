#include "sampler/src/midi/korvel_player.h"

#include "filewriter/shown_output.h"
#include "sampler/src/midi/korvel_capture.h"
#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/midi/korvel_midi_event.h"
#include "sampler/src/midi/korvel_midi_file.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_sys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <unordered_map>

namespace {

constexpr unsigned int DEFAULT_DIVISION = 96;
constexpr int DEFAULT_MIDI_TEMPO = 480000;
constexpr double DEFAULT_BPM = 120.0;
constexpr int SUSTAIN_CONTROLLER = 64;
constexpr int ALL_NOTES_OFF_CONTROLLER = 123;

korvel_log_limit_t clock_log;
korvel_log_limit_t skip_log;
korvel_log_limit_t delta_log;
korvel_log_limit_t finish_log;
korvel_log_limit_t tempo_log;

void restore_defaults(korvel_player_t* player)
{
    player->division = DEFAULT_DIVISION;
    player->miditempo = DEFAULT_MIDI_TEMPO;
    player->deltatime = 1.0;
    player->factor = 1.0;
    player->bpm = DEFAULT_BPM;
    player->bpm2 = DEFAULT_BPM;
    player->tempo_locked = 0;
}

// At the song's end, sustain up and all notes off on every channel the song played, right after its last event, so
// that nothing it started is still held when it is over.
void release_channels(korvel_player_t* player)
{
    void* const context = player->synth->capture_context;
    for (int channel = 0; channel < 16 && context != nullptr; channel++) {
        if ((player->channels_played & (1u << channel)) == 0) {
            continue;
        }
        for (const int controller : {SUSTAIN_CONTROLLER, ALL_NOTES_OFF_CONTROLLER}) {
            korvelsynth_capture_event(context, player->last_sample_time, player->last_offset, channel, 0xB0,
                                      controller, 0);
        }
    }
    player->channels_played = 0;
}

void free_tracks(korvel_player_t* player)
{
    for (korvel_track_t* track : player->track) {
        delete_korvel_track(track);
    }
    player->track.clear();
    player->due = korvel_due_tracks_t{};
    player->ntracks = 0;
    player->channels_played = 0;
    player->events = nullptr;
    player->event_count = 0;
}

// Half a second of samples per quarter note at 120 bpm, scaled by deltatime (120 / bpm) and split into division
// ticks.
double samples_per_tick(const korvel_player_t* player)
{
    return player->deltatime * (player->synth->sample_rate * 0.5) / player->division;
}

// Every track back to its start, and each that holds events in the order of play.
void rewind_tracks(korvel_player_t* player)
{
    for (korvel_track_t* track : player->track) {
        korvel_track_reset(track);
    }
    player->due.rewind(player->track);
}

// The value converted to T, limited to T's range (0 for not a number).
template <typename T> T clamped(double value)
{
    constexpr T low = std::numeric_limits<T>::lowest();
    constexpr T high = std::numeric_limits<T>::max();
    if (std::isnan(value)) {
        return T{};
    }
    if (value <= static_cast<double>(low)) {
        return low;
    }
    return value >= static_cast<double>(high) ? high : static_cast<T>(value);
}

// Marks each note-off that ends a note begun at the note-off's own tick. A note-off ends the oldest note of its
// channel and key still sounding in its track, as the host's file reader pairs them.
void mark_note_ends(korvel_track_t* track)
{
    std::unordered_map<int, std::deque<uint32_t>> begun; // channel * 128 + key: the ticks of its sounding notes
    for (korvel_midi_event_t* evt = track->first; evt != nullptr; evt = evt->next) {
        evt->ends_note_of_its_tick = 0;
        const int key = static_cast<int>(evt->channel) * 128 + static_cast<int>(evt->param1 & 0x7F);
        if (korvel_midi_event_is_note_off(evt) != 0) {
            std::deque<uint32_t>& ticks = begun[key];
            if (!ticks.empty()) {
                evt->ends_note_of_its_tick = ticks.front() == evt->time ? 1 : 0;
                ticks.pop_front();
            }
        } else if (evt->type == 0x90) {
            begun[key].push_back(evt->time);
        }
    }
}

// Numbers the events of every track and links them into the flat list, track after track.
void build_event_list(korvel_player_t* player)
{
    korvel_player_event_t* last = nullptr;
    unsigned int n = 0;
    for (int i = 0; i < player->ntracks; i++) {
        unsigned int index = 0;
        uint32_t time = 0;
        for (korvel_midi_event_t* evt = player->track[i]->first; evt != nullptr; evt = evt->next) {
            time += evt->dtime;
            evt->index = ++index;
            evt->global_index = ++n;
            evt->time = time;
            evt->korvel_player_event_t::next = nullptr;
            (last != nullptr ? last->next : player->events) = evt;
            last = evt;
        }
        mark_note_ends(player->track[i]);
    }
    player->event_count = static_cast<int>(n);
    rewind_tracks(player);
}

constexpr uint64_t NOTHING_DUE = std::numeric_limits<uint64_t>::max();

// The tick of the track's next event when it is due by ticks, else NOTHING_DUE.
uint64_t next_due_tick(const korvel_track_t* track, uint32_t ticks)
{
    const uint64_t tick = korvel_track_next_tick(track);
    return tick <= ticks ? tick : NOTHING_DUE;
}

enum class Share { NOTE_OFFS, THE_REST };

// Whether the event goes out with the first share of its tick: the note-offs of notes begun before the tick, so that
// a key struck again at the tick (in any track) is not cut by the end of the note before it. A note begun and ended
// at one tick ends after its own note-on, with the rest. The host application's players keep the same order.
bool goes_first(const korvel_midi_event_t* evt)
{
    return korvel_midi_event_is_note_off(evt) != 0 && evt->ends_note_of_its_tick == 0;
}

// The track's events of its next tick (the next event and those after it without a delta time): those that go out
// first, or the rest, which also moves the track past them.
void send_tick(korvel_track_t* track, korvel_synth_t* synth, korvel_player_t* player, uint32_t ticks, Share share)
{
    korvel_midi_event_t* evt = track->cur;
    const uint32_t before = track->ticks;
    do {
        if (evt->time < before) {
            if (share == Share::THE_REST) {
                korvel_log_limited(&skip_log, KORVEL_WARN,
                                   "track=%02d\tticks=%05u\ttracktik=%05u\ttime=%05u\tnext=%05u", track->num,
                                   ticks, before, evt->time, evt->dtime + before);
            }
        } else if (goes_first(evt) == (share == Share::NOTE_OFFS)) {
            korvel_midi_send_event(synth, player, evt);
        }
        if (share == Share::THE_REST) {
            track->ticks = evt->time;
            track->cur = evt->next;
        }
        evt = evt->next;
    } while (evt != nullptr && evt->dtime == 0);
}

} // namespace

extern "C" {

korvel_player_t* new_korvel_player(korvel_synth_t* synth)
{
    auto* player = new (std::nothrow) korvel_player_t{};
    if (player == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    player->synth = synth;
    restore_defaults(player);
    return player;
}

int delete_korvel_player(korvel_player_t* player)
{
    korvel_render_log_drain();
    if (player == nullptr) {
        return 0;
    }
    korvel_player_stop(player);
    korvel_player_reset(player);
    for (korvel_list_t* p = player->playlist; p != nullptr; p = p->next) {
        std::free(p->data);
    }
    delete_korvel_list(player->playlist);
    delete player;
    return 0;
}

int korvel_player_add(korvel_player_t* player, const char* path)
{
    char* copy = path != nullptr ? strdup(path) : nullptr;
    if (copy == nullptr) {
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
    korvel_list_t* list = korvel_list_append(player->playlist, copy);
    if (korvel_list_last(list) == nullptr || korvel_list_last(list)->data != copy) {
        std::free(copy);
        return -1;
    }
    player->playlist = list;
    return 0;
}

int korvel_player_add_track(korvel_player_t* player, korvel_track_t* track)
{
    try {
        player->track.push_back(track);
    } catch (const std::bad_alloc&) {
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
    if (!player->due.reserve(player->track.capacity())) {
        player->track.pop_back();
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
    player->ntracks = static_cast<int>(player->track.size());
    return 0;
}

int korvel_player_count_tracks(const korvel_player_t* player)
{
    return player->ntracks;
}

korvel_track_t* korvel_player_get_track(korvel_player_t* player, int i)
{
    return i >= 0 && i < player->ntracks ? player->track[i] : nullptr;
}

int korvel_player_load(korvel_player_t* player, const char* path)
{
    korvel_midi_file_t* mf = new_korvel_midi_file(path);
    if (mf == nullptr) {
        filewriter::print(stdout, "ERROR: Could not open MIDI file.\n");
        return -1;
    }
    free_tracks(player);
    const int division = korvel_midi_file_get_division(mf);
    player->division = division != 0 ? static_cast<unsigned int>(division) : 1;
    const bool loaded = korvel_midi_file_load_tracks(mf, player) == 0;
    delete_korvel_midi_file(mf);
    if (!loaded) {
        free_tracks(player);
        filewriter::print(stdout, "ERROR: Could not load tracks from MIDI file.\n");
        return -1;
    }
    build_event_list(player);
    return 0;
}

int korvel_player_load_next_file(korvel_player_t* player, unsigned int count)
{
    while (player->current_file == nullptr && player->playlist != nullptr) {
        korvel_player_reset(player);
        korvel_list_t* first = player->playlist;
        char* name = static_cast<char*>(first->data);
        player->playlist = korvel_list_remove_link(player->playlist, first);
        delete1_korvel_list(first);
        korvel_log(KORVEL_DBG, "%s: %d: Loading midifile %s", __FILE__, __LINE__, name);
        if (korvel_player_load(player, name) != 0) {
            std::free(name);
            continue;
        }
        player->current_file = name;
        player->begin_count = count;
        player->start_count = count;
        player->begin_ticks = 0;
        player->cur_ticks = 0;
        rewind_tracks(player);
        return 1;
    }
    return 0;
}

int korvel_player_play(korvel_player_t* player)
{
    if (player->status != KORVEL_PLAYER_PLAYING && player->playlist != nullptr) {
        player->status = KORVEL_PLAYER_PLAYING;
    }
    return 0;
}

int korvel_player_stop(korvel_player_t* player)
{
    player->status = KORVEL_PLAYER_DONE;
    return 0;
}

int korvel_player_reset(korvel_player_t* player)
{
    free_tracks(player);
    player->status = KORVEL_PLAYER_READY;
    player->loop = 0;
    std::free(player->current_file);
    player->current_file = nullptr;
    restore_defaults(player);
    return 0;
}

int korvel_player_seek(korvel_player_t* player, int ticks)
{
    player->clock = clamped<uint64_t>(samples_per_tick(player) * ticks);
    rewind_tracks(player);
    return 0;
}

int korvel_player_set_loop(korvel_player_t* player, int loop)
{
    player->loop = loop;
    return 0;
}

int korvel_player_set_midi_tempo(korvel_player_t* player, int tempo)
{
    korvel_log_limited(&tempo_log, KORVEL_RENDER_PRINT, "TEMPO: %d\n", tempo);
    if (!player->tempo_locked) {
        player->bpm = DEFAULT_BPM;
        player->bpm2 = DEFAULT_BPM;
        player->deltatime = 1.0;
        player->tempo_locked = 1;
    }
    return 0;
}

int korvel_player_set_bpm(korvel_player_t* player, int bpm)
{
    return korvel_player_set_midi_tempo(player, bpm);
}

int korvel_player_set_midi_tempo2(korvel_player_t* player, double bpm)
{
    korvel_log_limited(&tempo_log, KORVEL_RENDER_PRINT, "TEMPO: %f\n", bpm);
    if (!(bpm > 0.0) || !std::isfinite(bpm)) {
        return 1;
    }
    player->bpm2 = bpm;
    player->factor = bpm / player->bpm;
    return 0;
}

int korvel_player_join(korvel_player_t*)
{
    return 0;
}

int korvelsynth_audio_clock(korvel_player_t* player, int64_t sample_time, int frames)
{
    if (player == nullptr) {
        korvel_log_limited(&clock_log, KORVEL_RENDER_PRINT, "ERROR: (audio clock) Player not initialized.\n");
        return -1;
    }
    if (player->synth == nullptr) {
        korvel_log_limited(&clock_log, KORVEL_RENDER_PRINT, "ERROR: (audio clock) Synth not initialized.\n");
        return -1;
    }
    const double scaled = std::max(0.0, player->factor * static_cast<double>(sample_time));
    player->deltatime = DEFAULT_BPM / player->bpm;
    const unsigned int ticks = clamped<int>(scaled / samples_per_tick(player));
    // Offsets are limited to the block being rendered, so its length is known before the events go out; a block
    // without frames sends nothing, and its events go out with the next block.
    if (frames > 0) {
        player->frames = static_cast<unsigned int>(frames);
        korvel_player_callback(player, ticks);
    }
    player->clock = clamped<uint64_t>(scaled);
    return 0;
}

int korvel_player_callback(korvel_player_t* player, unsigned int count)
{
    if (player->current_file == nullptr) {
        return 1;
    }
    player->cur_count = count;
    player->cur_ticks = player->begin_ticks + count - player->start_count;
    korvel_due_tracks_t& due = player->due;
    const int status = due.empty() ? KORVEL_PLAYER_DONE : KORVEL_PLAYER_PLAYING;
    // Tick by tick across the tracks, so that the note-offs of a tick go out before every other event of it.
    for (std::size_t count = due.take_earliest(player->cur_ticks); count > 0;
         count = due.take_earliest(player->cur_ticks)) {
        for (const Share share : {Share::NOTE_OFFS, Share::THE_REST}) {
            for (std::size_t i = 0; i < count; i++) {
                send_tick(player->track[due.taken(i)], player->synth, player, player->cur_ticks, share);
            }
        }
        due.put_back(player->track);
    }
    if (due.empty()) {
        release_channels(player);
    }
    player->status = status;
    if (status == KORVEL_PLAYER_DONE) {
        korvel_log_limited(&finish_log, KORVEL_DBG, "%s: %d: Finished playing: duration = %.3f sec", __FILE__,
                           __LINE__, static_cast<double>(player->clock) / player->synth->sample_rate);
        std::free(player->current_file);
        player->current_file = nullptr;
    }
    return 0;
}

int korvel_track_send_events(korvel_track_t* track, korvel_synth_t* synth, korvel_player_t* player, uint32_t ticks)
{
    while (next_due_tick(track, ticks) != NOTHING_DUE) {
        send_tick(track, synth, player, ticks, Share::NOTE_OFFS);
        send_tick(track, synth, player, ticks, Share::THE_REST);
    }
    return 0;
}

int korvel_midi_send_event(korvel_synth_t* synth, korvel_player_t* player, korvel_midi_event_t* evt)
{
    const int64_t sample_time = clamped<int64_t>(samples_per_tick(player) * evt->time);
    const double delta = static_cast<double>(sample_time) - static_cast<double>(player->clock);
    int64_t offset = clamped<int64_t>(delta / player->factor);
    if (delta < 0.0) {
        korvel_log_limited(&delta_log, KORVEL_DBG, "event delta out of bounds: %d", clamped<int>(delta));
        return -1;
    }
    if (offset > static_cast<int64_t>(player->frames) - 1) {
        korvel_log_limited(&delta_log, KORVEL_DBG, "event delta out of bounds: %d", clamped<int>(offset));
        offset = static_cast<int64_t>(player->frames) - 1;
    }
    if (synth->capture_context == nullptr) {
        return 0;
    }
    player->last_sample_time = sample_time;
    player->last_offset = static_cast<int>(offset);
    if (evt->type >= 0x80 && evt->type < 0xF0) {
        player->channels_played |= static_cast<uint16_t>(1u << (evt->channel & 0x0F));
    }
    if (evt->type == KORVEL_MIDI_RESET || evt->type == KORVEL_MIDI_SYSEX) {
        korvelsynth_capture_sysex(synth->capture_context, sample_time, static_cast<int>(offset),
                                  static_cast<int>(evt->data_len), evt->data);
    } else {
        // A pitch bend's 14-bit value goes as its two data bytes, low seven bits first, as MIDI sends it.
        const bool bend = evt->type == 0xE0;
        korvelsynth_capture_event(synth->capture_context, sample_time, static_cast<int>(offset), evt->channel,
                                  evt->type, static_cast<int>(bend ? evt->param1 & 0x7F : evt->param1 & 0xFF),
                                  static_cast<int>(bend ? (evt->param1 >> 7) & 0x7F : evt->param2 & 0xFF));
    }
    return 0;
}

} // extern "C"
