#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audiounit/RenderEvent.h"
#include "shared/events/AUMIDIEventEx.h"
#include "shared/events/ChannelStates.h"

// One loaded song as the file player schedules it: the sample-timed events sorted by sample time (tempo markers
// included), never changed once built. A new song is built for every load, channel rewrite or reconversion, and
// handed to the render thread by pointer.
//
// Threads: built on the main queue; afterwards read by any thread, the render thread included (reads never
// allocate).
struct SequencerSong {
    using Events = std::vector<std::shared_ptr<AUMIDIEventEx>>;
    using Message = std::array<std::uint8_t, 3>;

    // A tempo marker of the song: the event at index sets the tempo factor (tempo / 120, within 0.1 to 10.0).
    struct TempoChange {
        std::size_t index = 0;
        double factor = 1.0;
    };

    // Identifies the song among those the player built; 1 for the first.
    std::uint64_t generation = 0;
    Events events;
    // Filled by prepare(): the song's tempo markers whose record holds their tempo, in the song's order.
    std::vector<TempoChange> tempoChanges;
    // Filled by prepare(): what lets go of everything the song may hold on the channels it uses (pedals up, all
    // notes off), for a jump to another place of the song.
    std::vector<Message> releases;
    // Filled by prepare(): the channels the song's channel messages use (bit n: channel n).
    std::uint16_t channelMask = 0;
    // Filled by prepare(): what the song's channel messages before event k × kStateInterval set, for each k.
    std::vector<ChannelStates> states;
    static constexpr std::size_t kStateInterval = 1024;

    // Builds tempoChanges and releases from the final events. Main queue.
    void prepare();
    // What the song's channel messages before the event at index set (ChannelStates::overlay() lays it over the
    // state the song started from). Reads at most kStateInterval events; never allocates.
    ChannelStates statesBefore(std::size_t index) const noexcept;
    // The tempo factor the marker at index sets; 0 when the event there sets none.
    double tempoFactorAt(std::size_t index) const noexcept;
    // The tempo factor in force just before the event at index: that of the last tempo change before it, 1 (120 beats
    // per minute) before the first.
    double tempoFactorBefore(std::size_t index) const noexcept;

    std::size_t size() const noexcept { return events.size(); }
    bool empty() const noexcept { return events.empty(); }
    AUEventSampleTime sampleTimeAt(std::size_t index) const noexcept { return events[index]->pEvent()->eventSampleTime; }
    // Sample time of the last event; 0 without events.
    AUEventSampleTime lastSampleTime() const noexcept { return empty() ? 0 : sampleTimeAt(size() - 1); }
    // Beat position of the last event; 0 without events.
    double lastBeats() const noexcept { return empty() ? 0.0 : events.back()->beats; }
    // Index of the first event at or after sampleTime; size() when there is none.
    std::size_t firstIndexAtOrAfter(AUEventSampleTime sampleTime) const noexcept;
};

// A new record with the bytes, header and bookkeeping of event; the status byte of a channel message (0x80 to 0xEF)
// moved to channel when channel is below 16.
std::shared_ptr<AUMIDIEventEx> copyEvent(const AUMIDIEventEx& event, std::uint8_t channel = 16);
