/*
 * Implements the instrument audio unit. The constructor builds the kernel, parameters, buses,
 * player, mixer and recorder, then starts an internal audio engine that hosts a MIDI synthesizer.
 * Allocation fixes the synthesizer's format at the host's rate and prepares the player, kernel and
 * recorder. internalRenderBlock() binds all of these into an OrvoTunedeckRenderBlock that does the
 * real-time work. That block hands host parameter events back through applyHostParameterEvent(),
 * and they are delivered on deallocation. Most host-facing properties pass their setting on to
 * both the kernel and the synthesizer unit.
 */
#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"

#include <algorithm>
#include <cstring>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeckRenderBlock.h"
#include "platform/audiounit/AudioUnitStatusError.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/NumberText.h"
#include "shared/globals/Paths.h"
#include "shared/globals/Print.h"
#include "shared/midievents/ObjectDescription.h"

namespace {

// Host overviews show only the main-volume parameter.
constexpr AUParameterAddress kMainVolumeAddress = 1001;
// The tail time the host is told in seconds, so it keeps rendering that long after input stops.
constexpr double kTailTimeSeconds = 4.0;

std::string boolText(bool value) { return value ? "true" : "false"; }

// Stands in for a synthesizer that could not be made: the buffers silent, the render reported as failed.
foundation::OSStatus silentUninitializedRender(AudioUnitRenderActionFlags*, const AudioTimeStamp*,
                                               AUAudioFrameCount frameCount, int64_t, AudioBufferList* outputData,
                                               const AURenderEvent*, const AURenderPullInputBlock&) {
    if (outputData != nullptr) {
        // The buffer count is capped at the list's fixed capacity, and null buffers are skipped.
        const uint32_t buffers = std::min(outputData->mNumberBuffers, AudioBufferList::kMaxBuffers);
        for (uint32_t channel = 0; channel < buffers; ++channel) {
            AudioBuffer& buffer = outputData->mBuffers[channel];
            if (buffer.mData == nullptr) continue;
            // The write is capped at the buffer's byte size; frameCount floats fill it when it is
            // large enough.
            const std::size_t bytes = std::min<std::size_t>(buffer.mDataByteSize, frameCount * sizeof(float));
            std::memset(buffer.mData, 0, bytes);
        }
    }
    return foundation::kAudioUnitErr_Uninitialized;
}

}  // namespace

// parameters_ and the output bus both take kernelAdapter_, so it must be constructed before them.
OrvoTunedeck_AudioUnit::OrvoTunedeck_AudioUnit(const AudioComponentDescription& description)
    : AUAudioUnit(description),
      kernelAdapter_(std::make_shared<OrvoTunedeckDSPKernelAdapter>()),
      parameters_(std::make_unique<OrvoTunedeck_Parameters>(kernelAdapter_)),
      inputBusses_(this, AUAudioUnitBusType::input),
      outputBusses_(this, AUAudioUnitBusType::output, {kernelAdapter_->outputBus1()}),
      recorder_(AUMIDIRecorder::create()),
      monitor_(AUMIDIMonitor::create()),
      sequencer_(AUMIDISequencer::create()),
      eventMixer_(std::make_shared<AUMIDIEventListMixer>()),
      soundfontprograms_(std::make_shared<Soundfontprograms>()) {
    debugprint("OrvoTunedeck_AudioUnit::internalInit() : init()");
    soundfontprograms_->makeGS();
    AUAudioUnit::setParameterTree(parameters_->parameterTree);
    // mixerLog_ stays attached to the main queue until the destructor detaches it; the mixer
    // writes its log into that ring.
    dispatch::MainQueue::shared().attach(mixerLog_);
    eventMixer_->setLogRing(&mixerLog_.ring());
    internalInit();
    // The monitor clears itself while the recorder keeps what it has captured.
    monitor_->setAutoClear(true);
    recorder_->setAutoClear(false);
}

// The engine is stopped before the synthesizer it hosts is destroyed.
OrvoTunedeck_AudioUnit::~OrvoTunedeck_AudioUnit() {
    if (engine_) {
        engine_->stop();
    }
    if (synth_) {
        synth_->destroy();
    }
    dispatch::MainQueue::shared().detach(mixerLog_);
}

// The order matters: the synthesizer needs the engine, the connections need both, and the start
// needs the connections.
void OrvoTunedeck_AudioUnit::internalInit() {
    debugprint("OrvoTunedeck_AudioUnit::internalInit() : Creating internal audio engine.");
    initializeEngine();
    debugprint("OrvoTunedeck_AudioUnit::internalInit() : Creating internal MIDI synthesizer.");
    createSynth();
    debugprint("OrvoTunedeck_AudioUnit::internalInit() : We are currently in Synthesizer Mode (multi timbre).");
    connectEngine();
    engineStart();
    if (engine_) {
        safeprint(engine_->description());
    }
    timing_.store(0, 0);
}

