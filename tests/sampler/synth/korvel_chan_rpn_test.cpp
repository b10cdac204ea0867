// Registered parameters as a player hears them: bend range, fine and coarse tuning set by controllers, measured in
// the pitch of a rendered sine, for notes struck after the change and for notes already sounding.
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/synth/korvel_synth_render.h"
#include "sampler/src/sys/korvel_settings.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/sampler/support/tone_frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using Controllers = std::vector<std::pair<int, int>>;

constexpr double RATE = 48000.0;
constexpr int A4 = 69;
constexpr double A4_HZ = 440.0;
// Fourteen-bit bend values; send splits them into a 7-bit LSB and MSB.
constexpr int BEND_CENTRE = 8192;
constexpr int BEND_FULL_UP = 16383;
// A steady stretch after any change of pitch has settled.
constexpr int SETTLE_FRAMES = 2400;
// 9600 frames at 48000 Hz is 0.2 s, about 88 periods of 440 Hz.
constexpr int MEASURE_FRAMES = 9600;

class RegisteredParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = new_korvel_settings();
        korvel_settings_setnum(settings, "synth.sample-rate", RATE);
        synth = new_korvel_synth(settings);
        ASSERT_NE(synth, nullptr);
        // 100 points a period at 44000 Hz: 440 Hz at key 69.
        const std::string path = sf2::scratch_path("sine.sf2");
        ASSERT_TRUE(sf2::looped_sample_bank(sf2::looped_sample("A440", sf2::sine_wave(100, 40), 100, A4, 44000))
                        .write(path));
        ASSERT_EQ(korvel_synth_sfload(synth, path.c_str(), 1), 1);
    }

    void TearDown() override
    {
        delete_korvel_synth(synth);
        delete_korvel_settings(settings);
    }

    // Sends the controllers in order, then the bend; an ASSERT here ends the sends at the first
    // call the synth refuses.
    void send(const Controllers& ccs, int bend)
    {
        for (auto [num, value] : ccs) {
            ASSERT_EQ(korvel_synth_cc(synth, 0, num, value), 0) << "controller " << num;
        }
        // bend & 127 is the LSB and bend >> 7 the MSB: 16383 gives 127 and 127, and 8192 gives 0
        // and 64.
        ASSERT_EQ(korvel_synth_pitch_bend(synth, 0, bend & 127, bend >> 7), 0);
    }

    std::vector<float> pull(int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames));
        std::vector<float> right(static_cast<size_t>(frames));
        EXPECT_EQ(korvel_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1), 0);
        // Only the left channel is measured; the right is rendered and dropped.
        return left;
    }

    // Cents of the sounding A4 above 440 Hz.
    double measured_cents()
    {
        const double hz = tone::frequency(pull(SETTLE_FRAMES + MEASURE_FRAMES), RATE, SETTLE_FRAMES);
        // With no crossings found, -1e9 lies far from every expected value, so EXPECT_NEAR fails
        // instead of reading 0 Hz as a pitch.
        return hz > 0.0 ? 1200.0 * std::log2(hz / A4_HZ) : -1e9;
    }

    korvel_settings_t* settings = nullptr;
    korvel_synth_t* synth = nullptr;
};

