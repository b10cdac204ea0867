/*
 * Merges two render-event lists into one output buffer on each render call. mixEvents first
 * applies the mute state: the filter's writes since the last mix and the automated changes,
 * silencing each newly muted channel with events placed in the output. It then appends each list's
 * MIDI events with muting, the note filter and velocity remapping applied. Finally it folds the
 * automated changes into muted_ and recomputes each channel's pedal from the lists. muted_, the
 * writes taken and the pedals carry over between calls on the render thread, while the velocity
 * table and note mask are atomics the main queue writes and each event reads.
 */
#include "shared/events/AUMIDIEventListMixer.h"

#include "shared/events/MIDIBytes.h"
#include "shared/events/ChannelStates.h"
#include "platform/foundation/FixedLogLine.h"
#include "platform/foundation/Log.h"

AUMIDIEventListMixer::AUMIDIEventListMixer(std::size_t capacityBytes) : output_(capacityBytes) {
    // Sets every default: all channels passing, the default velocities and the full note filter.
    reset();
}

void AUMIDIEventListMixer::reset() {
    ChannelFilter::reset();
    setVelocities(kDefaultVelocityTable);
    // One channel starting at note 0 puts every note 0 to 127 in the filter.
    makeNoteFilter(1, 0);
}

VelocityTable AUMIDIEventListMixer::velocities() const noexcept {
    VelocityTable values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Relaxed loads: each entry is read whole, but a table set meanwhile may show old and new
        // entries side by side.
        values[i] = velocities_[i].load(std::memory_order_relaxed);
    }
    return values;
}

void AUMIDIEventListMixer::setVelocities(const VelocityTable& values) noexcept {
    for (std::size_t i = 0; i < values.size(); ++i) {
        velocities_[i].store(values[i], std::memory_order_relaxed);
    }
}

std::vector<std::uint8_t> AUMIDIEventListMixer::notes() const {
    // Builds a vector, so it allocates; it has no place on the render thread.
    std::vector<std::uint8_t> list;
    for (std::uint8_t note = 0; note < 128; ++note) {
        if (notePasses(note)) {
            list.push_back(note);
        }
    }
    return list;
}

bool AUMIDIEventListMixer::makeNoteFilter(int channels, int index) noexcept {
    if (channels < 1 || index < 0) {
        return false;
    }
    std::uint64_t mask[2] = {0, 0};
    // Example: channels 3, index 1 gives notes 1, 4, 7 … 127; note 70 sets bit 6 of word 1. An
    // index above 127 leaves both words zero, so no note passes.
    for (int note = index; note <= 127; note += channels) {
        mask[note / 64] |= std::uint64_t{1} << (note % 64);
    }
    noteMask_[0].store(mask[0], std::memory_order_relaxed);
    noteMask_[1].store(mask[1], std::memory_order_relaxed);
    return true;
}

bool AUMIDIEventListMixer::notePasses(std::uint8_t note) const noexcept {
    // Notes of 128 and above never pass.
    return note < 128 && (noteMask_[note / 64].load(std::memory_order_relaxed) >> (note % 64) & 1u) != 0;
}

const AURenderEvent* AUMIDIEventListMixer::mixEvents(const AURenderEvent* ev1, const AURenderEvent* ev2,
                                                     std::int64_t offset1, std::int64_t offset2,
                                                     bool noteSplit,
                                                     std::span<const MuteChange> muteChanges) noexcept {
    // Frees the previous result before anything is appended.
    output_.clear();
    // Kept only for this call, so that mutedAt sees the automated changes; emptied again below.
    muteChanges_ = muteChanges;
    // Runs before the lists, so silencing events come first among events of equal time.
    applyMutes(ev1, ev2, offset1, offset2);
    mixList(ev1, offset1, noteSplit, true);
    mixList(ev2, offset2, noteSplit, false);
    // Brings muted_ to its state at the end of this mix, so the next mix starts from there.
    for (const MuteChange& change : muteChanges_) {
        const auto bit = static_cast<std::uint16_t>(1U << change.channel);
        muted_ = static_cast<std::uint16_t>(change.muted ? muted_ | bit : muted_ & ~bit);
    }
    muteChanges_ = {};
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        // Scans up to the end of both lists; a channel with no pedal message keeps its last value.
        pedals_[channel] = pedalBefore(channel, INT64_MAX, ev1, ev2, offset1, offset2);
    }
    return output_.finishList(true);
}

void AUMIDIEventListMixer::applyMutes(const AURenderEvent* ev1, const AURenderEvent* ev2, std::int64_t offset1,
                                      std::int64_t offset2) noexcept {
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const std::uint32_t write = muteWrite(channel);
        // Only a write that differs from the one last taken is acted on; bit 0 of the write means
        // muted.
        if (write == takenWrites_[channel]) continue;
        takenWrites_[channel] = write;
        const auto bit = static_cast<std::uint16_t>(1U << channel);
        // Silences at once only on a change from unmuted to muted, using the pedal as the last mix
        // left it.
        if ((write & 1U) != 0 && (muted_ & bit) == 0) {
            silenceChannel(channel, kAUEventSampleTimeImmediate, pedals_[channel]);
        }
        muted_ = static_cast<std::uint16_t>((write & 1U) != 0 ? muted_ | bit : muted_ & ~bit);
    }
    for (const MuteChange& change : muteChanges_) {
        // Skips unmutes, which need nothing, and any mute of a channel already muted just before
        // it. time - 1 is used because mutedAt counts changes at exactly the time asked. Example:
        // mutes at 100 and 200 silence only at 100.
        if (change.channel >= 16 || !change.muted || mutedAt(change.channel, change.time - 1)) continue;
        silenceChannel(change.channel, change.time,
                       pedalBefore(change.channel, change.time, ev1, ev2, offset1, offset2));
    }
}

