#pragma once
// What the instrument's synthesizer holds per channel, followed from the messages it was given (the render's mixed
// list, which is also what goes to MIDI out): volume, pan, the bank taken with the last program change and the
// program. The synthesizer takes a bank select only with the next program change; "reset all controllers" sets
// volume and pan back to 127 and 64; a synthesizer started afresh (a new library rate) has every channel at its
// start.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/audiounit/ParameterDataByte.h"

namespace unit_test {

struct SynthChannel {
    int volume = 127;
    int pan = 64;
    int program = 0;
    int bankMSB = 0;  // the bank of the program playing
    int bankLSB = 0;
    int pendingMSB = 0;  // bank selects waiting for a program change
    int pendingLSB = 0;
};

class SynthChannelModel {
public:
    void take(const std::vector<std::uint8_t>& bytes) { take(bytes.data(), bytes.size()); }
    void take(const std::uint8_t* bytes, std::size_t length) {
        if (length < 2) return;
        SynthChannel& channel = channels_[bytes[0] & 0x0F];
        const int type = bytes[0] & 0xF0;
        if (type == 0xC0) {
            channel.program = bytes[1];
            channel.bankMSB = channel.pendingMSB;
            channel.bankLSB = channel.pendingLSB;
        }
        if (type != 0xB0 || length < 3) return;
        switch (bytes[1]) {
            case 0: channel.pendingMSB = bytes[2]; break;
            case 32: channel.pendingLSB = bytes[2]; break;
            case 7: channel.volume = bytes[2]; break;
            case 10: channel.pan = bytes[2]; break;
            case 121:
                channel.volume = 127;
                channel.pan = 64;
                break;
            default: break;
        }
    }

    void restart() { channels_ = {}; }
    const SynthChannel& operator[](int channel) const { return channels_[static_cast<std::size_t>(channel)]; }

    // The rate the synthesizer's library runs at for an output rate: it restarts when that changes.
    static double libraryRateHz(double outputRateHz) {
        if (outputRateHz < 24000.0) return outputRateHz * 2.0;
        if (outputRateHz > 96000.0) return outputRateHz / 2.0;
        return outputRateHz;
    }

private:
    std::array<SynthChannel, 16> channels_{};
};

// The kinds of channel setting the tree and the synthesizer must agree on.
enum class SettingKind { volume, pan, bankMSB, bankLSB, program };
inline constexpr SettingKind kSettingKinds[] = {SettingKind::volume, SettingKind::pan, SettingKind::bankMSB,
                                                SettingKind::bankLSB, SettingKind::program};

inline const char* settingName(SettingKind kind) {
    constexpr const char* kNames[] = {"volume", "pan", "bank MSB", "bank LSB", "program"};
    return kNames[static_cast<int>(kind)];
}

// The tree's address of a setting of channel.
inline int64_t settingAddress(SettingKind kind, int channel) {
    constexpr int64_t kBases[] = {1032, 1048, 1064, 1080, 1096};
    return kBases[static_cast<int>(kind)] + channel;
}

inline int synthValue(const SynthChannel& channel, SettingKind kind) {
    switch (kind) {
        case SettingKind::volume: return channel.volume;
        case SettingKind::pan: return channel.pan;
        case SettingKind::bankMSB: return channel.bankMSB;
        case SettingKind::bankLSB: return channel.bankLSB;
        case SettingKind::program: return channel.program;
    }
    return -1;
}

// Where the tree and the synthesizer disagree, one line each; empty when they agree. The drum channel plays its kit
// whatever bank is selected, so its banks are not compared. skip(channel, kind) leaves a setting out.
template <typename Skip>
std::string treeDisagreements(OrvoTunedeck_AudioUnit& unit, const SynthChannelModel& synth, Skip&& skip) {
    std::ostringstream out;
    for (int channel = 0; channel < 16; ++channel) {
        for (const SettingKind kind : kSettingKinds) {
            const bool bank = kind == SettingKind::bankMSB || kind == SettingKind::bankLSB;
            if ((bank && channel == 9) || skip(channel, kind)) continue;
            const int tree = parameterDataByte(unit.getParameter(settingAddress(kind, channel)));
            const int played = synthValue(synth[channel], kind);
            if (tree != played) {
                out << "channel " << channel + 1 << " " << settingName(kind) << ": tree " << tree
                    << ", synthesizer " << played << "\n";
            }
        }
    }
    return out.str();
}

inline std::string treeDisagreements(OrvoTunedeck_AudioUnit& unit, const SynthChannelModel& synth) {
    return treeDisagreements(unit, synth, [](int, SettingKind) { return false; });
}

// The value whose data byte is byte.
constexpr float byteValue(int byte) { return (static_cast<float>(byte) + 0.5f) / 127.0f; }

}  // namespace unit_test
