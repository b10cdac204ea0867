#pragma once
// A MIDI message a unit or render block sent through its MIDI output, as a test's recording output keeps it.

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/audiounit/RenderEvent.h"

namespace unit_test {

struct SentMessage {
    AUEventSampleTime time;
    std::uint8_t cable;
    std::vector<std::uint8_t> bytes;
    bool operator==(const SentMessage&) const = default;
};

inline void PrintTo(const SentMessage& message, std::ostream* out) {
    *out << message.time << " cable " << int{message.cable} << ":" << std::hex;
    for (const std::uint8_t byte : message.bytes) *out << ' ' << int{byte};
    *out << std::dec;
}

}  // namespace unit_test
