#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/synth/ControllerReset.h"

// What each of the sixteen MIDI channels holds, as the channel messages given to take() leave the synthesizer: the
// value of every controller 0 to 119 as the synthesizer stores it (its modulators may read any of them), the bank the
// program was chosen with and the program, the bank select waiting for the next program change (which "reset all
// controllers" keeps, though it clears controllers 0 and 32 as it clears every other), the
// pitch bend, the registered parameters 0 (bend range), 1 (fine tuning) and 2 (coarse tuning) as data entry,
// increment and decrement set them, the channel's generator offsets that non-registered parameter 120 set, and which
// parameter data entry goes to. Key and channel pressure are not held: the synthesizer passes over them; nor are
// the per-note parameters (MSB 20 to 31), which act on the voices sounding at the time and leave nothing behind. A
// new object holds what the synthesizer holds after "reset all controllers" (controller 121) and program 0 on bank 0.
//
// It is the one place that knows how to interrupt what a channel plays and how to give a channel back what it
// held: every player and mixer that stops, pauses, moves, mutes or loops a song silences and restores through it.
// Silencing lifts the pedals before the notes are released, so that nothing hangs under a pedal; restoring resets
// the channel's controllers and sends every value that differs from what the reset left, the pedal last.
//
// Each value also carries whether a message set it, so that what a song sets from its start to some place can be
// laid over the state the song started from (overlay()).
//
// Threads: plain data; the templates call send on the caller's thread and never allocate.
class ChannelStates {
public:
    static constexpr int kChannels = 16;
    static constexpr std::uint16_t kAllChannels = 0xFFFF;
    // Controllers 0 to 119 hold values; 120 to 127 are channel mode messages.
    static constexpr int kControllers = 120;
    // The synthesizer's generators, which non-registered parameter 120 reaches by number.
    static constexpr int kGenerators = 106;

    struct Channel {
        enum Field : std::uint16_t {
            kProgram = 1 << 0,
            // The bank the program was chosen with came from a bank select of the messages taken (not from the
            // bank select waiting before them).
            kChosenBankMSB = 1 << 1,
            kChosenBankLSB = 1 << 2,
            kBend = 1 << 3,
            kSelection = 1 << 4,
            kBendRange = 1 << 5,
            kFineTune = 1 << 6,
            kCoarseTune = 1 << 7,
            kGenerators = 1 << 8,
            kWaitingBankMSB = 1 << 9,
            kWaitingBankLSB = 1 << 10,
        };
        // Controller values as the synthesizer stores them: as last sent, or as the last reset left them.
        std::array<std::uint8_t, kControllers> controllers = resetControllers();
        // The bank select the next program change takes: controllers 0 and 32 as last sent, whatever reset since.
        std::uint8_t waitingBankMSB = 0;
        std::uint8_t waitingBankLSB = 0;
        // The bank the present program was chosen with, and the program.
        std::uint8_t bankMSB = 0;
        std::uint8_t bankLSB = 0;
        std::uint8_t program = 0;
        std::uint16_t bend = 8192;
        // Data entry goes to the registered parameter that controllers 101 and 100 name; otherwise to the
        // non-registered one of controllers 99 and 98, whose generator number for parameter 120 is generatorSelect.
        bool registered = false;
        std::int16_t generatorSelect = 0;
        std::array<std::uint8_t, 2> bendRange = {2, 0};  // semitones, cents
        std::uint16_t fineTune = 8192;                   // 14-bit data, 8192 in tune
        std::uint8_t coarseTune = 64;                    // semitones + 64
        // 14-bit data of the generator offsets set since the last reset (those of generatorsSet).
        std::array<std::uint16_t, kGenerators> generators{};
        std::bitset<kGenerators> generatorsSet;
        // Controllers and fields a message set since construction.
        std::bitset<kControllers> controllersSet;
        std::uint16_t set = 0;

        bool pedalDown() const noexcept { return controllers[kSustain] >= 64; }

        // The controller values after "reset all controllers", by the synthesizer's own rule.
        static constexpr std::array<std::uint8_t, kControllers> resetControllers() noexcept {
            std::array<std::uint8_t, kControllers> values{};
            for (std::size_t controller = 0; controller < values.size(); ++controller) {
                values[controller] = static_cast<std::uint8_t>(synth::kControllersAfterReset[controller]);
            }
            return values;
        }
    };

