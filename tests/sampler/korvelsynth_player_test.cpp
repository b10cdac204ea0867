// The player through the instance interface: MIDI files given at initialisation or loaded later, the player calls
// with their answers for a missing player, and the tempo events of the dispatcher.
#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/korvelsynth.h"
#include "sampler/src/sys/korvel_render_log.h"
#include "tests/sampler/support/midi_fixture.h"
#include "tests/sampler/support/sf2_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A format 0 file with one track at 96 ticks per quarter: channel 2 plays key 64 at velocity 80
// from tick 0 to tick 48, and the track ends at tick 96.
const char* const TUNE = R"(0, 0, Header, 0, 1, 96
1, 0, Start_track
1, 0, Note_on_c, 2, 64, 80
1, 48, Note_off_c, 2, 64, 0
1, 96, End_track
0, 0, End_of_file
)";

// SetUp only writes the bank and the MIDI file; each test calls init itself. TearDown finalises ID
// whether or not it was initialised and discards what that prints.
class InstancePlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = sf2::scratch_path("");
        bank = sf2::scratch_path("bank.sf2");
        ASSERT_TRUE(sf2::general_bank().write(bank));
        // An empty path means the CSV text could not be turned into a MIDI file.
        tune = midi_fixture::from_csv("tune", TUNE);
        ASSERT_FALSE(tune.empty());
    }

    void TearDown() override
    {
        ::testing::internal::CaptureStdout();
        KorvelFinalize(ID);
        ::testing::internal::GetCapturedStdout();
    }

    // The vector of strings is taken by value, so data() yields writable char pointers that stay
    // valid until the call returns.
    int init(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int result = korvelsynth_main_initialize(static_cast<int>(argv.size()), argv.data(), ID);
        out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        return result;
    }

    static constexpr unsigned int ID = 4711;
    std::string folder;
    std::string bank;
    std::string tune;
    std::string out;
};

TEST_F(InstancePlayer, MidiFilesAmongTheArgumentsGoToAStartedPlayer)
{
    // Two tunes among the arguments fill a play list of two; repeating the bank name does not add
    // an entry, and the player is already playing once initialisation returns.
    ASSERT_EQ(init({folder, bank, "-quiet", tune, bank, tune}), 0);
    korvel_player_t* player = KorvelGetPlayer(ID);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->status, KORVEL_PLAYER_PLAYING);
    EXPECT_EQ(korvel_list_size(player->playlist), 2);
    const std::string added = "Soundfont Synthesizer: Eine MIDI Datei wurde dem Sequencer hinzugefügt. \n";
    const std::string expected_tail =
        "Soundfont Synthesizer: Die Argumente für den MIDI Sequencer werden geparst... \n" + added + added +
        "Soundfont Synthesizer: Der MIDI Sequenzer wird abgespielt... \n"
        "Soundfont Synthesizer: Der Synthesizer wurde erfolgreich initialisiert. \n";
    EXPECT_NE(out.find(expected_tail), std::string::npos) << out;

    // Nothing plays until the next file of the play list is loaded.
    EXPECT_EQ(korvelsynth_get_events(player), nullptr);
    // Loading the next file returns 1, takes it from the play list (two to one) and only then
    // gives the player events.
    EXPECT_EQ(korvelsynth_player_load_next(player), 1);
    ASSERT_NE(korvelsynth_get_events(player), nullptr);
    EXPECT_EQ(korvel_list_size(player->playlist), 1);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(KorvelFinalize(ID), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                  "Soundfont Synthesizer: Der interne Sequenzer wurde gelöscht. \n"),
              std::string::npos);
}

TEST_F(InstancePlayer, WithoutMidiFilesThereIsNoPlayer)
{
    ASSERT_EQ(init({folder, bank}), 0);
    EXPECT_EQ(KorvelGetPlayer(ID), nullptr);
    EXPECT_EQ(KorvelGetPlayer(ID + 1), nullptr);
}

TEST_F(InstancePlayer, LoadFileReplacesThePlayerAndListsTheEvents)
{
    ASSERT_EQ(init({folder, bank}), 0);
    ::testing::internal::CaptureStdout();
    // Loading a second file replaces the first player, which is reported as finalised; the old
    // pointer is only compared, never used after that.
    EXPECT_EQ(korvelsynth_load_file(ID, tune.c_str()), 0);
    korvel_player_t* first = KorvelGetPlayer(ID);
    EXPECT_EQ(korvelsynth_load_file(ID, tune.c_str()), 0);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Soundfont Synthesizer: Der interne Sequenzer wurde finalisiert. \n"), std::string::npos);
    EXPECT_NE(first, nullptr);

    korvel_player_t* player = KorvelGetPlayer(ID);
    std::vector<std::vector<int>> events;
    for (const korvel_player_event_t* e = korvelsynth_get_events(player); e != nullptr; e = e->next) {
        events.push_back({static_cast<int>(e->global_index), static_cast<int>(e->time), e->type, e->channel,
                          static_cast<int>(e->param1), static_cast<int>(e->param2)});
    }
    // Each row is global index, time in ticks, status, channel and the two data bytes; indices
    // start at 1 and the note off is at tick 48.
    const std::vector<std::vector<int>> expected = {{1, 0, 0x90, 2, 64, 80}, {2, 48, 0x80, 2, 64, 0}};
    EXPECT_EQ(events, expected);

    // 48000 Hz, 120 bpm, 96 ticks per quarter: 250 samples per tick.
    EXPECT_EQ(korvelsynth_audio_clock(player, 12000, 256), 0);
    // 12000 samples at 250 samples per tick are 48 ticks, so the position is 48 in ticks and 12000
    // in samples; a seek to tick 10 then gives 10 * 250 = 2500 samples.
    EXPECT_EQ(korvelsynth_player_position(player), 48);
    EXPECT_EQ(korvelsynth_player_position2(player), 12000);
    korvelsynth_player_seek(player, 10);
    EXPECT_EQ(korvelsynth_player_position2(player), 2500);
}

