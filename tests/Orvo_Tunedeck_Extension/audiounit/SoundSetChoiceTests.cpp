// Sound sets of the instrument: each set loads its bank into the synthesizer, switches the catalogue to its table
// and preloads every row; a host chooses the set by writing its row to the option address, outside the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Orvo_Tunedeck_Extension/catalogue/SoundSet.h"
#include "shared/globals/FileWork.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/synth/MIDISynthUnit.h"
#include "shared/audiounitbase/SoundBankLoad.h"
#include "tests/Orvo_Tunedeck_Extension/audiounit/UnitFixture.h"
#include "tests/support/HeldFileWorker.h"

namespace unit_test {
namespace {

using SoundSetChoice = UnitFixture;

// The dynamic_cast on a reference throws std::bad_cast rather than returning null, so a test whose
// synthesizer is not a MIDISynthUnit fails there instead of reading a wrong object.
MIDISynthUnit& synthUnit(OrvoTunedeck_AudioUnit& unit) {
    return dynamic_cast<MIDISynthUnit&>(*unit.synth()->audioUnit());
}

// Builds the expected program list by loading the table into a fresh catalogue, so each test
// compares the unit's catalogue against what loadProgramTable alone produces for that table.
std::vector<SoundfontProgram> tableRows(ProgramTable table) {
    Soundfontprograms catalogue;
    loadProgramTable(catalogue, table);
    return catalogue.programs;
}

// rfind with position 0 only matches at the start, so together with ends_with a line counts only
// when it both begins with the patch prefix and ends with the preload suffix.
std::size_t preloadLines(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("AudioUnitMIDISynth::Sound patch ", 0) == 0 && line.ends_with(" was preloaded.");
    }));
}

// One choice of the option: the value written to kSoundSetOption, the bank file name expected to
// play afterwards and the table the catalogue is expected to switch to.
struct Row {
    float row;
    const char* bankFile;
    ProgramTable table;
};

constexpr Row kRows[] = {
    {0.0f, "gs_instruments.dls", ProgramTable::gs}, {1.0f, "soundfont2.sf2", ProgramTable::generalMidi},
    {2.0f, "soundfont1.sf2", ProgramTable::xg},     {3.0f, "soundfont6.sf2", ProgramTable::generalMidi},
    {4.0f, "soundfont7.sf2", ProgramTable::gs},     {5.0f, "soundfont9.sf2", ProgramTable::generalMidi},
};

// Every row must change the bank path, switch the table and log one preload line per program in
// that table.
TEST_F(SoundSetChoice, EveryRowLoadsItsBankAndTableAndPreloadsEveryProgram) {
    // Start from a set that none of the rows leaves behind unchanged.
    unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 5.0f);
    // The choice takes effect through the main queue, so each setParameter is followed by a drain
    // before anything is checked.
    dispatch::MainQueue::shared().drain();
    for (const Row& row : kRows) {
        // A new capture for each row keeps the counted lines to those logged by this row's change.
        foundation::LogCapture capture;
        unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, row.row);
        dispatch::MainQueue::shared().drain();
        const auto lines = capture.lines();

        EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), row.bankFile) << row.row;
        SoundBankLoad load;
        ASSERT_EQ(unit->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load),
                  foundation::noErr);
        EXPECT_EQ(load.bank, synthUnit(*unit).soundBankPath()) << "hosts learn which bank plays";
        EXPECT_EQ(load.status, foundation::noErr) << row.row;
        EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(row.table)) << row.row;
        // One preload line per catalogue program: for row 2, every row of the XG table must have
        // been preloaded exactly once.
        EXPECT_EQ(preloadLines(lines), unit->soundfontprograms()->programs.size()) << row.row;
        for (const auto& line : lines) {
            EXPECT_EQ(line.find(", 128, "), std::string::npos) << "no bank select of 128: " << line;
            EXPECT_EQ(line.find("could not be set"), std::string::npos) << line;
        }
    }
    // The option is reached by address only: the tree still holds 165 parameters and has none at
    // kSoundSetOption.
    EXPECT_EQ(unit->parameterTree()->allParameters().size(), 165u);
    EXPECT_FALSE(unit->parameterTree()->parameterWithAddress(OrvoTunedeck_AudioUnit::kSoundSetOption));
}

