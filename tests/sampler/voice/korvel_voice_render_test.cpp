// A voice on its own: from a generated sample through init, start and block rendering into the dry buses.
#include "sampler/src/synth/korvel_chan.h"
#include "sampler/src/sys/korvel_conv.h"
#include "sampler/src/bank/korvel_sample.h"
#include "sampler/src/voice/korvel_tuning.h"
#include "sampler/src/voice/korvel_voice.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/sampler/support/sf2_load_result.h"
#include "tests/sampler/support/tone_frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr float RATE = 48000.0f;
// Each korvel_voice_write call fills BLOCK frames, so render buffers, frame indices and durations
// below are counted in whole blocks.
constexpr int BLOCK = KORVEL_BUFSIZE;

// Attached by play with KORVEL_VOICE_DEFAULT unless its last argument is false; the pan test
// leaves them off so that only its GEN_PAN value places the voice.
korvel_mod_t* const default_mods[] = {
    &default_vel2reso_mod, &default_vel2att_mod, &default_vel2filter_mod, &default_at2viblfo_mod,
    &default_mod2viblfo_mod, &default_att_mod, &default_pan_mod, &default_expr_mod,
    &default_reverb_mod, &default_chorus_mod, &default_pitch_bend_mod};

// Drives one voice directly against a hand-built channel, with no synthesizer around it; the
// loaded bank owns the samples the voice reads, so the voice must let go of them before the bank
// is replaced or freed.
class VoiceRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        korvel_conversion_config();
        // 8192 is the centre of the 14-bit wheel, so no bend; the sensitivity of 2 makes a full
        // bend about +200 cents in the controllers test.
        chan.pitch_bend = 8192;
        chan.pitch_wheel_sensitivity = 2;
        // Volume and expression at 127 leave the attenuation at 0 cB, as the controllers test
        // checks, so the plain case is the sample times gain and pan alone.
        chan.cc[7] = 127;
        chan.cc[10] = 64;
        chan.cc[11] = 127;
        chan.cc[43] = 127;
        chan.interp_method = 4;
        voice = new_korvel_voice(nullptr, RATE);
        ASSERT_NE(voice, nullptr);
    }

    void TearDown() override
    {
        if (korvel_voice_is_playing(voice)) {
            korvel_voice_off(voice); // lets go of the sample, so that the bank can be deleted
        }
        delete_korvel_voice(voice);
    }

    void load(const sf2::Bank& bank)
    {
        // Assigning a new LoadResult destroys the previous bank, so a test that loads in a loop
        // turns its voice off before each new load.
        loaded = std::make_unique<sf2::LoadResult>(bank.bytes());
        ASSERT_EQ(loaded->result, 0) << loaded->transcript();
    }

    korvel_sample_t* sample(int index)
    {
        // Index must exist in the loaded bank's sample list; the cell is not checked for null.
        korvel_list_t* cell = korvel_list_nth(loaded->bank->sample, index);
        return static_cast<korvel_sample_t*>(cell->data);
    }

    // Init, the default modulators, the given generators, start.
    void play(korvel_sample_t* s, int key, int vel, std::vector<std::pair<int, float>> gens = {},
              bool with_default_mods = true)
    {
        // An ASSERT inside a helper only returns from play, so a failed init lets the calling test
        // carry on.
        ASSERT_EQ(korvel_voice_init(voice, s, &chan, key, vel, 1, 0, 0.5f), 0);
        for (korvel_mod_t* m : default_mods) {
            // The flag is tested per modulator, so with false no default modulator is added at
            // all.
            if (with_default_mods) {
                korvel_voice_add_mod(voice, m, KORVEL_VOICE_DEFAULT);
            }
        }
        // Generators are set after the defaults and before start, so start sees the final values.
        for (auto [gen, value] : gens) {
            korvel_voice_gen_set(voice, gen, value);
        }
        korvel_voice_start(voice);
    }

    // Renders blocks and returns the left bus (and the right one in right_out).
    std::vector<float> render(int blocks, std::vector<float>* right_out = nullptr)
    {
        // Buffers start at zero, and blocks are skipped once the voice stops playing, so
        // everything after a voice ends itself stays silent.
        std::vector<float> left(static_cast<size_t>(blocks) * BLOCK, 0.0f);
        std::vector<float> right(left.size(), 0.0f);
        for (int b = 0; b < blocks; b++) {
            if (korvel_voice_is_playing(voice)) {
                korvel_voice_write(voice, left.data() + b * BLOCK, right.data() + b * BLOCK, nullptr, nullptr);
            }
        }
        if (right_out != nullptr) {
            *right_out = right;
        }
        return left;
    }

    korvel_channel_t chan{};
    korvel_voice_t* voice = nullptr;
    std::unique_ptr<sf2::LoadResult> loaded;
};

