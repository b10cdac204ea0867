/*
 * Builds the instrument and its effect chain, then carries MIDI both ways between the program and
 * the instrument. create() makes the engine and asks for the instrument asynchronously; once it is
 * found, onFoundComponent() stores its MIDI schedule block, sets its volume and sound set, and
 * setupEngine() wires instrument → reverb → equalizer → limiter → main mixer and starts playing.
 * changeSoundfont() tears all of this down and repeats it on a new engine that keeps the same
 * output. Outgoing MIDI goes through schedule(), which reads the published block atomically. The
 * instrument's own MIDI is queued in midiOut_ and handed on by deliverToDelegate().
 */
#include "Orvo_Tunedeck/engine/AudioEngine.h"

#include <algorithm>

#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/AudioSession.h"
#include "platform/audiounit/MIDIMessageLength.h"
#include "platform/audioengine/EffectNodes.h"
#include "platform/dispatch/MainQueue.h"
#include "shared/globals/Print.h"

namespace {

constexpr uint8_t kResetAllControllers = 121;
constexpr float kReverbWetDryPercent = 33.0f;
// The limiter's gain before limiting: what the reverb's mix takes from the dry sound (a third wet leaves two thirds,
// 3.5 dB down), so that the chain passes a song at the level the instrument plays it. Its ceiling a dB below full
// scale: the loudest song stays clear of the largest sample value of any output format.
constexpr double kLimiterPreGainDecibels = 3.5;
constexpr double kLimiterCeilingDecibels = -1.0;
// Bands 0, 1 and 2 are the low, mid and high bands that setGainLow, setGainMid and setGainHigh
// address by index.
constexpr float kBandFrequenciesHz[] = {40.0f, 440.0f, 12000.0f};
constexpr float kBandwidthOctaves = 3.0f;

}  // namespace

std::shared_ptr<AudioEngine> AudioEngine::create(std::unique_ptr<audioengine::AudioOutput> output,
                                                 AudioComponentRegistry& registry) {
    // Made with new and put straight into a shared_ptr, so the instrument's asynchronous callbacks
    // can take weak_from_this() from the start.
    std::shared_ptr<AudioEngine> made(new AudioEngine(std::move(output)));
    made->setupInstrument(registry);
    return made;
}

AudioEngine::AudioEngine(std::unique_ptr<audioengine::AudioOutput> output)
    : engine(std::make_shared<audioengine::Engine>(std::move(output))) {
    // Every connection in setupEngine uses the output node's bus 0 format, so the whole chain runs
    // at the device's format.
    hardwareFormat = engine->outputNode()->outputFormat(0);
    dispatch::MainQueue::shared().attach(midiOut_);
}

std::string AudioEngine::noInstrumentText() const {
    // Example: when failure() says "file not found", the text reads "the instrument could not be
    // loaded: file not found"; with no instrument or no reason, it ends after "loaded".
    const std::string why = instrument ? instrument->failure() : std::string();
    return "the instrument could not be loaded" + (why.empty() ? "" : ": " + why);
}

AudioEngine::~AudioEngine() {
    // The engine is stopped before anything else goes, and the delegate is cleared last, so the
    // instrument can no longer call back into an engine being destroyed.
    engine->stop();
    dispatch::MainQueue::shared().detach(midiOut_);
    midiOut_.reportLost();
    if (instrument) instrument->delegate = nullptr;
}

void AudioEngine::setupInstrument(AudioComponentRegistry& registry) {
    instrument = std::make_shared<ExternalAudioUnit>(engine, registry);
    instrument->delegate = this;
    // Returns before the unit exists; onFoundComponent finishes the setup later through the
    // delegate.
    instrument->createAsync(kInstrumentDescription, kInstrumentContextName);
}

