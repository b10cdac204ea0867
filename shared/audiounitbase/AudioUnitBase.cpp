/*
 * Wraps one audio unit node in an audio engine. The constructor attaches the render log to the
 * main queue and records the wrapper as the latest one; the destructor undoes both. create() makes
 * the node, names it, sends its MIDI output to midi() through a weak forwarding block, attaches it
 * to the engine and calls makeParameters(). makeParameters() reads the tree and installs an
 * observer that moves each change to the main queue before it reaches the delegate. Parameter,
 * full-state and MIDI-capability calls all go through audioUnit(), so without a node they log and
 * return early.
 */
#include "shared/audiounitbase/AudioUnitBase.h"

#include <algorithm>
#include <atomic>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "shared/globals/Print.h"

namespace {

// Not owning. The destructor clears it only while it still points at that wrapper.
std::atomic<AudioUnitBase*> lastWrapper{nullptr};

constexpr const char* kNoDelegateWarning = "WARNING: No delegate defined for Audio Unit MIDI messages.";

}  // namespace

AudioUnitBase::AudioUnitBase(std::shared_ptr<audioengine::Engine> engine) : engine(std::move(engine)) {
    // Lines that midi() pushes on the render thread are carried to the main queue through this
    // attachment; the flag lets the destructor detach only what was attached.
    dispatch::MainQueue::shared().attach(renderLog_);
    renderLogAttached_ = true;
    lastWrapper.store(this);
}

AudioUnitBase::~AudioUnitBase() {
    AudioUnitBase* self = this;
    // Clears the slot only if it still holds this. With wrappers A then B made, destroying A
    // leaves B as lastAudioUnitBase().
    lastWrapper.compare_exchange_strong(self, nullptr);
    if (renderLogAttached_) dispatch::MainQueue::shared().detach(renderLog_);
}

AudioUnitBase* AudioUnitBase::lastAudioUnitBase() { return lastWrapper.load(); }

std::shared_ptr<AUAudioUnit> AudioUnitBase::audioUnit() const {
    return avAudioUnit ? avAudioUnit->auAudioUnit() : nullptr;
}

void AudioUnitBase::setAudioNode(const std::shared_ptr<audioengine::Node>& node) {
    // dynamic_pointer_cast yields null for any node that is not a UnitNode, so such a node clears
    // the wrapper's node.
    avAudioUnit = std::dynamic_pointer_cast<audioengine::UnitNode>(node);
}

AUMIDIOutputEventBlock AudioUnitBase::midiForwardingBlock() {
    // The weak capture keeps the block from holding the wrapper alive; once the wrapper is gone,
    // lock() fails and the block returns noErr without forwarding.
    return [weak = weak_from_this()](AUEventSampleTime time, uint8_t cable, int64_t length, const uint8_t* bytes) {
        const auto self = weak.lock();
        return self ? self->midi(time, cable, length, bytes) : foundation::noErr;
    };
}

void AudioUnitBase::create(const std::string& name) {
    contextName = name;
    std::string error;
    avAudioUnit = audioengine::UnitNode::instantiate(AudioComponentDescription{}, error);
    // If instantiation failed, avAudioUnit is null, audioUnit() is null and naming is skipped;
    // isMIDIGenerator() then logs and returns false, so the unit is never dereferenced below.
    if (const auto unit = audioUnit()) unit->setContextName(name);
    if (isMIDIGenerator()) {
        safeprint("AudioUnitBase:create(): The audio unit reports MIDI output names. Assigning a handling block.");
        audioUnit()->setMIDIOutputEventBlock(midiForwardingBlock());
    }
    if (engine && avAudioUnit) engine->attach(avAudioUnit);
    // Must follow instantiation because it reads the new unit's tree; on a repeated create() it
    // replaces the tree kept from before.
    makeParameters();
    nodeDiagnostics();
    // The delegate is told last, after the node is attached and its parameters are read.
    if (delegate != nullptr) delegate->onFoundComponent(this);
}

void AudioUnitBase::destroy() {
    if (!engine) {
        safeprint("AudioUnitBase::destroy(): ERROR: Engine is nil.");
        return;
    }
    if (!avAudioUnit) return;
    // Input and output connections are removed before the node is detached. The reset comes last,
    // so audioUnit() returns nullptr afterwards.
    engine->disconnectNodeInput(avAudioUnit);
    engine->disconnectNodeOutput(avAudioUnit);
    engine->detach(avAudioUnit);
    avAudioUnit.reset();
}

