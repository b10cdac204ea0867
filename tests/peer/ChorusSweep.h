#pragma once
// What the synthesizer's chorus can do to a note between two plays of one song. Its sweep runs on with the frames the
// effects render, so after a move it stands at another point than on the straight play, and its delayed copies then
// add to a note or take from it otherwise. The figures come from the synthesizer itself (the default modulator of
// CC93, the product's reading of the chorus send, the chorus's voices, level, depth and speed), so that they follow
// any change there.

#include <vector>

namespace peertest {

// What of a note reaches the chorus, in thousandths of its voice, as the product's profile reads the send generator:
// what the bank writes for it on the profile's scale, with CC93 through the default modulator and an NRPN offset of
// the generator added, up to the profile's most, at the profile's gain.
double chorusSendThousandths(double bankSend, int controller93, double nrpnOffset);
// The most that reaches the chorus of any note.
double mostChorusSendThousandths();

// The most the chorus's copies of a voice sent at `send` thousandths add up to, as a share of the voice's signal:
// each voice of the chorus at its level, read through an interpolator whose taps add up to at most kChorusReadGain.
double chorusCopiesShare(double send);

// How far the sweep can move a note's peak at that send between two plays: the dry sound has at least the share
// kCentredPanGain of the voice on its louder side, so each play's peak lies between that share less and plus the
// copies' share. Infinite where the copies can outweigh the dry sound and so cancel the note.
double chorusSweepDecibels(double send);

// Where the copies can cancel the note, no bound on its peak holds, but its power over a stretch does once the sweep
// has moved the copies' delays on through it: for each tone from kLowestToneHz to kHighestToneHz, the power the dry
// share and the copies of a voice sent at `send` give, weighted by the note's power `envelope` (one value for each
// sweepStepSeconds() of the stretch, at most one period of the sweep), from every point of the sweep it may start
// at; the largest ratio of two such powers of one tone, in decibels. A note that holds several tones under one
// envelope moves by no more than its tone that moves most. Infinite for a stretch shorter than
// kLeastSweptSeconds, over which the sweep's points lie too far apart to find where the copies cancel a tone.
double chorusSweepPowerDecibels(double send, const std::vector<double>& envelope);
// The step of such an envelope: a point of the sweep.
double sweepStepSeconds();

// The dry sound's least share of a voice on the louder side of the pan.
constexpr double kCentredPanGain = 0.7065;
// What the chorus's five-point interpolator can make of a sample at most: its taps' magnitudes added up.
constexpr double kChorusReadGain = 1.3;
// The tones the power bound covers, and the most the interpolator passes of any of them (0.92 to 1.01 of it).
constexpr double kLowestToneHz = 20.0;
constexpr double kHighestToneHz = 12000.0;
constexpr double kChorusToneGain = 1.01;
// The shortest stretch the power bound holds over.
constexpr double kLeastSweptSeconds = 0.25;

}  // namespace peertest