void AudioEngine::onFoundComponent(AudioUnitBase* unit) {
    if (!instrument) {
        safeprint("AudioEngine::onFoundComponent() : ERROR: Instrument is nil.");
        return;
    }
    // The view is embedded by the callback only if setPluginView has given a container by then;
    // otherwise setPluginView embeds it once it is given.
    if (unit == instrument.get()) {
        if (instrument->avAudioUnit)
            instrument->audioUnit0->requestViewController(
                [weak = weak_from_this()](std::shared_ptr<ui::ViewController> viewController) {
                    if (const auto self = weak.lock())
                        self->openAUView(std::move(viewController), self->pluginView_.lock().get());
                });
        else
            safeprint(
                "AudioEngine::openAUView() : ERROR: The audio unit is not initialized to load the user interface.");
    }
    if (instrument->avAudioUnit) {
        // Earlier blocks stay in scheduleBlocks_, which is never cleared here, so a pointer
        // another thread loaded before this store still points at a live block. The release store
        // pairs with the acquire load in schedule().
        scheduleBlocks_.push_back(
            std::make_unique<AUScheduleMIDIEventBlock>(instrument->audioUnit0->scheduleMIDIEventBlock()));
        scheduleTarget_.store(scheduleBlocks_.back().get(), std::memory_order_release);
        instrument->setParameter(kMainVolumeAddress, kMainVolumeAtStart);
        // Sound set 0 is not sent; the unit keeps whatever it starts with. Any other index chosen
        // through changeSoundfont is applied to the fresh unit.
        if (currentSoundfont != 0) instrument->setParameter(kSoundsetAddress, static_cast<float>(currentSoundfont));
        if (onInstrumentReady) onInstrumentReady();
        setupEngine();
    }
    else
        safeprint("AudioEngine::onFoundComponent() : ERROR: AVAudiounit is nil.");
}

void AudioEngine::openAUView(std::shared_ptr<ui::ViewController> viewController, ui::View* container) {
    if (!viewController) {
        safeprint("AudioEngine::openAUView() : ERROR: VC is nil.");
        return;
    }
    instrumentViewController = std::move(viewController);
    if (container != nullptr) embed(*instrumentViewController, *container);
}

void AudioEngine::openAUView(const std::shared_ptr<AUAudioUnit>& unit, const std::shared_ptr<ui::View>& container) {
    if (!unit) return;
    unit->requestViewController([weak = weak_from_this(), place = std::weak_ptr<ui::View>(container)](
                                    std::shared_ptr<ui::ViewController> viewController) {
        if (const auto self = weak.lock()) self->openAUView(std::move(viewController), place.lock().get());
    });
}

void AudioEngine::setPluginView(const std::shared_ptr<ui::View>& container) {
    pluginView_ = container;
    if (container && instrumentViewController) embed(*instrumentViewController, *container);
}

void AudioEngine::embed(ui::ViewController& viewController, ui::View& container) {
    const std::shared_ptr<ui::View> view = viewController.viewPointer();
    view->setFrame(container.bounds());
    // A second call only reframes and redraws the view, without adding it to the container twice.
    if (view->superview() != &container) container.addSubview(view);
    view->setNeedsDisplay();
}

void AudioEngine::setupEngine() {
    if (!instrument || !instrument->avAudioUnit) {
        safeprint("AudioEngine::setupEngine() : ERROR: We do not have an instrument.");
        return;
    }
    reverb = std::make_shared<audioengine::ReverbNode>();
    engine->attach(reverb);
    reverb->loadFactoryPreset(audioengine::ReverbPreset::mediumRoom);
    reverb->setWetDryMix(kReverbWetDryPercent);

    eq = std::make_shared<audioengine::EqualizerNode>(3);
    engine->attach(eq);
    for (size_t band = 0; band < 3; ++band) {
        audioengine::EqualizerBand& settings = *eq->bands()[band];
        settings.setFilterType(audioengine::EqualizerBand::FilterType::parametric);
        settings.setFrequency(kBandFrequenciesHz[band]);
        settings.setBandwidth(kBandwidthOctaves);
        settings.setGain(0.0f);
        settings.setBypass(false);
    }

    std::string error;
    // Without a limiter the chain is never connected and the engine is not started, so the
    // instrument stays silent.
    limiter = audioengine::makeEffectNode(audioengine::kPeakLimiterDescription, error);
    if (!limiter) {
        safeprint("AudioEngine::setupEngine() : ERROR: " + error);
        return;
    }
    // A node that is not a LimiterNode is attached with its default settings.
    if (auto* peakLimiter = dynamic_cast<audioengine::LimiterNode*>(limiter.get())) {
        audioengine::PeakLimiterSettings settings = peakLimiter->settings();
        settings.preGainDecibels = kLimiterPreGainDecibels;
        settings.ceilingDecibels = kLimiterCeilingDecibels;
        peakLimiter->setSettings(settings);
    }
    engine->attach(limiter);

    engine->connect(instrument->avAudioUnit, reverb, hardwareFormat);
    engine->connect(reverb, eq, hardwareFormat);
    engine->connect(eq, limiter, hardwareFormat);
    engine->connect(limiter, engine->mainMixerNode(), hardwareFormat);
    startEngine();
    safeprint(engine->description());
}