// A bank with one sample and no instruments or presets; tests play the sample straight through the
// voice.
sf2::Bank one_sample_bank(sf2::Sample s)
{
    sf2::Bank bank;
    bank.samples.push_back(std::move(s));
    return bank;
}

TEST_F(VoiceRender, ThePlainCaseIsTheSampleTimesGainAndPan)
{
    load(sf2::general_bank());
    korvel_sample_t* sine = sample(0);
    play(sine, 60, 127, {{GEN_SAMPLEMODE, 1.0f}});
    std::vector<float> right;
    std::vector<float> left = render(8, &right);
    const short* points = sine->data + sine->pstart;
    // Controller 10 at 64 pans by (2 x 64 / 127 - 1) x 500 tenths of a percent; the sine law takes whole steps.
    const float pan = (2.0f * 64.0f / 127.0f - 1.0f) * 500.0f;
    // With pan about 3.94, trunc gives 496 steps left and 503 right; sin(496 x pi / 2002) is about
    // 0.702, so amp_left is about 0.351.
    const float amp_left = static_cast<float>(std::sin(std::trunc(500.0f - pan) * M_PI / 2002.0)) * 0.5f;
    const float amp_right = static_cast<float>(std::sin(std::trunc(500.0f + pan) * M_PI / 2002.0)) * 0.5f;
    EXPECT_NEAR(amp_left, 0.5f * 0.7065f, 0.003f);
    EXPECT_EQ(left[0], 0.0f) << "the gain ramp starts from silence";
    // Starts at the second block, past the gain ramp that begins at silence.
    for (int f = BLOCK; f < 8 * BLOCK; f++) {
        // For example frame 600 reads point 64 + (88 % 448) = 152.
        int index = f < 512 ? f : 64 + (f - 512) % 448; // the loop runs from point 64 to the end
        float point = 1.0f * (static_cast<float>(points[index]) * (1.0f / 32768.0f));
        // Exact equality holds because the sample is read one point a frame, so each output is a
        // point scaled by gain and pan with nothing interpolated between points.
        ASSERT_EQ(left[static_cast<size_t>(f)], amp_left * point) << "frame " << f;
        ASSERT_EQ(right[static_cast<size_t>(f)], amp_right * point) << "frame " << f;
    }
}

TEST_F(VoiceRender, AnAttackReachesFullLevelWhereItsTimeEndsNotAtTheEndOfItsBlock)
{
    load(sf2::general_bank());
    korvel_sample_t* sine = sample(0);
    const short* points = sine->data + sine->pstart;
    // The voice's gain at frame f: its output over the sample's point there (played one point a frame, as in the
    // plain case), where the point is large enough to divide by.
    const auto gain = [&](const std::vector<float>& left, int f) -> std::optional<float> {
        const int index = f < 512 ? f : 64 + (f - 512) % 448;
        const float point = static_cast<float>(points[index]) / 32768.0f;
        // Points near a zero crossing are skipped because dividing by them would magnify rounding
        // into false gain errors.
        if (std::fabs(point) < 0.25f) {
            return std::nullopt;
        }
        return left[static_cast<size_t>(f)] / point;
    };
    // Attacks that end inside the first block, at its end, and inside later blocks.
    for (const double seconds : {0.001, 0.002, 0.004, static_cast<double>(BLOCK) / RATE, 0.008, 0.02}) {
        // Seconds to timecents: 0.001 s gives 1200 x log2(0.001), about -11959.
        const float timecents = static_cast<float>(1200.0 * std::log2(seconds));
        play(sine, 60, 127, {{GEN_SAMPLEMODE, 1.0f}, {GEN_VOLENVATTACK, timecents}});
        const std::vector<float> left = render(8);
        // The attack's length in frames, e.g. 48 frames for 1 ms at 48 kHz.
        const int attack = static_cast<int>(std::lround(seconds * RATE));
        float full = 0.0f;
        // Full level is taken from the first usable point in the last 64 frames, long after every
        // attack here has ended.
        for (int f = 8 * BLOCK - 64; f < 8 * BLOCK && full == 0.0f; ++f) {
            full = gain(left, f).value_or(0.0f);
        }
        ASSERT_GT(full, 0.0f);
        for (int f = 0; f < 8 * BLOCK; ++f) {
            const std::optional<float> g = gain(left, f);
            if (!g) {
                continue;
            }
            // Linear in amplitude up to the attack's end, full from there on.
            const float expected = full * std::min(1.0f, static_cast<float>(f) / static_cast<float>(attack));
            ASSERT_NEAR(*g, expected, 0.02f * full) << seconds * 1e3 << " ms attack, frame " << f;
        }
        // Turning the voice off lets the next row's play initialise it afresh.
        korvel_voice_off(voice);
    }
}