TEST_F(InstancePlayer, AFileThatCannotBeReadIsAFailure)
{
    ASSERT_EQ(init({folder, bank}), 0);
    ::testing::internal::CaptureStdout();
    // A missing file and an uninitialised instance both give 1; the failed load still leaves a
    // player, but one with no events.
    EXPECT_EQ(korvelsynth_load_file(ID, (folder + "/missing.mid").c_str()), 1);
    EXPECT_EQ(korvelsynth_load_file(ID + 1, tune.c_str()), 1);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("ERROR: Could not open MIDI file.\n"), std::string::npos);
    EXPECT_NE(said.find("Soundfont Synthesizer: Instance assignment failed.\n"), std::string::npos);
    ASSERT_NE(KorvelGetPlayer(ID), nullptr);
    EXPECT_EQ(korvelsynth_get_events(KorvelGetPlayer(ID)), nullptr);
}

TEST_F(InstancePlayer, PlayerCallsAnswerANullPlayer)
{
    // A null player answers each query with -1, a tempo of 120 or a null event list, and the two
    // setters return without effect.
    EXPECT_EQ(korvelsynth_player_load_next(nullptr), -1);
    EXPECT_EQ(korvelsynth_player_get_tempo(nullptr), 120.0);
    EXPECT_EQ(korvelsynth_player_get_tempo2(nullptr), 120.0);
    EXPECT_EQ(korvelsynth_player_position(nullptr), -1);
    EXPECT_EQ(korvelsynth_player_position2(nullptr), -1);
    EXPECT_EQ(korvelsynth_get_events(nullptr), nullptr);
    korvelsynth_player_set_tempo(nullptr, 90.0f);
    korvelsynth_player_seek(nullptr, 5);

    // The audio clock reports a null player through the render log, so the log limits are reopened
    // first and the log is drained before the capture is read.
    korvel_log_limits_reopen();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(korvelsynth_audio_clock(nullptr, 0, 64), -1);
    korvel_render_log_drain();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR: (audio clock) Player not initialized.\n");
}

TEST_F(InstancePlayer, TempoSetsTheSecondTempo)
{
    ASSERT_EQ(init({folder, bank, tune}), 0);
    korvel_player_t* player = KorvelGetPlayer(ID);
    ::testing::internal::CaptureStdout();
    korvelsynth_player_set_tempo(player, 90.0f);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(korvelsynth_player_get_tempo(player), 120.0);
    EXPECT_EQ(korvelsynth_player_get_tempo2(player), 90.0);
    // Setting 90 bpm changes only the second tempo; the first stays at 120, and the factor is 90 /
    // 120 = 0.75.
    EXPECT_EQ(player->factor, 0.75);
}

TEST_F(InstancePlayer, TempoMessagesGoToThePlayerWhenThereIsOne)
{
    ASSERT_EQ(init({folder, bank}), 0);
    korvel_log_limits_reopen();
    ::testing::internal::CaptureStdout();
    // With no player a tempo message is still accepted with 0 and prints nothing.
    EXPECT_EQ(korvelsynth_midi_short_message(ID, 0x51, 100, 0), 0);
    korvel_render_log_drain();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    ::testing::internal::CaptureStdout();
    ASSERT_EQ(korvelsynth_load_file(ID, tune.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    korvel_player_t* player = KorvelGetPlayer(ID);
    EXPECT_EQ(player->tempo_locked, 0);
    ::testing::internal::CaptureStdout();
    // Once a player exists, status bytes 0x50 and 0x51 each print their first data byte as the
    // tempo and lock the tempo, while bpm stays 120.
    EXPECT_EQ(korvelsynth_midi_short_message(ID, 0x50, 100, 0), 0);
    EXPECT_EQ(korvelsynth_midi_short_message(ID, 0x51, 101, 0), 0);
    korvel_render_log_drain();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "TEMPO: 100\nTEMPO: 101\n");
    EXPECT_EQ(player->tempo_locked, 1);
    EXPECT_EQ(player->bpm, 120.0);
}

} // namespace
