#include "sampler/src/midi/korvel_midi_file.h"

#include "filewriter/regular_file.h"
#include "filewriter/shown_output.h"
#include "midifile/damage_list.h"
#include "midifile/meta_lengths.h"
#include "midifile/track_scan.h"
#include "sampler/src/sys/korvel_file_limits.h"

#include "sampler/src/midi/korvel_player.h"
#include "sampler/src/sys/korvel_sys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

enum MetaType {
    META_COPYRIGHT = 2,
    META_TRACK_NAME = 3,
    META_INSTRUMENT = 4,
    META_LYRIC = 5,
    META_MARKER = 6,
    META_CUE = 7,
    META_END_OF_TRACK = 47,
    META_TEMPO = 81,
    META_SMPTE_OFFSET = 84,
    META_TIME_SIGNATURE = 88,
    META_KEY_SIGNATURE = 89,
    META_SEQUENCER = 127
};

long remaining(const korvel_midi_file_t* mf)
{
    return mf->size - mf->pos + (mf->c >= 0 ? 1 : 0);
}

// Reads len bytes of meta or system-exclusive data; a length beyond the end of the file is refused before anything
// is allocated, so a corrupt length cannot ask for gigabytes.
bool read_data(korvel_midi_file_t* mf, uint32_t len, std::vector<unsigned char>* data)
{
    if (static_cast<long>(len) > remaining(mf) || len > 0x7FFFFFFFu) {
        mf->eof = 1;
        return false;
    }
    if (len > 1022) {
        korvel_log(KORVEL_DBG, "%s: %d: alloc metadata, len = %d", __FILE__, __LINE__, static_cast<int>(len));
    }
    data->resize(len);
    return len == 0 || korvel_midi_file_read(mf, data->data(), static_cast<int>(len)) == 0;
}

// A new event of the track carrying (the first KORVEL_MIDI_EVENT_DATA bytes of) the data; none when memory ran out.
korvel_midi_event_t* carrying(korvel_track_t* track, int type, const std::vector<unsigned char>& data)
{
    korvel_midi_event_t* evt = korvel_track_new_event(track, static_cast<uint32_t>(
                                                                 std::min<size_t>(data.size(), KORVEL_MIDI_EVENT_DATA)));
    if (evt == nullptr) {
        return nullptr;
    }
    evt->type = static_cast<unsigned char>(type);
    std::copy_n(data.begin(), evt->data_len, evt->data);
    return evt;
}

// Whether a meta event of fixed length has its length (midifile/meta_lengths.h); false after the message is logged.
bool length_is_right(int type, size_t len, const char* message)
{
    if (midifile::meta_length_is_wrong(static_cast<uint8_t>(type), len)) {
        korvel_log(KORVEL_ERR, "%s", message);
        return false;
    }
    return true;
}

// The event type that a meta event of this type makes in its track, or 0 for one that keeps nothing there (its
// content goes to the track's fields or is passed over).
constexpr int kept_meta_type(int type)
{
    switch (type) {
    case META_LYRIC:
    case META_MARKER:
        return type;
    case META_TEMPO:
        return KORVEL_MIDI_TEMPO;
    case META_COPYRIGHT:
    case META_TRACK_NAME:
    case META_INSTRUMENT:
    case META_CUE:
    case META_END_OF_TRACK:
    case META_SMPTE_OFFSET:
    case META_TIME_SIGNATURE:
    case META_KEY_SIGNATURE:
        return 0;
    default:
        return type >= 8 && type <= META_KEY_SIGNATURE ? 0 : KORVEL_MIDI_OTHER_META;
    }
}

// Whether a system-exclusive message (0xF0) or escape (0xF7) of len bytes makes an event: below 256 bytes.
constexpr bool sysex_is_kept(size_t len)
{
    return len < KORVEL_MIDI_EVENT_DATA;
}

void unknown_meta()
{
    filewriter::print(stdout, "WARNUNG: Unbekannte META DATEN in der MIDI Datei.\n");
}