TEST_F(VoiceRender, NotesSoundAtTheirPitch)
{
    // 100 points per period at 44000 Hz is 440 Hz at the root key 69.
    load(one_sample_bank(sf2::looped_sample("A", sf2::sine_wave(100, 40), 100, 69, 44000)));
    struct Row {
        int key;
        double hz;
    };
    const Row rows[] = {{69, 440.0}, {81, 880.0}, {57, 220.0}};
    for (const Row& r : rows) {
        play(sample(0), r.key, 127, {{GEN_SAMPLEMODE, 1.0f}});
        std::vector<float> out = render(190);
        EXPECT_NEAR(tone::frequency(out, RATE, BLOCK), r.hz, 0.5) << r.key;
        korvel_voice_off(voice);
    }
}

TEST_F(VoiceRender, ThePitchCorrectionRaisesTheNoteByItsCentsWithOrWithoutARootKeyOverride)
{
    struct Row {
        int correction_cents;
        int override_root; // -1: the sample's own root key 69
    };
    const Row rows[] = {{-99, -1}, {0, -1}, {50, -1}, {99, -1}, {-99, 57}, {0, 57}, {50, 57}, {99, 57}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.correction_cents << " cents, root " << r.override_root);
        sf2::Sample a = sf2::looped_sample("A", sf2::sine_wave(100, 40), 100, 69, 44000);
        a.correction = static_cast<int8_t>(r.correction_cents);
        load(one_sample_bank(a));
        std::vector<std::pair<int, float>> gens{{GEN_SAMPLEMODE, 1.0f}};
        if (r.override_root >= 0) {
            gens.emplace_back(GEN_OVERRIDEROOTKEY, static_cast<float>(r.override_root));
        }
        // Key 69 on the sample's own root, key 57 on the override: both play the recording's 440 Hz, corrected.
        play(sample(0), r.override_root >= 0 ? r.override_root : 69, 127, gens);
        const double hz = tone::frequency(render(190), RATE, BLOCK);
        // The measured pitch in cents against 440 Hz; a correction of 50 cents should read about
        // 452.9 Hz.
        EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), r.correction_cents, 1.0) << hz << " Hz";
        korvel_voice_off(voice);
    }
}

TEST_F(VoiceRender, VeryLowRootKeysKeepTheirPitch)
{
    // Root key 5 (about 11 Hz): a note an octave up doubles the rate, which a clamped conversion would not.
    load(one_sample_bank(sf2::looped_sample("Low", sf2::sine_wave(100, 40), 100, 5, 48000)));
    play(sample(0), 17, 127, {{GEN_SAMPLEMODE, 1.0f}});
    std::vector<float> out = render(190);
    // The sample runs at the output rate with 100 points a period, 480 Hz at root 5, so key 17, an
    // octave up, gives 960 Hz.
    EXPECT_NEAR(tone::frequency(out, RATE, BLOCK), 960.0, 0.5);
}

TEST_F(VoiceRender, AChannelTuningMovesThePitch)
{
    load(one_sample_bank(sf2::looped_sample("A", sf2::sine_wave(100, 40), 100, 69, 44000)));
    korvel_tuning_t* tuning = new_korvel_tuning("octave up", 0, 0);
    // Key 69 is tuned to 8100 cents, an octave above its equal-tempered 6900, so the 440 Hz
    // recording sounds at 880 Hz.
    korvel_tuning_set_pitch(tuning, 69, 6900.0 + 1200.0);
    chan.tuning = tuning;
    play(sample(0), 69, 127, {{GEN_SAMPLEMODE, 1.0f}});
    EXPECT_NEAR(tone::frequency(render(190), RATE, BLOCK), 880.0, 0.5);
    korvel_voice_off(voice);
    // The channel's pointer is cleared before the tuning is deleted, so TearDown never reaches a
    // freed tuning.
    chan.tuning = nullptr;
    delete_korvel_tuning(tuning);
}

