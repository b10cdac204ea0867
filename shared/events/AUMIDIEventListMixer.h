#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audiounit/RenderEvent.h"
#include "platform/dispatch/HandoffRing.h"
#include "shared/events/ChannelFilter.h"
#include "shared/events/ChannelStates.h"
#include "shared/events/RenderEventBuffer.h"
#include "shared/events/AsideEventList.h"
#include "shared/events/VelocityTable.h"

// Merges the host's render events and the file player's into one time-ordered list for the synthesizer and the
// MIDI output: drops the notes of muted channels (everything else of a muted channel passes, so that the channel
// stays in step with the song and the host), optionally keeps only the notes of a note filter, remaps note-on
// velocity through a VelocityTable, and sets system messages aside in specialEvents.
//
// Muting a channel silences what it holds (ChannelStates): its pedal lifted, all its notes off, then its pedal put
// back as the song and host hold it, since the pedal messages that follow keep passing. Each mute or unmute written
// to the channel filter (main queue) takes effect at the start of the next mix, in order with those handed to
// mixEvents (automation, render thread), which take effect at their own sample time.
//
// Threads: mixEvents(), deallocateRealtimeEventListHead() and specialEvents on the render thread; they never
// allocate, lock or wait. The filter and table setters on the main queue; the render thread sees each change
// whole (per channel, per table entry, per note). setLogRing() only while no render call runs.
class AUMIDIEventListMixer : public ChannelFilter {
public:
    // Room for a cycle's events beside the file player's restore of every channel at its largest.
    static constexpr std::size_t kDefaultCapacityBytes =
        64 * 1024 + ChannelStates::kRestoreMessages * ChannelStates::kChannels * RenderEventBuffer::nodeBytes(3);

    // capacityBytes: storage for one output list; events beyond it are dropped and counted.
    explicit AUMIDIEventListMixer(std::size_t capacityBytes = kDefaultCapacityBytes);

    // All channels pass, the default velocity table, and every note 0 to 127 in the note filter.
    void reset() override;

    VelocityTable velocities() const noexcept;
    // Replaces the whole velocity table.
    void setVelocities(const VelocityTable& values) noexcept;

    // Notes that pass while note split is on, ascending.
    std::vector<std::uint8_t> notes() const;
    // The note filter becomes index, index + channels, index + 2 * channels, ... up to 127 (none when index is above
    // 127). Returns false and changes nothing when channels is below 1 or index below 0.
    bool makeNoteFilter(int channels, int index) noexcept;

    // Merges the lists starting at ev1 (the host's) and ev2 (the file player's), either may be null, adding offset1
    // or offset2 to the sample times. Entries that are not MIDI (types 8 and 9) and messages without a status byte
    // are skipped; system messages go to specialEvents at their own time (one that finds no room there is dropped
    // with a line in the log ring); with noteSplit only notes of the note filter pass. The result is sorted by time,
    // stably (host before file at equal times), carries cable 0, and stays valid until the next call or
    // deallocateRealtimeEventListHead(); null when nothing passes. Frees the previous result first.
    // muteChanges: mutes and unmutes that take effect at their time (offsets not added), in time order; the channel
    // filter follows them. Events at the time of a change are taken as after it.
    struct MuteChange {
        AUEventSampleTime time = 0;
        std::uint8_t channel = 0;
        bool muted = false;
    };
    const AURenderEvent* mixEvents(const AURenderEvent* ev1, const AURenderEvent* ev2, std::int64_t offset1,
                                   std::int64_t offset2, bool noteSplit,
                                   std::span<const MuteChange> muteChanges = {}) noexcept;

    // Frees the last result.
    void deallocateRealtimeEventListHead() noexcept;

    // The render thread's hand-off ring that carries the mixer's warnings to the main queue; without one (null, the
    // start value) the warnings are not logged.
    void setLogRing(dispatch::HandoffRing* ring) noexcept { logRing_ = ring; }

    // Events dropped because the output storage was full, since construction. Any thread.
    std::uint64_t droppedCount() const noexcept { return output_.droppedCount(); }

    // System messages of both lists, appended by mixEvents; the reader (the render block) empties it.
    AsideEventList specialEvents;

private:
    void mixList(const AURenderEvent* list, std::int64_t offset, bool noteSplit, bool fromHost) noexcept;
    // Takes the filter's changes since the last mix and the automated ones; silences every channel muted.
    void applyMutes(const AURenderEvent* ev1, const AURenderEvent* ev2, std::int64_t offset1,
                    std::int64_t offset2) noexcept;
    void silenceChannel(std::uint8_t channel, AUEventSampleTime time, std::uint8_t pedal) noexcept;
    // The pedal of channel as the song and the host hold it just before time: as the last message that sets or
    // lifts it left it (ChannelStates::pedalSetBy), "reset all controllers" and the panic's included.
    std::uint8_t pedalBefore(std::uint8_t channel, AUEventSampleTime time, const AURenderEvent* ev1,
                             const AURenderEvent* ev2, std::int64_t offset1, std::int64_t offset2) const noexcept;
    bool mutedAt(std::uint8_t channel, AUEventSampleTime time) const noexcept;
    bool notePasses(std::uint8_t note) const noexcept;

    std::array<std::atomic<std::uint8_t>, 128> velocities_;
    std::array<std::atomic<std::uint64_t>, 2> noteMask_;
    RenderEventBuffer output_;
    dispatch::HandoffRing* logRing_ = nullptr;
    // Render thread: the channels muted at the start of the mix, the filter's writes last taken, the automated
    // changes of the mix, and each channel's pedal as the last mix left it.
    std::uint16_t muted_ = 0;
    std::array<std::uint32_t, 16> takenWrites_{};
    std::span<const MuteChange> muteChanges_;
    std::array<std::uint8_t, 16> pedals_{};
    static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};
