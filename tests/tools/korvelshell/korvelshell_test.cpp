// The korvelshell program run on command files: the WAV it renders (read back by soxi and libsndfile), its
// answers, its exit status, and the "render" command's refusals.
#include "sampler/src/bank/korvel_gen.h"
#include "tests/platform/musicsequence/support/SongCases.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/korvelshell/ProgramLines.h"
#include "tools/korvelshell/OfflineRender.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace {

using korvelshell_test::programLines;

struct ProgramRun {
    int status;
    std::string output;
};

// Runs a shell command line and collects its standard output and exit status.
ProgramRun runCommand(const std::string& command)
{
    ProgramRun run{-1, ""};
    run.output = testsupport::runCommand(command, run.status);
    return run;
}

std::string writeFile(const std::string& name, const std::string& text)
{
    const std::string path = sf2::scratch_path(name);
    std::ofstream(path) << text;
    return path;
}

std::string bankPath()
{
    const std::string path = sf2::scratch_path("general.sf2");
    EXPECT_TRUE(sf2::general_bank().write(path));
    return path;
}

// A WAV file's frames, left and right interleaved.
std::vector<float> readWav(const std::string& path, SF_INFO& info)
{
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return {};
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    return frames;
}

// The first frame from `from` on where either channel is louder than the last bit of 16 bits, or -1.
long firstSound(const std::vector<float>& frames, long from)
{
    for (size_t i = static_cast<size_t>(2 * from); i < frames.size(); i++) {
        if (std::fabs(frames[i]) > 1.5f / 32768.0f) {
            return static_cast<long>(i / 2);
        }
    }
    return -1;
}

std::string program(const std::string& arguments)
{
    return std::string(buildpaths::korvelshellProgram()) + " " + arguments + " 2>/dev/null";
}

TEST(KorvelShellProgram, RendersACommandFileIntoAWavOfTheScriptedLength)
{
    const std::string wav = sf2::scratch_path("out.wav");
    const std::string commands = writeFile("play.txt",
                                           "# a note of half a second, then its release\n"
                                           "noteon 0 60 100\n"
                                           "render 500\n"
                                           "noteoff 0 60\n"
                                           "render 250\n"
                                           "echo rendered\n");
    const ProgramRun run = runCommand(program("-o " + wav + " " + bankPath() + " " + commands));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("rendered\n"), std::string::npos);

    EXPECT_EQ(runCommand("soxi -s " + wav).output, "36000\n");
    EXPECT_EQ(runCommand("soxi -r " + wav).output, "48000\n");
    EXPECT_EQ(runCommand("soxi -c " + wav).output, "2\n");

    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(file, frames.data(), info.frames), info.frames);
    sf_close(file);
    double sum = 0.0;
    for (size_t i = 0; i < 2 * 24000; i++) {
        sum += frames[i] * frames[i];
    }
    EXPECT_GT(std::sqrt(sum / (2 * 24000)), 0.01) << "the note is heard";
}

