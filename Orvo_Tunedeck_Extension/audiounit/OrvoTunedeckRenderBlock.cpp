/*
 * Runs one render call of the instrument on the render thread. The player's events are mixed into
 * the host's, together with the host's automated channel mutes. Host parameter events and log
 * lines are queued through the hand-off for the main queue. Set-aside tempo markers and system
 * messages are drained, and every mixed MIDI message with a status byte goes to MIDI out, the
 * monitor and the recorder. Then the synthesizer renders the mixed list, and the limiter follows
 * only when that succeeds.
 */
#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeckRenderBlock.h"

#include <string>

#include "Orvo_Tunedeck_Extension/audiounit/TempoMarkerFactor.h"
#include "platform/foundation/FixedLogLine.h"
#include "platform/foundation/Log.h"
#include "shared/events/MIDIBytes.h"

namespace {

// Sample times at or below this are immediate times (the immediate base plus an offset).
constexpr AUEventSampleTime kImmediateLimit = kAUEventSampleTimeImmediate + 4096;

// System-exclusive events count as MIDI too, so they are sent and monitored like other messages.
bool isMIDI(const AURenderEvent& event) noexcept {
    return event.head.eventType == AURenderEventMIDI || event.head.eventType == AURenderEventMIDISysEx;
}

// Ramps count as parameter events, so they are also pushed to the main queue and can carry mutes.
bool isParameter(const AURenderEvent& event) noexcept {
    return event.head.eventType == AURenderEventParameter || event.head.eventType == AURenderEventParameterRamp;
}

}  // namespace

// handoff_ is built from parts_ members, which works only because parts_ is declared, and so
// constructed, before handoff_.
OrvoTunedeckRenderBlock::OrvoTunedeckRenderBlock(Parts parts)
    : parts_(std::move(parts)),
      handoff_(parts_.applyHostParameterEvent, parts_.parameterContext, parts_.parameterOrder, parts_.monitor,
               parts_.recorder) {}

OrvoTunedeckRenderBlock::~OrvoTunedeckRenderBlock() {
    // A relaxed load is enough because no render call runs while the block is destroyed.
    if (const std::uint64_t unprinted = unprintedSampleTimes_.load(std::memory_order_relaxed); unprinted > 0) {
        foundation::writeLogLine("OrvoTunedeckRenderBlock : " + std::to_string(unprinted) +
                                 " more \"sample time: \" lines not printed, one for each later event at an "
                                 "immediate time.");
    }
}

foundation::OSStatus OrvoTunedeckRenderBlock::render(AudioUnitRenderActionFlags* actionFlags,
                                                     const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                                     std::int64_t outputBusNumber, AudioBufferList* outputData,
                                                     const AURenderEvent* realtimeEventListHead,
                                                     const AURenderPullInputBlock& pullInputBlock) noexcept {
    // Returning before the timing store leaves the last buffer's timing in place for disabled or
    // non-zero buses.
    if (outputBusNumber != 0 || !parts_.outputBus->isEnabled()) {
        return foundation::noErr;
    }
    // The host's floating-point sample time is truncated to whole frames.
    const auto start = static_cast<AUEventSampleTime>(timestamp->mSampleTime);
    parts_.timing->store(start, frameCount);

    const AURenderEvent* fileEvents = parts_.sequencer->process(start, frameCount);
    // Mute changes are gathered from the realtime list before mixing, so the mixer can apply them
    // at their own frames.
    const AURenderEvent* merged = parts_.eventMixer->mixEvents(realtimeEventListHead, fileEvents, 0, 0, false,
                                                               muteChanges(realtimeEventListHead));

    // Only the host's realtime list is scanned here, not the merged one; mutes reach the main
    // queue too, on top of their frame-exact effect in the mixer.
    for (const AURenderEvent* event = realtimeEventListHead; event != nullptr; event = event->head.next) {
        if (isParameter(*event)) {
            handoff_.pushParameter(event->parameter.parameterAddress, event->parameter.value);
        }
    }

    // Special events are drained before the merged list is walked, so set-aside system messages go
    // out ahead of this buffer's mixed messages.
    drainSpecialEvents(start, frameCount);
    for (const AURenderEvent* event = merged; event != nullptr; event = event->head.next) {
        if (!isMIDI(*event)) {
            continue;
        }
        const AUMIDIEvent& message = event->MIDI;
        // The send time is computed before the status check, so a skipped message at an immediate
        // time still counts toward the sample-time summary.
        const AUEventSampleTime time = sendTime(message.eventSampleTime, start, frameCount);
        // A first byte without the high bit is a data byte, not a status byte; such messages, and
        // empty ones, are left to the synthesizer only.
        if (message.length == 0 || (message.data[0] & 0x80) == 0) {
            continue;
        }
        send(message, time, start);
    }

    const foundation::OSStatus status =
        parts_.synthRender(actionFlags, timestamp, frameCount, 0, outputData, merged, pullInputBlock);
    if (status == foundation::noErr) {
        // The limiter gets no event list and runs only over buffers the synthesizer filled
        // successfully.
        parts_.kernelAdapter->render2(actionFlags, timestamp, frameCount, 0, outputData, nullptr, nullptr);
    } else {
        foundation::FixedLogLine line;
        line << "OrvoTunedeck_AudioUnit::internalRenderBlock() : ERROR: We have a problem with the internal synth! "
             << status;
        handoff_.pushLine(line.view());
    }
    // A failed synthesizer render is only logged; the host always sees noErr.
    return foundation::noErr;
}