void OrvoTunedeck_AudioUnit::initializeEngine() {
    // An existing engine is torn down first, with the player stopped before it.
    if (engine_) {
        sequencer_->stop();
        if (engine_->isRunning()) {
            engine_->stop();
        }
        engine_.reset();
    }
    engine_ = std::make_shared<audioengine::Engine>();
    debugprint("OrvoTunedeck_AudioUnit::initializeEngine() : ENGINE:" + engine_->description());
}

void OrvoTunedeck_AudioUnit::createSynth() {
    if (!engine_) {
        debugprint("OrvoTunedeck_AudioUnit::createSynth() : ERROR: The internal audio engine is nil.");
        return;
    }
    // When the unit cannot be created, synth_ stays set with no unit inside it, and synthUnit()
    // reports nil from then on.
    synth_ = std::make_shared<AudioUnitMIDISynth>(engine_);
    synth_->create(kSynthName);
    if (!synth_->audioUnit()) {
        debugprint("OrvoTunedeck_AudioUnit::createSynth() : ERROR: The internal synthesizer could not be created.");
        return;
    }
}

std::shared_ptr<AUAudioUnit> OrvoTunedeck_AudioUnit::synthUnit(const char* operation) const {
    // Gives null when either the synthesizer wrapper or its unit is missing, and logs the
    // operation name so the failing call can be seen.
    std::shared_ptr<AUAudioUnit> unit = synth_ ? synth_->audioUnit() : nullptr;
    if (!unit) {
        debugprint(std::string("OrvoTunedeck_AudioUnit::") + operation +
                   " : ERROR: The internal synthesizer is nil.");
    }
    return unit;
}

void OrvoTunedeck_AudioUnit::connectEngine() {
    if (!engine_) {
        debugprint("OrvoTunedeck_AudioUnit::connectEngine() : ERROR: The internal audio engine is nil.");
        return;
    }
    // The engine is wired in the output bus 0 format, the one the host negotiated.
    const AudioFormat format = outputBusses_[0]->format();
    debugprint("hardwareFormat -----------------------------");
    debugprint(format.description());
    debugprint("hardwareFormat -----------------------------");
    if (synth_ && synth_->midiSynth) {
        engine_->connect(synth_->midiSynth, engine_->mainMixerNode(), format);
        engine_->disconnectNodeOutput(synth_->midiSynth);
        synth_->nodeDiagnostics();
    }
    // The mixer is wired to the output even when no synthesizer exists.
    engine_->connect(engine_->mainMixerNode(), engine_->outputNode(), format);
}

void OrvoTunedeck_AudioUnit::engineStart() {
    if (!engine_) {
        return;
    }
    if (engine_->isRunning()) {
        // A running engine is stopped before restarting, with the player stopped first.
        sequencer_->stop();
        engine_->stop();
    }
    std::string error;
    if (engine_->start(&error)) {
        debugprint("OrvoTunedeck_AudioUnit::engineStart() : The internal audio engine was started: " +
                   boolText(engine_->isRunning()));
        // The engine's own output path is kept at volume 0 once it runs.
        engine_->mainMixerNode()->setOutputVolume(0.0f);
    } else {
        debugprint("OrvoTunedeck_AudioUnit::engineStart() : ERROR: " + error +
                   ". \nCould not start the internal audio engine.");
    }
}