// A meta event of type with its data: *evt gets the event it carries, or stays none. false on a refused event.
bool take_meta(korvel_midi_file_t* mf, korvel_track_t* track, int type, const std::vector<unsigned char>& data,
               korvel_midi_event_t** evt)
{
    const std::string text(data.begin(), data.end());
    switch (type) {
    case META_COPYRIGHT:
        return korvel_track_set_copyright(track, text.c_str()) == 0;
    case META_TRACK_NAME:
        return korvel_track_set_name(track, text.c_str()) == 0;
    case META_INSTRUMENT:
        return korvel_track_set_instrument(track, text.c_str()) == 0;
    case META_LYRIC:
    case META_MARKER:
        *evt = carrying(track, kept_meta_type(type), data);
        return *evt != nullptr;
    case META_CUE:
        return true;
    case META_END_OF_TRACK:
        // Its track ends whatever its length; data it should not carry makes the event one that is passed over.
        mf->eot = 1;
        return length_is_right(type, data.size(), "Invalid length for EndOfTrack event.");
    case META_TEMPO:
        if (!length_is_right(type, data.size(), "Invalid length for SetTempo meta event.")) {
            return false;
        }
        *evt = carrying(track, KORVEL_MIDI_TEMPO, {});
        if (*evt == nullptr) {
            return false;
        }
        (*evt)->param1 = (static_cast<uint32_t>(data[0]) << 16) | (static_cast<uint32_t>(data[1]) << 8) | data[2];
        return true;
    case META_SMPTE_OFFSET:
        return length_is_right(type, data.size(), "Invalid length for SMPTE Offset meta event.");
    case META_TIME_SIGNATURE:
        if (!length_is_right(type, data.size(), "Invalid length for TimeSignature meta event.")) {
            return false;
        }
        track->numerator = data[0];
        // A corrupt exponent beyond any real denominator is kept as 0 rather than shifted out of range.
        track->denominator = data[1] < 32 ? 1u << data[1] : 0u;
        track->metronome = data[2];
        track->notes32 = data[3];
        korvel_log(KORVEL_DBG, "signature=%d/%d, metronome=%d, 32nd-notes=%d", track->numerator,
                   static_cast<int>(track->denominator), track->metronome, track->notes32);
        return true;
    case META_KEY_SIGNATURE:
        if (!length_is_right(type, data.size(), "Invalid length for KeySignature meta event.")) {
            return false;
        }
        track->key_sharps = static_cast<signed char>(data[0]);
        track->key_minor = data[1];
        return true;
    default:
        if (kept_meta_type(type) == 0) {
            unknown_meta();
            return true;
        }
        if (type != META_SEQUENCER) {
            unknown_meta();
        }
        *evt = carrying(track, kept_meta_type(type), data);
        return *evt != nullptr;
    }
}

// A meta event read from the file.
bool read_meta(korvel_midi_file_t* mf, korvel_track_t* track, korvel_midi_event_t** evt)
{
    const int type = korvel_midi_file_getc(mf);
    if (type < 0 || korvel_midi_file_read_varlen(mf) != 0) {
        return false;
    }
    std::vector<unsigned char> data;
    return read_data(mf, mf->varlen, &data) && take_meta(mf, track, type, data, evt);
}

// The event of a system-exclusive message (0xF0) or escape (0xF7) below 256 bytes.
bool take_sysex(korvel_track_t* track, const std::vector<unsigned char>& data, korvel_midi_event_t** evt)
{
    *evt = carrying(track, KORVEL_MIDI_SYSEX, data);
    if (*evt == nullptr) {
        return false;
    }
    (*evt)->param1 = KORVEL_MIDI_SYSEX;
    return true;
}

// A system-exclusive message (0xF0) or escape (0xF7): an event below 256 bytes, none above.
bool read_sysex(korvel_midi_file_t* mf, korvel_track_t* track, korvel_midi_event_t** evt)
{
    if (korvel_midi_file_read_varlen(mf) != 0) {
        return false;
    }
    const uint32_t len = mf->varlen;
    if (!sysex_is_kept(len)) {
        if (static_cast<long>(len) > remaining(mf)) {
            mf->eof = 1;
            return false;
        }
        return korvel_midi_file_skip(mf, static_cast<int>(len)) == 0;
    }
    std::vector<unsigned char> data;
    return read_data(mf, len, &data) && take_sysex(track, data, evt);
}