std::span<const AUMIDIEventListMixer::MuteChange> OrvoTunedeckRenderBlock::muteChanges(
    const AURenderEvent* events) noexcept {
    // At most 64 changes are taken per call; the scan stops at that limit, and later events in the
    // list are not looked at.
    std::size_t count = 0;
    for (const AURenderEvent* event = events; event != nullptr && count < muteChanges_.size();
         event = event->head.next) {
        if (!isParameter(*event)) continue;
        const AUParameterEvent& change = event->parameter;
        // Addresses 1016 to 1031 are the mutes of channels 0 to 15; address 1019 with value 1
        // mutes channel 3, and any other value unmutes it.
        if (change.parameterAddress < kFirstMuteAddress || change.parameterAddress >= kFirstMuteAddress + 16) continue;
        muteChanges_[count++] = {change.eventSampleTime, static_cast<std::uint8_t>(change.parameterAddress - kFirstMuteAddress),
                                 change.value == 1.0f};
    }
    // The span points into muteChanges_ and stays valid only until the next call.
    return {muteChanges_.data(), count};
}

AUEventSampleTime OrvoTunedeckRenderBlock::sendTime(AUEventSampleTime time, AUEventSampleTime start,
                                                    AUAudioFrameCount frameCount) noexcept {
    if (time <= kImmediateLimit) {
        // One line per event would be a line per message of every song played: the first is printed, the rest
        // counted for the summary.
        if (!sampleTimePrinted_) {
            foundation::FixedLogLine line;
            line << "sample time: " << " " << time;
            handoff_.pushLine(line.view());
            sampleTimePrinted_ = true;
        } else {
            unprintedSampleTimes_.fetch_add(1, std::memory_order_relaxed);
        }
        time -= kAUEventSampleTimeImmediate;
    }
    // The time is clamped into the buffer. With start 48000 and 512 frames, last is 48511, so
    // 49000 becomes 48511 and 47900 becomes 48000.
    const AUEventSampleTime last = start + static_cast<AUEventSampleTime>(frameCount) - 1;
    if (time > last) {
        time = last;
    }
    return time < start ? start : time;
}

void OrvoTunedeckRenderBlock::drainSpecialEvents(AUEventSampleTime start, AUAudioFrameCount frameCount) noexcept {
    // Only the last marker that yields a tempo factor is applied. The list is cleared even when
    // none yields one, so markers are never looked at twice.
    AsideEventList& markers = parts_.sequencer->specialEvents();
    if (!markers.empty()) {
        std::optional<double> factor;
        for (std::size_t index = 0; index < markers.size(); ++index) {
            if (const auto markerFactor = tempoFactorFromMarker(markers[index])) {
                factor = markerFactor;
            }
        }
        if (factor) {
            parts_.sequencer->setTempoFactorFromMarkers(*factor);
        }
        markers.clear();
    }
    AsideEventList& systemMessages = parts_.eventMixer->specialEvents;
    for (std::size_t index = 0; index < systemMessages.size(); ++index) {
        const AUMIDIEvent& message = systemMessages[index];
        // System messages are timed and sent like mixed ones, then cleared so the next call does
        // not send them again.
        send(message, sendTime(message.eventSampleTime, start, frameCount), start);
    }
    systemMessages.clear();
}

void OrvoTunedeckRenderBlock::send(const AUMIDIEvent& event, AUEventSampleTime sendTime,
                                   AUEventSampleTime start) noexcept {
    // A message longer than a scratch record goes out from the event's own storage, which holds all of it.
    AUMIDIEventEx& scratch = stack_.next();
    // InitializeWith() fails for messages longer than the scratch record, and then the bytes are
    // read from the event itself.
    const std::uint8_t* bytes = scratch.InitializeWith(event) ? scratch.data() : midiBytes(event);
    if (parts_.midiOutput) {
        const foundation::OSStatus status =
            parts_.midiOutput(kAUEventSampleTimeImmediate + (sendTime - start), event.cable, event.length, bytes);
        if (status != foundation::noErr) {
            handoff_.pushLine("MIDI OUT ( Orvo Tunedeck ) send out failed!");
        }
    }
    // The monitor and recorder get each message even when no MIDI output block is bound or the
    // send fails.
    handoff_.pushMonitored(event.eventType, bytes, event.length, sendTime);
}