void AudioEngine::startEngine() {
    if (engine->isRunning()) {
        safeprint("AudioEngine::startEngine() : WARNING: The audio engine is already active.");
        return;
    }
    // Cleared first so a message from an earlier attempt cannot remain. Start is tried only when
    // prepare succeeds, and on success the text is emptied, so an empty startFailure means the
    // engine is running.
    startFailure.clear();
    if (engine->prepare(&startFailure) && engine->start(&startFailure)) {
        startFailure.clear();
        safeprint("AudioEngine::startEngine() : The audio engine was started.");
        // onStarted runs only on a real start, not when the engine was already running.
        if (onStarted) onStarted();
    } else {
        safeprint("AudioEngine::startEngine() : The audio engine did not start: " + startFailure);
    }
}

void AudioEngine::changeSoundfont(int64_t index, AudioComponentRegistry& registry) {
    // The old engine is stopped and the schedule target cleared before the nodes are dropped, so
    // MIDI sent during the switch is refused with a log line instead of reaching a unit that is
    // going away. Its output moves to the new engine.
    engine->stop();
    currentSoundfont = index;
    if (instrument) instrument->delegate = nullptr;
    scheduleTarget_.store(nullptr, std::memory_order_release);
    reverb.reset();
    eq.reset();
    limiter.reset();
    instrumentViewController.reset();
    engine = std::make_shared<audioengine::Engine>(engine->takeOutput());
    hardwareFormat = engine->outputNode()->outputFormat(0);
    setupInstrument(registry);
}

void AudioEngine::stopEngine() { engine->stop(); }

void AudioEngine::pauseEngine() { engine->pause(); }

double AudioEngine::sessionSampleRate() { return audioengine::AudioSession::sharedInstance().sampleRate(); }

void AudioEngine::setReverbMix(float percent) {
    if (reverb) reverb->setWetDryMix(percent);
}

// These getters return 0 while the nodes do not exist: before the instrument is found, or after
// changeSoundfont until it is found again.
float AudioEngine::reverbMix() const { return reverb ? reverb->wetDryMix() : 0.0f; }

void AudioEngine::setGainLow(float decibels) {
    if (eq) eq->bands()[0]->setGain(decibels);
}

float AudioEngine::gainLow() const { return eq ? eq->bands()[0]->gain() : 0.0f; }

void AudioEngine::setGainMid(float decibels) {
    if (eq) eq->bands()[1]->setGain(decibels);
}

float AudioEngine::gainMid() const { return eq ? eq->bands()[1]->gain() : 0.0f; }

void AudioEngine::setGainHigh(float decibels) {
    if (eq) eq->bands()[2]->setGain(decibels);
}

float AudioEngine::gainHigh() const { return eq ? eq->bands()[2]->gain() : 0.0f; }

void AudioEngine::setVolume(float volume) {
    engine->mainMixerNode()->setOutputVolume(volume);
    safeprint("AudioEngine::setVolume() : " + std::to_string(engine->mainMixerNode()->outputVolume()));
}

float AudioEngine::volume() const { return engine->mainMixerNode()->outputVolume(); }