// The event of a channel message of status with its data bytes.
bool take_channel_message(korvel_track_t* track, int status, const int data[2], korvel_midi_event_t** evt)
{
    const int type = status & 0xF0;
    *evt = korvel_track_new_event(track, 0);
    if (*evt == nullptr) {
        return false;
    }
    (*evt)->type = static_cast<unsigned char>(type);
    (*evt)->channel = static_cast<unsigned char>(status & 0x0F);
    if (type == 0xE0) {
        (*evt)->param1 = static_cast<uint32_t>(data[0] + 128 * data[1]);
    } else {
        (*evt)->param1 = static_cast<uint32_t>(data[0]);
        (*evt)->param2 = static_cast<uint32_t>(data[1]);
    }
    return true;
}

bool read_channel_message(korvel_midi_file_t* mf, korvel_track_t* track, int status, korvel_midi_event_t** evt)
{
    int count = 0;
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        count = 2;
        break;
    case 0xC0:
    case 0xD0:
        count = 1;
        break;
    default:
        korvel_log(KORVEL_ERR, "Unrecognized MIDI event.");
        return false;
    }
    int data[2] = {0, 0};
    for (int i = 0; i < count; i++) {
        data[i] = korvel_midi_file_getc(mf);
        if (data[i] < 0) {
            return false;
        }
    }
    return take_channel_message(track, status, data, evt);
}

// The event a whole event of a track carries (*evt, or none); false when its content is refused.
bool take(korvel_midi_file_t* mf, korvel_track_t* track, const midifile::track_event& event,
          korvel_midi_event_t** evt)
{
    const std::vector<unsigned char> data(event.payload.begin(), event.payload.end());
    if (event.status == 0xFF) {
        return take_meta(mf, track, event.meta_type, data, evt);
    }
    if (event.status == 0xF0 || event.status == 0xF7) {
        return !sysex_is_kept(data.size()) || take_sysex(track, data, evt);
    }
    const int bytes[2] = {event.data[0], event.data[1]};
    return take_channel_message(track, event.status, bytes, evt);
}

// false, with the refusal logged, when the file's tracks hold more events than the player holds.
bool within_event_limit(long events)
{
    if (korvel_midi_events_fit(events) != 0) {
        return true;
    }
    korvel_log(KORVEL_ERR, "The MIDI file holds more than %ld events, the most the player holds",
               KORVEL_MIDI_EVENT_LIMIT);
    return false;
}

// Whether a whole event makes an event of its track: the choices take() makes, without making it.
bool is_kept(const midifile::track_event& event)
{
    if (event.status < 0xF0) {
        return true;
    }
    if (event.status != 0xFF) {
        return sysex_is_kept(event.payload.size());
    }
    return kept_meta_type(event.meta_type) != 0 && !midifile::meta_length_is_wrong(event.meta_type, event.payload.size());
}

// The events of a track chunk up to its end that its track keeps, channel messages, metas and system-exclusive
// messages alike.
long kept_events(const std::vector<unsigned char>& chunk)
{
    midifile::track_scan scan(chunk);
    midifile::track_event event;
    midifile::lost_bytes lost;
    long count = 0;
    for (;;) {
        const midifile::track_scan::step step = scan.next(event, lost);
        if (step == midifile::track_scan::step::end) {
            return count;
        }
        if (step == midifile::track_scan::step::lost) {
            continue;
        }
        if (event.status == 0xFF && event.meta_type == META_END_OF_TRACK) {
            return count;
        }
        count += is_kept(event) ? 1 : 0;
    }
}

// Finds the next track chunk (other chunks are passed over) and reads its bytes into chunk, with their offset in the
// file, and whether the file's end cuts it short (its bytes are then those the file holds). 0; 1 with eof set when the
// file ends before the chunk; -1 with the reader's error.
int next_track_chunk(korvel_midi_file_t* mf, std::vector<unsigned char>* chunk, long* offset, bool* cut)
{
    unsigned char id[4];
    for (;;) {
        if (remaining(mf) < 8) {
            mf->eof = 1;
            return 1;
        }
        korvel_midi_file_read(mf, id, 4);
        korvel_midi_file_read_tracklen(mf);
        if (!korvel_isasciistring(reinterpret_cast<const char*>(id), 4)) {
            return korvel_log(KORVEL_ERR, "An non-ascii track header found, currupt file");
        }
        if (std::memcmp(id, "MTrk", 4) == 0) {
            break;
        }
        if (mf->tracklen > static_cast<uint64_t>(remaining(mf))) {
            mf->eof = 1;
            return 1;
        }
        if (korvel_midi_file_skip(mf, static_cast<int>(mf->tracklen)) != 0) {
            return -1;
        }
    }
    const long there = remaining(mf);
    *cut = mf->tracklen > static_cast<uint64_t>(there);
    *offset = mf->pos - (mf->c >= 0 ? 1 : 0);
    mf->trackpos = 0;
    try {
        chunk->assign(*cut ? static_cast<size_t>(there) : mf->tracklen, 0);
    } catch (const std::bad_alloc&) {
        return korvel_log(KORVEL_ERR, "Out of memory");
    }
    if (!chunk->empty() && korvel_midi_file_read(mf, chunk->data(), static_cast<int>(chunk->size())) != 0) {
        return korvel_log(KORVEL_ERR, "Unexpected end of file");
    }
    return 0;
}