// The unit starts on row 2 (soundfont1.sf2, XG table), so every check compares against row 2's
// values; 6 and 100 lie past the last row, -1 lies before the first, and NaN matches no row.
TEST_F(SoundSetChoice, RowsOutsideTheListChangeNothing) {
    unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 2.0f);
    dispatch::MainQueue::shared().drain();
    for (const float row : {6.0f, -1.0f, NAN, 100.0f}) {
        foundation::LogCapture capture;
        unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, row);
        dispatch::MainQueue::shared().drain();
        EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), "soundfont1.sf2") << row;
        EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(ProgramTable::xg)) << row;
        // No preload lines shows that no reload started, not just that the same bank ended up
        // playing.
        EXPECT_EQ(preloadLines(capture.lines()), 0u) << row;
    }
}

TEST_F(SoundSetChoice, ARowWhoseBankIsMissingLeavesTheSetThatPlaysAndSaysWhy) {
    unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 2.0f);
    dispatch::MainQueue::shared().drain();
    // The build's banks but row 3's.
    const std::optional<std::filesystem::path> built = foundation::resourcesFolder();
    ASSERT_TRUE(built);
    // A copy of the resources folder made of symlinks to every built file except soundfont6.sf2,
    // the bank row 3 names.
    const std::filesystem::path resources = folder.path() / "resources";
    std::filesystem::create_directories(resources);
    for (const auto& entry : std::filesystem::directory_iterator(*built))
        if (entry.path().filename() != "soundfont6.sf2")
            std::filesystem::create_symlink(entry.path(), resources / entry.path().filename());
    // The variable points the unit at the copied folder, so only row 3's bank is missing.
    environment.set("TUNEDECK_RESOURCES", resources.string());

    foundation::LogCapture capture;
    unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 3.0f);
    dispatch::MainQueue::shared().drain();
    // The failed choice leaves row 2's bank, table and preloads untouched.
    EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), "soundfont1.sf2");
    EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(ProgramTable::xg));
    EXPECT_EQ(preloadLines(capture.lines()), 0u);
    SoundBankLoad load;
    ASSERT_EQ(unit->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load),
              foundation::noErr);
    // The load property still names the bank that was asked for and reports
    // kAudio_FileNotFoundError, so a host can learn why the set did not change.
    EXPECT_EQ(load.bank.filename(), "soundfont6.sf2");
    EXPECT_EQ(load.status, foundation::kAudio_FileNotFoundError);
}

using testsupport::finishFileWork;

// A fatal assertion inside a void helper returns only from the helper, so the calling test goes on
// after a failed setProperty.
void request(OrvoTunedeck_AudioUnit& unit, SoundBankRequest request) {
    ASSERT_EQ(unit.setProperty(kSoundBankRequestProperty, kAudioUnitScope_Global, 0, &request, sizeof request),
              foundation::noErr);
}

// Notes in ended how each request ends: its name, "refused" when its bank could not play, its bank, and "overtaken"
// when a later choice came first.
std::function<void(const SoundBankLoad&)> noting(std::vector<std::string>& ended, std::string name) {
    // The lambda keeps a reference to ended, so the vector must outlive the request; a load with
    // noErr, bank soundfont1.sf2 and overtaken set is noted as "row 2 soundfont1.sf2 overtaken".
    return [&ended, name](const SoundBankLoad& load) {
        ended.push_back(name + (load.status == foundation::noErr ? " " : " refused ") + load.bank.filename().string() +
                        (load.overtaken ? " overtaken" : ""));
    };
}

