/*
 * Runs one library synthesizer behind the audio unit interface, with two threads sharing it.
 * Control-thread work (allocation, reset, bank swaps, preloading) takes controlMutex_, and
 * wherever it touches state the render thread also uses, it enters a ControlSection on gate_. The
 * render thread only tries the gate and outputs silence when it is closed, so it never waits.
 * Parameter writes land in two atomics that render reads at the start of each buffer and again at
 * each parameter event. Render cuts the buffer at each event's frame, renders every span through
 * the rate bridge and the output gain, and applies the event between spans.
 */
#include "platform/synth/MIDISynthUnit.h"

#include <algorithm>
#include <cmath>

#include "platform/audioengine/DenormalGuard.h"
#include "platform/foundation/Log.h"
#include "platform/synth/EventOffset.h"
#include "sampler/src/sys/korvel_render_log.h"

namespace {

// The library starts at this rate; allocateRenderResources restarts it only when the allocated
// output needs a different library rate.
constexpr double kDefaultSampleRateHz = 48000.0;
// The coarse-tune generator's range.
constexpr int kCoarseTuneLimitSemitones = 120;

// NaN gives 0. Otherwise the value is truncated toward zero, then clamped to ±120. For example,
// 2.7 gives 2, -2.7 gives -2 and 500 gives 120.
int wholeSemitones(AUValue value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), static_cast<float>(-kCoarseTuneLimitSemitones),
                                       static_cast<float>(kCoarseTuneLimitSemitones)));
}

// Two readable and writable parameters. Gain spans the synth's decibel limits, and coarse tuning
// spans -24 to +24 semitones.
std::shared_ptr<AUParameterTree> makeParameterTree() {
    constexpr AudioUnitParameterOptions flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    return AUParameterTree::createTree({
        AUParameterTree::createParameter("gain", "Gain", kMIDISynthParameter_GainDecibels,
                                         synth::kMinimumGainDecibels, synth::kMaximumGainDecibels,
                                         kAudioUnitParameterUnit_Decibels, std::nullopt, flags),
        AUParameterTree::createParameter("tuning", "Coarse Tuning", kMIDISynthParameter_CoarseTuneSemitones, -24.0f,
                                         24.0f, kAudioUnitParameterUnit_RelativeSemiTones, std::nullopt, flags),
    });
}

}  // namespace

// The instance exists from construction, so properties, presets and parameters work before
// allocation. The parameter observer sends host writes into takeParameter.
MIDISynthUnit::MIDISynthUnit(const AudioComponentDescription& description) : AUAudioUnit(description) {
    instance_ = synth::SynthInstance::create(kDefaultSampleRateHz);
    if (!instance_)
        throw AudioUnitStatusError(foundation::kAudioUnitErr_FailedInitialization,
                                   "the synthesizer library could not be started");
    auto tree = makeParameterTree();
    tree->setImplementorValueObserver(
        [this](const AUParameter& parameter, AUValue value) { takeParameter(parameter.address(), value); });
    setParameterTree(std::move(tree));
}

MIDISynthUnit::~MIDISynthUnit() = default;

// Only stores the value in an atomic; render applies it later in takeParameterValuesForRender. Any
// other address is ignored.
void MIDISynthUnit::takeParameter(AUParameterAddress address, AUValue value) {
    if (address == kMIDISynthParameter_GainDecibels) gainDecibels_.store(value);
    else if (address == kMIDISynthParameter_CoarseTuneSemitones) coarseTuneSemitones_.store(wholeSemitones(value));
}

