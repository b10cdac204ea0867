// A synthesizer with the General MIDI shaped fixture bank (sf2_fixture.h) loaded, made before each test and
// deleted after it, for the synthesizer's MIDI and note tests.
#pragma once

#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/synth/korvel_synth.h"
#include "tests/sampler/support/sf2_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel_test {

class GeneralBankSynth : public ::testing::Test {
protected:
    explicit GeneralBankSynth(int polyphony) : polyphony_(polyphony) {}

    void SetUp() override
    {
        settings = new_korvel_settings();
        korvel_settings_setint(settings, "synth.polyphony", polyphony_);
        synth = new_korvel_synth(settings);
        ASSERT_NE(synth, nullptr);
        const std::string path = sf2::scratch_path("general.sf2");
        ASSERT_TRUE(sf2::general_bank().write(path));
        ASSERT_EQ(korvel_synth_sfload(synth, path.c_str(), 1), 1);
    }

    void TearDown() override
    {
        delete_korvel_synth(synth);
        delete_korvel_settings(settings);
    }

    korvel_settings_t* settings = nullptr;
    korvel_synth_t* synth = nullptr;

private:
    int polyphony_;
};

} // namespace korvel_test