void AudioUnitBase::makeParameters() {
    const auto unit = audioUnit();
    if (!unit) {
        safeprint("AudioUnitBase::makeParameters(): ERROR: The audio unit (" + contextName + ") is nil.");
        return;
    }
    safeprint("AudioUnitBase::makeParameters(): Retriving parameters from the audio unit (" + contextName + "): ");
    parameterTree_ = unit->parameterTree();
    if (!parameterTree_) {
        safeprint("AudioUnitBase::makeParameters(): ERROR: Calling up parameter tree from the audio unit (" +
                  contextName + ") failed.");
        return;
    }
    extractParameters(contextName, parameterTree_.get(), 0);
    parameters_ = parameterTree_->allParameters();
    parameterObserverToken =
        parameterTree_->tokenByAddingParameterObserver([weak = weak_from_this()](AUParameterAddress address,
                                                                                 AUValue value) {
            // The observer may run off the main queue. This early check only skips the hop; the
            // wrapper can still die before the queued block runs, so that block locks again.
            if (weak.expired()) {
                safeprint("AudioUnitBase::observer(): ERROR: Weak self is nil.");
                return;
            }
            dispatch::MainQueue::shared().async([weak, address, value] {
                const auto self = weak.lock();
                if (self && self->delegate != nullptr) self->delegate->onParameter(self.get(), address, value);
            });
        });
    // A token of 0 means no observer was installed.
    if (parameterObserverToken != 0) {
        safeprint("AudioUnitBase::makeParameters(): Connected parameters to the observer (" + contextName + ").");
    } else {
        safeprint("AudioUnitBase::makeParameters(): ERROR: Could not initialize parameter observer for (" +
                  contextName + ").");
    }
}

std::shared_ptr<AUParameter> AudioUnitBase::lookUp(int64_t address, const char* operation, const char* missingText) {
    if (!parameterTree_) {
        safeprint(std::string("AudioUnitBase::") + operation + "(): ERROR: The parameter tree is not initialized.");
        return nullptr;
    }
    // The signed address is cast to the unsigned address type, so a negative address such as -1
    // becomes a very large value.
    auto parameter = parameterTree_->parameterWithAddress(static_cast<AUParameterAddress>(address));
    if (!parameter)
        safeprint(std::string("AudioUnitBase::") + operation + "(): ERROR: The parameter address " +
                  std::to_string(address) + missingText + contextName + ".");
    return parameter;
}

void AudioUnitBase::setParameter(int64_t address, float value) {
    // Addresses outside the tree may be options of the unit (a sound-set row, say); the unit says whether it owns one.
    const bool inTree = parameterTree_ && parameterTree_->parameterWithAddress(static_cast<AUParameterAddress>(address));
    if (!inTree) {
        // Options are tried only for addresses outside the tree; if the unit declines, lookUp()
        // logs the missing address and nothing is set.
        if (const auto unit = audioUnit(); unit && unit->setOption(address, value)) return;
    }
    if (const auto parameter = lookUp(address, "setParameter", " is not there in ")) parameter->setValue(value);
}

float AudioUnitBase::getParameter(int64_t address) {
    const auto parameter = lookUp(address, "getParameter", " is not therein ");
    // A missing tree or parameter reads as 0, which the caller cannot tell apart from a real 0.
    return parameter ? parameter->value() : 0.0f;
}

bool AudioUnitBase::saveFullState(const std::filesystem::path& url) {
    const auto unit = audioUnit();
    if (!unit) {
        safeprint("AudioUnitBase::saveFullState(): ERROR: The audio unit (" + contextName + ") is nil.");
        return false;
    }
    // A unit without a full state is saved as an empty dictionary, so a file is still written.
    const foundation::PlistValue state(unit->fullState().value_or(foundation::PlistDictionary{}));
    const std::vector<uint8_t> bytes = foundation::plistToXml(state);
    if (bytes.empty()) {
        safeprint("AudioUnitBase::saveFullState(): FEHLER: Die Daten konnten nicht serialisiert werden.");
        return false;
    }
    std::string error;
    if (!foundation::writeFileAtomically(url, bytes, error)) {
        safeprint("AudioUnitBase::saveFullState(): FEHLER: Die Daten konnten nicht gespeichert werden. (" + error + ")");
        return false;
    }
    return true;
}

