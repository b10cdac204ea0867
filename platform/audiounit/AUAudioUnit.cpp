/*
 * Holds the shared behaviour of an audio unit: its busses, the render entry, MIDI scheduling,
 * saved state, and user presets kept as property-list files. allocateRenderResources checks the
 * busses, sizes a buffer for each output bus that asks for one, and captures
 * internalRenderBlock(). render then points any output buffer the caller left null at those
 * buffers, merges the MIDI queued through scheduleMIDIEventBlock or musicDeviceMIDIEvent with the
 * caller's events, and calls the captured block. fullState and setFullState carry the component's
 * identity and its parameter values keyed by address, and a user preset is a file that holds such
 * a state. render is noexcept and reports failures as status codes, while the preset methods throw
 * AudioUnitStatusError.
 */
#include "platform/audiounit/AUAudioUnit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/audiounit/MIDIMessageLength.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/FourCharCode.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/PropertyList.h"

namespace {

// Packs four characters with the first in the top byte, so "aufx" puts 'a' in bits 24 to 31 and
// 'x' in bits 0 to 7.
constexpr OSType fourCC(const char (&text)[5]) {
    return static_cast<OSType>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<OSType>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<OSType>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<OSType>(static_cast<unsigned char>(text[3]));
}

// The constructor gives these two component types one input bus and gives every other type none.
bool isEffectType(OSType type) { return type == fourCC("aufx") || type == fourCC("aumf"); }

// Each bus starts as 48000 Hz standard stereo, and a count of 0 gives an empty list.
std::vector<std::shared_ptr<AUAudioUnitBus>> stereoBusses(size_t count) {
    std::vector<std::shared_ptr<AUAudioUnitBus>> busses;
    for (size_t i = 0; i < count; ++i)
        busses.push_back(std::make_shared<AUAudioUnitBus>(AudioFormat::standard(48000.0, 2)));
    return busses;
}

// Returns null when the key is absent, so a caller can test presence and then the value's kind
// through one pointer.
const foundation::PlistValue* entry(const foundation::PlistDictionary& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

// A preset name that is one path component (no separator, not "." or ".."), or nothing.
bool isSingleComponent(const std::string& name) {
    // These checks keep a preset's file directly inside the presets folder: a '/' would reach
    // another folder, "." and ".." name folders rather than files, and a NUL would cut the path
    // short.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Appended to a preset name to make its file name, and the only extension userPresets lists.
constexpr const char* kUserPresetExtension = ".aupreset";

}  // namespace

// Every unit gets one output bus, and only effect types get an input bus.
AUAudioUnit::AUAudioUnit(const AudioComponentDescription& componentDescription)
    : componentDescription_(componentDescription),
      inputBusses_(this, AUAudioUnitBusType::input,
                   stereoBusses(isEffectType(componentDescription.componentType) ? 1 : 0)),
      outputBusses_(this, AUAudioUnitBusType::output, stereoBusses(1)) {}

AUAudioUnit::~AUAudioUnit() = default;

// The name is read as "manufacturer: unit", and audioUnitName and manufacturerName split it at the
// first ": ".
void AUAudioUnit::setComponentIdentity(std::string name, uint32_t version) {
    componentName_ = std::move(name);
    componentVersion_ = version;
}

// "Studio: Delay" gives "Delay", and a name without ": " is returned whole.
std::string AUAudioUnit::audioUnitName() const {
    const size_t colon = componentName_.find(": ");
    return colon == std::string::npos ? componentName_ : componentName_.substr(colon + 2);
}

// "Studio: Delay" gives "Studio", a name without ": " gives an empty string, and "A: B: C" gives
// "A".
std::string AUAudioUnit::manufacturerName() const {
    const size_t colon = componentName_.find(": ");
    return colon == std::string::npos ? std::string() : componentName_.substr(0, colon);
}

std::string AUAudioUnit::contextName() const {
    // The mutex lets the name be read and set from different threads.
    std::lock_guard lock(contextNameMutex_);
    return contextName_;
}

void AUAudioUnit::setContextName(std::string name) {
    std::lock_guard lock(contextNameMutex_);
    contextName_ = std::move(name);
}

void AUAudioUnit::allocateRenderResources() {
    // A maximum of 0 would size every provided buffer empty, so allocation fails first.
    if (maximumFramesToRender() == 0)
        throw AudioUnitStatusError(foundation::kAudioUnitErr_FailedInitialization, "maximum frame count is 0");
    // A bus with more channels than AudioBufferList::kMaxBuffers is refused, because render
    // handles no more buffers than that.
    for (AUAudioUnitBusArray* array : {&inputBusses(), &outputBusses()})
        for (uint32_t i = 0; i < array->count(); ++i)
            if (!(*array)[i]->format().isValid() || (*array)[i]->format().channelCount > AudioBufferList::kMaxBuffers)
                throw AudioUnitStatusError(foundation::kAudioUnitErr_FormatNotSupported,
                                           "bus " + std::to_string(i) + " has no usable format");
    // A snapshot of the maximum: render measures frame counts against it, and the buffers are
    // sized by it, even if maximumFramesToRender changes later.
    renderMaximumFrames_ = maximumFramesToRender();
    AUAudioUnitBusArray& outputs = outputBusses();
    // Each bus gets one vector with its channels laid end to end, so 2 channels at 512 frames
    // gives 1024 floats with channel 1 starting at 512. A bus that asks for no buffer keeps an
    // empty vector.
    providedBuffers_.assign(outputs.count(), {});
    for (uint32_t i = 0; i < outputs.count(); ++i)
        if (outputs[i]->shouldAllocateBuffer())
            providedBuffers_[i].assign(static_cast<size_t>(outputs[i]->format().channelCount) * renderMaximumFrames_,
                                       0.0f);
    // Captured once, so render never calls internalRenderBlock itself.
    internalBlock_ = internalRenderBlock();
    // Stored last, so a render that reads true with acquire also sees the buffers and the block
    // set above.
    allocated_.store(true);
}

void AUAudioUnit::deallocateRenderResources() {
    // The flag is cleared before the block and buffers are released, because render checks it
    // first and returns kAudioUnitErr_Uninitialized.
    allocated_.store(false);
    internalBlock_ = nullptr;
    providedBuffers_.clear();
}

float* AUAudioUnit::providedBuffer(uint32_t bus, uint32_t channel) {
    // Null for a bus out of range or a bus without a buffer.
    if (bus >= providedBuffers_.size() || providedBuffers_[bus].empty()) return nullptr;
    const size_t offset = static_cast<size_t>(channel) * renderMaximumFrames_;
    // A channel past the bus's channels also gives null: with 2 channels of 512 frames, channel 2
    // has offset 1024, which equals the size.
    return offset < providedBuffers_[bus].size() ? providedBuffers_[bus].data() + offset : nullptr;
}

AURenderBlock AUAudioUnit::renderBlock() {
    // The block captures this, so it must not be called once the unit is destroyed.
    return [this](AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                  AUAudioFrameCount frameCount, int64_t outputBusNumber, AudioBufferList* outputData,
                  const AURenderEvent* events, const AURenderPullInputBlock& pullInputBlock) {
        return render(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events, pullInputBlock);
    };
}

foundation::OSStatus AUAudioUnit::render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                         AUAudioFrameCount frameCount, int64_t outputBusNumber,
                                         AudioBufferList* outputData, const AURenderEvent* events,
                                         const AURenderPullInputBlock& pullInputBlock) noexcept {
    if (!allocated_.load(std::memory_order_acquire) || !internalBlock_) return foundation::kAudioUnitErr_Uninitialized;
    // More frames than were allocated would run past the provided buffers.
    if (frameCount > renderMaximumFrames_) return foundation::kAudioUnitErr_TooManyFramesToProcess;
    // providedBuffers_ has one entry per output bus at allocation, so it bounds the bus number.
    if (outputBusNumber < 0 || static_cast<uint64_t>(outputBusNumber) >= providedBuffers_.size() ||
        outputData == nullptr)
        return foundation::kAudioUnitErr_InvalidElement;
    const auto bus = static_cast<uint32_t>(outputBusNumber);
    // The byte size of one channel holding frameCount floats.
    const auto byteSize = static_cast<uint32_t>(frameCount * sizeof(float));
    // Only buffers whose mData is null get provided storage. The caller's own buffers, and their
    // byte sizes, are left as given.
    for (uint32_t i = 0; i < outputData->mNumberBuffers && i < AudioBufferList::kMaxBuffers; ++i) {
        AudioBuffer& buffer = outputData->mBuffers[i];
        if (buffer.mData == nullptr) {
            float* storage = providedBuffer(bus, i);
            // A null buffer with no storage behind it fails the whole render.
            if (storage == nullptr) return foundation::kAudioUnitErr_InvalidElement;
            buffer.mData = storage;
            buffer.mDataByteSize = byteSize;
        }
    }
    // Joins the queued MIDI with the caller's events into the one list the internal block
    // receives.
    const AURenderEvent* joined = merger_.merge(scheduledMIDI_, events);
    return internalBlock_(actionFlags, timestamp, frameCount, outputBusNumber, outputData, joined, pullInputBlock);
}

AUMIDIOutputEventBlock AUAudioUnit::MIDIOutputEventBlock() const {
    // The block is copied under the mutex, so a reader gets a whole value while another thread
    // sets it.
    std::lock_guard lock(midiOutputMutex_);
    return midiOutputEventBlock_;
}

void AUAudioUnit::setMIDIOutputEventBlock(AUMIDIOutputEventBlock block) {
    std::lock_guard lock(midiOutputMutex_);
    midiOutputEventBlock_ = std::move(block);
}

bool AUAudioUnit::providesScheduleMIDIEventBlock() const {
    const OSType type = componentDescription_.componentType;
    // Music devices, music effects and effects can take MIDI, while isMusicDeviceOrEffect below
    // leaves out plain effects.
    return type == fourCC("aumu") || type == fourCC("aumf") || type == fourCC("aufx");
}

bool AUAudioUnit::isMusicDeviceOrEffect() const {
    const OSType type = componentDescription_.componentType;
    return type == fourCC("aumu") || type == fourCC("aumf");
}

AUScheduleMIDIEventBlock AUAudioUnit::scheduleMIDIEventBlock() {
    // Returns null for other types. The block captures only the queue's address and pushes into
    // the queue that render merges from, so it must not outlive the unit.
    if (!providesScheduleMIDIEventBlock()) return nullptr;
    return [queue = &scheduledMIDI_](AUEventSampleTime time, uint8_t cable, int64_t length, const uint8_t* bytes) {
        queue->push(time, cable, length, bytes);
    };
}

// Refuses every property, scope and element.
foundation::OSStatus AUAudioUnit::setProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*,
                                              uint32_t) {
    return foundation::kAudioUnitErr_InvalidProperty;
}