TEST(KorvelShellProgram, ANormalSessionWithADrumThatEndedByItselfSucceeds)
{
    const std::string commands = writeFile("drum.txt", "noteon 9 42 100\nrender 3000\nnoteoff 9 42\n");
    const ProgramRun run = runCommand(program(bankPath() + " " + commands));
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(KorvelShellProgram, RendersASongWithEveryEventAtItsFrameAndTheFilesTempo)
{
    // 480 ticks a quarter. At 120 bpm the first note starts at tick 480 (0.5 s, frame 24000); from there the tempo
    // doubles, so its note-off at tick 720 falls on frame 30000 and the second note at tick 960 on frame 36000.
    const std::string csv = writeFile("song.csv", "0, 0, Header, 1, 1, 480\n"
                                                  "1, 0, Start_track\n"
                                                  "1, 0, Tempo, 500000\n"
                                                  "1, 480, Tempo, 250000\n"
                                                  "1, 480, Note_on_c, 0, 69, 100\n"
                                                  "1, 720, Note_off_c, 0, 69, 0\n"
                                                  "1, 960, Note_on_c, 1, 76, 100\n"
                                                  "1, 1200, Note_off_c, 1, 76, 0\n"
                                                  "1, 1200, End_track\n"
                                                  "0, 0, End_of_file\n");
    const std::string song = sf2::scratch_path("song.mid");
    ASSERT_EQ(runCommand("csvmidi " + csv + " " + song).status, 0);
    const std::string bank = bankPath();
    for (const char* profile : {"", "--as-specified "}) {
        SCOPED_TRACE(profile);
        const std::string wav = sf2::scratch_path("song.wav");
        ASSERT_EQ(runCommand(program(std::string(profile) + "-o " + wav + " " + bank + " " + song)).status, 0);
        SF_INFO info{};
        const std::vector<float> frames = readWav(wav, info);
        ASSERT_EQ(info.samplerate, 48000);
        if (*profile == '\0') {
            EXPECT_NEAR(firstSound(frames, 0), 24000, 1);
            EXPECT_NEAR(firstSound(frames, 31000), 36000, 1) << "silent between the notes";
        } else {
            // The library's own defaults start notes at its next 256-frame block.
            EXPECT_NEAR(firstSound(frames, 0), 24000 + 128, 128);
            EXPECT_NEAR(firstSound(frames, 31000), 36000 + 128, 128);
        }
        EXPECT_GE(info.frames, 42000) << "the song plays to its end";
        EXPECT_LT(info.frames, 42000 + 48000) << "and its tail stops once quiet";
    }
}

// The frames korvelshell renders with options and bank from a song of one track at 480 ticks a quarter whose events
// (csvmidi lines of track 1) end by tick end.
std::vector<float> renderEvents(const std::string& bank, const std::string& options, const std::string& events,
                                long end = 480)
{
    const std::string csv = writeFile("events.csv", "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n" + events + "1, " +
                                                        std::to_string(end) + ", End_track\n0, 0, End_of_file\n");
    const std::string song = sf2::scratch_path("events.mid");
    EXPECT_EQ(runCommand("csvmidi " + csv + " " + song).status, 0);
    const std::string wav = sf2::scratch_path("events.wav");
    EXPECT_EQ(runCommand(program(options + "-o " + wav + " " + bank + " " + song)).status, 0);
    SF_INFO info{};
    return readWav(wav, info);
}

// The frames of a song of one note (key 69, velocity 100, half a second) on channel at tick (480 a quarter, 120 bpm)
// that korvelshell plays with options and bank.
std::vector<float> renderOneNote(const std::string& bank, const std::string& options, int channel, long tick)
{
    const std::string ch = std::to_string(channel);
    const std::string off = std::to_string(tick + 480);
    return renderEvents(bank, options,
                        "1, " + std::to_string(tick) + ", Note_on_c, " + ch + ", 69, 100\n1, " + off + ", Note_off_c, " +
                            ch + ", 69, 0\n",
                        tick + 480);
}

// The largest difference of the first `frames` frames of a from frame `from` on and those of b; infinite when
// either is shorter.
float largestDifference(const std::vector<float>& a, long from, const std::vector<float>& b, long frames)
{
    const auto points = static_cast<size_t>(2 * frames);
    const auto start = static_cast<size_t>(2 * from);
    if (a.size() < start + points || b.size() < points) {
        return INFINITY;
    }
    float largest = 0.0f;
    for (size_t i = 0; i < points; i++) {
        largest = std::max(largest, std::fabs(a[start + i] - b[i]));
    }
    return largest;
}

constexpr float SIXTEEN_BIT_STEP = 1.0f / 32768.0f;

// A note sounds from its own frame, whatever its attack: played at a frame that is no multiple of the synthesizer's
// block or of the renderer's chunk, it is the same note played at the song's start, that many frames later, and
// silence before it. A slow attack is where a late start hides: its first frames are the quietest.
TEST(KorvelShellProgram, ANoteSoundsFromItsOwnFrameWhateverItsAttack)
{
    struct Case {
        const char* name;
        std::optional<int16_t> attackTimecents; // none: the bank's own, sharp attack
    };
    // A tick is 50 frames: tick 481 is frame 24050 (50 past a block of 64, 498 past a chunk of 1024).
    constexpr long LATE_TICK = 481;
    constexpr long LATE_FRAME = 24050;
    constexpr long COMPARED_FRAMES = 24000;
    for (const Case& c : {Case{"a sharp attack", std::nullopt}, Case{"an attack of a second", 0}}) {
        SCOPED_TRACE(c.name);
        sf2::Bank bank = sf2::general_bank();
        if (c.attackTimecents) {
            bank.instruments[0].zones[1].gen(GEN_VOLENVATTACK, *c.attackTimecents); // on the sine of "Sine Piano"
        }
        const std::string path = sf2::scratch_path("attack.sf2");
        ASSERT_TRUE(bank.write(path));
        const std::vector<float> early = renderOneNote(path, "", 0, 0);
        const std::vector<float> late = renderOneNote(path, "", 0, LATE_TICK);
        EXPECT_EQ(firstSound(late, 0), LATE_FRAME + firstSound(early, 0));
        EXPECT_LE(largestDifference(late, LATE_FRAME, early, COMPARED_FRAMES), SIXTEEN_BIT_STEP)
            << "the late note is not the early one, later";
    }
}

// A song's channels start on the first program of their bank, as General MIDI has it: a note on a channel that no
// program change reached sounds as on channel 0 (the library alone would give channel n its program n, here "Split
// Lead" on 1 and "Velocity Box" on 10). --as-specified keeps the library's own programs.
TEST(KorvelShellProgram, ASongStartsEveryChannelOnTheFirstProgramOfItsBank)
{
    struct Case {
        const char* options;
        int channel;
        bool asOnChannelZero;
    };
    constexpr long COMPARED_FRAMES = 24000;
    const std::string bank = bankPath();
    for (const Case& c : {Case{"", 1, true}, Case{"", 10, true}, Case{"--as-specified ", 1, false}}) {
        SCOPED_TRACE(std::string(c.options) + "channel " + std::to_string(c.channel));
        const float difference = largestDifference(renderOneNote(bank, c.options, c.channel, 0), 0,
                                                   renderOneNote(bank, c.options, 0, 0), COMPARED_FRAMES);
        if (c.asOnChannelZero) {
            EXPECT_LE(difference, SIXTEEN_BIT_STEP);
        } else {
            EXPECT_GT(difference, 0.01f);
        }
    }
}

// A song's channels start at volume 100, where the product's other roads start them: a note without controller 7
// renders as the same note after CC7 100. --as-specified keeps the library's 127, 4.2 dB louder.
TEST(KorvelShellProgram, ASongStartsEveryChannelAtVolume100)
{
    constexpr long COMPARED_FRAMES = 24000;
    const std::string bank = bankPath();
    const std::string note = "1, 0, Note_on_c, 0, 69, 100\n1, 480, Note_off_c, 0, 69, 0\n";
    const std::string volume100 = "1, 0, Control_c, 0, 7, 100\n";
    EXPECT_LE(largestDifference(renderEvents(bank, "", note), 0, renderEvents(bank, "", volume100 + note),
                                COMPARED_FRAMES),
              SIXTEEN_BIT_STEP);
    EXPECT_GT(largestDifference(renderEvents(bank, "--as-specified ", note), 0,
                                renderEvents(bank, "--as-specified ", volume100 + note), COMPARED_FRAMES),
              0.01f);
}

// Channel pressure changes nothing, as in the product's instrument (whose synthesizer passes pressure over) and in
// the peer: a held note renders the same with the pressure a song sends under it. Acted on, it would bring in the
// vibrato of the default modulator, half a semitone deep at full pressure.
TEST(KorvelShellProgram, ASongsPressureChangesNothing)
{
    constexpr long COMPARED_FRAMES = 24000;
    const std::string bank = bankPath();
    const std::string on = "1, 0, Note_on_c, 0, 69, 100\n";
    const std::string off = "1, 480, Note_off_c, 0, 69, 0\n";
    const std::vector<float> alone = renderEvents(bank, "", on + off);
    for (const char* pressure : {"1, 0, Channel_aftertouch_c, 0, 127\n", "1, 120, Channel_aftertouch_c, 0, 64\n"}) {
        SCOPED_TRACE(pressure);
        EXPECT_LE(largestDifference(renderEvents(bank, "", on + pressure + off), 0, alone, COMPARED_FRAMES),
                  SIXTEEN_BIT_STEP);
    }
}

// A song's bank select in any form songs write it reaches the variation the bank holds at the bank of its MSB, as
// common SoundFonts keep them (here program 0 at bank 8 plays the split instrument, bank 0 the sine): the GS form
// with CC32 0 and without, the XG form and General MIDI 2's all play it, and none plays the bank 0 program or a kit.
TEST(KorvelShellProgram, EveryFormOfBankSelectReachesTheVariationOfACommonLayout)
{
    constexpr long COMPARED_FRAMES = 24000;
    sf2::Bank layout = sf2::general_bank();
    sf2::Preset variation{"Split Variation", 0, 8, {}};
    sf2::Zone zone;
    zone.link = 1;
    variation.zones.push_back(zone);
    layout.presets.push_back(variation);
    const std::string bank = sf2::scratch_path("variations.sf2");
    ASSERT_TRUE(layout.write(bank));
    const auto render = [&](const std::string& selects) {
        const std::string csv = writeFile("bank.csv", "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n" + selects +
                                                          "1, 0, Program_c, 0, 0\n"
                                                          "1, 0, Note_on_c, 0, 69, 100\n"
                                                          "1, 480, Note_off_c, 0, 69, 0\n"
                                                          "1, 480, End_track\n0, 0, End_of_file\n");
        const std::string song = sf2::scratch_path("bank.mid");
        EXPECT_EQ(runCommand("csvmidi " + csv + " " + song).status, 0);
        const std::string wav = sf2::scratch_path("bank.wav");
        EXPECT_EQ(runCommand(program("-o " + wav + " " + bank + " " + song)).status, 0);
        SF_INFO info{};
        return readWav(wav, info);
    };
    const std::vector<float> bank0 = render("1, 0, Control_c, 0, 0, 0\n1, 0, Control_c, 0, 32, 0\n");
    const std::vector<float> gs = render("1, 0, Control_c, 0, 0, 8\n1, 0, Control_c, 0, 32, 0\n");
    EXPECT_GT(largestDifference(gs, 0, bank0, COMPARED_FRAMES), 0.01f) << "the variation is no bank 0 program";
    const struct {
        const char* form;
        const char* selects;
    } forms[] = {{"GS without CC32", "1, 0, Control_c, 0, 0, 8\n"},
                 {"XG", "1, 0, Control_c, 0, 0, 0\n1, 0, Control_c, 0, 32, 8\n"},
                 {"General MIDI 2", "1, 0, Control_c, 0, 0, 121\n1, 0, Control_c, 0, 32, 8\n"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        EXPECT_LE(largestDifference(render(form.selects), 0, gs, COMPARED_FRAMES), SIXTEEN_BIT_STEP);
    }
}

TEST(KorvelShellProgram, SampleRateOptionAndFailedLines)
{
    const std::string wav = sf2::scratch_path("out.wav");
    std::filesystem::remove(wav);
    const std::string commands = writeFile("bad.txt", "render 100\nnoteon 0\nrender -5\nrender soon\nrender\n");
    const ProgramRun run = runCommand(program("-r 24000 -o " + wav + " " + bankPath() + " " + commands));
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(wav)) << "a run with failed lines writes no file";
    EXPECT_NE(runCommand(std::string(buildpaths::korvelshellProgram()) + " " + bankPath() + " " + commands + " 2>&1 >/dev/null")
                  .output.find("korvelshell: some commands failed\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("noteon: too few arguments\nrender: invalid duration.\nrender: invalid duration.\n"
                              "render: too few arguments.\n"),
              std::string::npos)
        << run.output;
    ASSERT_EQ(runCommand(program("-r 24000 -o " + wav + " " + bankPath() + " " + writeFile("good.txt", "render 100\n")))
                  .status,
              0);
    EXPECT_EQ(runCommand("soxi -s " + wav).output, "2400\n");
    EXPECT_EQ(runCommand("soxi -r " + wav).output, "24000\n");
    // 16-bit stereo is plain PCM, which readers that know no other format take too.
    EXPECT_EQ(runCommand("python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getsampwidth(), "
                         "w.getnframes())' " + wav).output,
              "2 2400\n");
}

// A wrong command line exits with 2, a run that cannot be set up with 1, as a failed command does.
TEST(KorvelShellProgram, AWrongCommandLineExitsWithTwoAndAFailedSetupWithOne)
{
    const std::string bank = bankPath();
    EXPECT_EQ(runCommand(program("")).status, 2);
    EXPECT_EQ(runCommand(program("-r fast " + bank)).status, 2);
    EXPECT_EQ(runCommand(program(sf2::scratch_path("missing.sf2"))).status, 1);
    EXPECT_EQ(runCommand(program(bank + " " + sf2::scratch_path("missing.txt"))).status, 1);
    EXPECT_EQ(runCommand(program("-o /nonexistent/folder/out.wav " + bank + " /dev/null")).status, 1);
}

TEST(KorvelShellProgram, ReadsCommandsFromStandardInputUntilQuit)
{
    const ProgramRun run = runCommand("printf 'echo one\\nquit\\necho two\\n' | " + program(bankPath()));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("one\ncheers!\n"), std::string::npos);
    EXPECT_EQ(run.output.find("two"), std::string::npos);
}