TEST_F(SoundSetChoice, RequestsMadeWhileABankIsReadEndInTheOrderMadeAndTheLastPlays) {
    const std::filesystem::path startBank = synthUnit(*unit).soundBankPath();
    // The test needs the banks to be read by the file worker; a quick path would load at once and
    // nothing would wait behind the held worker.
    ASSERT_FALSE(filework::isQuick(startBank)) << "the banks are read by the file worker";
    const std::filesystem::path resources = startBank.parent_path();
    std::vector<std::string> ended;
    // While the worker is held, the three requests queue behind it and none can finish.
    testsupport::HeldFileWorker busy;
    // Row 2 names soundfont1.sf2, the file names soundfont7.sf2 and row 5 names soundfont9.sf2, so
    // each callback's bank shows which request it ended.
    request(*unit, {2, {}, noting(ended, "row 2")});
    request(*unit, {std::nullopt, resources / "soundfont7.sf2", noting(ended, "file")});
    request(*unit, {5, {}, noting(ended, "row 5")});
    SoundBankLoad load;
    ASSERT_EQ(unit->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load),
              foundation::noErr);
    // While the worker is held, the load property already reports a read in progress for the last
    // bank requested, although the starting bank still plays.
    EXPECT_TRUE(load.reading);
    EXPECT_EQ(load.bank.filename(), "soundfont9.sf2") << "the last bank asked for is named as being read";
    dispatch::MainQueue::shared().drain();
    EXPECT_TRUE(ended.empty()) << "nothing ends while the worker is held";
    EXPECT_EQ(synthUnit(*unit).soundBankPath(), startBank) << "the bank before plays on meanwhile";

    // Releasing the hold and then finishing the file work lets every queued read complete and its
    // callback run before the checks.
    busy.release();
    finishFileWork();
    // The callbacks run in the order the requests were made; only the last one gives its bank to
    // the synthesizer, and the two before it are marked overtaken.
    EXPECT_EQ(ended, (std::vector<std::string>{"row 2 soundfont1.sf2 overtaken", "file soundfont7.sf2 overtaken",
                                               "row 5 soundfont9.sf2"}))
        << "a bank that a later one would replace at once is not given to the synthesizer";
    EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), "soundfont9.sf2");
    // Row 5's table is General MIDI, so the catalogue follows the request that actually plays.
    EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(ProgramTable::generalMidi));
    ASSERT_EQ(unit->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load),
              foundation::noErr);
    EXPECT_FALSE(load.reading);
    EXPECT_EQ(load.status, foundation::noErr);
}

// A bank a later choice overtook while it waited for the worker is still read, so that a damaged one is said; once
// the program ends (its file work called off) it is not read at all, since nobody hears it, while the last choice
// still is.
TEST_F(SoundSetChoice, AnOvertakenBankIsLeftUnreadOnlyOnceTheFileWorkIsCalledOff) {
    const std::filesystem::path damaged = folder.path() / "damaged.sf2";
    // The file is given content that is not a usable bank, so reading it gives an error status
    // instead of a playable bank.
    std::ofstream(damaged) << "RIFF and nothing a bank holds";
    // The same three requests are run twice: once with file work live and once with it called off
    // before the worker is released.
    for (const bool calledOff : {false, true}) {
        std::vector<std::string> ended;
        testsupport::HeldFileWorker busy;
        request(*unit, {2, {}, noting(ended, "row 2")});
        request(*unit, {std::nullopt, damaged, noting(ended, "file")});
        request(*unit, {5, {}, noting(ended, "row 5")});
        // Calling off before the release means the overtaken damaged file is never read, so its
        // note has no "refused"; when live it is read and refused, yet it is still marked
        // overtaken.
        if (calledOff) filework::callOff();
        busy.release();
        finishFileWork();
        const std::string second = calledOff ? "file damaged.sf2 overtaken" : "file refused damaged.sf2 overtaken";
        EXPECT_EQ(ended, (std::vector<std::string>{"row 2 soundfont1.sf2 overtaken", second, "row 5 soundfont9.sf2"}))
            << (calledOff ? "called off" : "live");
        EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), "soundfont9.sf2");
    }
}

