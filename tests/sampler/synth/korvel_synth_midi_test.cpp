// MIDI input of the synthesizer: channel defaults, each controller and NRPN case, pitch wheel, program selection,
// system exclusive and the two dispatchers, on a synthesizer with a generated General MIDI shaped bank.
#include "sampler/src/synth/korvel_synth.h"
#include "sampler/src/synth/korvel_synth_midi.h"
#include "sampler/src/sys/korvel_settings.h"
#include "sampler/src/sys/korvel_render_log.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/sampler/support/general_bank_synth.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/sampler/support/shortest_note.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Controllers = std::vector<std::pair<int, int>>;

class SynthMidi : public korvel_test::GeneralBankSynth {
protected:
    // Every test gets the synthesizer built by GeneralBankSynth and reaches into its channels and
    // voices directly through `synth`.
    SynthMidi() : GeneralBankSynth(32) {}

    // Indexes the channel array directly, so `chan` must be a valid channel number; the tests pass
    // 0 to 15.
    korvel_channel_t* channel(int chan) { return synth->channel[chan]; }

    // Sends the pairs in order on one channel, each read as (controller number, value), so a
    // case's list is the exact sequence the channel sees.
    void send(int chan, const Controllers& ccs)
    {
        for (auto [num, value] : ccs) {
            // A refused controller is a fatal failure that leaves this helper at that pair, naming
            // the controller's number in the message.
            ASSERT_EQ(korvel_synth_cc(synth, chan, num, value), 0) << "controller " << num;
        }
    }

    // The sounding voice of the key on the channel.
    korvel_voice_t* voice_of(int chan, int key)
    {
        // Scans every voice slot and returns the first playing voice with this channel and key. It
        // gives nullptr when there is none, which the callers check before they use the voice.
        for (int i = 0; i < synth->nvoice; i++) {
            korvel_voice_t* v = synth->voice[i];
            if (korvel_voice_is_playing(v) && v->chan == chan && v->key == key) {
                return v;
            }
        }
        return nullptr;
    }
};

// Builds a message from a status byte the way a MIDI parser would. Value-initialisation zeroes
// every other field, sysex_len included.
korvel_midi_message_t message(int status, int p1, int p2)
{
    korvel_midi_message_t msg{};
    msg.status = static_cast<unsigned char>(status);
    // Below 0xF0 the high nibble is the type and the low nibble the channel, so 0x81 gives type
    // 0x80 on channel 1. System statuses keep the whole byte as their type, on channel 0.
    msg.type = static_cast<unsigned char>(status < 0xF0 ? status & 0xF0 : status);
    msg.channel = static_cast<unsigned char>(status < 0xF0 ? status & 0x0F : 0);
    msg.param1 = static_cast<unsigned int>(p1);
    msg.param2 = static_cast<unsigned int>(p2);
    return msg;
}

