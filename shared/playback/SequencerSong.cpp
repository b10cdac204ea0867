#include "shared/playback/SequencerSong.h"

#include <algorithm>
#include <cstdint>

#include "platform/musicsequence/SongSchedule.h"
#include "shared/midievents/MIDIConstants.h"

namespace {

constexpr double kBeatsPerMinuteAtFactorOne = 120.0;
constexpr double kMinimumFactor = 0.1;
constexpr double kMaximumFactor = 10.0;

// A tempo marker's record holds its tempo in beats per minute as its duration.
bool isTempoMarker(const AUMIDIEventEx& event) noexcept {
    return event.length() >= 2 && event.data()[0] == STATUS_META && event.data()[1] == META_SETTEMPO &&
           event.duration > 0.0;
}

}  // namespace

void SequencerSong::prepare() {
    tempoChanges.clear();
    std::uint16_t channels = 0;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const AUMIDIEventEx& event = *events[index];
        const std::uint8_t status = event.length() > 0 ? event.data()[0] : 0;
        if (status >= 0x80 && status < 0xF0) {
            channels |= static_cast<std::uint16_t>(1U << (status & 0x0F));
        } else if (isTempoMarker(event)) {
            const double factor =
                std::clamp(event.duration / kBeatsPerMinuteAtFactorOne, kMinimumFactor, kMaximumFactor);
            tempoChanges.push_back({index, factor});
        }
    }
    releases.clear();
    for (const auto& message : musicsequence::releaseMessages(channels, false)) {
        releases.push_back(message);
    }
}

double SequencerSong::tempoFactorAt(std::size_t index) const noexcept {
    const auto found = std::partition_point(tempoChanges.begin(), tempoChanges.end(),
                                            [index](const TempoChange& change) { return change.index < index; });
    return found != tempoChanges.end() && found->index == index ? found->factor : 0.0;
}

double SequencerSong::tempoFactorBefore(std::size_t index) const noexcept {
    const auto found = std::partition_point(tempoChanges.begin(), tempoChanges.end(),
                                            [index](const TempoChange& change) { return change.index < index; });
    return found == tempoChanges.begin() ? 1.0 : (found - 1)->factor;
}

std::size_t SequencerSong::firstIndexAtOrAfter(AUEventSampleTime sampleTime) const noexcept {
    const auto found = std::partition_point(events.begin(), events.end(), [sampleTime](const auto& event) {
        return event->pEvent()->eventSampleTime < sampleTime;
    });
    return static_cast<std::size_t>(found - events.begin());
}

std::shared_ptr<AUMIDIEventEx> copyEvent(const AUMIDIEventEx& event, std::uint8_t channel) {
    const AUMIDIEvent header = event.event();
    auto copy = std::make_shared<AUMIDIEventEx>(header.eventType, event.data(), event.length(), header.eventSampleTime);
    copy->setEvent(header);
    copy->id = event.id;
    copy->beats = event.beats;
    copy->duration = event.duration;
    copy->meta = event.meta;
    const std::uint8_t status = event.length() > 0 ? event.data()[0] : 0;
    if (channel < 16 && status >= 0x80 && status <= 0xEF) {
        copy->data()[0] = static_cast<std::uint8_t>((status & 0xF0) + channel);
    }
    return copy;
}