void OrvoTunedeck_AudioUnit::allocateRenderResources() {
    debugprint("OrvoTunedeck_AudioUnit::allocateRenderResources()");
    // Without its synthesizer the instrument cannot sound: the host learns it here rather than from silence.
    const auto synthesizer = synthUnit("allocateRenderResources()");
    if (!synthesizer) {
        throw AudioUnitStatusError(foundation::kAudioUnitErr_FailedInitialization, "no internal synthesizer");
    }
    AUAudioUnit::allocateRenderResources();
    // Each output bus allocates its own buffers, so the render has somewhere to write even when
    // the host passes none.
    for (uint32_t bus = 0; bus < outputBusses_.count(); ++bus) {
        outputBusses_[bus]->setShouldAllocateBuffer(true);
    }
    kernelAdapter_->allocateRenderResources();
    const double samplerate = outputBusses_[0]->format().sampleRate;
    // At a new rate the synthesizer may start its channels afresh, and then has only what is still queued for it.
    // The player sends it the channel settings sent so far again. A refused allocation leaves the last rate, so the
    // next one still counts as a change.
    const bool rateChanges = synthesizerRateHz_ && *synthesizerRateHz_ != samplerate;
    // The synthesizer plays at the host's rate: its bus takes the rate before every allocation, which is why an
    // allocated synthesizer lets its resources go first.
    if (synthesizer->renderResourcesAllocated()) synthesizer->deallocateRenderResources();
    // Stereo at the host's rate. A refusal throws before synthesizerRateHz_ is updated.
    if (!synthesizer->outputBusses()[0]->setFormat(AudioFormat::standard(samplerate, 2))) {
        throw AudioUnitStatusError(foundation::kAudioUnitErr_FormatNotSupported, "no synthesizer format at this rate");
    }
    synthesizer->allocateRenderResources();
    synthesizerRateHz_ = samplerate;
    kernelAdapter_->setSamplerate(static_cast<float>(samplerate));
    sequencer_->setSamplerate(samplerate);
    recorder_->setSamplerate(samplerate);
    // A bank chosen before (a host's file or sound set) stays: loading the default one first would only be undone.
    if (!bankChosen_) loadSoundfontMode("00");
    ensureDefaultPreset();
    playTreeSettings(*synthesizer);
    // Restoring comes after the synthesizer is allocated and configured, so the resent settings
    // reach the new channels.
    if (rateChanges) sequencer_->restoreSettings();
    timing_.store(0, 0);
    // Set last, so the flag is true only when every step above has succeeded.
    resourcesAllocated_ = true;
}

void OrvoTunedeck_AudioUnit::deallocateRenderResources() {
    debugprint("OrvoTunedeck_AudioUnit::deallocateRenderResources()");
    // The player is stopped first, so it queues nothing more while resources go.
    stopSequencer();
    kernelAdapter_->deallocateRenderResources();
    resourcesAllocated_ = false;
    // The host's last parameter changes must reach the tree before the block that carries them goes.
    deliverRendered();
    AUAudioUnit::deallocateRenderResources();
}

void OrvoTunedeck_AudioUnit::deliverRendered() {
    // Only a weak reference is held; when the host has already dropped the block there is nothing
    // to deliver.
    if (const auto block = renderBlock_.lock()) {
        block->deliverWaiting();
    }
}

bool OrvoTunedeck_AudioUnit::renderResourcesAllocated() const {
    debugprint("OrvoTunedeck_AudioUnit::renderResourcesAllocated : " + boolText(resourcesAllocated_));
    // Reports this unit's own flag, not the base class's state.
    return resourcesAllocated_;
}

void OrvoTunedeck_AudioUnit::reset() {
    debugprint("OrvoTunedeck_AudioUnit::reset()");
    kernelAdapter_->reset();
    if (const auto synthesizer = synthUnit("reset()")) {
        synthesizer->reset();
    }
    sequencer_->reset();
}

void OrvoTunedeck_AudioUnit::stopSequencer() { sequencer_->stop(); }

AUInternalRenderBlock OrvoTunedeck_AudioUnit::internalRenderBlock() {
    const auto synthesizer = synthUnit("internalRenderBlock");
    // Without a synthesizer the buffers go out silent, and the block reports the failed render every call.
    AURenderBlock synthRender = synthesizer ? synthesizer->renderBlock() : silentUninitializedRender;
    // Each call builds a fresh block. midiOutputEventBlock_ is copied in now, so a block set later
    // reaches only blocks built afterwards.
    auto block = std::make_shared<OrvoTunedeckRenderBlock>(OrvoTunedeckRenderBlock::Parts{
        &timing_, outputBusses_[0], sequencer_, eventMixer_, midiOutputEventBlock_, monitor_, recorder_,
        std::move(synthRender), kernelAdapter_, &OrvoTunedeck_AudioUnit::applyHostParameterEvent, this,
        parameters_->changeOrder});
    // Only the newest block is remembered, and weakly; the returned closure keeps the block alive
    // as long as the host holds it.
    renderBlock_ = block;
    return [block](AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                   AUAudioFrameCount frameCount, int64_t outputBusNumber, AudioBufferList* outputData,
                   const AURenderEvent* events, const AURenderPullInputBlock& pullInputBlock) {
        return block->render(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events,
                             pullInputBlock);
    };
}

// Static so it can be stored as a plain function in Parts; context is the unit passed there as
// this.
void OrvoTunedeck_AudioUnit::applyHostParameterEvent(void* context, AUParameterAddress address, AUValue value) {
    auto* unit = static_cast<OrvoTunedeck_AudioUnit*>(context);
    const AUParameterAddress firstMute = OrvoTunedeckRenderBlock::kFirstMuteAddress;
    // Mutes go to the tree and the kernel directly, and every other address goes through
    // setParameter().
    if (address >= firstMute && address < firstMute + 16) {
        unit->storeMute(address, value);
        return;
    }
    unit->setParameter(static_cast<int64_t>(address), value);
}

