/*
 * Records incoming MIDI events into the inherited monitor list, with times counted from a start
 * sample time, and writes them out through a MIDIRecorder. start() empties the list and sets the
 * start time. record() keeps copies only while started, and stop() clears only the flag and
 * counters. save() sorts the list and replays it into a newly created MIDIRecorder set to the
 * sample rate and 120 BPM.
 */
#include "shared/playback/AUMIDIRecorder.h"

#include <cmath>

#include "platform/foundation/NumberText.h"
#include "shared/globals/Print.h"

std::shared_ptr<AUMIDIRecorder> AUMIDIRecorder::create() {
    auto recorder = finishCreate(std::shared_ptr<AUMIDIRecorder>(new AUMIDIRecorder()));
    // The recorder made at construction also gets tempo 120, matching the one save() creates.
    recorder->recorder_->setTempo(120.0, 0.0);
    return recorder;
}

void AUMIDIRecorder::reset() {
    AUMIDIMonitor::reset();
    startTime_ = 0;
    eventPosition_ = 0;
    isStarted_ = false;
}

void AUMIDIRecorder::setSamplerate(double samplerate) {
    // Written as !(samplerate > 0.0) so that NaN is refused as well.
    if (!(samplerate > 0.0) || !std::isfinite(samplerate)) {
        debugprint("AUMIDIRecorder::setSamplerate() : ERROR: The sample rate " + foundation::numberText(samplerate) +
                   " is invalid.");
        return;
    }
    samplerate_ = samplerate;
}

void AUMIDIRecorder::start(AUEventSampleTime time) {
    // The list is emptied before the new start time applies, so a recording never mixes two takes.
    clearMonitoring();
    startTime_ = time;
    isStarted_ = true;
}

void AUMIDIRecorder::stop() {
    startTime_ = 0;
    eventPosition_ = 0;
    isStarted_ = false;
}

void AUMIDIRecorder::record(const AUMIDIEventEx& event) {
    if (!isStarted_) {
        return;
    }
    const AUMIDIEvent header = event.event();
    const std::uint8_t type = header.data[0] & 0xF0;
    // Note-ons and note-offs whose note number byte is 0 are dropped; other message types pass
    // regardless of data1.
    if ((type == 0x80 || type == 0x90) && header.data[1] == 0) {
        return;
    }
    // The difference is negative for an event stamped before the start time, for example one from
    // the cycle in which start() was called.
    eventPosition_ = header.eventSampleTime - startTime_;
    AUMIDIEventEx copy(header.eventType, event.data(), event.length(), eventPosition_);
    debugprint("AUMIDIRecorder::record() : Recorded MIDI event: " + describe(copy.event()));
    addMonitoring(copy);
}

bool AUMIDIRecorder::save(const std::filesystem::path& url) {
    if (getSize() == 0) {
        debugprint("AUMIDIRecorder::save() : ERROR: The recorder list is empty.");
        return false;
    }
    recorder_ = MIDIRecorder::create();
    recorder_->setSampleRate(samplerate_);
    recorder_->setTempo(120.0, 0.0);
    recorder_->start();
    // Sorted first so the MIDIRecorder receives events in time order.
    sort();
    // An event of the cycle in which recording started may lie before its start; the file takes it at beat 0.
    for (const auto& event : getEvents()) {
        if (event->pEvent()->eventSampleTime >= 0) {
            recorder_->addAUMIDIEvent(*event);
            continue;
        }
        // The copy keeps the type, data and meta, and only its time moves to 0.
        AUMIDIEventEx early(event->pEvent()->eventType, event->data(), event->length(), 0);
        early.meta = event->meta;
        recorder_->addAUMIDIEvent(early);
    }
    recorder_->stop();
    return recorder_->saveToFile(url);
}

std::string AUMIDIRecorder::describe(const AUMIDIEvent& event) {
    return "AUMIDIEvent(next: nil, eventSampleTime: " + std::to_string(event.eventSampleTime) +
           ", eventType: " + std::to_string(event.eventType) + ", reserved: " + std::to_string(event.reserved) +
           ", length: " + std::to_string(event.length) + ", cable: " + std::to_string(event.cable) + ", data: (" +
           std::to_string(event.data[0]) + ", " + std::to_string(event.data[1]) + ", " +
           std::to_string(event.data[2]) + "))";
}
