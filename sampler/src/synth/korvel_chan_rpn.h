// The registered parameters of a channel: bend range (0), fine tuning (1) and coarse tuning (2), selected by
// controllers 101 and 100 and set by data entry (6, 38), increment (96) and decrement (97).
//
// All on the thread that renders and handles MIDI, between blocks.
#pragma once

#include "sampler/src/sys/korvel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The channel's selection when no registered parameter is selected: after a reset, or once an NRPN is selected.
enum { KORVEL_RPN_NONE = -1 };

// Controllers 101 and 100 as they stand name the selected parameter. Any number other than 0, 1 and 2 (the null
// parameter 127/127 among them) takes data entry and changes nothing.
void korvel_channel_rpn_select(korvel_channel_t* chan);
// Controller num (6, 38, 96 or 97) with value on the selected parameter; nothing without a selection.
// Data entry MSB sets the parameter's upper seven bits and clears its lower ones; LSB sets the lower seven;
// increment and decrement move the upper seven by one, within 0..127.
void korvel_channel_rpn_data(korvel_channel_t* chan, int num, int value);
// Every voice of the channel takes the channel's present fine and coarse tuning.
void korvel_channel_tune_voices(korvel_channel_t* chan);

#ifdef __cplusplus
}
#endif
