/*
 * Owns one library synthesizer and its settings, started at a given rate with the product profile
 * and each channel set to bank 0, program 0. It swaps banks in place, keeps old banks that cannot
 * be freed yet until destruction, and answers which preset a program change would choose.
 */
#include "platform/synth/SynthInstance.h"

#include "platform/synth/BankSelect.h"
#include "platform/synth/LibraryLog.h"
#include "sampler/src/bank/korvel_bank_select.h"
#include "sampler/src/synth/korvel_synth_midi.h"

namespace synth {

std::unique_ptr<SynthInstance> SynthInstance::create(double sampleRateHz) {
    routeLibraryLog();
    korvel_settings_t* settings = new_korvel_settings();
    if (settings == nullptr) return nullptr;
    // The library reports success with 1; on any other result the settings are released before
    // returning null.
    if (korvel_settings_setnum(settings, "synth.sample-rate", sampleRateHz) != 1) {
        delete_korvel_settings(settings);
        return nullptr;
    }
    korvel_synth_t* synth = new_korvel_synth(settings);
    if (synth == nullptr) {
        delete_korvel_settings(settings);
        return nullptr;
    }
    korvel_synth_set_profile(synth, &korvel_product_profile);
    std::unique_ptr<SynthInstance> instance(new SynthInstance(settings, synth));
    instance->resetPrograms();
    return instance;
}

// The synthesizer is deleted first, then the retired banks, then the settings.
SynthInstance::~SynthInstance() {
    delete_korvel_synth(synth_);
    retired_.clear();
    delete_korvel_settings(settings_);
}

bool SynthInstance::replaceBank(LoadedSoundBank loaded) {
    korvel_synth_all_sounds_off_all(synth_);
    korvel_sfont_t* previous = sfont_;
    // The old bank is removed before the new one is added. If adding fails, the old bank is put
    // back, and loaded still owns the new bank, which is released on return.
    if (previous != nullptr) korvel_synth_remove_sfont(synth_, previous);
    korvel_sfont_t* next = loaded.sfont.get();
    if (korvel_synth_add_sfont(synth_, next) < 0) {
        if (previous != nullptr) korvel_synth_add_sfont(synth_, previous);
        return false;
    }
    loaded.sfont.release();
    sfont_ = next;
    bank_ = loaded.bank;
    // When free returns non-zero, the old bank cannot be freed yet, so it is kept in retired_
    // until destruction.
    if (previous != nullptr && previous->free(previous) != 0) retired_.emplace_back(previous);
    return true;
}

void SynthInstance::resetPrograms() {
    for (int channel = 0; channel < kMIDIChannels; ++channel) {
        korvel_synth_cc(synth_, channel, kBankSelectMSBController, 0);
        korvel_synth_cc(synth_, channel, kBankSelectLSBController, 0);
        korvel_synth_program_change(synth_, channel, 0);
    }
}

korvel_defpreset_t* SynthInstance::presetForPreload(int channel, std::uint8_t msb, std::uint8_t lsb,
                                                    unsigned program) const {
    if (bank_ == nullptr) return nullptr;
    const auto holds = [this](unsigned bank, unsigned p) {
        const korvel_defpreset_t* preset = korvel_defsfont_get_preset(bank_, bank, p);
        // A preset counts only when its own bank and program match the ones asked for exactly.
        return preset != nullptr && preset->bank == bank && preset->num == p;
    };
    const korvel_bank_select::choice choice =
        korvel_bank_select::resolve(channel == kDrumChannel, msb, lsb, program, holds);
    return korvel_defsfont_get_preset(bank_, choice.bank, program);
}

}  // namespace synth
