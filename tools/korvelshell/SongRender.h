// Rendering a standard MIDI file offline: the song's messages go to the synthesizer between the renderer's pulls,
// each at its own frame, at the tempo the file gives.
//
// Thread contract: one thread, the one that drives the synthesizer and the renderer.
#pragma once

#include "tools/korvelshell/OfflineRender.h"

#include <functional>
#include <string>

namespace korvelshell {

// Plays the file at path through the synthesizer into render: its channel and system-exclusive messages at their
// frames and in the order the host application sends them, each taken as the instrument's synthesizer takes it
// (which passes pressure over), up to the song's end, which releases every note and pedal
// (musicsequence::scheduleSong); then the tail until the output has stayed quiet (at most MAX_TAIL_SECONDS). A file the host application would refuse is refused here too. False, with the
// reason in error, when the file cannot be read or the audio cannot be written.
// beforeFirstFrame is called once the song is read, before its messages are ordered, with the time of the song's
// end in seconds (the tail after it lasts at most MAX_TAIL_SECONDS); returning false, with error set, ends the render
// before its first frame. It must refuse a song whose frames a long does not count.
using SongLengthCheck = std::function<bool(double songSeconds, std::string& error)>;
bool renderSong(korvel_synth_t* synth, OfflineRender& render, const std::string& path, std::string& error,
                const SongLengthCheck& beforeFirstFrame);

constexpr double MAX_TAIL_SECONDS = 30.0;

// The volume (controller 7) the product's channels start at: its channel level 0.79 of 127, as General MIDI devices
// start them; the library alone starts them at 127.
constexpr int START_VOLUME = 100;

// Puts every channel on the first program of its bank (the drum channel on its first kit) at START_VOLUME, where a
// General MIDI song expects its channels and the product's synthesizer starts them: the library alone starts
// channel n on program n.
void startOnFirstPrograms(korvel_synth_t* synth);

} // namespace korvelshell
