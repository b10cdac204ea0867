/*
 * Makes the platform synthesizer's node in the engine, loads sound banks into it and preloads its
 * programs. A load takes one of two paths. The direct one sets the bank URL property at once. The
 * other hands the file to the file worker and gives the read bank to the unit in a later
 * main-queue task. Both end in takeSoundFont, which records lastSoundBankLoad. The shared counter
 * loadsAsked_ numbers every load, so a load read away can tell at its end whether a later one was
 * asked for, and loadsWaiting_ keeps later loads queued behind one being read.
 */
#include "shared/audiounitmidisynth/AudioUnitMIDISynth.h"

#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/synth/MIDISynthComponent.h"
#include "shared/audiounitmidisynth/SoundBankResource.h"
#include "shared/globals/FileWork.h"
#include "shared/globals/Print.h"

namespace {

// Status nibbles and controller numbers of standard MIDI; the channel is ORed into the low four
// bits.
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
// Zero-based, so this is channel 10, the General MIDI rhythm channel.
constexpr uint8_t kRhythmChannel = 9;
constexpr uint32_t kBankSelectMSB = 0;
constexpr uint32_t kBankSelectLSB = 32;

// The form a file URL takes in log lines.
std::string urlDescription(const std::filesystem::path& url) { return "file://" + url.string(); }

// Registers the synthesizer only when no registry component matches the description, so repeated
// create() calls do not register it twice.
void makeSynthesizerKnown(const AudioComponentDescription& description) {
    AudioComponentRegistry& registry = AudioComponentRegistry::shared();
    if (registry.components(description).empty()) registerMIDISynth(registry);
}

}  // namespace

AudioUnitMIDISynth::AudioUnitMIDISynth(std::shared_ptr<audioengine::Engine> engine)
    : AudioUnitBase(std::move(engine)) {}

void AudioUnitMIDISynth::create(const std::string& name) {
    if (!engine) {
        debugprint("AudioUnitMIDISynth::ERROR: Engine is nil.");
        return;
    }
    contextName = name;
    makeSynthesizerKnown(cd);
    std::string error;
    midiSynth = audioengine::UnitNode::instantiate(cd, error);
    // Mirrors midiSynth even when instantiate failed, so the base class sees no unit as well.
    avAudioUnit = midiSynth;
    if (!midiSynth) {
        debugprint("AudioUnitMIDISynth::create(): ERROR: The synthesizer could not be made. " + error);
        return;
    }
    const auto unit = midiSynth->auAudioUnit();
    unit->setContextName(name);
    // The MIDI output block is installed only for units that report MIDI output.
    if (isMIDIGenerator()) {
        debugprint(
            "AudioUnitMIDISynth::create(): The audio unit reports MIDI output names. Assigning a handling block.");
        unit->setMIDIOutputEventBlock(midiForwardingBlock());
    }
    // The node is attached before the delegate hears of it and before diagnostics and parameters
    // read it.
    engine->attach(midiSynth);
    if (delegate != nullptr) delegate->onFoundComponent(this);
    nodeDiagnostics();
    makeParameters();
}

void AudioUnitMIDISynth::destroy() {
    if (!engine) {
        debugprint("AudioUnitMIDISynth::ERROR: Engine is nil.");
        return;
    }
    if (midiSynth) {
        // Both sides are disconnected before detaching; midiSynth is dropped below even when it
        // was already empty.
        engine->disconnectNodeInput(midiSynth);
        engine->disconnectNodeOutput(midiSynth);
        engine->detach(midiSynth);
        avAudioUnit.reset();
    }
    midiSynth.reset();
}

void AudioUnitMIDISynth::initialize() {
    // Bank 0 is loaded synchronously, so the preloads below act on it.
    loadSoundFont(0);
    // Holds program numbers 0 to 127; the same list is used for melodic programs on channel 1 and
    // for kits on channel 10.
    std::vector<uint32_t> patches(128);
    for (uint32_t program = 0; program < patches.size(); ++program) patches[program] = program;
    preloadPatches(0, patches, 0, 0);
    preloadPatches2(patches);
}

