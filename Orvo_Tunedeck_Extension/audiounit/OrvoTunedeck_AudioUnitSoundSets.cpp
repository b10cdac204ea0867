// Sound sets: the synthesizer's bank together with the program catalogue that names it.

#include <algorithm>

#include "Orvo_Tunedeck_Extension/audiounit/OrvoTunedeck_AudioUnit.h"
#include "Orvo_Tunedeck_Extension/catalogue/SoundSet.h"
#include "platform/audiounit/AUUnitProperties.h"
#include "shared/globals/Print.h"

namespace {

// Loads the synthesizer's sound bank, either a sound set chosen by code or row or a bank file, and
// keeps the program catalogue in step with it. After a load that succeeds and is not overtaken,
// each catalogue program is preloaded. Host requests come through setProperty and report back
// through a done callback and through kSoundBankLoadProperty, which getProperty copies from the
// synthesizer's last load. Methods that need the synthesizer log and stop when it is nil.
constexpr const char* kNoSynthLine = "OrvoTunedeck_AudioUnit::getSynth() : ERROR: The internal synth is nil.";

void preloadPrograms(AudioUnitMIDISynth& synth, const Soundfontprograms& catalogue) {
    for (const SoundfontProgram& program : catalogue.programs) {
        // Kits filed at bank LSB 128 are preloaded on the rhythm channel, which plays kits whatever its bank; the
        // bank select itself must stay a data byte.
        synth.preloadPatch(program.bankMsb, bankLsbDataByte(program.bankLsb), program.number,
                           preloadChannelForBankLsb(program.bankLsb));
    }
}

}  // namespace

void OrvoTunedeck_AudioUnit::loadSoundfontMode(const std::string& mode) { loadSoundSet(mode, false, nullptr); }

void OrvoTunedeck_AudioUnit::loadSoundSet(const std::string& mode, bool away,
                                           std::function<void(const SoundBankLoad& load)> done) {
    if (!synth_) {
        safeprint(kNoSynthLine);
        // The callback still runs, with an empty load, so a requester hears back even without a
        // synthesizer.
        if (done) done(SoundBankLoad{});
        return;
    }
    // The choice counts as made even if the load fails later.
    bankChosen_ = true;
    const SoundSetChoice choice = soundSetForCode(mode);
    synth_->loadSoundFont(choice.bankNumber, away,
                          [synth = std::weak_ptr(synth_), programs = soundfontprograms_, table = choice.table,
                           done = std::move(done)](const SoundBankLoad& load) {
                              // A set whose bank did not load leaves the bank that plays, and the names of its
                              // programs, as they were; the host reads why through kSoundBankLoadProperty.
                              const auto loaded = synth.lock();
                              // The catalogue's table switches and the preloads run only when the
                              // load succeeded, was not overtaken and its synthesizer still
                              // exists. The weak pointer keeps the callback from holding the
                              // synthesizer alive.
                              if (loaded && load.status == foundation::noErr && !load.overtaken) {
                                  loadProgramTable(*programs, table);
                                  preloadPrograms(*loaded, *programs);
                              }
                              // done runs whatever the outcome of the load.
                              if (done) done(load);
                          });
}

void OrvoTunedeck_AudioUnit::loadSoundfontNumber(int number) {
    if (!synth_) {
        safeprint(kNoSynthLine);
        return;
    }
    bankChosen_ = true;
    // This path loads without a callback and never reads the load's status: the General MIDI table
    // and the preloads follow at once.
    synth_->loadSoundFont(number);
    loadProgramTable(*soundfontprograms_, ProgramTable::generalMidi);
    preloadSoundfontPrograms();
}

bool OrvoTunedeck_AudioUnit::loadSoundfontURL(const std::filesystem::path& url) {
    loadBankFile(url, false, nullptr);
    // The result is read from lastSoundBankLoad right after the call, and is true only when that
    // load names this url with noErr.
    return synth_ && synth_->lastSoundBankLoad.bank == url && synth_->lastSoundBankLoad.status == foundation::noErr;
}