// Requests and direct choices (the sound-set option, the bank-file property) are one line of choices: whatever the
// order, the last one made plays with its table, and a request read while a later choice was made never plays.
TEST_F(SoundSetChoice, TheLastChoiceMadePlaysWhetherAskedForWithoutWaitingOrDirectly) {
    // The resources folder is taken from the bank the fixture's allocation left playing.
    const std::filesystem::path resources = synthUnit(*unit).soundBankPath().parent_path();
    const std::filesystem::path bankFile = resources / "soundfont7.sf2";
    using Step = std::function<void(OrvoTunedeck_AudioUnit&, std::vector<std::string>&)>;
    const Step requestRow2 = [](OrvoTunedeck_AudioUnit& u, std::vector<std::string>& e) {
        request(u, {2, {}, noting(e, "row 2")});
    };
    const Step requestRow4 = [](OrvoTunedeck_AudioUnit& u, std::vector<std::string>& e) {
        request(u, {4, {}, noting(e, "row 4")});
    };
    const Step chooseRow5 = [](OrvoTunedeck_AudioUnit& u, std::vector<std::string>&) {
        u.setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 5.0f);
    };
    const Step giveFile = [&bankFile](OrvoTunedeck_AudioUnit& u, std::vector<std::string>&) {
        EXPECT_EQ(u.setProperty(kMusicDeviceProperty_SoundBankURL, kAudioUnitScope_Global, 0, &bankFile,
                                sizeof bankFile),
                  foundation::noErr);
    };
    // Steps run while the worker is held; ended is the expected list of request outcomes, and
    // plays and table are what must play and be listed afterwards.
    struct Case {
        const char* name;
        std::vector<Step> steps;  // made while the file worker is held
        std::vector<std::string> ended;
        const char* plays;
        ProgramTable table;
    };
    // In the third case, row 5 chosen directly overtakes row 2, and the row 4 request made after
    // it is the last choice, so soundfont7.sf2 plays with the GS table; in the fourth, the request
    // follows the direct choice and wins.
    const std::vector<Case> cases = {
        {"a set chosen while a request waits", {requestRow2, chooseRow5}, {"row 2 soundfont1.sf2 overtaken"},
         "soundfont9.sf2", ProgramTable::generalMidi},
        {"a bank file given while a request waits", {requestRow2, giveFile}, {"row 2 soundfont1.sf2 overtaken"},
         "soundfont7.sf2", ProgramTable::generalMidi},
        {"a request after a direct choice", {requestRow2, chooseRow5, requestRow4},
         {"row 2 soundfont1.sf2 overtaken", "row 4 soundfont7.sf2"}, "soundfont7.sf2", ProgramTable::gs},
        {"a direct choice before the request", {chooseRow5, requestRow2}, {"row 2 soundfont1.sf2"},
         "soundfont1.sf2", ProgramTable::xg},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // Every case starts from row 0, so a case whose outcome equals the previous case's outcome
        // still has to change the bank.
        unit->setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 0.0f);
        std::vector<std::string> ended;
        {
            testsupport::HeldFileWorker held;
            for (const Step& step : one.steps) step(*unit, ended);
            // Draining while the worker is still held lets the direct choices take effect, while
            // queued reads stay unfinished.
            dispatch::MainQueue::shared().drain();
            EXPECT_TRUE(ended.empty()) << "nothing read away ends while the worker is held";
        }
        finishFileWork();
        EXPECT_EQ(ended, one.ended);
        EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), one.plays);
        EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(one.table));
        SoundBankLoad load;
        ASSERT_EQ(unit->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0, &load, sizeof load),
                  foundation::noErr);
        // The load property must end up naming the bank that plays, with no error and no read
        // still in progress.
        EXPECT_EQ(load.bank.filename(), one.plays) << "hosts are told of the bank that plays";
        EXPECT_EQ(load.status, foundation::noErr);
        EXPECT_FALSE(load.reading);
    }
}