// A command file that is a pipe (bash's process substitution) is read from its first byte: telling a song from
// commands must not take anything from it.
TEST(KorvelShellProgram, ReadsACommandFileThatIsAPipeWhole)
{
    const std::string script = writeFile("pipe.sh", program(bankPath() + " <(printf 'echo one\\necho two\\n')"));
    const ProgramRun run = runCommand("bash " + script);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("one\ntwo\n"), std::string::npos) << run.output;
}

// Every answer ends its line and goes to standard output, whether typed or run by source.
TEST(KorvelShellProgram, EveryAnswerEndsItsLine)
{
    const std::string commands = "get synth.sample-rate\nget synth\nget synth.verbose\nbogus\nquit\n";
    const std::string sourced = writeFile("answers.txt", commands);
    struct Case {
        std::string input;
        std::string place; // of the unknown command
    };
    const Case cases[] = {{commands, "line 4 of standard input"},
                          {"source " + sourced + "\n", "line 4 of the file '" + sourced + "'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const std::string typed = writeFile("typed.txt", c.input);
        const ProgramRun run = runCommand(program(bankPath() + " < " + typed));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output,
                  "48000.000\nsynth is a node\nno\n" + c.place + ": unknown command: bogus (try help)\ncheers!\n");
    }
}

// "help all" lists every command the program takes, its own and source among them, each once.
TEST(KorvelShellProgram, HelpAllListsEveryCommand)
{
    const ProgramRun run = runCommand("echo 'help all' | " + program(bankPath()));
    EXPECT_EQ(run.status, 0);
    for (const char* row : {"\nsource filename ", "\nrender msec", "\nnoteoff chan key ", "\nnoteon chan key vel ",
                            "\nrouter_end "}) {
        SCOPED_TRACE(row);
        const std::size_t at = run.output.find(row);
        EXPECT_NE(at, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(row, at + 1), std::string::npos) << run.output;
    }
}

