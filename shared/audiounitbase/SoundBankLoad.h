#pragma once
// How the instrument's last sound-bank load went, as a unit property its hosts read: the bank file a sound set (or
// the host) asked for and whether the synthesizer took it. A host that chose a sound set learns from it whether the
// set's bank is what plays, or which file is missing.
//
// Read through AUAudioUnit::getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load) on
// the control thread. Units without a synthesizer answer kAudioUnitErr_InvalidProperty.

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/audiounit/AUUnitProperties.h"
#include "platform/foundation/Status.h"

// In the range the platform leaves to units' own properties.
inline constexpr AudioUnitPropertyID kSoundBankLoadProperty = 64000;

struct SoundBankLoad {
    // The bank file asked for; empty before the first load.
    std::filesystem::path bank;
    // noErr: the synthesizer plays bank. kAudio_FileNotFoundError: there is no such file (the previous bank stays).
    // kAudioUnitErr_Uninitialized: nothing was loaded yet. Otherwise the synthesizer's refusal.
    foundation::OSStatus status = foundation::kAudioUnitErr_Uninitialized;
    // True while bank is being read away from the main queue; status then is that of the load before.
    bool reading = false;
    // In a request's done only: another bank was asked for (a request or a direct choice) before this one's turn
    // came, so this one was not given to the synthesizer, lest it replace a later choice; status then says only
    // whether bank could be read (noErr) or why not.
    bool overtaken = false;
};

// A host that must not wait for a bank asks for it as kSoundBankRequestProperty: setProperty(kSoundBankRequestProperty,
// kAudioUnitScope_Global, 0, &request, sizeof request) on the main queue starts the load and returns (noErr, or
// kAudioUnitErr_InvalidPropertyValue for a row that names no sound set). A bank that is not quick to read is read
// away from the main queue, while kSoundBankLoadProperty tells it as reading; done then follows in a later task of the
// main queue, once the bank plays or was refused, with the load as kSoundBankLoadProperty reads it. Requests end in
// the order made. Requests and direct choices (the sound-set option, kMusicDeviceProperty_SoundBankURL) are one line
// of choices of which the last one made plays: a request that comes to its turn after a later choice was made ends
// overtaken, its bank never played.
inline constexpr AudioUnitPropertyID kSoundBankRequestProperty = 64001;

struct SoundBankRequest {
    // The sound set of a row (as the unit's sound-set option takes it), or else the bank file at bank.
    std::optional<int> soundSetRow;
    std::filesystem::path bank;
    // May be empty; not called when the unit is gone first.
    std::function<void(const SoundBankLoad& load)> done;
};
