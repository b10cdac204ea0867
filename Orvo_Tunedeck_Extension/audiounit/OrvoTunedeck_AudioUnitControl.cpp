// The control interface of the views: the file player, channel messages, the monitor and the recorder.

#include <algorithm>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "shared/globals/Print.h"

namespace {

// Forwards view commands to the sequencer, the monitor and the recorder held by the unit.
// sendChecked is the gate for every send in this file: it refuses a bad channel or status and
// clamps data bytes before the sequencer gets the event. Starting and continuing playback happen
// only while hostPullsSound() holds, so a host that stopped pulling keeps the player still. The
// constants below are channel-message status bytes and controller numbers.
constexpr uint8_t kLargestChannel = 15;
constexpr uint8_t kLargestDataByte = 0x7F;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kBankSelectMSB = 0;
constexpr uint8_t kBankSelectLSB = 32;
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kResetAllControllers = 121;
constexpr uint8_t kAllNotesOff = 123;

}  // namespace

void OrvoTunedeck_AudioUnit::loadMIDIFile(const std::filesystem::path& url) {
    // The file is read with the sequencer's songShape() and handed to the overload below.
    loadMIDIFile(AUMIDISequencer::readMIDIFile(url, sequencer_->songShape()));
}

void OrvoTunedeck_AudioUnit::loadMIDIFile(AUMIDISequencer::ReadFile file) {
    // The player is stopped before the load, and updateParameters sends the tree again afterwards,
    // so the new song starts from the tree's levels, pans, banks and programs.
    sequencer_->stop();
    sequencer_->loadMIDIFile(std::move(file), true);
    updateParameters();
}

void OrvoTunedeck_AudioUnit::startSequencer() {
    if (!hostPullsSound()) return;
    // The unit's sample clock and the player both restart at 0, and initializeParameters then
    // writes every start value and unmutes all channels. When the host does not pull sound, none
    // of this happens.
    timing_.currentSampletime.store(0, std::memory_order_relaxed);
    sequencer_->start(0);
    initializeParameters();
}

void OrvoTunedeck_AudioUnit::pauseSequencer() { sequencer_->pause(); }

void OrvoTunedeck_AudioUnit::continueSequencer() {
    if (hostPullsSound()) sequencer_->_continue();
}

void OrvoTunedeck_AudioUnit::toggleSequencer() {
    if (sequencer_->isPlaying()) {
        pauseSequencer();
    } else {
        continueSequencer();
    }
}

bool OrvoTunedeck_AudioUnit::isSequencerPlaying() const { return sequencer_->isPlaying(); }

void OrvoTunedeck_AudioUnit::seekSequencer(double value) { sequencer_->seekToPosition(value); }

void OrvoTunedeck_AudioUnit::setRate(double value) { sequencer_->setRate(value); }

double OrvoTunedeck_AudioUnit::getRate() const { return sequencer_->getRate(); }

double OrvoTunedeck_AudioUnit::getSequencerPositionInBeats() const {
    // Progress times the duration: a progress of 0.25 in a 64-beat song gives beat 16.
    return sequencer_->getProgress() * sequencer_->getDurationInBeats();
}

double OrvoTunedeck_AudioUnit::getSequenceerDurationInBeats() const { return sequencer_->getDurationInBeats(); }

int64_t OrvoTunedeck_AudioUnit::getSequencerPositionInSamples() const { return sequencer_->sequencerPositionV(); }

int64_t OrvoTunedeck_AudioUnit::getSequenceerDurationInSamples() const { return sequencer_->getDurationInSamples(); }

double OrvoTunedeck_AudioUnit::getSequencerPositionInSeconds() const {
    const double samplerate = getSamplerate();
    // A sample rate of 0 or below gives 0 instead of a division; 96000 samples at 48000 Hz give
    // 2.0 seconds.
    return samplerate > 0.0 ? static_cast<double>(sequencer_->sequencerPositionV()) / samplerate : 0.0;
}

double OrvoTunedeck_AudioUnit::getSequencerDurationInSeconds() const { return sequencer_->getDurationInSeconds(); }

int64_t OrvoTunedeck_AudioUnit::getSequencerCurrentEventIndex() const { return sequencer_->getCurrentEventIndex(); }

double OrvoTunedeck_AudioUnit::getSequencerProgress() const { return sequencer_->getProgress(); }

AUMIDISequencer::Events OrvoTunedeck_AudioUnit::getEvents() const { return sequencer_->getEventList(); }

std::vector<std::shared_ptr<AUMIDIEventEx>> OrvoTunedeck_AudioUnit::getRunningNotes() const {
    return sequencer_->getRunningNotes();
}

std::size_t OrvoTunedeck_AudioUnit::getRunningNotesCount() const { return sequencer_->getRunningNotesCount(); }

std::optional<std::string> OrvoTunedeck_AudioUnit::getCurrentFile() const { return sequencer_->currentFile(); }

uint8_t OrvoTunedeck_AudioUnit::getPatchForChannel(uint8_t channel) const {
    return sequencer_->getPatchForChannel(channel);
}