TEST(KorvelShellProgram, ARateOutsideTheSynthesizersRangeIsUsedAtItsEdgeWithAWarning)
{
    struct Case {
        const char* asked;
        const char* used;
    };
    const std::string bank = bankPath();
    const std::string commands = writeFile("short.txt", "render 100\n");
    for (const Case& c : {Case{"22050", "24000"}, Case{"192000", "96000"}}) {
        SCOPED_TRACE(c.asked);
        const std::string wav = sf2::scratch_path("rate.wav");
        const ProgramRun run = runCommand(std::string(buildpaths::korvelshellProgram()) + " -r " + c.asked + " -o " + wav + " " +
                                          bank + " " + commands + " 2>&1 >/dev/null");
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find(std::string("korvelshell: warning: the synthesizer takes sample rates from 24000 "
                                              "to 96000 Hz; using ") +
                                  c.used + " Hz instead of " + c.asked + " Hz\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(runCommand("soxi -r " + wav).output, std::string(c.used) + "\n");
    }
    EXPECT_EQ(runCommand(std::string(buildpaths::korvelshellProgram()) + " -r 44100 " + bank + " " + commands + " 2>&1 >/dev/null")
                  .output.find("korvelshell: warning"),
              std::string::npos);
}

TEST(KorvelShellProgram, HelpPrintsTheUsageOnStandardOutput)
{
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        const ProgramRun run = runCommand(std::string(buildpaths::korvelshellProgram()) + " " + option + " 2>&1");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.rfind("usage: korvelshell [-o out.wav] [-r sample-rate]", 0), 0u) << run.output;
    }
    EXPECT_EQ(runCommand(std::string(buildpaths::korvelshellProgram()) + " --bogus 2>/dev/null").output, "");
}

// A song as loud as a file can ask for: every channel at full volume plays six-note chords at full velocity, four
// bars long. Written by csvmidi from the text.
std::string loudSong()
{
    std::string csv = "0, 0, Header, 1, 1, 480\n1, 0, Start_track\n";
    for (int channel = 0; channel < 16; channel++) {
        csv += "1, 0, Control_c, " + std::to_string(channel) + ", 7, 127\n";
    }
    for (int bar = 0; bar < 4; bar++) {
        for (const bool on : {true, false}) {
            const int tick = bar * 960 + (on ? 0 : 900);
            for (int channel = 0; channel < 16; channel++) {
                for (int key : {48, 52, 55, 60, 64, 67}) {
                    csv += "1, " + std::to_string(tick) + (on ? ", Note_on_c, " : ", Note_off_c, ") +
                           std::to_string(channel) + ", " + std::to_string(key + 2 * (bar % 2)) +
                           (on ? ", 127\n" : ", 0\n");
                }
            }
        }
    }
    csv += "1, 3840, End_track\n0, 0, End_of_file\n";
    const std::string song = sf2::scratch_path("loud.mid");
    EXPECT_EQ(runCommand("csvmidi " + writeFile("loud.csv", csv) + " " + song).status, 0);
    return song;
}

// The loud song drives the mix far past full scale; the file holds it at the limiter's ceiling, with not one point
// at the largest value 16 bits have.
TEST(KorvelShellProgram, ALoudSongIsLimitedBelowFullScaleWithoutAClippedPoint)
{
    const std::string wav = sf2::scratch_path("loud.wav");
    ASSERT_EQ(runCommand(program("-o " + wav + " " + bankPath() + " " + loudSong())).status, 0);
    SF_INFO info{};
    const std::vector<float> frames = readWav(wav, info);
    ASSERT_FALSE(frames.empty());
    long loudest = 0;
    long clipped = 0;
    for (float frame : frames) {
        const long point = std::lround(std::fabs(frame) * 32768.0f);
        loudest = std::max(loudest, point);
        clipped += point >= 32767 ? 1 : 0;
    }
    EXPECT_EQ(clipped, 0);
    const double ceiling = 32768.0 * std::pow(10.0, korvelshell::OfflineRender::CEILING_DECIBELS / 20.0);
    EXPECT_LE(loudest, ceiling + 1.0);
    EXPECT_GT(loudest, 0.9 * ceiling) << "the song reaches the limiter";
}

