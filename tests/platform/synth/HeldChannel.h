#pragma once
// What the synthesizer itself holds for a channel, read from its channel record, and a synthesizer without a bank
// that takes channel messages as the platform's stand-in hands them over: the measure that tests of anything keeping
// or giving back channel state (the players' moves, stops and restores) compare with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/synth/LibraryLog.h"
#include "platform/synth/SynthMIDI.h"
#include "sampler/src/bank/korvel_gen.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/synth/korvel_synth.h"

namespace synth_test {

// Every controller as stored, the bend and its range, the tunings, the parameter selections (registered, and the
// generator number the non-registered one has summed, but for a per-note parameter's), the generator offsets, the bank select a program change took
// and the one waiting for the next, the bank number and the program.
struct HeldChannel {
    std::array<short, 128> controllers{};
    short bend = 0;
    short bendSemitones = 0;
    short bendCents = 0;
    short fineTune = 0;
    short coarseTune = 0;
    short registered = 0;
    short generatorSelect = 0;
    std::array<float, GEN_LAST> generators{};
    unsigned bank = 0;
    std::array<unsigned, 2> playedBank{};
    std::array<unsigned, 2> waitingBank{};
    unsigned program = 0;

    bool operator==(const HeldChannel&) const = default;

    static HeldChannel of(const korvel_channel_t& chan) {
        HeldChannel state;
        for (std::size_t c = 0; c < state.controllers.size(); ++c) state.controllers[c] = chan.cc[c];
        state.bend = chan.pitch_bend;
        state.bendSemitones = chan.pitch_wheel_sensitivity;
        state.bendCents = chan.bend_range_cents;
        state.fineTune = chan.fine_tune;
        state.coarseTune = chan.coarse_tune;
        state.registered = chan.rpn_select;
        // A per-note parameter (NRPN MSB 20 to 31) leaves its generator in the selection, where nothing reads it: the
        // selection only counts under another MSB.
        const bool perNote = chan.cc[99] >= 20 && chan.cc[99] <= 31;
        state.generatorSelect = perNote ? short{0} : chan.nrpn_select;
        for (std::size_t g = 0; g < state.generators.size(); ++g) state.generators[g] = chan.gen[g];
        state.bank = chan.banknum;
        state.playedBank = {chan.played_bank_msb, chan.played_bank_lsb};
        state.waitingBank = {chan.song_bank_msb, chan.song_bank_lsb};
        state.program = chan.prognum;
        return state;
    }

    // Each field that differs, as "name this/other".
    std::string differences(const HeldChannel& other) const {
        std::ostringstream out;
        for (std::size_t c = 0; c < controllers.size(); ++c) {
            if (controllers[c] != other.controllers[c]) out << " CC" << c << " " << controllers[c] << "/" << other.controllers[c];
        }
        for (std::size_t g = 0; g < generators.size(); ++g) {
            if (generators[g] != other.generators[g]) out << " gen" << g << " " << generators[g] << "/" << other.generators[g];
        }
        const auto field = [&](const char* name, long a, long b) {
            if (a != b) out << " " << name << " " << a << "/" << b;
        };
        field("bend", bend, other.bend);
        field("bend semitones", bendSemitones, other.bendSemitones);
        field("bend cents", bendCents, other.bendCents);
        field("fine", fineTune, other.fineTune);
        field("coarse", coarseTune, other.coarseTune);
        field("registered", registered, other.registered);
        field("generator select", generatorSelect, other.generatorSelect);
        field("bank", bank, other.bank);
        field("played bank MSB", playedBank[0], other.playedBank[0]);
        field("played bank LSB", playedBank[1], other.playedBank[1]);
        field("waiting bank MSB", waitingBank[0], other.waitingBank[0]);
        field("waiting bank LSB", waitingBank[1], other.waitingBank[1]);
        field("program", program, other.program);
        return out.str();
    }
};

// A synthesizer as the product runs it (its bank rule on), without a bank, every channel on program 0 as the
// stand-in starts them.
class MessageSynth {
public:
    MessageSynth() {
        synth::routeLibraryLog();
        settings_ = new_korvel_settings();
        synth_ = new_korvel_synth(settings_);
        korvel_synth_set_profile(synth_, &korvel_product_profile);
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            const std::uint8_t start[2] = {static_cast<std::uint8_t>(0xC0 | channel), 0};
            send(start, 2);
        }
    }
    ~MessageSynth() {
        delete_korvel_synth(synth_);
        delete_korvel_settings(settings_);
    }
    MessageSynth(const MessageSynth&) = delete;
    MessageSynth& operator=(const MessageSynth&) = delete;

    void send(const std::uint8_t* bytes, std::size_t length) { midi_.apply(synth_, bytes, length); }
    HeldChannel held(int channel) const { return HeldChannel::of(*synth_->channel[channel]); }

private:
    korvel_settings_t* settings_ = nullptr;
    korvel_synth_t* synth_ = nullptr;
    synth::SynthMIDI midi_;
};

}  // namespace synth_test