void MIDISynthUnit::allocateRenderResources() {
    // The rate of output bus 0 decides both the bridge setup and the library rate.
    const double sampleRateHz = outputBusses()[0]->format().sampleRate;
    if (!synth::LibraryRateBridge::supports(sampleRateHz))
        throw AudioUnitStatusError(foundation::kAudioUnitErr_FormatNotSupported,
                                   "the synthesizer renders at 12000 to 192000 Hz");
    const double libraryRateHz = synth::LibraryRateBridge::libraryRateHz(sampleRateHz);
    // Writes out what the library logged on the render thread, before taking the lock.
    korvel_render_log_drain();
    std::lock_guard lock(controlMutex_);
    // The new instance is built and its bank reloaded outside the gate, so render keeps playing
    // the old instance during that slow work. Only the swap happens inside the gate.
    std::unique_ptr<synth::SynthInstance> restarted;
    // For example, moving the output from 22050 to 44100 Hz keeps a 44100 Hz library and restarts
    // nothing. Moving from 44100 to 48000 Hz builds a new instance.
    if (libraryRateHz != instance_->sampleRateHz()) {
        restarted = synth::SynthInstance::create(libraryRateHz);
        if (!restarted)
            throw AudioUnitStatusError(foundation::kAudioUnitErr_FailedInitialization,
                                       "the synthesizer library could not be started");
        // A bank that cannot be read again is only logged, and the restart still goes ahead.
        if (!bankPath_.empty()) {
            synth::LoadedSoundBank loaded = synth::loadSoundBank(bankPath_);
            if (loaded.status != foundation::noErr || !restarted->replaceBank(std::move(loaded)))
                foundation::writeLogLine("MIDISynthUnit: the sound bank " + bankPath_.string() +
                                         " could not be loaded again.");
        }
    }
    {
        // While this section is open, render calls output silence instead of touching the
        // instance, midi_, gain_, scratch_ or rateBridge_.
        synth::ControlSection inside(gate_);
        if (restarted) {
            instance_.swap(restarted);
            // The MIDI state kept for the old instance is replaced along with that instance.
            midi_ = synth::SynthMIDI{};
        }
        // Sized to the largest render; render rejects any frameCount above this size.
        scratch_.assign(maximumFramesToRender(), 0.0f);
        rateBridge_.prepare(sampleRateHz, maximumFramesToRender());
        // For example, at 22050 Hz the bridge delays 15.5 frames, so the latency is about 0.0007
        // s.
        latencySeconds_ = rateBridge_.delayFrames() / sampleRateHz;
        // Tuning is applied again because the instance may be new. The gain jumps to its target so
        // that allocation starts at the current level.
        midi_.setCoarseTuning(instance_->synth(), coarseTuneSemitones_.load());
        gain_.setTargetDecibels(gainDecibels_.load());
        gain_.jumpToTarget();
    }
    // The base class is called only after every render-side member is ready.
    AUAudioUnit::allocateRenderResources();
}

// Inside the gate, so render outputs silence while notes, effect tails and the bridge's filter
// state are cleared.
void MIDISynthUnit::reset() {
    korvel_render_log_drain();
    std::lock_guard lock(controlMutex_);
    synth::ControlSection inside(gate_);
    korvel_synth_all_sounds_off_all(instance_->synth());
    korvel_synth_clear_effects(instance_->synth());
    rateBridge_.reset();
}

double MIDISynthUnit::latency() const {
    std::lock_guard lock(controlMutex_);
    return latencySeconds_;
}

std::filesystem::path MIDISynthUnit::soundBankPath() const {
    std::lock_guard lock(controlMutex_);
    return bankPath_;
}