TEST_F(VoiceRender, AnAttackOfOneSecondEndsWithinABlockOfOneSecond)
{
    load(sf2::general_bank());
    // 0 timecents is 2^0 = 1 second of attack.
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}, {GEN_VOLENVATTACK, 0.0f}});
    int blocks = 0;
    float left[BLOCK] = {};
    float right[BLOCK] = {};
    // Counts blocks until the envelope leaves the attack; the cap of 400 blocks ends the loop if
    // the envelope never moves on.
    while (voice->volenv->section <= KORVEL_ENV_ATTACK && blocks < 400) {
        korvel_voice_write(voice, left, right, nullptr, nullptr);
        blocks++;
    }
    EXPECT_NEAR(blocks * BLOCK / RATE, 1.0, static_cast<double>(BLOCK) / RATE);
}

TEST_F(VoiceRender, ANoteOffInTheAttackReleasesFromTheSameLoudness)
{
    load(sf2::general_bank());
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}, {GEN_VOLENVATTACK, 0.0f}});
    float left[BLOCK] = {};
    float right[BLOCK] = {};
    // Writes blocks until the rising attack passes half level, so the note-off lands mid-attack.
    while (voice->volenv->value < 0.5f) {
        korvel_voice_write(voice, left, right, nullptr, nullptr);
    }
    float value = voice->volenv->value;
    korvel_voice_noteoff(voice);
    EXPECT_EQ(voice->volenv->section, KORVEL_ENV_RELEASE);
    // The release runs on a scale where 1 is full and 0 is 960 cB down; a level of 0.5 maps to 1 +
    // 200 x log10(0.5) / 960, about 0.937.
    EXPECT_NEAR(voice->volenv->value, 1.0 + 200.0 * std::log10(value) / 960.0, 1e-5);
    // Converting back through centibels must give the level the attack had reached, so the release
    // starts from the same loudness.
    EXPECT_NEAR(korvel_cb2amp(960.0f * (1.0f - voice->volenv->value)), value, 0.01f);
}

TEST_F(VoiceRender, TheSustainPedalHoldsTheNote)
{
    load(sf2::general_bank());
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}});
    // The pedal is pressed after start, so only the note-off sees it.
    chan.cc[64] = 127;
    korvel_voice_noteoff(voice);
    EXPECT_EQ(voice->status, KORVEL_VOICE_SUSTAINED);
    EXPECT_NE(voice->volenv->section, KORVEL_ENV_RELEASE);
}

TEST_F(VoiceRender, AOneShotEndsWhereItsSampleEnds)
{
    // 357 points: the second block has 100 frames left before the last point.
    load(one_sample_bank(sf2::one_shot_sample("Click", sf2::square_wave(17, 21, 0.5), 60)));
    korvel_sample_t* s = sample(0);
    // 357 points span 356 from first to last.
    ASSERT_EQ(s->pend - s->pstart, 356u);
    play(s, 60, 127);
    std::vector<float> out = render(3);
    EXPECT_EQ(voice->status, KORVEL_VOICE_OFF);
    EXPECT_EQ(voice->chan, KORVEL_NO_CHANNEL);
    // The last point sounds at frame BLOCK + 99, and the loop below checks that every later frame
    // is silent.
    EXPECT_NE(out[BLOCK + 99], 0.0f);
    for (int f = BLOCK + 100; f < 3 * BLOCK; f++) {
        ASSERT_EQ(out[static_cast<size_t>(f)], 0.0f) << f;
    }
    // A use count of 0 shows the voice released its sample when it ended on its own, without a
    // korvel_voice_off.
    EXPECT_EQ(s->use_count.load(), 0u);
}

TEST_F(VoiceRender, PanNearTheCentreFeedsBothBusesAlike)
{
    load(sf2::general_bank());
    struct Row {
        float pan;
        bool same;
    };
    for (Row r : {Row{0.3f, true}, Row{0.6f, false}}) {
        play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}, {GEN_PAN, r.pan}}, false);
        std::vector<float> right;
        std::vector<float> left = render(2, &right);
        // Frame 300 lies past the start of the gain ramp, so both buses carry sound there.
        EXPECT_EQ(left[300] == right[300], r.same) << r.pan;
        korvel_voice_off(voice);
    }
}