// The events the file's tracks keep, all counted before any is made (each track chunk is read once for the count
// and once more for its events); the file is then back where its first track starts. -1 with the reader's error.
long file_events(korvel_midi_file_t* mf)
{
    const long start = mf->pos - (mf->c >= 0 ? 1 : 0);
    long events = 0;
    std::vector<unsigned char> chunk;
    for (int i = 0; i < mf->ntracks && !mf->eof; i++) {
        long offset = 0;
        bool cut = false;
        const int found = next_track_chunk(mf, &chunk, &offset, &cut);
        if (found < 0) {
            return -1;
        }
        events += found == 0 ? kept_events(chunk) : 0;
    }
    if (std::fseek(mf->fp, start, SEEK_SET) != 0) {
        return korvel_log(KORVEL_ERR, "Failed to seek position in file");
    }
    mf->pos = start;
    mf->c = -1;
    mf->eof = 0;
    return events;
}

// The events of a track chunk's bytes (held of them are there, at offset in the file) into track: what is not a
// well-formed event is passed over (midifile::track_scan) and named in one warning; in a chunk not cut short, an event
// running past its end loses the chunk's rest.
void read_events(korvel_midi_file_t* mf, korvel_track_t* track, const std::vector<unsigned char>& chunk, long offset,
                 bool cut, int num)
{
    midifile::track_scan scan(chunk);
    midifile::damage_list damage;
    const auto lose = [&](size_t at, size_t count) {
        damage.add(static_cast<size_t>(num) + 1, static_cast<size_t>(mf->ntracks), static_cast<size_t>(offset) + at,
                   count);
    };
    midifile::track_event event;
    midifile::lost_bytes lost;
    while (!mf->eot) {
        const midifile::track_scan::step step = scan.next(event, lost);
        if (step == midifile::track_scan::step::end) {
            break;
        }
        if (step == midifile::track_scan::step::lost) {
            mf->dtime += lost.delta_ticks;
            lose(lost.at, lost.count);
            continue;
        }
        mf->dtime += event.delta_ticks;
        korvel_midi_event_t* evt = nullptr;
        if (!take(mf, track, event, &evt)) {
            lose(event.at, static_cast<size_t>(event.payload.data() + event.payload.size() - chunk.data()) - event.at);
            continue;
        }
        if (evt != nullptr) {
            // Delta times of events that keep nothing (signatures, texts of the track) move on to the next event.
            evt->dtime = mf->dtime;
            mf->dtime = 0;
        }
    }
    if (scan.ran_out() && !cut) {
        lose(scan.ran_out_at(), chunk.size() - scan.ran_out_at());
    }
    if (!damage.empty()) {
        korvel_log(KORVEL_WARN, "Damaged MIDI file: %s", damage.text().c_str());
    }
}

} // namespace