foundation::OSStatus MIDISynthUnit::setProperty(AudioUnitPropertyID property, AudioUnitScope scope,
                                                AudioUnitElement element, const void* data, uint32_t size) {
    // Only these three properties are handled here; every other property goes to the base class
    // unchanged.
    if (property != kMusicDeviceProperty_SoundBankURL && property != kMIDISynthProperty_ReadSoundBank &&
        property != kAUMIDISynthProperty_EnablePreload)
        return AUAudioUnit::setProperty(property, scope, element, data, size);
    if (scope != kAudioUnitScope_Global) return foundation::kAudioUnitErr_InvalidScope;
    if (element != 0) return foundation::kAudioUnitErr_InvalidElement;
    if (property == kMusicDeviceProperty_SoundBankURL) {
        // The size must equal the size of the expected type before the pointer is read as that
        // type.
        if (data == nullptr || size != sizeof(std::filesystem::path))
            return foundation::kAudioUnitErr_InvalidPropertyValue;
        const auto& path = *static_cast<const std::filesystem::path*>(data);
        return takeSoundBank(path, synth::loadSoundBank(path));
    }
    if (property == kMIDISynthProperty_ReadSoundBank) {
        if (data == nullptr || size != sizeof(synth::ReadSoundBank)) return foundation::kAudioUnitErr_InvalidPropertyValue;
        const auto& read = *static_cast<const synth::ReadSoundBank*>(data);
        // read is const, but its loaded member is mutable, so the bank can still be moved out of
        // it.
        return takeSoundBank(read.path, std::move(read.loaded));
    }
    // Preloading is on for any non-zero value.
    if (data == nullptr || size != sizeof(uint32_t)) return foundation::kAudioUnitErr_InvalidPropertyValue;
    preloading_.store(*static_cast<const uint32_t*>(data) != 0);
    return foundation::noErr;
}

foundation::OSStatus MIDISynthUnit::takeSoundBank(const std::filesystem::path& path, synth::LoadedSoundBank loaded) {
    korvel_render_log_drain();
    if (loaded.status != foundation::noErr) {
        foundation::writeLogLine("MIDISynthUnit: the sound bank " + path.string() + " could not be loaded (" +
                                 std::to_string(loaded.status) + ").");
        return loaded.status;
    }
    std::lock_guard lock(controlMutex_);
    bool replaced = false;
    {
        synth::ControlSection inside(gate_);
        replaced = instance_->replaceBank(std::move(loaded));
    }
    if (!replaced) return foundation::kAudio_MemFullError;
    bankPath_ = path;
    return foundation::noErr;
}

foundation::OSStatus MIDISynthUnit::musicDeviceMIDIEvent(uint32_t status, uint32_t data1, uint32_t data2,
                                                         uint32_t offsetFrames) {
    // For example, status 0xB3 with data1 0x20 is an LSB bank select on channel 3. While
    // preloading, it goes to preload and never reaches render.
    const auto statusByte = static_cast<uint8_t>(status);
    const uint8_t type = statusByte & 0xF0;
    const bool bankSelect = type == 0xB0 && ((data1 & 0x7F) == synth::kBankSelectMSBController ||
                                             (data1 & 0x7F) == synth::kBankSelectLSBController);
    if (preloading_.load() && (bankSelect || type == 0xC0))
        return preload(statusByte, static_cast<uint8_t>(data1 & 0x7F), static_cast<uint8_t>(data2 & 0x7F));
    return AUAudioUnit::musicDeviceMIDIEvent(status, data1, data2, offsetFrames);
}

// Bank selects are only stored, in preloadBanks_, which is separate from what plays. A program
// change then looks up the preset those stored values would choose, and reports kAudio_ParamError
// when there is none.
foundation::OSStatus MIDISynthUnit::preload(uint8_t status, uint8_t data1, uint8_t data2) {
    const int channel = status & 0x0F;
    std::lock_guard lock(controlMutex_);
    if ((status & 0xF0) == 0xB0) {
        preloadBanks_.takeController(channel, data1, data2);
        return foundation::noErr;
    }
    const korvel_defpreset_t* preset =
        instance_->presetForPreload(channel, preloadBanks_.msb(channel), preloadBanks_.lsb(channel), data1);
    return preset != nullptr ? foundation::noErr : foundation::kAudio_ParamError;
}

AUInternalRenderBlock MIDISynthUnit::internalRenderBlock() {
    return [this](AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                  int64_t outputBusNumber, AudioBufferList* outputData, const AURenderEvent* events,
                  const AURenderPullInputBlock&) {
        return render(timestamp, frameCount, outputBusNumber, outputData, events);
    };
}