bool OrvoTunedeck_AudioUnit::isEngineRunning() const { return engine_ && engine_->isRunning(); }

// The rate is that of the first output bus's format.
double OrvoTunedeck_AudioUnit::getSamplerate() const { return outputBusses_[0]->format().sampleRate; }

void OrvoTunedeck_AudioUnit::sendChecked(uint8_t channel, uint8_t status, uint8_t data1, uint8_t data2) {
    if (channel > kLargestChannel) {
        safeprint("OrvoTunedeck_AudioUnit::sendEvent() : ERROR: There is no channel " + std::to_string(channel) + ".");
        return;
    }
    // The channel travels apart from the status, so a status must carry 0 in its low four bits:
    // 0x90 passes, while 0x91 and any value below 0x80 or from 0xF0 up are refused.
    if (status < kNoteOff || (status & kLargestChannel) != 0 || status >= 0xF0) {
        safeprint("OrvoTunedeck_AudioUnit::sendEvent() : ERROR: " + std::to_string(status) +
                  " is no channel-message status.");
        return;
    }
    // Data bytes that are too large are only reported; the event is still sent with them cut to
    // 127, so a velocity of 200 plays as 127.
    if (data1 > kLargestDataByte || data2 > kLargestDataByte) {
        safeprint("OrvoTunedeck_AudioUnit::sendEvent() : ERROR: Data bytes above 127 were limited to 127.");
    }
    sequencer_->sendEvent(channel, status, std::min(data1, kLargestDataByte), std::min(data2, kLargestDataByte));
}

// The trailing sample time is not used by these sends.
void OrvoTunedeck_AudioUnit::sendNoteOn(uint8_t channel, uint8_t note, uint8_t velocity, int64_t) {
    sendChecked(channel, kNoteOn, note, velocity);
}

void OrvoTunedeck_AudioUnit::sendNoteOff(uint8_t channel, uint8_t note, uint8_t velocity, int64_t) {
    sendChecked(channel, kNoteOff, note, velocity);
}

void OrvoTunedeck_AudioUnit::sendProgramChange(uint8_t channel, uint8_t msb, uint8_t lsb, uint8_t program, int64_t) {
    // Bank MSB (controller 0) and LSB (controller 32) go before the program change, because the
    // program change is what makes the synthesizer take the selected bank.
    sendChecked(channel, kControlChange, kBankSelectMSB, msb);
    sendChecked(channel, kControlChange, kBankSelectLSB, lsb);
    sendChecked(channel, kProgramChange, program, 0);
}

void OrvoTunedeck_AudioUnit::sendEvent(uint8_t channel, uint8_t status, uint8_t value1, uint8_t value2, int64_t) {
    sendChecked(channel, status, value1, value2);
}

void OrvoTunedeck_AudioUnit::sendAllNotesOff(uint8_t channel) {
    sendChecked(channel, kControlChange, kAllNotesOff, 0);
}

void OrvoTunedeck_AudioUnit::sendAllSoundsOff(uint8_t channel) {
    sendChecked(channel, kControlChange, kAllSoundOff, 0);
}

void OrvoTunedeck_AudioUnit::resetAllControllers(uint8_t channel) {
    sendChecked(channel, kControlChange, kResetAllControllers, 0);
}

// Program 0 on the one channel, with no bank select before it.
void OrvoTunedeck_AudioUnit::resetProgram(uint8_t channel) { sendChecked(channel, kProgramChange, 0, 0); }

std::shared_ptr<AUMIDIEventEx> OrvoTunedeck_AudioUnit::getMonitorEvents() { return monitor_->popMonitoring(); }

void OrvoTunedeck_AudioUnit::clearMonitoring() { monitor_->reset(); }

void OrvoTunedeck_AudioUnit::startRecorder() {
    // What was rendered before the start is no part of the recording, even when the main queue has not seen it yet.
    deliverRendered();
    // start() alone keeps the last recording's length; the stop before it sets that back to 0.
    recorder_->stop();
    // The start time is the unit's current sample time, which getRecorderTime later subtracts.
    recorder_->start(currentSampletime());
}

void OrvoTunedeck_AudioUnit::stopRecorder() {
    // What was rendered while recording belongs to the recording, even when the main queue has not seen it yet.
    deliverRendered();
    recorder_->stop();
}

bool OrvoTunedeck_AudioUnit::saveRecorder(const std::filesystem::path& url) { return recorder_->save(url); }

bool OrvoTunedeck_AudioUnit::isRecording() const { return recorder_->isRecording(); }

int64_t OrvoTunedeck_AudioUnit::getRecorderLength() const { return recorder_->getPosition(); }

std::size_t OrvoTunedeck_AudioUnit::getRecorderCount() const { return recorder_->getCount(); }

std::vector<std::shared_ptr<AUMIDIEventEx>> OrvoTunedeck_AudioUnit::getRecorderEvents() const {
    return recorder_->getEvents();
}

// Samples since the last start, counted on the unit's clock: started at 48000 and now at 144000
// gives 96000.
int64_t OrvoTunedeck_AudioUnit::getRecorderTime() const { return currentSampletime() - recorder_->getStartTime(); }