void AudioEngine::schedule(const char* operation, bool warnNotYet, AUEventSampleTime time, int64_t length,
                           const uint8_t* bytes) {
    const AUScheduleMIDIEventBlock* block = scheduleTarget_.load(std::memory_order_acquire);
    // Null until the instrument is found, and again during changeSoundfont. warnNotYet only
    // chooses between a WARNING line and an ERROR line.
    if (block == nullptr) {
        safeprint(std::string("AudioEngine::") + operation +
                  (warnNotYet ? "() : WARNING: Audio Unit not available yet for MIDI messges."
                              : "() : ERROR: Audio Unit not available."));
        return;
    }
    if (*block) (*block)(time, 0, length, bytes);
}

void AudioEngine::sendMIDI(uint8_t status, uint8_t data1, uint8_t data2) {
    const uint8_t bytes[3] = {status, data1, data2};
    // The length is at least one byte, even when midiMessageLength reports 0 or less for the
    // status.
    schedule("sendMIDI", true, kAUEventSampleTimeImmediate, std::max<int64_t>(1, midiMessageLength(status)), bytes);
}

void AudioEngine::sendMIDI(std::span<const uint8_t> bytes, uint16_t length) {
    // Sends the smaller of length and the span's size. Example: length 5 with a 3-byte span sends
    // 3 bytes, and length 0 sends nothing.
    const size_t count = std::min<size_t>(length, bytes.size());
    if (count == 0) return;
    schedule("sendMIDI", true, kAUEventSampleTimeImmediate, static_cast<int64_t>(count), bytes.data());
}

void AudioEngine::sendMIDIAt(AUEventSampleTime sampleTime, std::span<const uint8_t> bytes) {
    if (!bytes.empty()) schedule("sendMIDI", true, sampleTime, static_cast<int64_t>(bytes.size()), bytes.data());
}

void AudioEngine::resetAllControllers(uint8_t channel) {
    // Controller 121 with value 0 on the masked channel. Example: channel 17 becomes 1, giving
    // status 0xB1.
    const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 | (channel & 0x0F)), kResetAllControllers, 0};
    schedule("resetAllControllers", true, kAUEventSampleTimeImmediate, 3, bytes);
}

void AudioEngine::resetAllControllers() {
    for (uint8_t channel = 0; channel < 16; ++channel) resetAllControllers(channel);
}

void AudioEngine::sendNoteOn(uint8_t channel, uint8_t note, uint8_t velocity, int64_t sampleTime) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(0x90 | (channel & 0x0F)), note, velocity};
    schedule("sendNoteOn", false, sampleTime, 3, bytes);
}

void AudioEngine::sendNoteOff(uint8_t channel, uint8_t note, uint8_t velocity, int64_t sampleTime) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(0x80 | (channel & 0x0F)), note, velocity};
    schedule("sendNoteOff", false, sampleTime, 3, bytes);
}

void AudioEngine::onMIDI(AudioUnitBase*, int64_t, uint8_t, int64_t length, const uint8_t* data) {
    // Messages with no bytes, no data or a first byte below 0x80 (not a status byte) are dropped
    // before they are queued.
    if (length < 1 || data == nullptr || data[0] < 0x80) return;
    midiOut_.push(data, static_cast<size_t>(length));
}

void AudioEngine::deliverToDelegate(const std::vector<uint8_t>& bytes) {
    // Messages of up to three bytes that do not start with 0xF0 go out as channel messages.
    // Example: 0x93 0x3C 0x40 is sent as status 0x90 on channel 3 with data 0x3C and 0x40.
    // Anything else, longer or starting with 0xF0, goes out whole as system exclusive.
    if (bytes.size() <= 3 && bytes[0] != 0xF0) {
        const uint8_t data1 = bytes.size() > 1 ? bytes[1] : 0;
        const uint8_t data2 = bytes.size() > 2 ? bytes[2] : 0;
        if (delegate != nullptr) delegate->onInstrumentMIDI(bytes[0], data1, data2);
        MIDIConnection::shared().sendMidiMessage(bytes[0] & 0xF0, bytes[0] & 0x0F, data1, data2, 0);
    } else {
        if (delegate != nullptr) delegate->onInstrumentSysEx(bytes);
        MIDIConnection::shared().sendSysex(bytes.size(), bytes);
    }
}

// Parameter changes reported by the instrument are ignored.
void AudioEngine::onParameter(AudioUnitBase*, uint64_t, float) {}
