#pragma once
// A model-based check of the instrument against its host: seeded random sequences of host actions, a small model of
// what must hold after each, and shrinking of a failing sequence to the shortest that still fails.
//
// What the model holds the unit to after every action:
// - the newest write of every parameter stands in the tree once the main queue has run (writes from the main queue
//   and host automation in the render, in the order they were made);
// - the synthesizer plays the tree's volume, pan, banks and program on every channel from the unit's allocation on
//   (a fresh unit plays the tree's start values) and after the next render, unless host MIDI (or a song, or panic)
//   changed that setting since the tree last set it;
// - no note starts on a muted channel: a write mutes from the next render on, automation from its own frame;
// - nothing sounds 2 s after a reset, a stop or a pause of the file player, a change of sound set (or after the end
//   of a song that plays on past it), or a mute of every channel (by writes or by automation), whatever the pedals
//   hold; where the synthesizer renders below 44,100 Hz the reverb rings longer, and all but the reset wait as much
//   longer;
// - a song ends within its length, whatever rates the unit was allocated at since it was loaded;
// - the recorder holds every note the render sent while it recorded;
// - a full state restored into a new unit holds the same tree, and two units restored from it render the same
//   samples; so does the unit itself while it holds nothing the state leaves out (host MIDI, notes, a song played,
//   another sound set or rate);
// - no render call allocates once warmed up.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace unit_test {

struct HostAction {
    enum class Kind {
        write,        // setParameter on the main queue
        automate,     // a parameter event in the next render's list
        hostMIDI,     // a MIDI message in the next render's list
        note,         // a note on through the control interface
        render,       // render cycles of random sizes
        drain,        // the main queue runs
        savePreset,
        loadPreset,
        fullState,    // read and written back into the same unit
        restoreCopy,  // the full state into new units
        soundSet,
        songStart,
        songStop,
        recorderStart,
        recorderStop,
        reset,
        reallocate,
        panic,
        pedal,           // host MIDI: the pedal down, a note played and released under it
        songPause,
        songContinue,
        muteEverything,  // every channel muted (count 1: by automation), checked, and unmuted the same way
        songLoad,        // the song read from a file, which sends the tree again
    };
    Kind kind = Kind::render;
    int channel = 0;
    int group = 0;  // which per-channel parameter: 0 level, 1 pan, 2 bank MSB, 3 bank LSB, 4 program, 5 mute
    float value = 0.0f;
    std::uint8_t bytes[3] = {};
    int count = 1;             // render cycles, preset number, sound-set row
    std::uint32_t frames = 0;  // render cycle size (reallocate: the maximum)
    double rateHz = 48000.0;

    std::string describe() const;
};

struct ModelFigures {
    std::uint64_t actions = 0;
    std::uint64_t renderCycles = 0;
    std::uint64_t checks = 0;
    std::uint64_t soundingCycles = 0;  // render cycles with a peak over 1e-3: without a sound bank, none
};

// count actions of seed.
std::vector<HostAction> hostActions(std::uint64_t seed, int count);
// count actions of seed among those the full state carries: mutes and other writes and automation, renders, song
// loads, presets and restores.
std::vector<HostAction> stateActions(std::uint64_t seed, int count);

// Runs the actions on a new unit; the first broken promise, naming the action, or none.
std::optional<std::string> runHostActions(const std::vector<HostAction>& actions, ModelFigures& figures);

// The shortest sequence found (by removing stretches and single actions) that still breaks a promise.
std::vector<HostAction> shrinkHostActions(std::vector<HostAction> actions);

}  // namespace unit_test