std::shared_ptr<AUAudioUnit> AudioUnitMIDISynth::synthUnit(const char* operation) {
    // nullptr when there is no node or the node has no unit; the log line names the operation and
    // the context name.
    auto unit = midiSynth ? midiSynth->auAudioUnit() : nullptr;
    if (!unit)
        debugprint(std::string("AudioUnitMIDISynth::") + operation + "(): ERROR: The audio unit (" + contextName +
                   ") is nil.");
    return unit;
}

void AudioUnitMIDISynth::loadSoundFont(int number) { loadSoundFont(number, false, nullptr); }

bool AudioUnitMIDISynth::loadSoundFont(const std::filesystem::path& url) {
    loadSoundFont(url, false, nullptr);
    // The load above ran synchronously, so lastSoundBankLoad already tells how it went.
    return lastSoundBankLoad.bank == url && lastSoundBankLoad.status == foundation::noErr;
}

void AudioUnitMIDISynth::loadSoundFont(int number, bool away, std::function<void(const SoundBankLoad& load)> done) {
    const SoundBankResource resource = soundBankForNumber(number);
    if (const auto url = soundBankURL(resource)) {
        loadSoundFont(*url, away, std::move(done));
        return;
    }
    // A missing bank still counts as a choice, so a load still being read away ends overtaken when
    // its turn comes.
    ++*loadsAsked_;
    // The file name is kept so a host learns which file is missing.
    lastSoundBankLoad = {soundBankFile(resource), foundation::kAudio_FileNotFoundError};
    debugprint("AudioUnitMIDISynth::ERROR: The soundfont could not be found.");
    if (done) done(lastSoundBankLoad);
}

void AudioUnitMIDISynth::loadSoundFont(const std::filesystem::path& url, bool away,
                                       std::function<void(const SoundBankLoad& load)> done) {
    if (!synthUnit("loadSoundFont")) {
        // Not counted as a load; done gets the url with the default status
        // kAudioUnitErr_Uninitialized, and lastSoundBankLoad is left as it was.
        if (done) done(SoundBankLoad{url});
        return;
    }
    const uint64_t asked = ++*loadsAsked_;
    // Once one load waits for the file worker, the next ones do too: the last asked for is the one that plays.
    if (!away || (loadsWaiting_ == 0 && filework::isQuick(url))) {
        // The path object itself is the property value; done then runs before this call returns.
        takeSoundFont(url, kMusicDeviceProperty_SoundBankURL, &url, sizeof url);
        if (done) done(lastSoundBankLoad);
        return;
    }
    ++loadsWaiting_;
    // Marks the new bank as reading and keeps the previous load's status, as SoundBankLoad
    // describes.
    lastSoundBankLoad = {url, lastSoundBankLoad.status, true};
    filework::run(
        false,
        [url, asked, latest = loadsAsked_, stop = filework::stopToken()] {
            // A program that ends waits for its worker: a bank nobody will hear is not read then.
            if (stop.stop_requested() && latest->load() != asked) return synth::ReadSoundBank{url, {}};
            return synth::ReadSoundBank{url, synth::loadSoundBank(url)};
        },
        [weak = weak_from_this(), asked, done = std::move(done)](const synth::ReadSoundBank& read) {
            const auto self = std::static_pointer_cast<AudioUnitMIDISynth>(weak.lock());
            if (!self) return;
            // Decremented before the overtaken check, so once nothing waits a quick bank can take
            // the direct path again.
            --self->loadsWaiting_;
            if (*self->loadsAsked_ != asked) {
                // Given now, it would replace a bank chosen after it, or play for a moment before the one that will.
                if (done) done(SoundBankLoad{read.path, read.loaded.status, false, true});
                return;
            }
            // Passes the bank already read, not the path, so the main queue does not read the
            // file.
            self->takeSoundFont(read.path, kMIDISynthProperty_ReadSoundBank, &read, sizeof read);
            if (done) done(self->lastSoundBankLoad);
        });
}

void AudioUnitMIDISynth::takeSoundFont(const std::filesystem::path& url, AudioUnitPropertyID property,
                                       const void* bank, uint32_t size) {
    const auto unit = synthUnit("loadSoundFont");
    const foundation::OSStatus status =
        unit ? unit->setProperty(property, kAudioUnitScope_Global, 0, bank, size) : foundation::kAudioUnitErr_Uninitialized;
    lastSoundBankLoad = {url, status};
    if (status == foundation::noErr) {
        debugprint("AudioUnitMIDISynth: The soundfont at " + urlDescription(url) + " was successfully loaded.");
    } else {
        debugprint("error " + std::to_string(status));
    }
}