void AudioUnitBase::loadFullState(const std::filesystem::path& url) {
    const auto unit = audioUnit();
    if (!unit) {
        safeprint("AudioUnitBase::loadFullState(): ERROR: The audio unit (" + contextName + ") is nil.");
        return;
    }
    std::error_code exists;
    // The error_code overload does not throw; an error while checking counts as a missing path.
    if (!std::filesystem::exists(url, exists)) {
        safeprint("AudioUnitBase::loadFullState(): ERROR: The path " + url.string() +
                  " for loading presets does not exist.");
        return;
    }
    std::string error;
    // Reading is capped at the property-list byte limit; a failed read leaves bytes empty and
    // error filled.
    const auto bytes =
        foundation::readFile(url, foundation::kPropertyListFileByteLimit, error, filewriter::reading::own_store);
    if (!bytes) {
        safeprint("AudioUnitBase::loadFullState(): ERROR: The file is not readable.");
        return;
    }
    const auto document = foundation::readPlist(*bytes, error);
    if (!document) {
        // The format is guessed only for the log line: a file whose first six bytes are "bplist"
        // is reported as binary, anything else as XML.
        const bool binary = bytes->size() >= 6 && std::equal(bytes->begin(), bytes->begin() + 6, "bplist");
        safeprint("AudioUnitBase::loadFullState(): FEHLER: Die Datei konnte nicht eingelesen werden: " + error +
                  ", Format: " +
                  foundation::plistFormatName(binary ? foundation::PlistFormat::binary : foundation::PlistFormat::xml));
        return;
    }
    // The root must be a dictionary; a plist whose root is an array or a scalar is rejected.
    const foundation::PlistDictionary* state = document->root.dictionary();
    if (state == nullptr) {
        safeprint("AudioUnitBase::loadFullState(): ERROR: The property list holds no dictionary, Format: " +
                  std::string(foundation::plistFormatName(document->format)));
        return;
    }
    unit->setFullState(*state);
}

foundation::OSStatus AudioUnitBase::midi(int64_t sampleTime, uint8_t cable, int64_t length, const uint8_t* data) {
    // Drops null or empty data and messages whose first byte is below 0x80. A note-on starting
    // 0x90 passes; a message starting 0x40 is dropped.
    if (data == nullptr || length < 1 || data[0] < 0x80) return foundation::noErr;
    if (delegate != nullptr) {
        delegate->onMIDI(this, sampleTime, cable, length, data);
    } else {
        // The warning goes through the render log instead of safeprint, so this render-thread path
        // prints nothing directly.
        renderLog_.push(kNoDelegateWarning);
    }
    return foundation::noErr;
}

foundation::OSStatus midi_static(int64_t sampleTime, uint8_t cable, int64_t length, const uint8_t* data) {
    // Filters only a first byte of 0 and null or empty data; midi() then drops any other first
    // byte below 0x80.
    if (data == nullptr || length < 1 || data[0] == 0) return foundation::noErr;
    // The pointer is not owned and was read from the shared slot; with no wrapper registered, the
    // warning is printed here instead.
    if (AudioUnitBase* wrapper = AudioUnitBase::lastAudioUnitBase()) {
        wrapper->midi(sampleTime, cable, length, data);
    } else {
        safeprint(kNoDelegateWarning);
    }
    return foundation::noErr;
}

bool AudioUnitBase::isMIDIGenerator() {
    const auto unit = audioUnit();
    if (!unit) {
        safeprint("AudioUnitBase::isMIDIGenerator(): ERROR: The audio unit (" + contextName + ") is nil.");
        return false;
    }
    const auto names = unit->MIDIOutputNames();
    // Each output name is printed before the answer is given.
    for (const auto& name : names) safeprint(" - '" + name + "'");
    return !names.empty();
}

bool AudioUnitBase::isMIDIReceiver() {
    const auto unit = audioUnit();
    if (!unit) {
        safeprint("AudioUnitBase::isMIDIReceiver(): ERROR: The audio unit (" + contextName + ") is nil.");
        return false;
    }
    // A unit counts as a MIDI receiver when its schedule-MIDI block is set.
    return static_cast<bool>(unit->scheduleMIDIEventBlock());
}