// The loud song with the first track's length field claiming 4 GB: the file ends long before its track does.
std::string songCutShort()
{
    std::string bytes;
    {
        std::ifstream in(loudSong(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t track = bytes.find("MTrk");
    EXPECT_NE(track, std::string::npos);
    bytes.replace(track + 4, 4, "\xFF\xFF\xFF\xF0");
    return writeFile("cut.mid", bytes);
}

// A song cut short plays as far as it is whole, as the host plays it, and a warning names what is lost.
TEST(KorvelShellProgram, ASongCutShortPlaysAsFarAsItIsWholeWithAWarning)
{
    const std::string song = songCutShort();
    const std::string wav = sf2::scratch_path("cut.wav");
    std::filesystem::remove(wav);
    const ProgramRun run = runCommand(std::string(buildpaths::korvelshellProgram()) + " -o " + wav + " " + bankPath() + " " + song +
                                      " 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("korvelshell: warning: the MIDI file '" + song +
                              "' is cut short (track 1 of 1: its length says 4294967280 bytes, "),
              std::string::npos)
        << run.output;
    SF_INFO info{};
    EXPECT_FALSE(readWav(wav, info).empty());
}

// Input that fails (a song whose header gives format 3, which the host refuses too; a command file that is not
// there) leaves no WAV file, no file beside it, and an older file of that name as it was.
TEST(KorvelShellProgram, FailingInputLeavesNoFileAndAnOlderOneAsItWas)
{
    std::string bytes;
    {
        std::ifstream in(loudSong(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[9] = 3;
    const std::string damaged = writeFile("damaged.mid", bytes);
    const std::string bank = bankPath();
    for (const std::string& input : {damaged, sf2::scratch_path("missing.txt")}) {
        SCOPED_TRACE(input);
        const std::filesystem::path folder = sf2::scratch_path("failing");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::filesystem::path wav = folder / "out.wav";
        const ProgramRun fresh = runCommand(std::string(buildpaths::korvelshellProgram()) + " -o " + wav.string() + " " + bank +
                                            " " + input + " 2>&1 >/dev/null");
        EXPECT_EQ(fresh.status, 1);
        EXPECT_TRUE(std::filesystem::is_empty(folder));

        writeFile("failing/out.wav", "an older file");
        EXPECT_EQ(runCommand(program("-o " + wav.string() + " " + bank + " " + input)).status, 1);
        std::ifstream older(wav);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older file");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
    EXPECT_NE(runCommand(program(bank + " " + damaged) + " ; " + std::string(buildpaths::korvelshellProgram()) + " " + bank + " " +
                         damaged + " 2>&1 >/dev/null")
                  .output.find("korvelshell: cannot play the MIDI file '" + damaged +
                               "': it is damaged (its header gives format 3)"),
              std::string::npos);
}

} // namespace

namespace {

using testsupport::readFile;

// A file that begins as a SoundFont does, says how long it is, and holds nothing but zeros after that.
std::string zeroedBank()
{
    std::string bytes = std::string("RIFF") + std::string("\x04\x04\x00\x00", 4) + "sfbk" + std::string(1024, '\0');
    return writeFile("zeroed.sf2", bytes);
}

} // namespace

// Each way a run can fail says why in one line on standard error and leaves an earlier output file as it was, with
// nothing beside it.
TEST(KorvelShellProgram, AFailingRunSaysWhyInOneLineAndKeepsAnEarlierOutput)
{
    struct Case {
        const char* name;
        std::string bank;
        std::string input;
        int status;
        std::string line; // what the one line on standard error begins with
    };
    const std::string bank = bankPath();
    const std::string song = writeFile("words.mid", "noteon 0 60 100\nrender 100\n");
    const std::string missing = sf2::scratch_path("missing.sf2");
    const std::string text = writeFile("text.sf2", "not a bank\n");
    const std::string cut = writeFile("cut.sf2", readFile(bank).substr(0, 1000));
    const std::string zeroed = zeroedBank();
    const std::string commands = writeFile("failing.txt", "noteon 0 60 100\nrender 100\nbogus\n");
    const std::string folder = sf2::scratch_path("commands.d");
    std::filesystem::create_directories(folder);
    const std::string absent = sf2::scratch_path("absent.txt");
    const std::string prefix = "korvelshell: ";
    const Case cases[] = {
        {"a song that is no MIDI file", bank, song, 1,
         prefix + "cannot play the MIDI file '" + song +
             "': it is not a standard MIDI file"},
        {"a missing bank", missing, commands, 1,
         prefix + "cannot load the SoundFont '" + missing + "': there is no such file"},
        {"a bank of another kind", text, commands, 1,
         prefix + "cannot load the SoundFont '" + text + "': it is not a SoundFont 2 (.sf2) file"},
        {"a bank cut short", cut, commands, 1,
         prefix + "cannot load the SoundFont '" + cut + "': it is cut short (1000 of "},
        {"a bank the library refuses", zeroed, commands, 1,
         prefix + "cannot load the SoundFont '" + zeroed +
             "': its content is damaged or of a kind this program does not read"},
        {"a command file with a failing line", bank, commands, 1, prefix + "some commands failed"},
        {"a command file that is a folder", bank, folder, 1,
         prefix + "cannot open the command file '" + folder + "': Is a directory"},
        {"a missing command file", bank, absent, 1,
         prefix + "cannot open the command file '" + absent + "': No such file or directory"},
        {"a command file that is a device", bank, "/dev/zero", 1,
         prefix + "cannot read the command file '/dev/zero': it is a device; commands are read from a regular file "
                  "or a pipe"},
        {"a missing command file with a newline in its name", bank, "'" + sf2::scratch_path("two\nlines.txt") + "'", 1,
         prefix + "cannot open the command file '" + sf2::scratch_path("two") + "\\x0alines.txt': No such file or "
                  "directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = sf2::scratch_path("kept");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::filesystem::path wav = folder / "out.wav";
        std::ofstream(wav) << "an earlier render";
        const ProgramRun run = runCommand(std::string(buildpaths::korvelshellProgram()) + " -o " + wav.string() + " " + c.bank +
                                          " " + c.input + " 2>&1 >/dev/null");
        const std::string said = programLines(run.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(said.rfind(c.line, 0), 0u) << run.output;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << run.output;
        EXPECT_TRUE(readFile(wav) == "an earlier render") << "the earlier output was replaced";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

// A note whose note-off falls on the tick of its note-on is played as the host plays it: it sounds the shortest note
// and ends. A note-off of another track ends no note of this one, so that note sounds on as a held note does.
TEST(KorvelShellProgram, ANoteWhoseNoteOffSharesItsTickEndsAfterTheShortestNote)
{
    struct Case {
        const char* name;
        int channel;
        int key;
        bool offInOwnTrack; // else the note-off comes from a second track
    };
    const std::string bank = bankPath();
    // The note at tick 480 (frame 24000), the same key again at tick 1440 (frame 72000), which ends the first.
    const auto render = [&](const Case& c, const char* firstOff) {
        const std::string ch = std::to_string(c.channel);
        const std::string key = std::to_string(c.key);
        std::string csv = "0, 0, Header, 1, 2, 480\n"
                          "1, 0, Start_track\n"
                          "1, 0, Program_c, " + ch + ", 0\n"
                          "1, 480, Note_on_c, " + ch + ", " + key + ", 100\n";
        std::string second = "2, 0, Start_track\n";
        if (firstOff != nullptr) {
            (c.offInOwnTrack ? csv : second) += std::string(c.offInOwnTrack ? "1" : "2") + ", " + firstOff +
                                                ", Note_off_c, " + ch + ", " + key + ", 0\n";
        }
        csv += "1, 1440, Note_on_c, " + ch + ", " + key + ", 100\n"
               "1, 1500, Note_off_c, " + ch + ", " + key + ", 0\n"
               "1, 1500, End_track\n" + second + "2, 1500, End_track\n0, 0, End_of_file\n";
        const std::string song = sf2::scratch_path("zero.mid");
        EXPECT_EQ(runCommand("csvmidi " + writeFile("zero.csv", csv) + " " + song).status, 0);
        const std::string wav = sf2::scratch_path("zero.wav");
        EXPECT_EQ(runCommand(program("-o " + wav + " " + bank + " " + song)).status, 0);
        SF_INFO info{};
        const std::vector<float> frames = readWav(wav, info);
        double sum = 0.0;
        for (size_t i = 2 * 36000; i < std::min<size_t>(frames.size(), 2 * 48000); i++) {
            sum += frames[i] * frames[i];
        }
        return 10.0 * std::log10(sum / (2 * 12000) + 1e-20);
    };
    for (const Case& c :
         {Case{"a looped melodic note", 0, 60, true}, Case{"a note-off from another track", 0, 60, false}}) {
        SCOPED_TRACE(c.name);
        const double held = render(c, nullptr);
        EXPECT_GT(held, -60.0) << "the held note is heard";
        if (c.offInOwnTrack) {
            EXPECT_LT(render(c, "480"), held - 40.0) << "a quarter of a second after the note";
        } else {
            EXPECT_NEAR(render(c, "480"), held, 1.0);
        }
    }
}

// Each song played with one of the product's banks is heard, a note of length 0 as well, and is silent a second
// after its last note should have ended (one entry per song, so that each stays short).
class KorvelShellSongCase : public ::testing::TestWithParam<size_t> {};

TEST_P(KorvelShellSongCase, IsHeardAndEndsInSilence)
{
    const sequencetest::SongCase& song = sequencetest::songCases()[GetParam()];
    SCOPED_TRACE(song.name);
    const std::string midi = sf2::scratch_path("case.mid");
    ASSERT_EQ(runCommand("csvmidi " + writeFile("case.csv", song.csv) + " " + midi).status, 0);
    const std::string wav = sf2::scratch_path("case.wav");
    ASSERT_EQ(runCommand(program("-o " + wav + " " + std::string(buildpaths::productBank()) + " " + midi)).status, 0);
    SF_INFO info{};
    const std::vector<float> frames = readWav(wav, info);
    const auto quietFrom = static_cast<size_t>((song.lastNoteEndSeconds + 1.0) * info.samplerate);
    ASSERT_GT(frames.size(), 2 * static_cast<size_t>(song.lastNoteEndSeconds * info.samplerate));
    const auto peakFrom = [&](size_t frame) {
        float peak = 0.0f;
        for (size_t i = 2 * frame; i < frames.size(); i++) {
            peak = std::max(peak, std::fabs(frames[i]));
        }
        return peak;
    };
    EXPECT_GT(peakFrom(0), 0.00316f) << "heard above -50 dB of full scale";
    EXPECT_LT(peakFrom(quietFrom), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(EverySongCase, KorvelShellSongCase,
                         ::testing::Range<size_t>(0, sequencetest::songCases().size()));
namespace {

// Runs command with standard error kept apart: its status, standard output and standard error.
struct SplitRun {
    int status;
    std::string out;
    std::string err;
};

SplitRun runSplit(const std::string& command)
{
    const std::string errFile = sf2::scratch_path("stderr.txt");
    const ProgramRun run = runCommand(command + " 2>" + errFile);
    return {run.status, run.output, readFile(errFile)};
}

// A one-note song of half a second, written by csvmidi.
std::string shortSong(const std::string& name)
{
    const std::string song = sf2::scratch_path(name);
    EXPECT_EQ(runCommand("csvmidi " +
                         writeFile("short.csv", "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n"
                                                "1, 0, Note_on_c, 0, 60, 100\n1, 480, Note_off_c, 0, 60, 0\n"
                                                "1, 480, End_track\n0, 0, End_of_file\n") +
                         " " + song)
                  .status,
              0);
    return song;
}

} // namespace

// An output that is one of the run's inputs, under any name, or a standard stream is refused in one line before any
// work, and every input stays byte for byte as it was.
TEST(KorvelShellProgram, AnOutputThatIsAnInputIsRefusedBeforeAnyWork)
{
    const std::filesystem::path folder = sf2::scratch_path("inputs");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string bank = (folder / "bank.sf2").string();
    ASSERT_TRUE(sf2::general_bank().write(bank));
    const std::string commands = writeFile("inputs/play.txt", "noteon 0 60 100\nrender 100\n");
    const std::string song = shortSong("inputs/song.mid");
    std::filesystem::create_symlink(bank, folder / "bank-link.wav");
    std::filesystem::create_hard_link(song, folder / "song-too.wav");
    const std::string link = (folder / "bank-link.wav").string();
    const std::string reads = ", which korvelshell reads: it is not overwritten\n";
    struct Case {
        const char* name;
        std::string arguments;
        std::string line; // all of standard error
    };
    const Case cases[] = {
        {"the bank", "-o " + bank + " " + bank + " " + commands, "'" + bank + "' is the SoundFont" + reads},
        {"the command file", "-o " + commands + " " + bank + " " + commands,
         "'" + commands + "' is the command file" + reads},
        {"the song", "-o " + song + " " + bank + " " + song, "'" + song + "' is the song" + reads},
        {"a link to the bank", "-o " + link + " " + bank + " " + song,
         "'" + link + "' is the SoundFont '" + bank + "'" + reads},
        {"a hard link to the song", "-o " + folder.string() + "/song-too.wav " + bank + " " + song,
         "'" + folder.string() + "/song-too.wav' is the song '" + song + "'" + reads},
        {"the commands on standard input", "-o " + commands + " " + bank + " <" + commands,
         "'" + commands + "' is the file behind standard input: it is not overwritten; name another file\n"},
        {"standard output", "-o /dev/stdout " + bank + " " + commands + " >" + (folder / "out.txt").string(),
         "'/dev/stdout' is standard output: writing the WAV file there is not supported; name a file\n"},
    };
    const std::string files[] = {bank, commands, song};
    std::vector<std::string> before;
    for (const std::string& file : files) {
        before.push_back(readFile(file));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitRun run = runSplit(std::string(buildpaths::korvelshellProgram()) + " " + c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "korvelshell: " + c.line);
        EXPECT_EQ(run.out, "") << "nothing was played";
        for (size_t i = 0; i < std::size(files); i++) {
            EXPECT_TRUE(readFile(files[i]) == before[i]) << files[i] << " was changed";
        }
    }
}

// A target that cannot be made is one line that names it once, a newline in its name shown as \x0a.
TEST(KorvelShellProgram, AnOutputThatCannotBeMadeIsOneLineNamingItOnce)
{
    const SplitRun run = runSplit(std::string(buildpaths::korvelshellProgram()) + " -o '/nonexistent/two\nlines/out.wav' " +
                                  bankPath() + " /dev/null");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(programLines(run.err), "korvelshell: cannot write '/nonexistent/two\\x0alines/out.wav': the folder "
                       "'/nonexistent/two\\x0alines' does not exist\n");
}

// Each refusal of the command line names what was given and why, then shows the usage.
TEST(KorvelShellProgram, EachRefusalOfTheCommandLineNamesWhatWasGivenAndWhy)
{
    const std::string bank = bankPath();
    const std::string commands = writeFile("short.txt", "render 100\n");
    struct Case {
        std::string arguments;
        std::string line; // the first line of standard error
    };
    const Case cases[] = {
        {"-r 0 " + bank + " " + commands, "-r '0' is not a sample rate: it must be more than 0 Hz, as 48000"},
        {"-r abc " + bank + " " + commands, "-r 'abc' is not a number: give the sample rate in Hz, as 48000"},
        {"-o '' " + bank + " " + commands, "-o '': the output file's name is empty; name the WAV file to write"},
        {bank + " " + commands + " more.txt",
         "too many arguments from 'more.txt' on: a SoundFont and one command file or song are taken"},
        {bank + " -o", "option -o needs a value"},
        {"-o a.wav -o b.wav " + bank + " " + commands, "-o is given twice ('a.wav', then 'b.wav'): it takes one value"},
        {"-r 44100 " + bank + " -r44100 " + commands, "-r is given twice ('44100', then '44100'): it takes one value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const SplitRun run = runSplit(std::string(buildpaths::korvelshellProgram()) + " " + c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("korvelshell: " + c.line + "\nusage: korvelshell [-o out.wav]", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A run that succeeds says how much sound it rendered and where it went: into the file, or nowhere.
TEST(KorvelShellProgram, ARunSaysWhatBecameOfItsSound)
{
    const std::string bank = bankPath();
    const std::string wav = sf2::scratch_path("said.wav");
    const std::string commands = writeFile("short.txt", "render 100\n");
    struct Case {
        std::string arguments;
        std::string err;
    };
    const Case cases[] = {
        {"-o " + wav + " " + bank + " " + commands,
         "korvelshell: wrote 0.10 s of sound (4800 frames at 48000 Hz) into '" + wav + "'\n"},
        {bank + " " + commands, "korvelshell: rendered 0.10 s of sound and kept none of it: no -o out.wav was given\n"},
        {bank + " " + writeFile("silent.txt", "echo nothing\n"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const SplitRun run = runSplit(std::string(buildpaths::korvelshellProgram()) + " " + c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(programLines(run.err), c.err);
    }
}

// A write that fails part way (here at the shell's file size limit, as on a full disk) names the file, the step and
// the cause in one line, and leaves no file. A song, whose length is known before it is rendered, is refused for the
// limit before its first frame.
TEST(KorvelShellProgram, AFailedWriteNamesTheFileTheStepAndTheCause)
{
    const std::string bank = bankPath();
    const std::string song = shortSong("limited.mid");
    const std::string commands = writeFile("long.txt", "noteon 0 60 100\nrender 1000\n");
    const std::string wav = sf2::scratch_path("limited.wav");
    struct Case {
        std::string input;
        std::string begins;
    };
    const Case cases[] = {
        {song, "korvelshell: '" + wav + "' would take "},
        {commands, "korvelshell: some commands failed; '" + wav + "' is not written (writing it failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::filesystem::remove(wav);
        // 16 KB hold less than a tenth of a second.
        const SplitRun run = runSplit("trap '' XFSZ; ulimit -f 16; " + std::string(buildpaths::korvelshellProgram()) + " -o " + wav +
                                      " " + bank + " " + c.input);
        const std::string said = programLines(run.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(said.rfind(c.begins, 0), 0u) << run.err;
        EXPECT_NE(said.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(wav));
    }
}

// Names read from a bank damaged in its sample headers reach the terminal with their control characters escaped;
// past the first few, the library's warnings on the bank are counted in one line.
TEST(KorvelShellProgram, NamesFromADamagedBankReachTheTerminalEscaped)
{
    std::string bytes = readFile(bankPath());
    const size_t headers = bytes.find("shdr");
    ASSERT_NE(headers, std::string::npos);
    constexpr size_t RECORD_BYTES = 46;
    size_t chunkBytes = 0;
    for (int i = 3; i >= 0; i--) {
        chunkBytes = chunkBytes << 8 | static_cast<unsigned char>(bytes[headers + 4 + static_cast<size_t>(i)]);
    }
    const size_t records = chunkBytes / RECORD_BYTES;
    ASSERT_GT(records, 1u);
    for (size_t record = 0; record + 1 < records; record++) {
        const size_t at = headers + 8 + record * RECORD_BYTES;
        // A name that clears the screen and rings, and an end before the start.
        bytes.replace(at, 8, std::string("\x1b[2J\x07\r\n\x7f", 8));
        bytes.replace(at + 24, 4, std::string("\xff\xff\xff\x00", 4));
    }
    const std::string damaged = writeFile("damaged.sf2", bytes);
    const SplitRun run = runSplit(std::string(buildpaths::korvelshellProgram()) + " " + damaged + " " +
                                  writeFile("one.txt", "noteon 0 60 100\nrender 100\n"));
    ASSERT_GT(records - 1, 3u);
    std::vector<std::string> lines;
    std::istringstream text(programLines(run.err));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 4u) << run.err;
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(lines[i].rfind("korvelsynth: warning: Sample '\\x1b[2J\\x07\\x0d\\x0a\\x7f' start/end", 0), 0u)
            << lines[i];
    }
    EXPECT_EQ(lines[3], "korvelshell: warning: the SoundFont '" + damaged + "' gave " +
                            std::to_string(records - 1 - 3) + " more warnings like these");
    EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end(),
                             [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f; }))
        << run.err;
}

// A song whose whole file is known to be huge says so, or is refused for want of space, before its first frame
// (the shell's file size limit stops what would follow); the song and the WAV are named as the printable rule shows
// them.
TEST(KorvelShellProgram, ASongOfManyHoursSaysHowLargeItsFileWillBeBeforeItsFirstFrame)
{
    // One note after 2^28 - 1 ticks: more than 77 hours at 120 beats a minute.
    const std::string song = sf2::scratch_path("far\x1b[2J.mid");
    ASSERT_EQ(runCommand("csvmidi " +
                         writeFile("far.csv", "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n"
                                              "1, 268435455, Note_on_c, 0, 60, 100\n"
                                              "1, 268435455, End_track\n0, 0, End_of_file\n") +
                         " '" + song + "'")
                  .status,
              0);
    const std::string wav = sf2::scratch_path("far\x07.wav");
    const SplitRun run = runSplit("trap '' XFSZ; ulimit -f 16; " + std::string(buildpaths::korvelshellProgram()) +
                                  " -o '" + wav + "' " + bankPath() + " '" + song + "'");
    EXPECT_EQ(run.status, 1);
    const std::string said = programLines(run.err);
    const std::string first = said.substr(0, said.find('\n'));
    const std::string shownSong = sf2::scratch_path("far\\x1b[2J.mid");
    const std::string shownWav = sf2::scratch_path("far\\x07.wav");
    EXPECT_TRUE(first.rfind("korvelshell: warning: '" + shownSong + "' is long: its render writes 53.69 GB for 77:40:",
                            0) == 0 ||
                first.rfind("korvelshell: '" + shownWav + "' would take 53.69 GB for 77:40:", 0) == 0)
        << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
}

namespace {

// Whether text holds a control character but a line feed, or also (pastAscii) a byte past ASCII.
bool holdsRawBytes(const std::string& text, bool pastAscii)
{
    return std::any_of(text.begin(), text.end(), [pastAscii](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7f || (pastAscii && byte > 0x7f);
    });
}

// A command file of which the first 4096 bytes are comments, then the lines given.
std::string afterAFullBlock(const std::string& lines)
{
    std::string text;
    while (text.size() < 4096) {
        text += "# a comment line that fills the first block of the file\n";
    }
    return text + lines;
}

} // namespace

// What is given as commands but is no text (a bank, a file with a zero, an escape or a byte that is no UTF-8, in its
// first block or later) is refused in one line naming the file, the line and the byte, before that line is run or
// echoed.
TEST(KorvelShellProgram, CommandsThatAreNoTextAreRefusedInOneLineAndNoneOfTheirBytesReachesTheTerminal)
{
    const std::string bank = bankPath();
    const std::string prefix = "korvelshell: ";
    const auto notText = [&](const char* name, const char* where) {
        return prefix + "the command file '" + sf2::scratch_path(name) + "' is not a text file (line " + where + ")";
    };
    struct Case {
        const char* name;
        std::string input; // after the bank on the command line
        int status;
        std::string line;   // the one line of the program's on standard error
        std::string answer; // a line standard output holds, or "" for none at all
    };
    const Case cases[] = {
        {"the bank itself", bank, 1, prefix + "the command file '" + bank + "' is not a text file (line 1, byte ", ""},
        {"a zero in the second line", writeFile("zero.txt", std::string("noteon 0 60 100\nren\0der 100\n", 28)), 1,
         notText("zero.txt", "2, byte 19 is \\x00"), ""},
        {"an escape sequence", writeFile("escape.txt", "\x1b[2Jnoteon 0 60 100\n"), 1,
         notText("escape.txt", "1, byte 0 is \\x1b"), ""},
        {"a byte that is no UTF-8", writeFile("latin.txt", "# caf\xe9\nnoteon 0 60 100\n"), 1,
         notText("latin.txt", "1, byte 5 is \\xe9"), ""},
        {"a C1 control in UTF-8", writeFile("c1.txt", "# \xc2\x9b" "2J\n"), 1,
         notText("c1.txt", "1, byte 2 is \\xc2"), ""},
        {"the bank on standard input", "< " + bank, 1,
         prefix + "standard input is not a text file (line 1, byte ", ""},
        {"UTF-8 text, a foreign command past the first block",
         writeFile("late.txt", afterAFullBlock("# Gr\xc3\xbc\xc3\x9f" "e\n\x1b[2Jbogus\x01\n")), 1,
         notText("late.txt", "76, byte 4154 is \\x1b"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitRun run = runSplit(std::string(buildpaths::korvelshellProgram()) + " " + bank + " " + c.input);
        EXPECT_EQ(run.status, c.status);
        const std::string said = programLines(run.err);
        EXPECT_EQ(said.rfind(c.line, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        if (c.answer.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.answer + "\n"), std::string::npos) << run.out;
        }
        // The answers are ASCII; the library's own log may speak German.
        EXPECT_FALSE(holdsRawBytes(run.out, true)) << run.out;
        EXPECT_FALSE(holdsRawBytes(run.err, false)) << run.err;
    }
}