void OrvoTunedeck_AudioUnit::loadBankFile(const std::filesystem::path& url, bool away,
                                           std::function<void(const SoundBankLoad& load)> done) {
    if (!synth_) {
        safeprint(kNoSynthLine);
        if (done) done(SoundBankLoad{url});
        return;
    }
    bankChosen_ = true;
    synth_->loadSoundFont(url, away,
                          [synth = std::weak_ptr(synth_), programs = soundfontprograms_,
                           done = std::move(done)](const SoundBankLoad& load) {
                              // Unlike a sound set, the General MIDI table is set even when the
                              // file failed, as long as the load was not overtaken.
                              if (!load.overtaken) {
                                  loadProgramTable(*programs, ProgramTable::generalMidi);
                                  // A file the synthesizer refused has no programs to preload: each try would only
                                  // fail and say so.
                                  const auto loaded = synth.lock();
                                  if (loaded && load.status == foundation::noErr) preloadPrograms(*loaded, *programs);
                              }
                              if (done) done(load);
                          });
}

foundation::OSStatus OrvoTunedeck_AudioUnit::setProperty(AudioUnitPropertyID property, AudioUnitScope scope,
                                                         AudioUnitElement element, const void* data, uint32_t size) {
    if (property != kMusicDeviceProperty_SoundBankURL && property != kSoundBankRequestProperty) {
        return AUAudioUnit::setProperty(property, scope, element, data, size);
    }
    // Both properties are global-only with element 0; any other property goes to the base class
    // untouched.
    if (scope != kAudioUnitScope_Global) return foundation::kAudioUnitErr_InvalidScope;
    if (element != 0) return foundation::kAudioUnitErr_InvalidElement;
    if (property == kSoundBankRequestProperty) {
        if (data == nullptr || size != sizeof(SoundBankRequest)) return foundation::kAudioUnitErr_InvalidPropertyValue;
        return requestSoundBank(*static_cast<const SoundBankRequest*>(data));
    }
    // The URL property's data is a std::filesystem::path object itself, checked only by its size.
    if (data == nullptr || size != sizeof(std::filesystem::path)) return foundation::kAudioUnitErr_InvalidPropertyValue;
    return loadSoundfontURL(*static_cast<const std::filesystem::path*>(data))
               ? foundation::noErr
               : foundation::kAudioUnitErr_InvalidPropertyValue;
}

foundation::OSStatus OrvoTunedeck_AudioUnit::requestSoundBank(const SoundBankRequest& request) {
    std::optional<std::string_view> code;
    // A row that is given but unknown is refused before anything loads. The row is converted to
    // float because the row lookup takes the option value.
    if (request.soundSetRow && !(code = soundSetCodeForRow(static_cast<float>(*request.soundSetRow))))
        return foundation::kAudioUnitErr_InvalidPropertyValue;
    if (code) {
        // Requests load with away set, and noErr here only means the request was accepted; the
        // outcome arrives through done.
        loadSoundSet(std::string(*code), true, request.done);
    } else {
        loadBankFile(request.bank, true, request.done);
    }
    return foundation::noErr;
}

foundation::OSStatus OrvoTunedeck_AudioUnit::getProperty(AudioUnitPropertyID property, AudioUnitScope scope,
                                                         AudioUnitElement element, void* data, uint32_t size) {
    if (property != kSoundBankLoadProperty) {
        return AUAudioUnit::getProperty(property, scope, element, data, size);
    }
    if (scope != kAudioUnitScope_Global) return foundation::kAudioUnitErr_InvalidScope;
    if (element != 0) return foundation::kAudioUnitErr_InvalidElement;
    // The caller's buffer must be exactly one SoundBankLoad, and it receives a copy of the
    // synthesizer's last load.
    if (data == nullptr || size != sizeof(SoundBankLoad)) return foundation::kAudioUnitErr_InvalidPropertyValue;
    if (!synth_) {
        safeprint(kNoSynthLine);
        return foundation::kAudioUnitErr_InvalidProperty;
    }
    *static_cast<SoundBankLoad*>(data) = synth_->lastSoundBankLoad;
    return foundation::noErr;
}

std::optional<std::filesystem::path> OrvoTunedeck_AudioUnit::getSoundfont() {
    if (!synth_) {
        safeprint(kNoSynthLine);
        return std::nullopt;
    }
    return synth_->currentSoundfont;
}

std::shared_ptr<audioengine::UnitNode> OrvoTunedeck_AudioUnit::getSynth() {
    if (!synth_) {
        safeprint(kNoSynthLine);
        return nullptr;
    }
    return synth_->midiSynth;
}

void OrvoTunedeck_AudioUnit::preloadSoundfontPrograms() {
    if (!synth_) {
        safeprint(kNoSynthLine);
        return;
    }
    preloadPrograms(*synth_, *soundfontprograms_);
}