TEST_F(SoundSetChoice, AUnitGoneBeforeItsBankIsReadEndsNoRequest) {
    bool ended = false;
    {
        testsupport::HeldFileWorker busy;
        // The callback only sets a flag, so it reveals whether a request's ending ran after its
        // unit was gone.
        request(*unit, {2, {}, [&ended](const SoundBankLoad&) { ended = true; }});
        dispatch::MainQueue::shared().drain();
        // The unit is destroyed while its read is still held behind the worker; the read then
        // finishes with no unit left to end the request.
        unit.reset();
    }
    finishFileWork();
    EXPECT_FALSE(ended);
}

TEST_F(SoundSetChoice, HostParameterEventsReachTheOption) {
    AURenderEvent event{};
    event.parameter.eventType = AURenderEventParameter;
    event.parameter.eventSampleTime = 0;
    event.parameter.parameterAddress = OrvoTunedeck_AudioUnit::kSoundSetOption;
    event.parameter.value = 2.0f;
    // The parameter event, set at sample 0 in the render's event list, changes the option just as
    // setParameter does; the drain lets the choice take effect.
    render(0, &event);
    dispatch::MainQueue::shared().drain();
    EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), "soundfont1.sf2");
    EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(ProgramTable::xg));
}

TEST_F(SoundSetChoice, BankNumbersAndFilesComeWithTheGeneralMidiTable) {
    // No drain follows, so loading by number takes effect before the call returns and always uses
    // the General MIDI table.
    unit->loadSoundfontNumber(7);
    EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), "soundfont7.sf2");
    EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(ProgramTable::generalMidi));

    // After switching with loadSoundfontMode, loading the same bank path by URL still leaves the
    // General MIDI table.
    unit->loadSoundfontMode("02");
    const auto bank = synthUnit(*unit).soundBankPath();
    unit->loadSoundfontURL(bank);
    EXPECT_EQ(synthUnit(*unit).soundBankPath(), bank);
    EXPECT_EQ(unit->soundfontprograms()->programs, tableRows(ProgramTable::generalMidi));
    // Neither loader records the bank in getSoundfont, and getSynth returns the synth's midiSynth.
    EXPECT_FALSE(unit->getSoundfont()) << "the loaders do not store the bank file";
    EXPECT_EQ(unit->getSynth(), unit->synth()->midiSynth);
}

// Only a unit with no bank chosen before allocation loads the default; an earlier choice by set
// row or by bank number is kept and is not loaded again.
TEST_F(SoundSetChoice, AllocatingKeepsABankChosenBeforeAndLoadsTheDefaultOnlyWithoutOne) {
    struct Case {
        const char* name;
        void (*choose)(OrvoTunedeck_AudioUnit&);
        const char* bankFile;
        long loadsOnAllocation;
    };
    const Case cases[] = {
        {"nothing chosen", [](OrvoTunedeck_AudioUnit&) {}, "gs_instruments.dls", 1},
        {"sound set row 2",
         [](OrvoTunedeck_AudioUnit& fresh) { fresh.setParameter(OrvoTunedeck_AudioUnit::kSoundSetOption, 2.0f); },
         "soundfont1.sf2", 0},
        {"bank number 7", [](OrvoTunedeck_AudioUnit& fresh) { fresh.loadSoundfontNumber(7); }, "soundfont7.sf2", 0},
    };
    for (const Case& c : cases) {
        // Assigning the shared_ptr releases the previous case's unit; the new one gets only its
        // frame limit before the choice, without the fixture's output format or MIDI output.
        unit = std::make_shared<OrvoTunedeck_AudioUnit>();
        unit->setMaximumFramesToRender(kFrames);
        c.choose(*unit);
        dispatch::MainQueue::shared().drain();
        foundation::LogCapture capture;
        allocate();
        EXPECT_EQ(synthUnit(*unit).soundBankPath().filename(), c.bankFile) << c.name;
        const auto lines = capture.lines();
        // Each counted line is one bank loaded during allocation: 1 for the default bank when
        // nothing was chosen, 0 otherwise.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("was successfully loaded") !=
                                                                     std::string::npos; }),
                  c.loadsOnAllocation)
            << c.name << ": allocating loads a bank only when none was chosen";
    }
}

}  // namespace
}  // namespace unit_test
