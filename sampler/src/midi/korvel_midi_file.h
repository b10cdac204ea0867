// The Standard MIDI File reader (formats 0, 1 and 2): the header, the track chunks and their events. Every length
// that a file gives is checked against the bytes the file still holds, so a file is never read past its end: a file
// whose header or chunks are corrupt is refused with a log line; one that ends before its tracks do plays the tracks
// it holds, each up to its last whole event; bytes of a track that are not a well-formed event are passed over
// (midifile::track_scan, the scan every reader of songs uses) and the track plays on. Each names what is lost in a
// warning. A meta event of fixed length with another (midifile/meta_lengths.h: a tempo, time signature, key signature
// or SMPTE offset) is such damage, as in the host's song reader. An end-of-track event ends its track whatever its
// length; one that carries data is named as damage all the same.
//
// Thread contract: control thread (it reads a file and allocates).
#pragma once

#include "sampler/src/midi/korvel_track.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _korvel_player_t korvel_player_t;

typedef struct _korvel_midi_file_t {
    FILE* fp;
    long size;           // of the file, in bytes
    long pos;            // bytes consumed
    int running_status;  // -1 when none
    int c;               // a pushed-back byte, -1 when none
    int type;            // 0, 1 or 2
    int ntracks;
    int uses_smpte;
    unsigned int smpte_fps;
    unsigned int smpte_res;
    unsigned int division; // ticks per quarter note
    uint32_t tracklen;
    uint32_t trackpos;     // bytes read in the current track
    int eot;
    int eof;               // the end of the file was hit
    uint32_t varlen;       // the last variable-length value
    uint32_t dtime;        // ticks gathered for the next event (of events that keep nothing)
} korvel_midi_file_t;

// Opens the file and reads its header: none with "Couldn't open the MIDI file" or the header's refusal.
korvel_midi_file_t* new_korvel_midi_file(const char* path);
// Closes the file. Null is accepted.
void delete_korvel_midi_file(korvel_midi_file_t* mf);
// Reads and checks the 14-byte MThd chunk: 0. -1, with an error logged, for a bad header or SMPTE timing.
int korvel_midi_file_read_mthd(korvel_midi_file_t* mf);
// Reads every track the header announces into the player, as many as there are. The events of all the tracks, of
// every kind, are counted before any is made: a file of more than the player holds (korvel_midi_events_fit) is
// refused with "The MIDI file holds more than 23068672 events, the most the player holds" having taken no memory for
// them. 0, also when the file ends after one of the tracks or a track is damaged (a warning names the tracks cut
// short or missing and the bytes passed over); -1 when a chunk is corrupt, the file holds none of the tracks or more
// events than the player holds.
int korvel_midi_file_load_tracks(korvel_midi_file_t* mf, korvel_player_t* player);
// Reads the next track chunk (other chunks are passed over) as track num and adds it to the player. Its events are
// read from its bytes as midifile::track_scan finds them. 0 (also for a chunk that the file's end cuts short: its
// whole events are kept, and eof is set), 1 with eof set when the file ends before the track's chunk, or -1 with the
// reader's error.
int korvel_midi_file_read_track(korvel_midi_file_t* mf, korvel_player_t* player, int num);
// Reads one event from the file (delta time, then the message) and appends it to the track when it carries
// something. 0, or -1 for an event that is not well-formed (the track reader reads a chunk's bytes instead, passing
// such events over).
int korvel_midi_file_read_event(korvel_midi_file_t* mf, korvel_track_t* track);
// A number of at most four 7-bit bytes into mf->varlen. 0, or -1 with "Invalid variable length number".
int korvel_midi_file_read_varlen(korvel_midi_file_t* mf);
// A big-endian 32-bit length into mf->tracklen. 0 or -1.
int korvel_midi_file_read_tracklen(korvel_midi_file_t* mf);
// The next byte, or -1 at the end of the file.
int korvel_midi_file_getc(korvel_midi_file_t* mf);
// Pushes one byte back. 0.
int korvel_midi_file_push(korvel_midi_file_t* mf, int c);
// 0 when all n bytes came, -1 otherwise.
int korvel_midi_file_read(korvel_midi_file_t* mf, void* buf, int n);
// Passes over n bytes. 0, or -1 with "Failed to seek position in file" when the file has fewer.
int korvel_midi_file_skip(korvel_midi_file_t* mf, int n);
// Non-zero when the current track ended (end-of-track event, or its bytes are used).
int korvel_midi_file_eot(const korvel_midi_file_t* mf);
int korvel_midi_file_get_division(const korvel_midi_file_t* mf);

// 1 when each of the n bytes is ASCII.
int korvel_isasciistring(const char* s, int n);
// The big-endian 32-bit number in the first four bytes.
uint32_t korvel_getlength(const unsigned char* s);

#ifdef __cplusplus
}
#endif
