// Notes and voices: the steal order of a full pool, exclusive classes, and notes started and stopped by identifier.
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "tests/sampler/support/general_bank_synth.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/sampler/support/shortest_note.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int POOL = 16; // the smallest polyphony the settings allow

class SynthNotes : public korvel_test::GeneralBankSynth {
protected:
    SynthNotes() : GeneralBankSynth(POOL) {}

    // The sounding voices of the key on the channel.
    std::vector<korvel_voice_t*> voices_of(int chan, int key)
    {
        std::vector<korvel_voice_t*> out;
        for (int i = 0; i < synth->nvoice; i++) {
            korvel_voice_t* v = synth->voice[i];
            if (korvel_voice_is_playing(v) && v->chan == chan && v->key == key) {
                out.push_back(v);
            }
        }
        return out;
    }
};

// Each case builds a full pool of POOL notes, edits the live voices through arrange, then asks the
// synthesizer to free one voice by killing it. The case names give the ranking the kill is
// expected to follow.
TEST_F(SynthNotes, AFullPoolGivesUpTheVoiceWithTheLowestScore)
{
    // stolen is an index into the pool vector, so 3 means the voice playing key 43.
    struct Case {
        const char* name;
        std::function<void(korvel_voice_t**)> arrange; // on the pool, voice i playing note i
        int stolen;
    };
    // Moves one voice's volume envelope into its decay section at the given level, so the loudness
    // cases compare voices that are all past their attack.
    auto past_attack = [](korvel_voice_t** v, int i, float value) {
        v[i]->volenv->section = KORVEL_ENV_DECAY;
        v[i]->volenv->value = value;
    };
    const Case cases[] = {
        {"the oldest note", [](korvel_voice_t**) {}, 0},
        {"a sustained voice before older ones", [](korvel_voice_t** v) { v[5]->status = KORVEL_VOICE_SUSTAINED; }, 5},
        {"the drum channel last", [](korvel_voice_t** v) { v[0]->chan = KORVEL_DRUM_CHANNEL; }, 1},
        {"a voice without channel first", [](korvel_voice_t** v) { v[7]->chan = KORVEL_NO_CHANNEL; }, 7},
        {"an attack before a louder voice past it",
         [&](korvel_voice_t** v) {
             // Every voice is put past its attack at full level first, so voice 3, set back to
             // attack, is the only one that differs.
             for (int i = 0; i < POOL; i++) {
                 past_attack(v, i, 1.0f);
             }
             v[3]->volenv->section = KORVEL_ENV_ATTACK;
         },
         3},
        {"a quiet voice past its attack",
         [&](korvel_voice_t** v) {
             // All voices sit at level 1.0 after their attack, then voice 10 drops to 0.2; the
             // case expects the lowest level to be chosen.
             for (int i = 0; i < POOL; i++) {
                 past_attack(v, i, 1.0f);
             }
             past_attack(v, 10, 0.2f);
         },
         10},
        {"the earlier of two equal scores",
         [](korvel_voice_t** v) {
             // Voices 0 and 1 go to the drum channel so the oldest notes rank last. Voice 3 then
             // takes voice 2's identifier, so the two count as one note start and tie; the case
             // expects the earlier slot, 2.
             v[0]->chan = KORVEL_DRUM_CHANNEL;
             v[1]->chan = KORVEL_DRUM_CHANNEL;
             v[3]->id = v[2]->id;
         },
         2},
        {"a free voice at once", [](korvel_voice_t** v) { korvel_voice_off(v[4]); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Silences everything so each case starts from an idle pool with the same slot assignment.
        korvel_synth_all_sounds_off_all(synth);
        // Keys 40 to 55 are sixteen notes, exactly POOL, so the pool is full and nothing has been
        // stolen yet.
        for (int key = 40; key < 40 + POOL; key++) {
            ASSERT_EQ(korvel_synth_noteon(synth, 0, key, 100), 0);
        }
        std::vector<korvel_voice_t*> pool;
        // pool[i] becomes the single voice of key 40 + i, which is what the case indexes refer to.
        for (int key = 40; key < 40 + POOL; key++) {
            ASSERT_EQ(voices_of(0, key).size(), 1u);
            pool.push_back(voices_of(0, key)[0]);
        }
        c.arrange(pool.data());
        // The returned voice must be the one the case names, and it has stopped playing by the
        // time the call returns.
        korvel_voice_t* stolen = korvel_synth_free_voice_by_kill(synth);
        EXPECT_EQ(stolen, pool[static_cast<size_t>(c.stolen)]);
        // Every other voice must still be playing, so exactly one voice was given up.
        for (int i = 0; i < POOL; i++) {
            EXPECT_EQ(korvel_voice_is_playing(pool[static_cast<size_t>(i)]) != 0, i != c.stolen) << "voice " << i;
        }
    }
}

TEST_F(SynthNotes, ExclusiveClassesCutOtherNotesOfTheirChannel)
{
    struct Case {
        const char* name;
        int first_chan;
        int first_key;
        int second_chan;
        int second_key;
        bool cut;
    };
    const Case cases[] = {
        {"open hat cuts closed hat", 9, 42, 9, 46, true},
        {"closed hat cuts open hat", 9, 46, 9, 42, true},
        {"a hat again cuts the first", 9, 42, 9, 42, true},
        {"the kick has no class", 9, 42, 9, 36, false},
        {"another channel's hat", 9, 42, 3, 46, false},
    };
    // Channel 3 gets bank 128, program 0, the same kit channel 9 plays, so the last case hears the
    // same hi-hat on another channel.
    ASSERT_EQ(korvel_synth_bank_select(synth, 3, 128), 0);
    ASSERT_EQ(korvel_synth_program_change(synth, 3, 0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvel_synth_all_sounds_off_all(synth);
        ASSERT_EQ(korvel_synth_noteon(synth, c.first_chan, c.first_key, 100), 0);
        // The first voice is kept before the second note, because the second note could otherwise
        // take its place in the lookup.
        korvel_voice_t* first = voices_of(c.first_chan, c.first_key).at(0);
        ASSERT_EQ(korvel_synth_noteon(synth, c.second_chan, c.second_key, 100), 0);
        // A cut shows as the first voice having entered its release section.
        EXPECT_EQ(first->volenv->section == KORVEL_ENV_RELEASE, c.cut);
    }
}

TEST_F(SynthNotes, VoicesOfOneNoteNeverCutEachOther)
{
    korvel_preset_t* kit = korvel_synth_get_channel_preset(synth, 9);
    // Both hi-hats start under identifier 500, so they belong to one note even though their keys
    // differ.
    ASSERT_EQ(korvel_synth_start(synth, 500, kit, 0, 9, 42, 100), 0);
    ASSERT_EQ(korvel_synth_start(synth, 500, kit, 0, 9, 46, 100), 0);
    // The voice of key 42 is still in its delay section: the second hi-hat did not release it.
    EXPECT_EQ(voices_of(9, 42).at(0)->volenv->section, KORVEL_ENV_DELAY) << "the same identifier";
    // The same hi-hat under a new identifier, 501, does cut key 42.
    ASSERT_EQ(korvel_synth_start(synth, 501, kit, 0, 9, 46, 100), 0);
    EXPECT_EQ(voices_of(9, 42).at(0)->volenv->section, KORVEL_ENV_RELEASE);
}

TEST_F(SynthNotes, NotesStartedUnderAnIdentifierStopTogether)
{
    korvel_preset_t* piano = korvel_synth_get_channel_preset(synth, 0);
    // Notes started through korvel_synth_start carry the caller's identifier, so the synthesizer's
    // own counter must stay at this value.
    const unsigned int counter = synth->noteid;
    ASSERT_EQ(korvel_synth_start(synth, 77, piano, 0, 0, 60, 100), 0);
    ASSERT_EQ(korvel_synth_start(synth, 77, piano, 0, 0, 64, 100), 0);
    ASSERT_EQ(korvel_synth_start(synth, 78, piano, 0, 0, 67, 100), 0);
    EXPECT_EQ(synth->noteid, counter) << "the counter is left alone";
    EXPECT_EQ(voices_of(0, 60).at(0)->id, 77u);
    // Key 128, channel 16 and a null preset are each refused with -1.
    EXPECT_EQ(korvel_synth_start(synth, 79, piano, 0, 0, 128, 100), -1);
    EXPECT_EQ(korvel_synth_start(synth, 79, piano, 0, 16, 60, 100), -1);
    EXPECT_EQ(korvel_synth_start(synth, 79, nullptr, 0, 0, 60, 100), -1);

    sf2::sound_shortest_note(synth);
    EXPECT_EQ(korvel_synth_stop(synth, 77), 0);
    EXPECT_EQ(voices_of(0, 60).at(0)->volenv->section, KORVEL_ENV_RELEASE);
    EXPECT_EQ(voices_of(0, 64).at(0)->volenv->section, KORVEL_ENV_RELEASE);
    // Key 67 was started under 78, so stopping 77 leaves it in a section that orders before
    // release.
    EXPECT_LT(voices_of(0, 67).at(0)->volenv->section, KORVEL_ENV_RELEASE);
    // The voices of 77 are now all releasing, so a second stop finds nothing and returns -1; an
    // identifier that never started a note does the same.
    EXPECT_EQ(korvel_synth_stop(synth, 77), -1) << "already released";
    EXPECT_EQ(korvel_synth_stop(synth, 90), -1);
}

TEST_F(SynthNotes, VelocityZeroIsANoteOff)
{
    // With nothing sounding, a zero-velocity note-on behaves as a note-off that finds no key and
    // returns -1.
    EXPECT_EQ(korvel_synth_noteon(synth, 0, 60, 0), -1) << "nothing to release";
    ASSERT_EQ(korvel_synth_noteon(synth, 0, 60, 100), 0);
    sf2::sound_shortest_note(synth);
    EXPECT_EQ(korvel_synth_noteon(synth, 0, 60, 0), 0);
    EXPECT_EQ(voices_of(0, 60).at(0)->volenv->section, KORVEL_ENV_RELEASE);
}

} // namespace