foundation::OSStatus AudioUnitMIDISynth::setPreloading(AUAudioUnit& unit, bool on) {
    const uint32_t value = on ? 1 : 0;
    return unit.setProperty(kAUMIDISynthProperty_EnablePreload, kAudioUnitScope_Global, 0, &value, sizeof value);
}

bool AudioUnitMIDISynth::beginPreload(AUAudioUnit& unit) {
    const foundation::OSStatus status = setPreloading(unit, true);
    if (status != foundation::noErr)
        debugprint("AudioUnitMIDISynth::ERROR: Preloading patches could not be enabled. " + std::to_string(status));
    return status == foundation::noErr;
}

void AudioUnitMIDISynth::endPreload(AUAudioUnit& unit, const std::string& successLine) {
    const foundation::OSStatus status = setPreloading(unit, false);
    if (status != foundation::noErr) {
        debugprint("AudioUnitMIDISynth::ERROR: Preloading patches could not be disabled. " + std::to_string(status));
    } else if (!successLine.empty()) {
        debugprint(successLine);
    }
}

void AudioUnitMIDISynth::sendBankSelect(AUAudioUnit& unit, uint8_t channel, uint8_t msb, uint8_t lsb) {
    unit.musicDeviceMIDIEvent(kControlChange | channel, kBankSelectMSB, msb, 0);
    unit.musicDeviceMIDIEvent(kControlChange | channel, kBankSelectLSB, lsb, 0);
}

void AudioUnitMIDISynth::preloadPatches(uint8_t channel, const std::vector<uint32_t>& patches, uint8_t msb,
                                        uint8_t lsb) {
    const auto unit = synthUnit("preloadPatches");
    if (!unit || !beginPreload(*unit)) return;
    // Only the low four bits are kept; for example 17 becomes channel 1.
    channel &= 0x0F;
    // The bank select is repeated before each program change. A failed patch is logged and the
    // loop goes on, and preloading is switched off afterwards in every case.
    for (const uint32_t patch : patches) {
        sendBankSelect(*unit, channel, msb, lsb);
        const foundation::OSStatus status = unit->musicDeviceMIDIEvent(kProgramChange | channel, patch, 0, 0);
        if (status != foundation::noErr)
            safeprint("AudioUnitMIDISynth::ERROR: A patch could not be preloaded. " + std::to_string(status));
    }
    endPreload(*unit, "AudioUnitMIDISynth::Sound patch(es) (melodic) was/where preloaded.");
}

void AudioUnitMIDISynth::preloadPatches2(const std::vector<uint32_t>& patches) {
    const auto unit = synthUnit("preloadPatches2");
    if (!unit || !beginPreload(*unit)) return;
    for (const uint32_t patch : patches) {
        // No bank select is sent; on the rhythm channel the program number picks the kit.
        const foundation::OSStatus status = unit->musicDeviceMIDIEvent(kProgramChange | kRhythmChannel, patch, 0, 0);
        if (status != foundation::noErr)
            safeprint("AudioUnitMIDISynth::ERROR: A patch could not be preloaded. " + std::to_string(status));
    }
    endPreload(*unit, "AudioUnitMIDISynth::Sound patch(es) (rhythmic) was/where preloaded.");
}

void AudioUnitMIDISynth::preloadPatch(uint8_t msb, uint8_t lsb, uint8_t patch, uint8_t channel) {
    const auto unit = synthUnit("preloadPatch");
    if (!unit || !beginPreload(*unit)) return;
    channel &= 0x0F;
    sendBankSelect(*unit, channel, msb, lsb);
    const foundation::OSStatus status = unit->musicDeviceMIDIEvent(kProgramChange | channel, patch, 0, 0);
    if (status != foundation::noErr)
        debugprint("AudioUnitMIDISynth::ERROR: A patch could not be preloaded. " + std::to_string(status));
    // The success line is left empty when the program change failed, so only a failure to switch
    // preloading off is still logged.
    endPreload(*unit, status != foundation::noErr
                          ? std::string()
                          : "AudioUnitMIDISynth::Sound patch " + std::to_string(msb) + ", " + std::to_string(lsb) +
                                ", " + std::to_string(patch) + " was preloaded.");
}