    // Applies one message (status byte first). Messages that change nothing kept here are ignored; "reset all
    // controllers" sets every controller, the bend and the parameters back as the synthesizer does, and keeps the
    // waiting bank select.
    void take(const std::uint8_t* bytes, std::size_t length) noexcept;
    void take(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
        const std::uint8_t bytes[3] = {status, data1, data2};
        take(bytes, 3);
    }
    // Every value that partial's messages set replaces this one's. A program partial chose without a bank select of
    // its own takes this state's waiting bank select. The generator offsets go over whole (a start state holds none).
    void overlay(const ChannelStates& partial) noexcept;
    // The channels whose bit is set in mask: back to the state of a new object.
    void clear(std::uint16_t mask) noexcept;
    // The channels whose bit is set in mask: as other holds them.
    void adopt(const ChannelStates& other, std::uint16_t mask) noexcept;

    const Channel& channel(int index) const noexcept { return channels_[static_cast<std::size_t>(index)]; }

    // The sustain pedal value a message of the channel leaves (controller 64 sets it, "reset all controllers" lifts
    // it); nothing for a message that leaves the pedal as it was.
    static std::optional<std::uint8_t> pedalSetBy(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

    // Lifts the sustain pedal of every channel in mask: the first step of silencing, before the notes are released.
    template <typename Send>
    static void liftPedals(std::uint16_t mask, Send&& send) noexcept {
        forEach(mask, [&](std::uint8_t channel) { send(static_cast<std::uint8_t>(0xB0 | channel), kSustain, 0); });
    }
    // "All notes off" on every channel in mask: the last step of silencing, after the notes the caller knows of.
    template <typename Send>
    static void notesOff(std::uint16_t mask, Send&& send) noexcept {
        forEach(mask, [&](std::uint8_t channel) { send(static_cast<std::uint8_t>(0xB0 | channel), kAllNotesOff, 0); });
    }
    // Puts the pedal of every channel in mask that holds it down back down.
    template <typename Send>
    void restorePedals(std::uint16_t mask, Send&& send) const noexcept {
        forEach(mask, [&](std::uint8_t channel) {
            const Channel& state = channels_[channel];
            if (state.pedalDown()) send(static_cast<std::uint8_t>(0xB0 | channel), kSustain, state.controllers[kSustain]);
        });
    }
    // Gives every channel in mask all that it holds: "reset all controllers", the bank the program was chosen with
    // and the program, the bank select waiting for the next program change (and a second reset where the channel
    // holds controllers 0 and 32 cleared under it, then those not cleared), every controller, the bend, the
    // registered parameters and the generator offsets that differ from what the reset left, the parameter selection,
    // then the pedal.
    template <typename Send>
    void restore(std::uint16_t mask, Send&& send) const noexcept {
        forEach(mask, [&](std::uint8_t channel) {
            restoreChannel(channel, [](void* context, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
                (*static_cast<Send*>(context))(status, data1, data2);
            }, &send);
        });
    }

    // Messages restore() sends at most for one channel: the reset, bank and program, the waiting bank select, the
    // second reset and the bank select controllers after it, the controllers other than the bank select, data
    // entry, pedal and parameter selection, the bend, the three
    // registered parameters, the generators (selection up to 99 in one step, above it in two), the null selection and
    // the data entry and step controllers' own values, the selection (registered, then non-registered summed in steps
    // of 10000, 1000, 100 and the rest, and its last step), the pedal.
    static constexpr std::size_t kRestoreMessages = 1 + 3 + 2 + 3 + (kControllers - 11) + 1 + (4 + 4 + 3) +
                                                    (100 * 4 + (kGenerators - 100) * 5) + 2 + 4 +
                                                    (2 + 1 + 3 + 9 + 9 + 1 + 1) + 1;

private:
    using SendFunction = void (*)(void* context, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    static constexpr std::uint8_t kSustain = 64;
    static constexpr std::uint8_t kAllNotesOff = 123;

    template <typename Each>
    static void forEach(std::uint16_t mask, Each&& each) noexcept {
        for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
            if ((mask >> channel & 1U) != 0) each(channel);
        }
    }
    void restoreChannel(std::uint8_t channel, SendFunction send, void* context) const noexcept;

    std::array<Channel, kChannels> channels_{};
};
