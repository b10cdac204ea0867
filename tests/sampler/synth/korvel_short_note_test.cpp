// The shortest note: a note-off that comes before its voices have sounded KORVEL_SHORTEST_NOTE_SECONDS releases them
// when they have, exactly as a note-off sent at that moment would, whatever the pulls' sizes and the rate; what
// comes between (the pedal, all-notes-off, all-sound-off, a reset, a new strike, an exclusive cut, a stolen voice)
// acts on the waiting voice as on any voice that is on, except that a pedal lifted after the note-off (or all notes
// off with the pedal up) leaves nothing for a pedal put down again to hold.
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/synth/korvel_synth_render.h"
#include "tests/sampler/support/sf2_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int POOL = 16; // the smallest polyphony the settings allow
constexpr float HEARD = 0.00316f; // -50 dB of full scale
constexpr float SILENT = 1e-6f;

struct Event {
    int frame;
    std::function<void(korvel_synth_t*)> send;
};
using Script = std::vector<Event>;

Event on(int frame, int key, int chan = 0)
{
    return {frame, [=](korvel_synth_t* s) { korvel_synth_noteon(s, chan, key, 100); }};
}

Event off(int frame, int key, int chan = 0)
{
    return {frame, [=](korvel_synth_t* s) { korvel_synth_noteoff(s, chan, key); }};
}

Event cc(int frame, int num, int value)
{
    return {frame, [=](korvel_synth_t* s) { korvel_synth_cc(s, 0, num, value); }};
}

Event reset(int frame)
{
    return {frame, [](korvel_synth_t* s) { korvel_synth_system_reset(s); }};
}

// Keys first to last struck at one frame, or released.
Script keys(int frame, int first, int last, bool strike)
{
    Script script;
    for (int key = first; key <= last; key++) {
        script.push_back(strike ? on(frame, key) : off(frame, key));
    }
    return script;
}

Script joined(std::initializer_list<Script> parts)
{
    Script script;
    for (const Script& part : parts) {
        script.insert(script.end(), part.begin(), part.end());
    }
    return script;
}

struct Case {
    const char* name;
    Script script;
    Script same_as; // the script with the note-off sent at the shortest note's end
    int sounds_until; // the frame the sound's release starts at
    bool dies_away = true; // within the render after that release
};

// Frame `shortest` is where the shortest note ends; `late` is long after it, `end` the end of the render. Channel 0
// plays preset 0:0, a looped sine; channel 1 preset 0:1, the same sine in exclusive class 1.
std::vector<Case> cases(int shortest, int late)
{
    return {
        {"a note-off in the frame of the note-on", {on(0, 60), off(0, 60)}, {on(0, 60), off(shortest, 60)},
         shortest},
        {"a note-off soon after the note-on", {on(0, 60), off(shortest / 3, 60)}, {on(0, 60), off(shortest, 60)},
         shortest},
        {"the pedal down before the release", {on(0, 60), off(0, 60), cc(100, 64, 127), cc(late, 64, 0)},
         {on(0, 60), cc(100, 64, 127), off(shortest, 60), cc(late, 64, 0)}, late},
        {"the pedal up before the release", {cc(0, 64, 127), on(0, 60), off(0, 60), cc(100, 64, 0)},
         {cc(0, 64, 127), on(0, 60), cc(100, 64, 0), off(shortest, 60)}, shortest},
        {"all notes off", {on(0, 60), cc(0, 123, 0)}, {on(0, 60), off(shortest, 60)}, shortest},
        // A move silences the channel (the pedal lifted first) and puts the pedal back at once: the young note ends
        // at its shortest length all the same.
        {"all notes off with the pedal up, then the pedal put back",
         {cc(0, 64, 127), on(0, 60), cc(50, 64, 0), cc(50, 123, 0), cc(60, 64, 127), cc(late, 64, 0)},
         {cc(0, 64, 127), on(0, 60), cc(50, 64, 0), off(shortest, 60), cc(shortest, 64, 127), cc(late, 64, 0)},
         shortest},
        {"all notes off with the pedal up and again with it down",
         {cc(0, 64, 127), on(0, 60), cc(50, 64, 0), cc(50, 123, 0), cc(50, 64, 127), cc(60, 123, 0), cc(late, 64, 0)},
         {cc(0, 64, 127), on(0, 60), cc(50, 64, 0), off(shortest, 60), cc(shortest, 64, 127), cc(late, 64, 0)},
         shortest},
        {"a note-off, a reset of the controllers, then the pedal put back",
         {cc(0, 64, 127), on(0, 60), cc(50, 64, 0), off(50, 60), cc(50, 121, 0), cc(60, 64, 127), cc(late, 64, 0)},
         {cc(0, 64, 127), on(0, 60), cc(50, 64, 0), cc(50, 121, 0), off(shortest, 60), cc(shortest, 64, 127),
          cc(late, 64, 0)},
         shortest},
        {"the same key struck again", {on(0, 60), off(0, 60), on(100, 60), off(late, 60)},
         {on(0, 60), on(100, 60), off(late, 60)}, late},
        {"the same key struck again in the frame", {on(0, 60), off(0, 60), on(0, 60), off(late, 60)},
         {on(0, 60), on(0, 60), off(late, 60)}, late},
        {"all sound off, then a new note", {on(0, 60), off(0, 60), cc(100, 120, 0), on(200, 62), off(late, 62)},
         {on(0, 60), cc(100, 120, 0), on(200, 62), off(late, 62)}, late},
        {"a reset, then a new note", {on(0, 60), off(0, 60), reset(100), on(200, 62), off(late, 62)},
         {on(0, 60), reset(100), on(200, 62), off(late, 62)}, late},
        // The cut voice's own release outlasts the render.
        {"an exclusive cut, then a new note",
         {on(0, 70, 1), off(0, 70, 1), on(100, 71, 1), off(late, 71, 1)},
         {on(0, 70, 1), on(100, 71, 1), off(shortest, 70, 1), off(late, 71, 1)}, late, false},
        {"a voice stolen for a new note",
         joined({{on(0, 60), off(0, 60)}, keys(100, 61, 60 + POOL, true), keys(late, 61, 60 + POOL, false)}),
         joined({{on(0, 60)}, keys(100, 61, 60 + POOL, true), {off(shortest, 60)}, keys(late, 61, 60 + POOL, false)}),
         late},
    };
}

