#pragma once

#include <bitset>
#include <cstdint>

// The channel settings the file player gives back to the synthesizer after its resets took them: per channel the
// last volume (controller 7), pan (10), bank select MSB (0) and LSB (32) and program change that were sent as
// settings. A stop resets every channel's controllers and program; the settings sent before it are then due again,
// and go out once, after the commands of the cycle, unless a newer one of the same kind went out after the reset.
//
// Threads: isSetting() on any thread; the rest on the render thread only (the player's engine). Nothing here
// allocates, locks or waits.
class KeptChannelSettings {
public:
    static constexpr int kKinds = 5;
    static constexpr int kChannels = 16;

    // Whether the message of status, data1 is one of the kept kinds.
    static bool isSetting(std::uint8_t status, std::uint8_t data1) noexcept { return kindOf(status, data1) >= 0; }

    // The message went out: it is the setting of its kind and channel from now on. Other messages are ignored.
    void sent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;
    // The message is the setting of its kind and channel from now on, though it did not go out this way: a setting
    // due stays due, so that a reset not yet followed by its settings is still followed by this one.
    void keep(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;
    // Whether any setting was sent so far.
    bool anyKept() const noexcept { return kept_.any(); }
    // The synthesizer's resets took every setting: all of them are due again.
    void lost() noexcept { due_ = kept_; }
    // The synthesizer started afresh, given what keep() took by its own road again: the settings sent are due again.
    void restarted() noexcept { due_ |= sentKinds_; }
    // Calls send(status, data1, data2) for every due setting, by kind in the order volume, pan, bank select MSB,
    // bank select LSB, program, channels in order; then none is due. The synthesizer takes a bank only with a
    // program change, so a bank that goes out brings its channel's kept program after it, due or not.
    template <typename Send>
    void sendDue(Send&& send) noexcept {
        if (due_.none()) return;
        bringProgramsAfterBanks();
        for (int index = 0; index < kKinds * kChannels; ++index) {
            if (due_.test(static_cast<std::size_t>(index))) {
                const Message message = messageOf(index);
                send(message.status, message.data1, message.data2);
            }
        }
        due_.reset();
    }

    // Calls send(status, data1, data2) for every setting kept, due or not, in the order of sendDue().
    template <typename Send>
    void forEachKept(Send&& send) const noexcept {
        for (int index = 0; index < kKinds * kChannels; ++index) {
            if (kept_.test(static_cast<std::size_t>(index))) {
                const Message message = messageOf(index);
                send(message.status, message.data1, message.data2);
            }
        }
    }

private:
    struct Message {
        std::uint8_t status;
        std::uint8_t data1;
        std::uint8_t data2;
    };

    static constexpr int kBankMSBKind = 2;
    static constexpr int kBankLSBKind = 3;
    static constexpr int kProgramKind = 4;

    // Keeps the setting; returns its index (kind × 16 + channel), or -1 for another message.
    int keepAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;
    // Makes the kept program of every channel with a due bank select due as well.
    void bringProgramsAfterBanks() noexcept;
    // The kind's place in the order of sendDue(), or -1.
    static int kindOf(std::uint8_t status, std::uint8_t data1) noexcept;
    // The message of the setting kept at index (kind × 16 + channel).
    Message messageOf(int index) const noexcept;

    std::bitset<kKinds * kChannels> kept_;
    std::bitset<kKinds * kChannels> sentKinds_;  // kept through sent()
    std::bitset<kKinds * kChannels> due_;
    std::uint8_t values_[kKinds * kChannels] = {};
};