void OrvoTunedeck_AudioUnit::storeMute(AUParameterAddress address, AUValue value) {
    // Addresses the tree does not know are ignored, and the kernel is left unchanged then too.
    if (const auto parameter = parameters_->parameterTree->parameterWithAddress(address)) {
        parameter->setValue(value);
        kernelAdapter_->setParameterEx(static_cast<int32_t>(address), value);
    }
}

void OrvoTunedeck_AudioUnit::setMaximumFramesToRender(uint32_t frames) {
    // The base class records the value first; the kernel and the synthesizer then size themselves
    // to it.
    AUAudioUnit::setMaximumFramesToRender(frames);
    debugprint("OrvoTunedeck_AudioUnit::maximumFramesToRender (set) " + std::to_string(frames));
    kernelAdapter_->setMaximumFramesToRender(frames);
    if (const auto synthesizer = synthUnit("maximumFramesToRender (set)")) {
        synthesizer->setMaximumFramesToRender(frames);
    }
}

void OrvoTunedeck_AudioUnit::setShouldBypassEffect(bool bypass) {
    AUAudioUnit::setShouldBypassEffect(bypass);
    debugprint("OrvoTunedeck_AudioUnit::shouldBypassEffect (did set)");
    kernelAdapter_->setBypass(bypass);
    if (const auto synthesizer = synthUnit("shouldBypassEffect (did set)")) {
        synthesizer->setShouldBypassEffect(bypass);
    }
}

std::vector<AUParameterAddress> OrvoTunedeck_AudioUnit::parametersForOverview(int64_t) {
    return {kMainVolumeAddress};
}

// Kept for render blocks built later, and passed to the kernel and the base class.
void OrvoTunedeck_AudioUnit::setMIDIOutputEventBlock(AUMIDIOutputEventBlock block) {
    debugprint("OrvoTunedeck_AudioUnit::midiOutputEventBlock (set) ");
    midiOutputEventBlock_ = block;
    kernelAdapter_->setAUMIDIOutputEventBlock(block);
    AUAudioUnit::setMIDIOutputEventBlock(std::move(block));
}

double OrvoTunedeck_AudioUnit::latency() const {
    debugprint("OrvoTunedeck_AudioUnit::latency : " + foundation::numberText(0.0));
    return 0.0;
}

double OrvoTunedeck_AudioUnit::tailTime() const {
    debugprint("OrvoTunedeck_AudioUnit::tailTime : " + foundation::numberText(kTailTimeSeconds));
    return kTailTimeSeconds;
}

std::vector<size_t> OrvoTunedeck_AudioUnit::supportedViewConfigurations(
    const std::vector<AUAudioUnitViewConfiguration>&) {
    debugprint("OrvoTunedeck_AudioUnit::supportedViewConfigurations()");
    // An empty list tells the host that no offered view configuration is supported.
    return {};
}

bool OrvoTunedeck_AudioUnit::supportsUserPresets() const {
    debugprint("OrvoTunedeck_AudioUnit::supportsUserPresets: true");
    return true;
}

std::shared_ptr<AUParameterTree> OrvoTunedeck_AudioUnit::parameterTree() const {
    debugprint("OrvoTunedeck_AudioUnit::parameterTree (get)");
    return parameters_->parameterTree;
}

void OrvoTunedeck_AudioUnit::setParameterTree(std::shared_ptr<AUParameterTree> tree) {
    debugprint("OrvoTunedeck_AudioUnit::parameterTree (set) !!!");
    AUAudioUnit::setParameterTree(std::move(tree));
}

void OrvoTunedeck_AudioUnit::onFoundComponent(AudioUnitBase* unit) {
    // The name printed depends on whether the unit really is a MIDI synthesizer.
    const char* className = dynamic_cast<AudioUnitMIDISynth*>(unit) != nullptr ? "AudioUnitMIDISynth" : "AudioUnitBase";
    safeprint("OrvoTunedeck_AudioUnit::onFoundComponent() : The inernal unit " + objectDescription(className, unit) +
              " was found");
}

bool OrvoTunedeck_AudioUnit::ensureDirectoryExists(const std::filesystem::path& url) {
    // Delegates to the shared helper, which gets this class's name as the prefix for its messages.
    return ::ensureDirectoryExists(url, "OrvoTunedeck_AudioUnit::");
}

void OrvoTunedeck_AudioUnit::onFoundParameter(int64_t, const std::string&, uint64_t address, float value) {
    // The first two arguments are ignored; only the address and value are applied.
    setParameter(static_cast<int64_t>(address), value);
}
