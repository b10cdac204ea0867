/*
 * Turns a set-tempo meta record into a playback speed factor. A record shorter than nine bytes, or
 * one without the meta status and set-tempo type, gives no factor. Otherwise bytes 6 to 8 form a
 * product, which is divided by the product at factor one and clamped to the allowed range.
 */
#include "Orvo_Tunedeck_Extension/audiounit/TempoMarkerFactor.h"

#include <algorithm>
#include <cstdint>

#include "shared/events/MIDIBytes.h"
#include "shared/midievents/MIDIConstants.h"
#include "shared/musicsequence/TempoMarker.h"

namespace {

constexpr std::uint32_t kMarkerBytes = 9;
// tempo × 500000 at 120 beats per minute: the product that stands for a factor of 1.
constexpr double kProductAtFactorOne = 60000000.0;

}  // namespace

std::optional<double> tempoFactorFromMarker(const AUMIDIEvent& record) noexcept {
    const std::uint8_t* bytes = midiBytes(record);
    if (record.length < kMarkerBytes || bytes[0] != STATUS_META || bytes[1] != META_SETTEMPO) {
        return std::nullopt;
    }
    const double product = static_cast<double>((std::uint32_t{bytes[6]} << 24) | (std::uint32_t{bytes[7]} << 16) |
                                                (std::uint32_t{bytes[8]} << 8));
    // Example: a product of 60,000,000 gives 1.0, and 120,000,000 gives 2.0 before the clamp.
    return std::clamp(product / kProductAtFactorOne, kSlowestTempoFactor, kFastestTempoFactor);
}
