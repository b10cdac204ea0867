/*
 * Turns MIDI message records into synthesizer calls and wraps the per-channel controller,
 * pitch-wheel, program and bank operations in range checks. Both public dispatchers first run
 * dispatch_channel_message. It covers note, controller, program, pitch-bend and system-exclusive
 * messages and reports through its handled flag whether it took the type. Each dispatcher then
 * deals with the remaining types its own way. Warnings go through two file-wide rate-limited logs,
 * one for range errors and one for message errors.
 */
#include "sampler/src/synth/korvel_synth_midi.h"

#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/bank/korvel_sfont.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/sys/korvel_sys.h"

#include <cstdio>

namespace {

// System-exclusive payloads of this length or more are rejected by korvel_synth_sysex, so lengths
// 0 to 254 are accepted.
constexpr int SYSEX_LIMIT = 255;

// Values compared with the message's type byte, which has the channel bits cleared; 0x50 and 0x51
// are the player's tempo events rather than channel messages.
enum MessageType {
    TEMPO = 0x50,
    TEMPO2 = 0x51,
    NOTE_OFF = 0x80,
    NOTE_ON = 0x90,
    KEY_PRESSURE = 0xA0,
    CONTROL_CHANGE = 0xB0,
    PROGRAM_CHANGE = 0xC0,
    CHANNEL_PRESSURE = 0xD0,
    PITCH_BEND = 0xE0,
    SYSEX = 0xF0,
    MIDI_RESET = 0xFF
};

// System messages both dispatchers pass over.
constexpr unsigned char ignored_system[] = {0xF1, 0xF2, 0xF3, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFE};

// Shared by every function in this file, so a flood of bad input draws on one line budget per
// limiter.
korvel_log_limit_t range_log;
korvel_log_limit_t message_log;

bool channel_ok(const korvel_synth_t* synth, int chan)
{
    return chan >= 0 && chan < synth->midi_channels;
}

int channel_out_of_range()
{
    return korvel_log_limited(&range_log, KORVEL_WARN, "Channel out of range");
}

// Pressure types reach here because the shared switch leaves them unhandled; 0xFF is not in the
// list, and each dispatcher treats it separately.
bool is_ignored(int type)
{
    if (type == KEY_PRESSURE || type == CHANNEL_PRESSURE) {
        return true;
    }
    for (unsigned char t : ignored_system) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

void dump_sysex(const korvel_synth_t* synth, const unsigned char* data, int len)
{
    if (!synth->verbose) {
        return;
    }
    // A line of the render log holds some 80 bytes written out; a longer message goes in several pieces, which are
    // written one after the other as one line.
    constexpr int BYTES_PER_PIECE = (KORVEL_RENDER_LOG_LINE - 1) / 3;
    korvel_render_log(KORVEL_RENDER_PRINT, "F0 ");
    // With len 0 the loop does not run, and only "F0 " and the newline are printed.
    for (int start = 0; start < len; start += BYTES_PER_PIECE) {
        char piece[KORVEL_RENDER_LOG_LINE];
        int used = 0;
        for (int i = start; i < len && i < start + BYTES_PER_PIECE; i++) {
            used += std::snprintf(piece + used, sizeof piece - static_cast<size_t>(used), "%02X ", data[i]);
        }
        korvel_render_log(KORVEL_RENDER_PRINT, "%s", piece);
    }
    korvel_render_log(KORVEL_RENDER_PRINT, "\n");
}

// The rows both dispatchers share; handled is cleared for a type they treat differently.
int dispatch_channel_message(korvel_synth_t* synth, const korvel_midi_message_t* msg, bool* handled)
{
    const int chan = msg->channel;
    const int p1 = static_cast<int>(msg->param1);
    const int p2 = static_cast<int>(msg->param2);
    *handled = true;
    switch (msg->type) {
    case NOTE_OFF:
        return korvel_synth_noteoff(synth, chan, p1);
    case NOTE_ON:
        return korvel_synth_noteon(synth, chan, p1, p2);
    case CONTROL_CHANGE:
        return korvel_synth_cc(synth, chan, p1, p2);
    case PROGRAM_CHANGE:
        return korvel_synth_program_change(synth, chan, p1);
    case PITCH_BEND:
        return korvel_synth_pitch_bend(synth, chan, p1, p2);
    case SYSEX:
        return korvel_synth_sysex(synth, msg->sysex, static_cast<int>(msg->sysex_len));
    default:
        *handled = false;
        return 0;
    }
}

} // namespace

extern "C" {

int korvel_synth_handle_midi_event2(korvel_synth_t* synth, korvel_player_t* player, const korvel_midi_message_t* msg)
{
    // Only this dispatcher checks for a null synth; korvel_synth_handle_midi_event passes synth
    // straight on to the handlers.
    if (synth == nullptr) {
        return 1;
    }
    bool handled = false;
    const int result = dispatch_channel_message(synth, msg, &handled);
    if (handled) {
        return result;
    }
    if (msg->type == TEMPO || msg->type == TEMPO2) {
        // A tempo event with no player counts as success, so a synthesizer driven without a player
        // takes tempo events quietly.
        if (player == nullptr) {
            return 0;
        }
        // The tempo comes from param1; any nonzero result from the player becomes -1.
        return korvel_player_set_midi_tempo(player, static_cast<int>(msg->param1)) == 0 ? 0 : -1;
    }
    if (msg->type == MIDI_RESET || is_ignored(msg->type)) {
        return 0;
    }
    // Reached only for types neither handled by the shared switch nor listed as ignored; it still
    // returns 0, so unknown input does not fail the caller.
    korvel_log_limited(&message_log, KORVEL_WARN, "UNKNOWN MIDI MESSAGE: %d / %d", msg->status, msg->type);
    return 0;
}

int korvel_synth_handle_midi_event(korvel_synth_t* synth, const korvel_midi_message_t* msg)
{
    bool handled = false;
    const int result = dispatch_channel_message(synth, msg, &handled);
    if (handled) {
        return result;
    }
    // Unlike the instance dispatcher, 0xFF here performs a full system reset, while tempo,
    // pressure and other system messages fall through to -1.
    if (msg->type == MIDI_RESET) {
        return korvel_synth_system_reset(synth);
    }
    return -1;
}

int korvel_synth_cc(korvel_synth_t* synth, int chan, int num, int value)
{
    if (!channel_ok(synth, chan)) {
        return channel_out_of_range();
    }
    // The controller number and value are both held to 0..127 before the channel sees them; get_cc
    // checks only the controller number.
    if (num < 0 || num > 127) {
        return korvel_log_limited(&range_log, KORVEL_WARN, "Ctrl out of range");
    }
    if (value < 0 || value > 127) {
        return korvel_log_limited(&range_log, KORVEL_WARN, "Value out of range");
    }
    return korvel_channel_cc(synth->channel[chan], num, value);
}

int korvel_synth_get_cc(korvel_synth_t* synth, int chan, int num, int* pval)
{
    if (!channel_ok(synth, chan)) {
        return channel_out_of_range();
    }
    if (num < 0 || num > 127) {
        return korvel_log_limited(&range_log, KORVEL_WARN, "Ctrl out of range");
    }
    *pval = synth->channel[chan]->cc[num];
    return 0;
}

int korvel_synth_pitch_bend(korvel_synth_t* synth, int chan, int lsb, int msb)
{
    if (!channel_ok(synth, chan)) {
        return channel_out_of_range();
    }
    if (synth->verbose) {
        korvel_render_log(KORVEL_INFO, "pitchb\t%d\t%d,%d", chan, lsb, msb);
    }
    // lsb and msb go to the channel as given, with no 7-bit range check in this function.
    return korvel_channel_pitch_bend(synth->channel[chan], lsb, msb);
}

int korvel_synth_get_pitch_bend(korvel_synth_t* synth, int chan, int* ppitch_bend)
{
    if (!channel_ok(synth, chan)) {
        return channel_out_of_range();
    }
    *ppitch_bend = synth->channel[chan]->pitch_bend;
    return 0;
}

int korvel_synth_pitch_wheel_sens(korvel_synth_t* synth, int chan, int val)
{
    if (!channel_ok(synth, chan)) {
        return channel_out_of_range();
    }
    if (synth->verbose) {
        korvel_render_log(KORVEL_INFO, "pitchsens\t%d\t%d", chan, val);
    }
    return korvel_channel_pitch_wheel_sens(synth->channel[chan], val);
}

int korvel_synth_get_pitch_wheel_sens(korvel_synth_t* synth, int chan, int* pval)
{
    if (!channel_ok(synth, chan)) {
        return channel_out_of_range();
    }
    *pval = synth->channel[chan]->pitch_wheel_sensitivity;
    return 0;
}

int korvel_synth_sysex(korvel_synth_t* synth, const unsigned char* data, int len)
{
    // Example: a len of 254 is dumped, while 255 is rejected before any byte is read.
    if (len < 0 || len >= SYSEX_LIMIT) {
        return korvel_log_limited(&message_log, KORVEL_WARN, "SYSEX message length invalid.");
    }
    dump_sysex(synth, data, len);
    return 0;
}

int korvel_synth_bank_select(korvel_synth_t* synth, int chan, unsigned int bank)
{
    if (!channel_ok(synth, chan)) {
        return -1;
    }
    // Only stores the bank number and marks it as set; no preset is looked up until a program
    // change.
    korvel_channel_set_banknum(synth->channel[chan], bank);
    synth->channel[chan]->bank_numbered = 1;
    return 0;
}

int korvel_synth_sfont_select(korvel_synth_t* synth, int chan, unsigned int sfont_id)
{
    if (!channel_ok(synth, chan)) {
        return -1;
    }
    korvel_channel_set_sfontnum(synth->channel[chan], sfont_id);
    return 0;
}

int korvel_synth_get_program(korvel_synth_t* synth, int chan, unsigned int* sfont_id, unsigned int* bank_num,
                             unsigned int* preset_num)
{
    if (!channel_ok(synth, chan)) {
        return -1;
    }
    const korvel_channel_t* channel = synth->channel[chan];
    *sfont_id = channel->sfontnum;
    *bank_num = channel->banknum;
    *preset_num = channel->prognum;
    return 0;
}

int korvel_synth_program_select(korvel_synth_t* synth, int chan, unsigned int sfont_id, unsigned int bank_num,
                                unsigned int preset_num)
{
    if (!channel_ok(synth, chan)) {
        return korvel_log(KORVEL_ERR, "Channel number out of range (chan=%d)", chan);
    }
    // The preset is found before any channel field changes, so a failed lookup leaves the
    // channel's sound font, bank and program as they were.
    korvel_preset_t* preset = korvel_synth_get_preset(synth, sfont_id, bank_num, preset_num);
    if (preset == nullptr) {
        return korvel_log(KORVEL_ERR, "There is no preset with bank number %d and preset number %d in SoundFont %d",
                          bank_num, preset_num, sfont_id);
    }
    korvel_channel_t* channel = synth->channel[chan];
    channel->sfontnum = sfont_id;
    channel->banknum = bank_num;
    channel->bank_numbered = 1;
    channel->prognum = preset_num;
    korvel_channel_set_preset(channel, preset);
    return 0;
}

int korvel_synth_program_select2(korvel_synth_t* synth, int chan, const char* sfont_name, unsigned int bank_num,
                                 unsigned int preset_num)
{
    if (!channel_ok(synth, chan)) {
        return korvel_log(KORVEL_ERR, "Channel number out of range (chan=%d)", chan);
    }
    // The sound font is looked up by name here only for its numeric id, which the channel stores;
    // the preset is fetched by name below.
    korvel_sfont_t* sfont = korvel_synth_get_sfont_by_name(synth, sfont_name);
    if (sfont == nullptr) {
        return korvel_log(KORVEL_ERR, "Could not find SoundFont %s", sfont_name);
    }
    korvel_preset_t* preset = korvel_synth_get_preset2(synth, sfont_name, bank_num, preset_num);
    if (preset == nullptr) {
        return korvel_log(KORVEL_ERR, "There is no preset with bank number %d and preset number %d in SoundFont %s",
                          bank_num, preset_num, sfont_name);
    }
    korvel_channel_t* channel = synth->channel[chan];
    channel->sfontnum = sfont->id;
    channel->banknum = bank_num;
    channel->bank_numbered = 1;
    channel->prognum = preset_num;
    korvel_channel_set_preset(channel, preset);
    return 0;
}

} // extern "C"