class ShortNotes : public ::testing::Test {
protected:
    void SetUp() override
    {
        sf2::Bank bank = sf2::looped_sample_bank(
            sf2::looped_sample("Sine", sf2::sine_wave(sf2::FIXTURE_PERIOD, 8), sf2::FIXTURE_PERIOD, 60));
        sf2::Instrument cut = bank.instruments[0];
        cut.zones[0].gen(sf2::EXCLUSIVE_CLASS, 1);
        bank.instruments.push_back(cut);
        sf2::Preset cuts{"Cut", 1, 0, {}};
        cuts.zones.push_back(sf2::Zone{});
        cuts.zones[0].link = 1;
        bank.presets.push_back(cuts);
        path = sf2::scratch_path("sine.sf2");
        ASSERT_TRUE(bank.write(path));
    }

    void TearDown() override { close(); }

    void open(double rate, const korvel_profile_t& profile)
    {
        close();
        settings = new_korvel_settings();
        korvel_settings_setnum(settings, "synth.sample-rate", rate);
        korvel_settings_setint(settings, "synth.polyphony", POOL);
        synth = new_korvel_synth(settings);
        ASSERT_NE(synth, nullptr);
        ASSERT_EQ(korvel_synth_sfload(synth, path.c_str(), 1), 1);
        korvel_synth_set_profile(synth, &profile);
        // The dry sound alone, so that the release ends in silence.
        korvel_synth_set_reverb_on(synth, 0);
        korvel_synth_set_chorus_on(synth, 0);
        korvel_synth_program_change(synth, 1, 1);
    }

    void close()
    {
        delete_korvel_synth(synth);
        delete_korvel_settings(settings);
        synth = nullptr;
        settings = nullptr;
    }

    // The left side of `frames` frames, pulled `pull` frames at a time except where an event falls between.
    std::vector<float> play(Script script, int frames, int pull)
    {
        std::stable_sort(script.begin(), script.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
        std::vector<float> left(static_cast<size_t>(frames));
        std::vector<float> right(static_cast<size_t>(frames));
        size_t next = 0;
        for (int done = 0; done < frames;) {
            for (; next < script.size() && script[next].frame <= done; next++) {
                script[next].send(synth);
            }
            const int until = next < script.size() ? script[next].frame : frames;
            const int n = std::min(pull, until - done);
            korvel_synth_write_float(synth, n, left.data(), done, 1, right.data(), done, 1);
            done += n;
        }
        return left;
    }

    std::string path;
    korvel_settings_t* settings = nullptr;
    korvel_synth_t* synth = nullptr;
};

float peak(const std::vector<float>& samples, int from, int to)
{
    float most = 0.0f;
    for (int i = std::max(from, 0); i < std::min<int>(to, static_cast<int>(samples.size())); i++) {
        most = std::max(most, std::fabs(samples[static_cast<size_t>(i)]));
    }
    return most;
}

korvel_profile_t without_offsets()
{
    korvel_profile_t profile = korvel_product_profile;
    profile.event_offsets = false;
    return profile;
}

TEST_F(ShortNotes, SoundAsANoteReleasedWhenTheShortestNoteEndsAtAnyRateInPullsOfAnySize)
{
    const struct {
        const char* name;
        korvel_profile_t profile;
    } profiles[] = {{"event offsets", korvel_product_profile}, {"whole blocks", without_offsets()}};
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        const int shortest = static_cast<int>(std::lround(KORVEL_SHORTEST_NOTE_SECONDS * rate));
        const int late = static_cast<int>(0.1 * rate);
        const int frames = static_cast<int>(0.2 * rate);
        // Until the release has died away: its first block, and a few milliseconds the level end test takes.
        const int release = static_cast<int>(0.02 * rate) + static_cast<int>(KORVEL_BUFSIZE);
        for (const auto& profile : profiles) {
            for (const int pull : {1, 37, 256, 1000}) {
                for (const Case& c : cases(shortest, late)) {
                    SCOPED_TRACE(::testing::Message() << c.name << ", " << profile.name << ", " << rate << " Hz, pulls of "
                                                      << pull);
                    open(rate, profile.profile);
                    const std::vector<float> got = play(c.script, frames, pull);
                    open(rate, profile.profile);
                    const std::vector<float> expected = play(c.same_as, frames, pull);
                    // The ramp into the first block reaches the note's level at the block's end.
                    EXPECT_GT(peak(got, 0, std::min(c.sounds_until, static_cast<int>(KORVEL_BUFSIZE))), HEARD) << "heard";
                    EXPECT_GT(peak(got, c.sounds_until - shortest / 4, c.sounds_until), HEARD)
                        << "still sounding before its release";
                    if (c.dies_away) {
                        EXPECT_LT(peak(got, c.sounds_until + release, frames), SILENT) << "silent after its release";
                    }
                    ASSERT_EQ(got.size(), expected.size());
                    for (size_t i = 0; i < got.size(); i++) {
                        ASSERT_NEAR(got[i], expected[i], 1e-6f) << "frame " << i;
                    }
                }
            }
        }
    }
}

} // namespace
