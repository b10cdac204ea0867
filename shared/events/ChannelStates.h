#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What each of the sixteen MIDI channels holds, as the channel messages given to take() leave it: bank and program,
// modulation, volume, pan, expression, the sustain pedal, the pitch bend, the selected registered parameter and the
// values of registered parameters 0 (bend range), 1 (fine tuning) and 2 (coarse tuning). A new object holds what
// the synthesizer holds after "reset all controllers" (controller 121) and program 0 on bank 0.
//
// It is the one place that knows how to interrupt what a channel plays and how to give a channel back what it
// held: every player and mixer that stops, pauses, moves, mutes or loops a song silences and restores through it.
// Silencing lifts the pedals before the notes are released, so that nothing hangs under a pedal; restoring sends
// every value the channel holds, the pedal last.
//
// Each value also carries whether a message set it, so that what a song sets from its start to some place can be
// laid over the state the song started from (overlay()).
//
// Threads: plain data; the templates call send on the caller's thread and never allocate.
class ChannelStates {
public:
    static constexpr int kChannels = 16;
    static constexpr std::uint16_t kAllChannels = 0xFFFF;

    struct Channel {
        enum Field : std::uint16_t {
            kBankMSB = 1 << 0,
            kBankLSB = 1 << 1,
            kProgram = 1 << 2,
            kModulation = 1 << 3,
            kVolume = 1 << 4,
            kPan = 1 << 5,
            kExpression = 1 << 6,
            kSustain = 1 << 7,
            kBend = 1 << 8,
            kSelection = 1 << 9,
            kBendRange = 1 << 10,
            kFineTune = 1 << 11,
            kCoarseTune = 1 << 12,
        };
        std::uint8_t bankMSB = 0;
        std::uint8_t bankLSB = 0;
        std::uint8_t program = 0;
        std::uint8_t modulation = 0;
        std::uint8_t volume = 127;
        std::uint8_t pan = 64;
        std::uint8_t expression = 127;
        std::uint8_t sustain = 0;
        std::uint16_t bend = 8192;
        // The registered parameter data entry goes to; 127, 127 for none.
        std::uint8_t selectionMSB = 127;
        std::uint8_t selectionLSB = 127;
        std::array<std::uint8_t, 2> bendRange = {2, 0};  // semitones, cents
        std::array<std::uint8_t, 2> fineTune = {64, 0};
        std::uint8_t coarseTune = 64;
        // Fields a message set since construction.
        std::uint16_t set = 0;

        bool pedalDown() const noexcept { return sustain >= 64; }
    };

    // Applies one message (status byte first). Messages that change nothing kept here are ignored; "reset all
    // controllers" sets every controller, the bend and the registered parameters back as the synthesizer does.
    void take(const std::uint8_t* bytes, std::size_t length) noexcept;
    void take(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
        const std::uint8_t bytes[3] = {status, data1, data2};
        take(bytes, 3);
    }
    // Every field that partial's messages set replaces this one's.
    void overlay(const ChannelStates& partial) noexcept;
    // The channels whose bit is set in mask: back to the state of a new object.
    void clear(std::uint16_t mask) noexcept;
    // The channels whose bit is set in mask: as other holds them.
    void adopt(const ChannelStates& other, std::uint16_t mask) noexcept;

    const Channel& channel(int index) const noexcept { return channels_[static_cast<std::size_t>(index)]; }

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
            if (state.pedalDown()) send(static_cast<std::uint8_t>(0xB0 | channel), kSustain, state.sustain);
        });
    }
    // Gives every channel in mask all that it holds: bank and program, the controllers, the bend, the registered
    // parameters and their selection, then the pedal.
    template <typename Send>
    void restore(std::uint16_t mask, Send&& send) const noexcept {
        forEach(mask, [&](std::uint8_t channel) {
            const Channel& state = channels_[channel];
            const auto control = static_cast<std::uint8_t>(0xB0 | channel);
            send(control, 0, state.bankMSB);
            send(control, 32, state.bankLSB);
            send(static_cast<std::uint8_t>(0xC0 | channel), state.program, 0);
            send(control, 1, state.modulation);
            send(control, 7, state.volume);
            send(control, 10, state.pan);
            send(control, 11, state.expression);
            send(static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(state.bend & 0x7F),
                 static_cast<std::uint8_t>(state.bend >> 7));
            const auto registered = [&](std::uint8_t number, std::uint8_t msb, std::uint8_t lsb) {
                send(control, kRegisteredMSB, 0);
                send(control, kRegisteredLSB, number);
                send(control, kDataEntryMSB, msb);
                send(control, kDataEntryLSB, lsb);
            };
            registered(0, state.bendRange[0], state.bendRange[1]);
            registered(1, state.fineTune[0], state.fineTune[1]);
            registered(2, state.coarseTune, 0);
            send(control, kRegisteredMSB, state.selectionMSB);
            send(control, kRegisteredLSB, state.selectionLSB);
            send(control, kSustain, state.sustain);
        });
    }

    // Messages restore() sends at most for one channel.
    static constexpr std::size_t kRestoreMessages = 23;

private:
    static constexpr std::uint8_t kSustain = 64;
    static constexpr std::uint8_t kAllNotesOff = 123;
    static constexpr std::uint8_t kRegisteredMSB = 101;
    static constexpr std::uint8_t kRegisteredLSB = 100;
    static constexpr std::uint8_t kDataEntryMSB = 6;
    static constexpr std::uint8_t kDataEntryLSB = 38;

    template <typename Each>
    static void forEach(std::uint16_t mask, Each&& each) noexcept {
        for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
            if ((mask >> channel & 1U) != 0) each(channel);
        }
    }
    void control(Channel& state, std::uint8_t controller, std::uint8_t value) noexcept;
    void dataEntry(Channel& state, bool msb, std::uint8_t value) noexcept;

    std::array<Channel, kChannels> channels_{};
};