extern "C" {

korvel_midi_file_t* new_korvel_midi_file(const char* path)
{
    auto* mf = new (std::nothrow) korvel_midi_file_t{};
    if (mf == nullptr) {
        korvel_log(KORVEL_ERR, "Out of memory");
        return nullptr;
    }
    mf->c = -1;
    mf->running_status = -1;
    mf->fp = path != nullptr ? filewriter::fopen_regular(path) : nullptr;
    if (mf->fp == nullptr) {
        korvel_log(KORVEL_ERR, "Couldn't open the MIDI file");
        delete mf;
        return nullptr;
    }
    if (std::fseek(mf->fp, 0, SEEK_END) != 0 || (mf->size = std::ftell(mf->fp)) < 0 ||
        mf->size > KORVEL_MIDI_FILE_LIMIT || std::fseek(mf->fp, 0, SEEK_SET) != 0 ||
        korvel_midi_file_read_mthd(mf) != 0) {
        if (mf->size < 0) {
            korvel_log(KORVEL_ERR, "Couldn't open the MIDI file");
        }
        delete_korvel_midi_file(mf);
        return nullptr;
    }
    return mf;
}

void delete_korvel_midi_file(korvel_midi_file_t* mf)
{
    if (mf == nullptr) {
        return;
    }
    if (mf->fp != nullptr) {
        std::fclose(mf->fp);
    }
    delete mf;
}

int korvel_midi_file_read_mthd(korvel_midi_file_t* mf)
{
    unsigned char header[14];
    if (korvel_midi_file_read(mf, header, 14) != 0 || std::memcmp(header, "MThd", 4) != 0 ||
        korvel_getlength(header + 4) != 6 || header[8] != 0 || header[9] > 2) {
        return korvel_log(KORVEL_ERR, "Doesn't look like a MIDI file: invalid MThd header");
    }
    mf->type = header[9];
    mf->ntracks = (header[10] << 8) | header[11];
    if (static_cast<signed char>(header[12]) < 0) {
        mf->uses_smpte = 1;
        mf->smpte_fps = static_cast<unsigned int>(-static_cast<signed char>(header[12]));
        mf->smpte_res = header[13];
        return korvel_log(KORVEL_ERR, "File uses SMPTE timing -- Not implemented yet");
    }
    mf->division = (static_cast<unsigned int>(header[12]) << 8) | header[13];
    korvel_log(KORVEL_DBG, "Division=%d", static_cast<int>(mf->division));
    return 0;
}

int korvel_midi_file_load_tracks(korvel_midi_file_t* mf, korvel_player_t* player)
{
    const long events = file_events(mf);
    if (events < 0 || !within_event_limit(events)) {
        return -1;
    }
    for (int i = 0; i < mf->ntracks; i++) {
        const int result = korvel_midi_file_read_track(mf, player, i);
        if (result < 0) {
            return -1;
        }
        if (!mf->eof) {
            continue;
        }
        // The file ended inside this track or before it: what came before plays, the tracks after it are missing.
        const int there = result == 0 ? i + 1 : i;
        if (there == 0) {
            return korvel_log(KORVEL_ERR, "Unexpected end of file");
        }
        if (there + 1 == mf->ntracks) {
            korvel_log(KORVEL_WARN, "Unexpected end of file: track %d of %d is missing", mf->ntracks, mf->ntracks);
        } else if (there < mf->ntracks) {
            korvel_log(KORVEL_WARN, "Unexpected end of file: tracks %d %s %d of %d are missing", there + 1,
                       there + 2 == mf->ntracks ? "and" : "to", mf->ntracks, mf->ntracks);
        }
        return 0;
    }
    return 0;
}

int korvel_midi_file_read_track(korvel_midi_file_t* mf, korvel_player_t* player, int num)
{
    std::vector<unsigned char> chunk;
    long offset = 0;
    bool cut = false;
    const int found = next_track_chunk(mf, &chunk, &offset, &cut);
    if (found != 0) {
        return found;
    }
    korvel_track_t* track = new_korvel_track(num);
    if (track == nullptr) {
        return -1;
    }
    mf->eot = 0;
    mf->running_status = -1;
    mf->dtime = 0;
    read_events(mf, track, chunk, offset, cut, num);
    if (cut) {
        mf->eof = 1;
        korvel_log(KORVEL_WARN,
                   "Unexpected end of file: track %d of %d is cut short (its length says %u bytes, %zu are there)",
                   num + 1, mf->ntracks, static_cast<unsigned int>(mf->tracklen), chunk.size());
    }
    if (korvel_player_add_track(player, track) != 0) {
        delete_korvel_track(track);
        return -1;
    }
    return 0;
}

int korvel_midi_file_read_event(korvel_midi_file_t* mf, korvel_track_t* track)
{
    if (korvel_midi_file_read_varlen(mf) != 0) {
        return -1;
    }
    mf->dtime += mf->varlen;
    const int c = korvel_midi_file_getc(mf);
    if (c < 0) {
        return -1;
    }
    int status = c;
    if ((c & 0x80) == 0) {
        if (mf->running_status < 0) {
            return korvel_log(KORVEL_ERR, "Undefined status and invalid running status.");
        }
        korvel_midi_file_push(mf, c);
        status = mf->running_status;
    } else if (c < 0xF0) {
        // Only channel messages run on; meta and system-exclusive events leave the running status as it was.
        mf->running_status = c;
    }
    korvel_midi_event_t* evt = nullptr;
    bool ok = false;
    if (status == 0xFF) {
        ok = read_meta(mf, track, &evt);
    } else if (status == 0xF0 || status == 0xF7) {
        ok = read_sysex(mf, track, &evt);
    } else {
        ok = read_channel_message(mf, track, status, &evt);
    }
    if (!ok) {
        return -1;
    }
    if (evt != nullptr) {
        // Delta times of events that keep nothing (signatures, texts of the track) move on to the next event.
        evt->dtime = mf->dtime;
        mf->dtime = 0;
    }
    return 0;
}

int korvel_midi_file_read_varlen(korvel_midi_file_t* mf)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        const int c = korvel_midi_file_getc(mf);
        if (c < 0) {
            return -1;
        }
        value = (value << 7) | static_cast<uint32_t>(c & 0x7F);
        if ((c & 0x80) == 0) {
            mf->varlen = value;
            return 0;
        }
    }
    return korvel_log(KORVEL_ERR, "Invalid variable length number");
}