TEST_F(SynthMidi, ChannelsStartWithTheirDefaults)
{
    struct Case {
        int chan;
        unsigned int bank;
        unsigned int prog;
        const char* preset;
    };
    // Channel 9 starts on bank 128, the drum bank. Each other channel starts on bank 0 with the
    // program of its own number. Channel 15 keeps program 15 while its preset is named like
    // channel 0's.
    const Case cases[] = {{0, 0, 0, "Sine Piano"}, {1, 0, 1, "Split Lead"}, {15, 0, 15, "Sine Piano"},
                          {9, 128, 0, "Standard Kit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chan);
        korvel_channel_t* ch = channel(c.chan);
        EXPECT_EQ(korvel_channel_get_banknum(ch), c.bank);
        EXPECT_EQ(korvel_channel_get_prognum(ch), static_cast<int>(c.prog));
        ASSERT_NE(ch->preset, nullptr);
        EXPECT_STREQ(ch->preset->get_name(ch->preset), c.preset);
        EXPECT_EQ(ch->pitch_bend, 8192);
        EXPECT_EQ(ch->pitch_wheel_sensitivity, 2);
        for (int num = 0; num < 128; num++) {
            // Of the 128 controllers, 7, 11 and 43 start at 127, 10 starts at 64 and every other
            // one at 0.
            const int expected = num == 7 || num == 11 || num == 43 ? 127 : num == 10 ? 64 : 0;
            EXPECT_EQ(korvel_channel_get_cc(ch, num), expected) << "controller " << num;
        }
    }
}

TEST_F(SynthMidi, ControllersSelectBanksAndParameters)
{
    struct Case {
        const char* name;
        Controllers ccs;
        unsigned int bank;
        int nrpn_select;
        int cc98;
        int cc99;
    };
    // Bank MSB 1 then LSB 2 gives 1 * 128 + 2 = 130, while either byte sent alone becomes the
    // whole bank number. Under MSB 120 the LSBs 100, 101 and 102 add 100, 1000 and 10000, and
    // other values add themselves. So 100 then 8 gives 108, and 101 then 102 gives 11000.
    const Case cases[] = {
        {"bank MSB then LSB", {{0, 1}, {32, 2}}, 130, 0, 0, 0},
        {"bank MSB alone", {{0, 3}}, 3, 0, 0, 0},
        {"bank LSB alone", {{32, 5}}, 5, 0, 0, 0},
        {"generator NRPN in hundreds", {{99, 120}, {98, 100}, {98, 8}}, 0, 108, 8, 120},
        {"generator NRPN in thousands", {{99, 120}, {98, 101}, {98, 102}}, 0, 11000, 102, 120},
        {"generator NRPN", {{99, 120}, {98, 8}}, 0, 8, 8, 120},
        {"LSB above 102 adds nothing", {{99, 120}, {98, 8}, {98, 110}}, 0, 8, 110, 120},
        {"LSB without generator MSB selects nothing", {{99, 1}, {98, 8}}, 0, 0, 8, 1},
        {"a new MSB starts over", {{99, 120}, {98, 8}, {99, 120}}, 0, 0, 0, 120},
        {"RPN LSB clears a pending NRPN", {{99, 120}, {98, 8}, {100, 0}}, 0, 0, 0, 0},
        {"RPN MSB clears a pending NRPN", {{99, 120}, {98, 8}, {101, 0}}, 0, 0, 0, 0},
        // Clearing controllers 98 and 99 ends the selection, as an RPN selection does: the channel is left as a
        // fresh one.
        {"reset all controllers", {{0, 1}, {99, 120}, {98, 8}, {121, 0}}, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs on channel 3, and resetting it first keeps one case's bank and NRPN
        // selection out of the next.
        korvel_channel_reset(channel(3));
        send(3, c.ccs);
        korvel_channel_t* ch = channel(3);
        EXPECT_EQ(ch->banknum, c.bank);
        EXPECT_EQ(ch->nrpn_select, c.nrpn_select);
        EXPECT_EQ(ch->cc[98], c.cc98);
        EXPECT_EQ(ch->cc[99], c.cc99);
    }
}

TEST_F(SynthMidi, ResetAllControllersRestoresTheControllerDefaults)
{
    // Moves controllers 7, 10, 11, 39 and 1, the wheel, its sensitivity and the channel's pan
    // generator off their defaults, so that controller 121 must bring each of them back.
    send(2, {{7, 30}, {10, 0}, {11, 5}, {39, 9}, {1, 100}});
    ASSERT_EQ(korvel_synth_pitch_bend(synth, 2, 0, 0), 0);
    ASSERT_EQ(korvel_synth_pitch_wheel_sens(synth, 2, 12), 0);
    ASSERT_EQ(korvel_synth_set_gen(synth, 2, GEN_PAN, 100.0f), 0);
    send(2, {{121, 0}});
    korvel_channel_t* ch = channel(2);
    EXPECT_EQ(ch->cc[7], 127);
    EXPECT_EQ(ch->cc[10], 64);
    EXPECT_EQ(ch->cc[11], 127);
    EXPECT_EQ(ch->cc[39], 0);
    EXPECT_EQ(ch->cc[43], 127);
    EXPECT_EQ(ch->cc[1], 0);
    // Reset all controllers also centres the wheel at 8192, sets the sensitivity back to 2 and
    // clears the channel's generator offsets.
    EXPECT_EQ(ch->pitch_bend, 8192);
    EXPECT_EQ(ch->pitch_wheel_sensitivity, 2);
    EXPECT_EQ(ch->gen[GEN_PAN], 0.0f);
}

TEST_F(SynthMidi, DataEntrySetsGeneratorsOfTheChannelOrOfOneKey)
{
    struct Case {
        const char* name;
        Controllers ccs;
        int gen;
        float key60;   // NRPN offset of the voice on key 60
        float key64;   // of the voice on key 64
        float channel; // the channel's offset
    };
    // The expected offsets come from the library's own scaling. 127 * 128 = 16256 is data entry
    // 127 with no LSB sent, and 16383 is the top of the 14-bit range.
    const float full = korvel_gen_scale_nrpn(GEN_PAN, 127 * 128);
    const float cutoff = korvel_gen_scale_nrpn(GEN_FILTERFC, 16383);
    // Data LSB 0 with MSB 64 makes 64 * 128 = 8192, the centre, which scales to no offset. MSB 28
    // with LSB 60 addresses the key-60 voice alone, leaving key 64 and the channel unchanged.
    const Case cases[] = {
        {"centre cut-off for the channel", {{99, 120}, {98, 8}, {38, 0}, {6, 64}}, GEN_FILTERFC, 0.0f, 0.0f, 0.0f},
        {"full cut-off for the channel", {{99, 120}, {98, 8}, {38, 127}, {6, 127}}, GEN_FILTERFC, cutoff, cutoff,
         cutoff},
        {"pan of key 60 alone", {{99, 28}, {98, 60}, {6, 127}}, GEN_PAN, full, 0.0f, 0.0f},
        {"MSB 27 addresses nothing", {{99, 27}, {98, 60}, {6, 127}}, GEN_PAN, 0.0f, 0.0f, 0.0f},
        {"generator LSB above 99", {{99, 120}, {98, 8}, {98, 100}, {6, 127}}, GEN_FILTERFC, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvel_channel_reset(channel(0));
        // Two fresh voices on keys 60 and 64 make it possible to tell a per-key setting from a
        // channel-wide one.
        ASSERT_EQ(korvel_synth_noteon(synth, 0, 60, 100), 0);
        ASSERT_EQ(korvel_synth_noteon(synth, 0, 64, 100), 0);
        korvel_voice_t* v60 = voice_of(0, 60);
        korvel_voice_t* v64 = voice_of(0, 64);
        ASSERT_NE(v60, nullptr);
        ASSERT_NE(v64, nullptr);
        send(0, c.ccs);
        // The voice's NRPN value is cast to float so that it compares exactly with the float the
        // scaling function returned.
        EXPECT_EQ(static_cast<float>(v60->gen[c.gen].nrpn), c.key60);
        EXPECT_EQ(static_cast<float>(v64->gen[c.gen].nrpn), c.key64);
        EXPECT_EQ(channel(0)->gen[c.gen], c.channel);
        // Silences channel 0 so that the next case's voice_of finds that case's new voices and not
        // these.
        korvel_synth_all_sounds_off(synth, 0);
    }
}

TEST_F(SynthMidi, AGeneratorNrpnBeyondTheTableIsRefused)
{
    ASSERT_EQ(korvel_synth_noteon(synth, 0, 60, 100), 0);
    korvel_test::LogCapture capture;
    // 108, then far beyond: the selection stops growing instead of wrapping back into the table.
    send(0, {{99, 120}, {98, 100}, {98, 8}, {6, 70}});
    // Seven LSBs of 102 would add 70000 and a final 0 adds nothing. The selection is expected to
    // stop at 32767 instead of wrapping back into the generator table.
    send(0, {{99, 120}, {98, 102}, {98, 102}, {98, 102}, {98, 102}, {98, 102}, {98, 102}, {98, 102}, {98, 0}, {6, 70}});
    EXPECT_EQ(channel(0)->nrpn_select, 32767);
    const std::vector<std::string> warnings = capture.texts(KORVEL_WARN);
    // Each of the two data entries logs its selection followed by the range warning, four warnings
    // in all. The first also carries the source file name as a prefix.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0].rfind("korvel_chan_ctrl.cpp: ", 0), 0u) << warnings[0];
    EXPECT_TRUE(warnings[0].ends_with(": NRPN Select = 108")) << warnings[0];
    EXPECT_EQ(warnings[1], "Parameter number out of range");
    EXPECT_TRUE(warnings[2].ends_with(": NRPN Select = 32767")) << warnings[2];
    EXPECT_EQ(warnings[3], "Parameter number out of range");
    // Neither data entry may have changed any of the channel's generators.
    for (int gen = 0; gen < GEN_LAST; gen++) {
        EXPECT_EQ(channel(0)->gen[gen], 0.0f) << "generator " << gen;
    }
}

TEST_F(SynthMidi, TheSustainPedalHoldsReleasedNotesUntilItIsLetGo)
{
    // The pedal lifted, or every controller reset (which lifts it too).
    for (const int lift : {64, 121}) {
        SCOPED_TRACE(lift);
        send(0, {{64, 127}});
        ASSERT_EQ(korvel_synth_noteon(synth, 0, 60, 100), 0);
        korvel_voice_t* v = voice_of(0, 60);
        ASSERT_NE(v, nullptr);
        // Renders until the voice has sounded its shortest note, so the note-off below acts at
        // once instead of waiting.
        sf2::sound_shortest_note(synth);
        EXPECT_EQ(korvel_synth_noteoff(synth, 0, 60), 0);
        EXPECT_EQ(v->status, KORVEL_VOICE_SUSTAINED);
        // Once the pedal holds the voice, a second note-off for the key finds no voice that is on
        // and returns -1.
        EXPECT_EQ(korvel_synth_noteoff(synth, 0, 60), -1) << "a sustained voice is no longer on";
        // A pedal value of 100 still counts as down, and another channel's pedal-up or reset must
        // not free this channel's voice.
        send(0, {{64, 100}});
        EXPECT_EQ(v->status, KORVEL_VOICE_SUSTAINED) << "a pedal still down";
        send(1, {{64, 0}, {121, 0}});
        EXPECT_EQ(v->status, KORVEL_VOICE_SUSTAINED) << "another channel's pedal";
        EXPECT_LT(v->volenv->section, KORVEL_ENV_RELEASE);
        // For controller 64 the value 63 is sent, just below 64, which lifts the pedal. Controller
        // 121 is sent with 0. Either one must move the held voice into its release.
        send(0, {{lift, lift == 64 ? 63 : 0}});
        EXPECT_EQ(v->volenv->section, KORVEL_ENV_RELEASE);
        korvel_synth_all_sounds_off(synth, 0);
    }
}

TEST_F(SynthMidi, NotesAndSoundsOffEndTheChannelsVoices)
{
    struct Case {
        int controller;
        int section; // of the voice on the controlled channel
        int status;
    };
    // All notes off (123) starts the release but leaves the voice on. All sound off (120) finishes
    // the envelope and turns the voice off at once.
    const Case cases[] = {{123, KORVEL_ENV_RELEASE, KORVEL_VOICE_ON}, {120, KORVEL_ENV_FINISHED, KORVEL_VOICE_OFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        ASSERT_EQ(korvel_synth_noteon(synth, 0, 60, 100), 0);
        ASSERT_EQ(korvel_synth_noteon(synth, 1, 60, 100), 0);
        korvel_voice_t* mine = voice_of(0, 60);
        korvel_voice_t* other = voice_of(1, 60);
        sf2::sound_shortest_note(synth);
        send(0, {{c.controller, 0}});
        EXPECT_EQ(mine->status, c.status);
        EXPECT_EQ(mine->volenv->section, c.section);
        EXPECT_EQ(other->status, KORVEL_VOICE_ON);
        EXPECT_LT(other->volenv->section, KORVEL_ENV_RELEASE);
        // Clears every channel so that the next case starts with no voices left from this one.
        korvel_synth_all_sounds_off_all(synth);
    }
}

TEST_F(SynthMidi, ControllersAndThePitchWheelReachTheVoicesModulators)
{
    ASSERT_EQ(korvel_synth_noteon(synth, 0, 60, 100), 0);
    korvel_voice_t* v = voice_of(0, 60);
    ASSERT_NE(v, nullptr);
    // LSB 0 with MSB 127 gives 127 * 128 = 16256, short of the top 16383. At 2 semitones that
    // bends (16256 - 8192) / 8192 * 200 ≈ 197 cents, hence "nearly".
    ASSERT_EQ(korvel_synth_pitch_bend(synth, 0, 0, 127), 0);
    EXPECT_EQ(channel(0)->pitch_bend, 127 * 128);
    EXPECT_GT(v->gen[GEN_PITCH].mod, 190.0) << "two semitones up, nearly";
    // Raising the sensitivity updates the already sounding voice: 0.984 * 1200 ≈ 1181 cents.
    ASSERT_EQ(korvel_synth_pitch_wheel_sens(synth, 0, 12), 0);
    EXPECT_GT(v->gen[GEN_PITCH].mod, 1180.0) << "twelve semitones up, nearly";
    send(0, {{10, 0}});
    // Pan controller 0 drives the voice's pan modulation close to its left limit of -500.
    EXPECT_LT(v->gen[GEN_PAN].mod, -490.0) << "pan hard left";
    int value = 0;
    EXPECT_EQ(korvel_synth_get_pitch_bend(synth, 0, &value), 0);
    EXPECT_EQ(value, 127 * 128);
    EXPECT_EQ(korvel_synth_get_pitch_wheel_sens(synth, 0, &value), 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(korvel_synth_get_cc(synth, 0, 10, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(SynthMidi, OutOfRangeArgumentsAreRefused)
{
    struct Case {
        int chan;
        int num;
        int value;
        const char* warning;
    };
    // Each bad argument must return -1 and log exactly this one warning, checked separately for
    // each case.
    const Case cases[] = {
        {16, 7, 100, "Channel out of range"}, {-1, 7, 100, "Channel out of range"},
        {0, 128, 100, "Ctrl out of range"},   {0, 7, 128, "Value out of range"},
        {0, 7, -1, "Value out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        korvel_test::LogCapture capture;
        EXPECT_EQ(korvel_synth_cc(synth, c.chan, c.num, c.value), -1);
        EXPECT_EQ(capture.texts(KORVEL_WARN), std::vector<std::string>{c.warning});
    }
    int value = 0;
    EXPECT_EQ(korvel_synth_get_cc(synth, 0, 128, &value), -1);
    EXPECT_EQ(korvel_synth_pitch_bend(synth, 16, 0, 64), -1);
    EXPECT_EQ(korvel_synth_pitch_wheel_sens(synth, 16, 2), -1);
    EXPECT_EQ(korvel_synth_bank_select(synth, 16, 1), -1);
    EXPECT_EQ(korvel_synth_sfont_select(synth, -1, 1), -1);
    // Channel 0's volume still holds its default of 127, so no refused call stored a value.
    EXPECT_EQ(channel(0)->cc[7], 127) << "nothing was stored";
}

TEST_F(SynthMidi, TheDrumChannelFindsAKitWhateverBankAFileSelects)
{
    struct Case {
        int msb;
        int lsb;
        int program;
        const char* kit;
    };
    // Bank 0 holds programs 0, 1 and 10, so the rows with those programs would find a melodic preset if the drum
    // channel looked there.
    const Case cases[] = {{0, 0, 0, "Standard Kit"},   {0, 0, 1, "Standard Kit"},  {0, 0, 10, "Standard Kit"},
                          {0, 0, 25, "Standard Kit"},  {1, 0, 0, "Standard Kit"},  {0, 5, 0, "Standard Kit"},
                          {8, 0, 0, "Standard Kit"},   {120, 0, 0, "Standard Kit"}, {127, 0, 0, "Standard Kit"},
                          {127, 127, 0, "Standard Kit"}, {1, 0, 25, "Brush Kit"},   {0, 0, 127, "Standard Kit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.msb << ":" << c.lsb << " program " << c.program);
        // Each round sets both bank bytes explicitly, so a previous round's selection does not
        // leak into this one.
        send(9, {{0, c.msb}, {32, c.lsb}});
        ASSERT_EQ(korvel_synth_program_change(synth, 9, c.program), 0);
        ASSERT_NE(channel(9)->preset, nullptr);
        EXPECT_STREQ(channel(9)->preset->get_name(channel(9)->preset), c.kit);
    }
}

TEST_F(SynthMidi, ProgramsAreSelectedByBankAndSoundFont)
{
    // Selecting the bank and the SoundFont only records them. get_program reports 7, 128 and
    // channel 2's own program 2, while the preset stays the same.
    EXPECT_EQ(korvel_synth_bank_select(synth, 2, 128), 0);
    EXPECT_EQ(korvel_synth_sfont_select(synth, 2, 7), 0);
    unsigned int sfont = 0;
    unsigned int bank = 0;
    unsigned int prog = 0;
    EXPECT_EQ(korvel_synth_get_program(synth, 2, &sfont, &bank, &prog), 0);
    EXPECT_EQ(sfont, 7u);
    EXPECT_EQ(bank, 128u);
    EXPECT_EQ(prog, 2u);
    EXPECT_STREQ(channel(2)->preset->get_name(channel(2)->preset), "Sine Piano") << "select alone changes nothing";

    // program_select applies SoundFont 1, bank 128 and program 25 in one call, loading the preset.
    EXPECT_EQ(korvel_synth_program_select(synth, 2, 1, 128, 25), 0);
    EXPECT_STREQ(channel(2)->preset->get_name(channel(2)->preset), "Brush Kit");
    EXPECT_EQ(korvel_synth_get_program(synth, 2, &sfont, &bank, &prog), 0);
    EXPECT_EQ(sfont, 1u);
    EXPECT_EQ(prog, 25u);

    // Selects by the name of the SoundFont at index 0, taking bank 0 and program 10 from it.
    const char* name = korvel_synth_get_sfont(synth, 0)->get_name(korvel_synth_get_sfont(synth, 0));
    EXPECT_EQ(korvel_synth_program_select2(synth, 3, name, 0, 10), 0);
    EXPECT_STREQ(channel(3)->preset->get_name(channel(3)->preset), "Velocity Box");

    korvel_test::LogCapture capture;
    EXPECT_EQ(korvel_synth_program_select(synth, 16, 1, 0, 0), -1);
    EXPECT_EQ(korvel_synth_program_select2(synth, 3, "missing.sf2", 0, 0), -1);
    EXPECT_EQ(korvel_synth_program_select(synth, 3, 9, 0, 0), -1);
    // The three refusals log one error each, in call order.
    EXPECT_EQ(capture.texts(KORVEL_ERR),
              (std::vector<std::string>{"Channel number out of range (chan=16)", "Could not find SoundFont missing.sf2",
                                        "There is no preset with bank number 0 and preset number 0 in SoundFont 9"}));
}

TEST_F(SynthMidi, SystemExclusiveIsOnlyPrintedWhileVerbose)
{
    const unsigned char data[] = {0x7E, 0x7F, 0x09, 0x01};
    struct Case {
        bool verbose;
        int len;
        int result;
        const char* printed;
    };
    // Verbose output prints F0 followed by each byte in hex, so length 0 prints only "F0 \n".
    // Length 255 is refused and prints nothing.
    const Case cases[] = {{false, 4, 0, ""}, {true, 4, 0, "F0 7E 7F 09 01 \n"}, {true, 0, 0, "F0 \n"},
                          {true, 255, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        synth->verbose = c.verbose;
        // The buffer holds len + 1 bytes, and the copy takes at most the four data bytes.
        std::vector<unsigned char> bytes(static_cast<size_t>(c.len) + 1);
        std::copy(std::begin(data), std::begin(data) + std::min(c.len, 4), bytes.begin());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(korvel_synth_sysex(synth, bytes.data(), c.len), c.result);
        // Drains the render log so that anything printed reaches stdout before the capture is
        // read.
        korvel_render_log_drain();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST_F(SynthMidi, TheDispatchersTurnMessagesIntoCalls)
{
    struct Case {
        const char* name;
        korvel_midi_message_t msg;
        int instance_result; // korvel_synth_handle_midi_event2
        int router_result;   // korvel_synth_handle_midi_event
    };
    korvel_midi_message_t sysex = message(0xF0, 0, 0);
    sysex.sysex_len = 254;
    korvel_midi_message_t long_sysex = message(0xF0, 0, 0);
    long_sysex.sysex_len = 255;
    korvel_midi_message_t tempo = message(0xFF, 500000, 0);
    tempo.type = 0x51;
    // sysex_len 254 is accepted and 255 refused. Program 128 passes where 129 fails. Tempo, key
    // and channel pressure, clock and unknown messages return 0 from the instance handler but -1
    // from the router.
    const Case cases[] = {
        {"note-on", message(0x90, 60, 100), 0, 0},
        {"note-on out of range", message(0x90, 128, 100), -1, -1},
        {"note-off without voice", message(0x81, 60, 0), -1, -1},
        {"controller", message(0xB0, 7, 100), 0, 0},
        {"controller value out of range", message(0xB0, 7, 200), -1, -1},
        {"program 128", message(0xC0, 128, 0), 0, 0},
        {"program 129", message(0xC0, 129, 0), -1, -1},
        {"pitch bend", message(0xE0, 0, 64), 0, 0},
        {"system exclusive", sysex, 0, 0},
        {"system exclusive too long", long_sysex, -1, -1},
        {"tempo", tempo, 0, -1},
        {"key pressure", message(0xA0, 60, 10), 0, -1},
        {"channel pressure", message(0xD0, 10, 0), 0, -1},
        {"clock", message(0xF8, 0, 0), 0, -1},
        {"unknown", message(0x42, 0, 0), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(korvel_synth_handle_midi_event2(synth, nullptr, &c.msg), c.instance_result);
        EXPECT_EQ(korvel_synth_handle_midi_event(synth, &c.msg), c.router_result);
    }
    korvel_midi_message_t note = message(0x90, 60, 100);
    // With no synthesizer the instance handler returns 1.
    EXPECT_EQ(korvel_synth_handle_midi_event2(nullptr, nullptr, &note), 1);
}

TEST_F(SynthMidi, AnUnknownMessageIsNamedInTheLog)
{
    korvel_test::LogCapture capture;
    korvel_midi_message_t msg = message(0x42, 0, 0);
    EXPECT_EQ(korvel_synth_handle_midi_event2(synth, nullptr, &msg), 0);
    // Status 0x42 is below 0xF0, so message() gives it type 0x40. The log names both numbers in
    // decimal: 66 and 64.
    EXPECT_EQ(capture.texts(KORVEL_WARN), std::vector<std::string>{"UNKNOWN MIDI MESSAGE: 66 / 64"});
}

TEST_F(SynthMidi, ResetMessagesResetOnlyThroughTheRouter)
{
    // Status 0xFF keeps 0xFF as its type, which is what this test feeds to both handlers.
    korvel_midi_message_t reset = message(0xFF, 0, 0);
    send(4, {{7, 20}});
    ASSERT_EQ(korvel_synth_noteon(synth, 4, 60, 100), 0);
    korvel_voice_t* v = voice_of(4, 60);
    // Through the instance handler the reset changes nothing: the voice plays on and the volume
    // stays at 20. Only the router stops the voice and restores 127.
    EXPECT_EQ(korvel_synth_handle_midi_event2(synth, nullptr, &reset), 0);
    EXPECT_TRUE(korvel_voice_is_playing(v));
    EXPECT_EQ(channel(4)->cc[7], 20);
    EXPECT_EQ(korvel_synth_handle_midi_event(synth, &reset), 0);
    EXPECT_FALSE(korvel_voice_is_playing(v));
    EXPECT_EQ(channel(4)->cc[7], 127);
}

} // namespace