void AUMIDIEventListMixer::silenceChannel(std::uint8_t channel, AUEventSampleTime time, std::uint8_t pedal) noexcept {
    const auto send = [&](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        AUMIDIEvent event{nullptr, time, AURenderEventMIDI, 0, 3, 0, {status, data1, data2}};
        output_.append(event, time);
    };
    const auto only = static_cast<std::uint16_t>(1U << channel);
    // The mask names this channel alone; the pedal is lifted before the notes are switched off.
    ChannelStates::liftPedals(only, send);
    ChannelStates::notesOff(only, send);
    // The pedal messages of a muted channel keep passing: the synthesizer's pedal stays the song's.
    if (pedal >= 64) send(static_cast<std::uint8_t>(0xB0 | channel), 64, pedal);
}

std::uint8_t AUMIDIEventListMixer::pedalBefore(std::uint8_t channel, AUEventSampleTime time,
                                               const AURenderEvent* ev1, const AURenderEvent* ev2,
                                               std::int64_t offset1, std::int64_t offset2) const noexcept {
    std::uint8_t pedal = pedals_[channel];
    AUEventSampleTime latest = INT64_MIN;
    for (const auto& [list, offset] : {std::pair{ev1, offset1}, std::pair{ev2, offset2}}) {
        for (const AURenderEvent* entry = list; entry != nullptr; entry = entry->head.next) {
            if (!isMIDIEntry(*entry)) continue;
            const AUMIDIEvent& event = entry->MIDI;
            const AUEventSampleTime at = event.eventSampleTime + offset;
            // At equal times a later entry wins, and the file list is scanned after the host's.
            if (midiStatus(event) != (0xB0 | channel) || at >= time || at < latest) continue;
            // Only messages that set or lift the pedal count; other controllers are ignored.
            if (const auto value = ChannelStates::pedalSetBy(midiStatus(event), midiByte(event, 1), midiByte(event, 2))) {
                latest = at;
                pedal = *value;
            }
        }
    }
    return pedal;
}

bool AUMIDIEventListMixer::mutedAt(std::uint8_t channel, AUEventSampleTime time) const noexcept {
    bool muted = (muted_ >> channel & 1U) != 0;
    for (const MuteChange& change : muteChanges_) {
        // Changes come in time order, so the last one at or before time decides.
        if (change.channel == channel && change.time <= time) muted = change.muted;
    }
    return muted;
}

void AUMIDIEventListMixer::deallocateRealtimeEventListHead() noexcept {
    output_.clear();
}

void AUMIDIEventListMixer::mixList(const AURenderEvent* list, std::int64_t offset, bool noteSplit,
                                   bool fromHost) noexcept {
    for (const AURenderEvent* entry = list; entry != nullptr; entry = entry->head.next) {
        if (!isMIDIEntry(*entry)) {
            continue;
        }
        const AUMIDIEvent& event = entry->MIDI;
        const std::uint8_t status = midiStatus(event);
        // Data bytes without a status byte are skipped.
        if (status < 0x80) {
            continue;
        }
        if (status > 0xEF) {
            // System messages are not muted or filtered; one that finds no room is dropped and
            // logged without allocating.
            if (!specialEvents.append(event) && logRing_ != nullptr) {
                foundation::FixedLogLine line;
                line << "AUMIDIEvents::mixEvents() : ERROR: A system message of " << event.length
                     << " bytes was dropped: no room is left for it in this render call.";
                foundation::queueLogLineNoAlloc(*logRing_, line.view());
            }
            continue;
        }
        const std::uint8_t kind = status & 0xF0;
        const AUEventSampleTime time = event.eventSampleTime + offset;
        // Only note off, note on and polyphonic aftertouch of a muted channel are dropped, so
        // controllers and program changes keep the channel in step.
        if ((kind == 0x80 || kind == 0x90 || kind == 0xA0) && mutedAt(status & 0x0F, time)) {
            continue;
        }
        // The note filter applies only to note on and off; aftertouch passes for every note.
        if (noteSplit && (kind == 0x80 || kind == 0x90) && !notePasses(midiByte(event, 1))) {
            continue;
        }
        // A full buffer drops the event and the loop goes on.
        if (!output_.append(event, time)) {
            continue;
        }
        AUMIDIEvent& merged = output_.last();
        // Cleared on the copy, so every output event carries cable 0.
        merged.reserved = 0;
        merged.cable = 0;
        const std::uint8_t velocity = midiByte(event, 2);
        // A velocity of 0 is a note off and is left as it is. A host note on mapped to 0 becomes a
        // note off, hence the warning.
        if (kind == 0x90 && velocity >= 1 && velocity <= 127) {
            const std::uint8_t mapped = velocities_[velocity].load(std::memory_order_relaxed);
            merged.data[2] = mapped;
            if (fromHost && mapped == 0 && logRing_ != nullptr) {
                foundation::queueLogLineNoAlloc(*logRing_,
                                                "AUMIDIEvents::mixEvents() : WARNING: An ON velocity was mapped to zero!");
            }
        }
    }
}