TEST_F(VoiceRender, OwnGeneratorsLeaveTheSoundUnchanged)
{
    load(sf2::general_bank());
    play(sample(0), 60, 100, {{GEN_SAMPLEMODE, 1.0f}});
    std::vector<float> plain = render(4);
    korvel_voice_off(voice);
    // Generators the voice must leave without effect on the sound; the renders are compared frame
    // for frame.
    play(sample(0), 60, 100, {{GEN_SAMPLEMODE, 1.0f}, {GEN_VELOCITYTOFILTER, 500.0f}, {GEN_VOICEFX1, 3.0f},
                              {GEN_VARIATIONFX1SEND, 800.0f}});
    EXPECT_EQ(render(4), plain);
}

TEST_F(VoiceRender, AReusedVoiceStartsItsRampFromSilence)
{
    load(sf2::general_bank());
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}});
    render(4);
    korvel_voice_off(voice);
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}});
    // A voice started again after playing must begin its gain ramp at 0, not at the level it had
    // before.
    EXPECT_EQ(render(1)[0], 0.0f);
}

TEST_F(VoiceRender, ControllersAndThePitchWheelReachTheirGenerators)
{
    load(sf2::general_bank());
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}});
    EXPECT_EQ(voice->osc->attenuation_cb, 0.0f);
    chan.cc[7] = 64;
    korvel_voice_modulate(voice, 1, 7);
    // Volume at 64 gives 960 x concave(63) cB through the default attenuation modulator.
    EXPECT_NEAR(voice->osc->attenuation_cb, 960.0f * korvel_concave(127.0f - 64.0f), 1e-3f);
    chan.pitch_bend = 16383;
    korvel_voice_modulate(voice, 0, KORVEL_MOD_PITCHWHEEL);
    // A full bend of 16383 adds about 199.98 cents to key 60's 6000 cents.
    EXPECT_NEAR(voice->osc->pitch_cents, 6000.0f + (2.0f * 16383 / 16384 - 1) * 2.0f / 127.0f * 12700.0f, 0.01f);
    chan.cc[7] = 127;
    chan.pitch_bend = 8192;
    // Restoring the controls and modulating everything must return both generators to their
    // resting values.
    korvel_voice_modulate_all(voice);
    EXPECT_EQ(voice->osc->attenuation_cb, 0.0f);
    EXPECT_NEAR(voice->osc->pitch_cents, 6000.0f, 0.01f);
}

TEST_F(VoiceRender, NrpnValuesAddToOrReplaceTheGenerator)
{
    load(sf2::general_bank());
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}, {GEN_FILTERFC, 9000.0f}});
    // Mode 0 adds the value to the generator: 9000 - 1000 = 8000 cents; mode 1 below replaces it
    // with 5000.
    korvel_voice_set_param(voice, GEN_FILTERFC, 0, -1000.0f);
    EXPECT_EQ(voice->filter->cutoff_cents, 8000.0f);
    korvel_voice_set_param(voice, GEN_FILTERFC, 1, 5000.0f);
    EXPECT_EQ(voice->filter->cutoff_cents, 5000.0f);
    EXPECT_EQ(voice->filter->last_fc_hz, -1.0f) << "a new cut-off forces new coefficients";
}

TEST_F(VoiceRender, ExclusiveClassCutReleasesQuickly)
{
    load(sf2::general_bank());
    play(sample(0), 60, 127, {{GEN_SAMPLEMODE, 1.0f}, {GEN_EXCLUSIVECLASS, 1.0f}, {GEN_VOLENVRELEASE, 3000.0f}});
    render(2);
    // The 3000-timecent release is set aside: the cut releases quickly, and the class itself is
    // cleared to 0.
    korvel_voice_kill_excl(voice);
    EXPECT_EQ(double{voice->gen[GEN_EXCLUSIVECLASS].val}, 0.0);
    EXPECT_EQ(voice->volenv->section, KORVEL_ENV_RELEASE);
    // The quick release of -200 timecents, about 0.89 s, counted in blocks, plus one.
    unsigned int expected = static_cast<unsigned int>(RATE * std::pow(2.0, -200.0 / 1200.0) / BLOCK) + 1;
    EXPECT_EQ(voice->volenv->data[KORVEL_ENV_RELEASE].count, expected);
    // Two extra blocks give the release room to end before the voice must read as off.
    render(static_cast<int>(expected) + 2);
    EXPECT_EQ(voice->status, KORVEL_VOICE_OFF);
}

} // namespace