foundation::OSStatus AUAudioUnit::getProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*, uint32_t) {
    return foundation::kAudioUnitErr_InvalidProperty;
}

// Queues a message for the next render at kAUEventSampleTimeImmediate plus offsetFrames, on cable
// 0, and fails for types that take no MIDI.
foundation::OSStatus AUAudioUnit::musicDeviceMIDIEvent(uint32_t status, uint32_t data1, uint32_t data2,
                                                       uint32_t offsetFrames) {
    if (!providesScheduleMIDIEventBlock()) return foundation::kAudio_UnimplementedError;
    // Data bytes are cut to 7 bits, so 200 becomes 72. The status byte is kept as given.
    const uint8_t bytes[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(data1 & 0x7F),
                              static_cast<uint8_t>(data2 & 0x7F)};
    // At least one byte is queued even when midiMessageLength gives 0 for the status.
    const int64_t length = std::max<std::uint8_t>(midiMessageLength(static_cast<uint8_t>(status)), 1);
    scheduledMIDI_.push(kAUEventSampleTimeImmediate + offsetFrames, 0, length, bytes);
    return foundation::noErr;
}

// Accepts every offered configuration by returning the indexes 0 to n-1, and an empty offer gives
// an empty list.
std::vector<size_t> AUAudioUnit::supportedViewConfigurations(const std::vector<AUAudioUnitViewConfiguration>& offered) {
    std::vector<size_t> indexes(offered.size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    return indexes;
}

// A null completion is dropped. Otherwise the completion is called later on the main queue, and
// never during this call, with no view controller.
void AUAudioUnit::requestViewController(AUViewControllerCompletion completion) {
    if (!completion) return;
    dispatch::MainQueue::shared().async([completion = std::move(completion)] { completion(nullptr); });
}

// Returns the first count addresses in tree order. A count of 0 or less, or no tree, gives an
// empty list.
std::vector<AUParameterAddress> AUAudioUnit::parametersForOverview(int64_t count) {
    std::vector<AUParameterAddress> addresses;
    if (const auto tree = parameterTree())
        for (const auto& parameter : tree->allParameters()) {
            if (static_cast<int64_t>(addresses.size()) >= count) break;
            addresses.push_back(parameter->address());
        }
    return addresses;
}

// Always returns a dictionary: the component's identity as integers, the preset name or
// "Untitled", and each parameter's value keyed by its address in decimal.
std::optional<foundation::PlistDictionary> AUAudioUnit::fullState() {
    foundation::PlistDictionary state;
    state["type"] = foundation::PlistValue(componentDescription_.componentType);
    state["subtype"] = foundation::PlistValue(componentDescription_.componentSubType);
    state["manufacturer"] = foundation::PlistValue(componentDescription_.componentManufacturer);
    state["version"] = foundation::PlistValue(componentVersion_);
    const auto preset = currentPreset();
    state["name"] = foundation::PlistValue(preset ? preset->name : std::string("Untitled"));
    foundation::PlistDictionary parameters;
    if (const auto tree = parameterTree())
        for (const auto& parameter : tree->allParameters())
            parameters[std::to_string(parameter->address())] = foundation::PlistValue(parameter->value());
    state["parameters"] = foundation::PlistValue(std::move(parameters));
    return state;
}

// The whole state is ignored unless type, subtype and manufacturer are stored as integers equal to
// this component's. Version and name are not checked.
void AUAudioUnit::setFullState(const std::optional<foundation::PlistDictionary>& state) {
    if (!state) return;
    auto matches = [&](const char* key, OSType expected) {
        const foundation::PlistValue* value = entry(*state, key);
        return value != nullptr && value->integer() != nullptr && *value->integer() == static_cast<int64_t>(expected);
    };
    if (!matches("type", componentDescription_.componentType) ||
        !matches("subtype", componentDescription_.componentSubType) ||
        !matches("manufacturer", componentDescription_.componentManufacturer))
        return;
    const foundation::PlistValue* parameters = entry(*state, "parameters");
    const auto tree = parameterTree();
    if (parameters == nullptr || parameters->dictionary() == nullptr || !tree) return;
    // Parameters absent from the state keep their values.
    for (const auto& [key, value] : *parameters->dictionary()) {
        char* end = nullptr;
        const unsigned long long address = std::strtoull(key.c_str(), &end, 10);
        // Only a key that is entirely decimal digits counts: "12" is used, while "12a" and "" are
        // skipped.
        if (end == key.c_str() || *end != '\0') continue;
        const auto parameter = tree->parameterWithAddress(address);
        if (!parameter) continue;
        // Real and integer values are taken, and any other kind is ignored.
        if (value.real() != nullptr) parameter->setValue(static_cast<AUValue>(*value.real()));
        else if (value.integer() != nullptr) parameter->setValue(static_cast<AUValue>(*value.integer()));
    }
}

// A null preset clears the selection.
void AUAudioUnit::setCurrentPreset(const std::optional<AUAudioUnitPreset>& preset) {
    if (!preset) {
        currentPreset_.reset();
        return;
    }
    // A number of 0 or more names a factory preset, which is selected only if factoryPresets holds
    // an equal one. Otherwise the current preset stays.
    if (preset->number >= 0) {
        const auto presets = factoryPresets();
        if (std::find(presets.begin(), presets.end(), *preset) != presets.end()) currentPreset_ = preset;
        return;
    }
    // A negative number names a user preset: its file's state is applied, and if reading the file
    // throws, nothing changes and the current preset stays.
    try {
        setFullState(presetStateFor(*preset));
        currentPreset_ = preset;
    } catch (const AudioUnitStatusError&) {
    }
}

// The root is TUNEDECK_USER_PRESETS when it is set and non-empty, otherwise "Presets" in the
// defaults folder, and an empty path when neither exists.
std::filesystem::path AUAudioUnit::userPresetsFolder() const {
    std::filesystem::path root;
    if (const char* override = std::getenv("TUNEDECK_USER_PRESETS"); override != nullptr && *override != '\0') {
        root = override;
    } else if (const auto defaults = foundation::defaultsFolder()) {
        root = *defaults / "Presets";
    } else {
        return {};
    }
    // One subfolder per component, named type.subtype.manufacturer in four-character text.
    return root / (foundation::fourCharCodeText(componentDescription_.componentType) + "." +
                   foundation::fourCharCodeText(componentDescription_.componentSubType) + "." +
                   foundation::fourCharCodeText(componentDescription_.componentManufacturer));
}

// Empty when there is no folder or the name is not a single path component. Otherwise the file is
// folder/name.aupreset.
std::filesystem::path AUAudioUnit::userPresetFile(const AUAudioUnitPreset& preset) const {
    const std::filesystem::path folder = userPresetsFolder();
    if (folder.empty() || !isSingleComponent(preset.name)) return {};
    return folder / (preset.name + kUserPresetExtension);
}

// Errors while listing give fewer presets or none, and never throw.
std::vector<AUAudioUnitPreset> AUAudioUnit::userPresets() const {
    std::vector<AUAudioUnitPreset> presets;
    const std::filesystem::path folder = userPresetsFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return presets;
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
        if (item.is_regular_file(error) && item.path().extension() == kUserPresetExtension)
            names.push_back(item.path().stem().string());
    // Numbers follow the sorted names, so "Bright" and "Airy" become Airy -1 and Bright -2. Adding
    // a file can renumber the others.
    std::sort(names.begin(), names.end());
    int64_t number = -1;
    for (auto& name : names) presets.push_back({number--, std::move(name)});
    return presets;
}

// Writes the unit's current full state under the preset's name, not a state taken from the preset.
void AUAudioUnit::saveUserPreset(const AUAudioUnitPreset& preset) {
    if (!supportsUserPresets())
        throw AudioUnitStatusError(foundation::kAudio_UnimplementedError, "the unit keeps no user presets");
    const std::filesystem::path file = userPresetFile(preset);
    // Only negative numbers and single-component names are user presets.
    if (preset.number >= 0 || file.empty())
        throw AudioUnitStatusError(foundation::kAudioUnitErr_InvalidPropertyValue,
                                   "not a user preset: '" + preset.name + "'");
    std::error_code ignored;
    // A failure here is ignored, because writePlistFile then fails and its error is thrown.
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    if (!foundation::writePlistFile(file, foundation::PlistValue(fullState().value_or(foundation::PlistDictionary{})),
                                    error))
        throw AudioUnitStatusError(foundation::kAudioUnitErr_InvalidFilePath, error);
}

// Throws when the name is not usable or no file was removed. The selection is cleared only when it
// is the deleted preset.
void AUAudioUnit::deleteUserPreset(const AUAudioUnitPreset& preset) {
    const std::filesystem::path file = userPresetFile(preset);
    std::error_code error;
    if (file.empty() || !std::filesystem::remove(file, error))
        throw AudioUnitStatusError(foundation::kAudioUnitErr_InvalidFilePath,
                                   "no user preset '" + preset.name + "'");
    if (currentPreset_ == preset) currentPreset_.reset();
}

// Throws when the name is not usable, the file cannot be read, or its root is not a dictionary.
// setFullState still checks the identity in the returned state.
foundation::PlistDictionary AUAudioUnit::presetStateFor(const AUAudioUnitPreset& preset) {
    const std::filesystem::path file = userPresetFile(preset);
    if (file.empty())
        throw AudioUnitStatusError(foundation::kAudioUnitErr_InvalidFilePath, "no user preset '" + preset.name + "'");
    std::string error;
    const auto document = foundation::readPlistFile(file, error, filewriter::reading::own_store);
    if (!document) throw AudioUnitStatusError(foundation::kAudioUnitErr_InvalidFilePath, error);
    const foundation::PlistDictionary* state = document->root.dictionary();
    if (state == nullptr)
        throw AudioUnitStatusError(foundation::kAudioUnitErr_InvalidPropertyValue,
                                   "user preset '" + preset.name + "' holds no dictionary");
    return *state;
}
