/*
 * Prepares one loaded song for playback and answers lookups about it. prepare() walks the sorted
 * events once: every kStateInterval events it saves a snapshot of the channel state held so far,
 * it records each tempo marker with its clamped factor, and it builds a bitmask of the channels
 * used, from which the release messages come. prepare() must run once the events are final and
 * before any query. statesBefore() starts from the nearest snapshot and replays only the events
 * after it, while the tempo and sample-time lookups binary search tables kept in index order.
 * copyEvent() is a standalone helper that duplicates one event and can move it to another channel.
 */
#include "shared/playback/SequencerSong.h"

#include <algorithm>
#include <cstdint>

#include "platform/musicsequence/SongSchedule.h"
#include "shared/midievents/MIDIConstants.h"
#include "shared/musicsequence/TempoMarker.h"

namespace {

// A tempo marker's record holds its tempo in beats per minute as its duration.
bool isTempoMarker(const AUMIDIEventEx& event) noexcept {
    return event.length() >= 2 && event.data()[0] == STATUS_META && event.data()[1] == META_SETTEMPO &&
           event.duration > 0.0;
}

}  // namespace

void SequencerSong::prepare() {
    tempoChanges.clear();
    states.clear();
    states.reserve(events.size() / kStateInterval + 1);
    std::uint16_t channels = 0;
    ChannelStates held;
    for (std::size_t index = 0; index < events.size(); ++index) {
        // The snapshot is taken before this event is applied, so states[k] covers the events
        // before k × kStateInterval; for example, states[2] holds what events 0 to 2047 set.
        if (index % kStateInterval == 0) states.push_back(held);
        const AUMIDIEventEx& event = *events[index];
        const std::uint8_t status = event.length() > 0 ? event.data()[0] : 0;
        // Only channel messages (0x80 to 0xEF) change the held state; system and meta records are
        // skipped.
        if (status >= 0x80 && status < 0xF0) {
            held.take(event.data(), event.length());
            // The low nibble is the channel: a status of 0x93 sets bit 3.
            channels |= static_cast<std::uint16_t>(1U << (status & 0x0F));
        } else if (isTempoMarker(event)) {
            // A marker at twice kTempoAtFactorOne gives 2.0, and out-of-range tempi are pinned to
            // the slowest or fastest factor.
            const double factor =
                std::clamp(event.duration / kTempoAtFactorOne, kSlowestTempoFactor, kFastestTempoFactor);
            tempoChanges.push_back({index, factor});
        }
    }
    // With no events the loop pushes nothing, so one empty snapshot is added to give later reads a
    // base.
    if (states.empty()) states.push_back(held);
    channelMask = channels;
    releases.clear();
    for (const auto& message : musicsequence::releaseMessages(channels, false)) {
        releases.push_back(message);
    }
}

ChannelStates SequencerSong::statesBefore(std::size_t index) const noexcept {
    if (states.empty()) return {};
    index = std::min(index, events.size());
    // The clamp keeps from within the snapshots at the song's end: with 2048 events, index 2048
    // gives from = 1 and replays events 1024 to 2047.
    const std::size_t from = std::min(index / kStateInterval, states.size() - 1);
    ChannelStates held = states[from];
    for (std::size_t at = from * kStateInterval; at < index; ++at) {
        const AUMIDIEventEx& event = *events[at];
        if (event.length() > 0 && event.data()[0] >= 0x80 && event.data()[0] < 0xF0) {
            held.take(event.data(), event.length());
        }
    }
    return held;
}

double SequencerSong::tempoFactorAt(std::size_t index) const noexcept {
    // This relies on prepare() filling tempoChanges in ascending index order; found is the first
    // change at or after index.
    const auto found = std::partition_point(tempoChanges.begin(), tempoChanges.end(),
                                            [index](const TempoChange& change) { return change.index < index; });
    // Only an exact index match counts; a marker whose tempo was not usable has no entry, so it
    // reads as 0.
    return found != tempoChanges.end() && found->index == index ? found->factor : 0.0;
}

double SequencerSong::tempoFactorBefore(std::size_t index) const noexcept {
    const auto found = std::partition_point(tempoChanges.begin(), tempoChanges.end(),
                                            [index](const TempoChange& change) { return change.index < index; });
    // The change before found applies; with changes at 10 and 50, index 50 gives the factor set at
    // 10.
    return found == tempoChanges.begin() ? 1.0 : (found - 1)->factor;
}

std::size_t SequencerSong::firstIndexAtOrAfter(AUEventSampleTime sampleTime) const noexcept {
    // This needs events sorted by sample time; equal times return the first of them.
    const auto found = std::partition_point(events.begin(), events.end(), [sampleTime](const auto& event) {
        return event->pEvent()->eventSampleTime < sampleTime;
    });
    return static_cast<std::size_t>(found - events.begin());
}

std::shared_ptr<AUMIDIEventEx> copyEvent(const AUMIDIEventEx& event, std::uint8_t channel) {
    const AUMIDIEvent header = event.event();
    auto copy = std::make_shared<AUMIDIEventEx>(header.eventType, event.data(), event.length(), header.eventSampleTime);
    // setEvent() writes the whole original header over the one the constructor built.
    copy->setEvent(header);
    copy->id = event.id;
    copy->beats = event.beats;
    copy->duration = event.duration;
    copy->meta = event.meta;
    const std::uint8_t status = event.length() > 0 ? event.data()[0] : 0;
    // The default channel of 16 leaves the status unchanged; with channel 5, a status of 0x93
    // becomes 0x95.
    if (channel < 16 && status >= 0x80 && status <= 0xEF) {
        copy->data()[0] = static_cast<std::uint8_t>((status & 0xF0) + channel);
    }
    return copy;
}