// Checks that bus 0 has a usable first buffer. A second buffer that is present must also be
// usable; without one, output is mono.
foundation::OSStatus MIDISynthUnit::render(const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                           int64_t outputBusNumber, AudioBufferList* outputData,
                                           const AURenderEvent* events) noexcept {
    if (outputBusNumber != 0 || outputData == nullptr || outputData->mNumberBuffers == 0 ||
        outputData->mBuffers[0].mData == nullptr)
        return foundation::kAudioUnitErr_InvalidElement;
    auto* left = static_cast<float*>(outputData->mBuffers[0].mData);
    auto* right = outputData->mNumberBuffers > 1 ? static_cast<float*>(outputData->mBuffers[1].mData) : nullptr;
    if (outputData->mNumberBuffers > 1 && right == nullptr) return foundation::kAudioUnitErr_InvalidElement;
    // A control thread holds the gate, so this buffer is silent and still reports success.
    if (!gate_.tryEnterRender()) {
        std::fill_n(left, frameCount, 0.0f);
        if (right != nullptr) std::fill_n(right, frameCount, 0.0f);
        return foundation::noErr;
    }
    // Every return after tryEnterRender must call leaveRender, or the control thread would find
    // the gate held.
    if (frameCount > scratch_.size()) {
        gate_.leaveRender();
        return foundation::kAudioUnitErr_TooManyFramesToProcess;
    }
    // For mono output the library's right channel is rendered into scratch_ and discarded.
    if (right == nullptr) right = scratch_.data();
    std::fill_n(left, frameCount, 0.0f);
    std::fill_n(right, frameCount, 0.0f);
    if (frameCount == 0) {
        gate_.leaveRender();
        return foundation::noErr;
    }

    audioengine::DenormalGuard denormals;
    takeParameterValuesForRender();
    // The buffer's first sample time is rounded to a whole frame; without a timestamp it is 0.
    const AUEventSampleTime bufferStart =
        timestamp != nullptr ? static_cast<AUEventSampleTime>(std::llround(timestamp->mSampleTime)) : 0;
    uint32_t done = 0;
    // Taking the max with done keeps spans moving forward. With 512 frames and events at 100 and
    // then 50, the spans are 0–100, 100–100 (empty) and 100–512.
    for (const AURenderEvent* event = events; event != nullptr; event = event->head.next) {
        const uint32_t at = std::max(done, synth::eventFrameOffset(event->head.eventSampleTime, bufferStart,
                                                                   frameCount));
        renderSpan(left, right, done, at);
        done = at;
        applyRenderEvent(*event);
    }
    renderSpan(left, right, done, frameCount);
    gate_.leaveRender();
    return foundation::noErr;
}

void MIDISynthUnit::takeParameterValuesForRender() noexcept {
    // Relaxed loads are enough here, because each value is a single number read on its own.
    const int semitones = coarseTuneSemitones_.load(std::memory_order_relaxed);
    // Tuning is sent to the synthesizer only when it has changed.
    if (semitones != midi_.coarseTuning()) midi_.setCoarseTuning(instance_->synth(), semitones);
    gain_.setTargetDecibels(gainDecibels_.load(std::memory_order_relaxed));
}

void MIDISynthUnit::applyRenderEvent(const AURenderEvent& event) noexcept {
    switch (event.head.eventType) {
    case AURenderEventMIDI:
        midi_.apply(instance_->synth(), event.MIDI.data, event.MIDI.length);
        break;
    // A parameter event goes through the same atomics as a control-thread write. It is then
    // applied at once, so it takes effect from its own frame.
    case AURenderEventParameter:
    case AURenderEventParameterRamp:
        takeParameter(event.parameter.parameterAddress, event.parameter.value);
        takeParameterValuesForRender();
        break;
    default:
        break;
    }
}

void MIDISynthUnit::renderSpan(float* left, float* right, uint32_t from, uint32_t to) noexcept {
    // An empty span occurs when events share a frame or come at frame 0.
    if (to <= from) return;
    rateBridge_.render(instance_->synth(), left + from, right + from, to - from);
    gain_.process(left + from, right + from, to - from);
}