TEST_F(RegisteredParameters, DataEntryReachesTheSelectedParameterOnly)
{
    struct Case {
        const char* name;
        Controllers ccs;
        int bend;
        double cents;
    };
    // CC 101/100 select a registered parameter (0 bend range, 1 fine tuning, 2 coarse tuning), 6
    // and 38 write its MSB and LSB, 96 and 97 step it, and 127/127 is the null parameter. Coarse
    // MSB 76 is 76 - 64 = 12 semitones, or 1200 cents. Fine MSB 96 with LSB 0 is (96 * 128 - 8192)
    // / 8192 * 100 = 50 cents. In the sum case, coarse 65 gives 100, fine 80 gives 25, and a range
    // of 4 at full bend gives 400.
    const Case cases[] = {
        {"bend range of twelve semitones", {{101, 0}, {100, 0}, {6, 12}}, BEND_FULL_UP, 1200.0},
        {"bend range with cents in the LSB", {{101, 0}, {100, 0}, {6, 12}, {38, 50}}, BEND_FULL_UP, 1250.0},
        {"a new MSB clears the cents", {{101, 0}, {100, 0}, {6, 12}, {38, 50}, {6, 3}}, BEND_FULL_UP, 300.0},
        {"the null parameter ends the selection",
         {{101, 0}, {100, 0}, {6, 12}, {101, 127}, {100, 127}, {6, 24}, {38, 10}, {96, 0}},
         BEND_FULL_UP,
         1200.0},
        {"increment and decrement step by semitones",
         {{101, 0}, {100, 0}, {6, 12}, {96, 0}, {96, 0}, {97, 0}},
         BEND_FULL_UP,
         1300.0},
        {"coarse tuning an octave up", {{101, 0}, {100, 2}, {6, 76}}, BEND_CENTRE, 1200.0},
        {"coarse tuning down, its LSB ignored", {{101, 0}, {100, 2}, {6, 61}, {38, 100}}, BEND_CENTRE, -300.0},
        {"fine tuning fifty cents up", {{101, 0}, {100, 1}, {6, 96}, {38, 0}}, BEND_CENTRE, 50.0},
        {"fine tuning at its lowest", {{101, 0}, {100, 1}, {6, 0}}, BEND_CENTRE, -100.0},
        {"tunings and bend add up", {{101, 0}, {100, 2}, {6, 65}, {100, 1}, {6, 80}, {100, 0}, {6, 4}},
         BEND_FULL_UP, 100.0 + 25.0 + 400.0},
        {"an RPN selected after an NRPN takes the data entry",
         {{99, 120}, {98, 52}, {101, 0}, {100, 2}, {6, 76}},
         BEND_CENTRE,
         1200.0},
        {"an NRPN selected after an RPN takes the data entry",
         {{101, 0}, {100, 0}, {99, 120}, {98, 52}, {38, 50}, {6, 64}, {96, 0}},
         BEND_FULL_UP,
         250.0},
        {"reset of all controllers restores the range and the tuning and ends the selection",
         {{101, 0}, {100, 2}, {6, 76}, {100, 0}, {6, 12}, {121, 0}, {6, 24}},
         BEND_FULL_UP,
         200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice, with the controllers sent before the note-on and while the note
        // sounds, and both runs must give the same pitch.
        for (const bool sounding : {false, true}) {
            SCOPED_TRACE(sounding ? "sent while the note sounds" : "sent before the note");
            // Resets range, tunings and selection between runs, so one case's settings do not
            // carry into the next.
            ASSERT_EQ(korvel_synth_system_reset(synth), 0);
            if (sounding) {
                ASSERT_EQ(korvel_synth_noteon(synth, 0, A4, 100), 0);
                // The note settles first, so the change has to reach a voice that is already
                // running.
                pull(SETTLE_FRAMES);
            }
            send(c.ccs, c.bend);
            if (!sounding) {
                ASSERT_EQ(korvel_synth_noteon(synth, 0, A4, 100), 0);
            }
            EXPECT_NEAR(measured_cents(), c.cents, 5.0);
        }
    }
}

TEST_F(RegisteredParameters, ASystemResetRestoresTheRangeAndTheTuning)
{
    send({{101, 0}, {100, 0}, {6, 24}, {100, 2}, {6, 40}}, BEND_CENTRE);
    ASSERT_EQ(korvel_synth_system_reset(synth), 0);
    // If the reset had kept the bend range selected, this data entry would set fifty semitones.
    // 200 cents shows the selection ended, the range went back to two semitones and the coarse
    // tuning to zero.
    send({{6, 50}}, BEND_FULL_UP);
    ASSERT_EQ(korvel_synth_noteon(synth, 0, A4, 100), 0);
    EXPECT_NEAR(measured_cents(), 200.0, 5.0);
}

} // namespace