int korvel_midi_file_read_tracklen(korvel_midi_file_t* mf)
{
    unsigned char length[4];
    if (korvel_midi_file_read(mf, length, 4) != 0) {
        return -1;
    }
    mf->tracklen = korvel_getlength(length);
    return 0;
}

int korvel_midi_file_getc(korvel_midi_file_t* mf)
{
    int c = mf->c;
    if (c >= 0) {
        mf->c = -1;
    } else {
        c = std::fgetc(mf->fp);
        if (c == EOF) {
            mf->eof = 1;
            return -1;
        }
        mf->pos++;
    }
    mf->trackpos++;
    return c;
}

int korvel_midi_file_push(korvel_midi_file_t* mf, int c)
{
    mf->c = c;
    mf->trackpos--;
    return 0;
}

int korvel_midi_file_read(korvel_midi_file_t* mf, void* buf, int n)
{
    auto* bytes = static_cast<unsigned char*>(buf);
    int have = 0;
    if (n > 0 && mf->c >= 0) {
        bytes[have++] = static_cast<unsigned char>(korvel_midi_file_getc(mf));
    }
    const size_t got = std::fread(bytes + have, 1, static_cast<size_t>(n - have), mf->fp);
    mf->pos += static_cast<long>(got);
    mf->trackpos += static_cast<uint32_t>(got);
    if (got != static_cast<size_t>(n - have)) {
        mf->eof = 1;
        return -1;
    }
    return 0;
}

int korvel_midi_file_skip(korvel_midi_file_t* mf, int n)
{
    if (n < 0 || n > remaining(mf)) {
        return korvel_log(KORVEL_ERR, "Failed to seek position in file");
    }
    if (n > 0 && mf->c >= 0) {
        korvel_midi_file_getc(mf);
        n--;
    }
    if (std::fseek(mf->fp, n, SEEK_CUR) != 0) {
        return korvel_log(KORVEL_ERR, "Failed to seek position in file");
    }
    mf->pos += n;
    mf->trackpos += static_cast<uint32_t>(n);
    return 0;
}

int korvel_midi_file_eot(const korvel_midi_file_t* mf)
{
    return mf->eot || mf->trackpos >= mf->tracklen;
}

int korvel_midi_file_get_division(const korvel_midi_file_t* mf)
{
    return static_cast<int>(mf->division);
}

int korvel_isasciistring(const char* s, int n)
{
    for (int i = 0; i < n; i++) {
        if ((static_cast<unsigned char>(s[i]) & 0x80) != 0) {
            return 0;
        }
    }
    return 1;
}

uint32_t korvel_getlength(const unsigned char* s)
{
    return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
           (static_cast<uint32_t>(s[2]) << 8) | s[3];
}

} // extern "C"
