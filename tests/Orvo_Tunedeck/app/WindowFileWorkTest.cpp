// The window while the file worker reads a sound bank: a damaged bank named on the command line waits on a held
// worker while a set is chosen, and a large bank chosen in the window is read while the window goes on drawing. The
// settings' lock held by another program: the choice is written by the worker, not waited for in the window.

#include "tests/Orvo_Tunedeck/app/InstrumentWindowFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/SoundSetRecorder.h"
#include "platform/audiounit/AUUnitProperties.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "shared/audiounitbase/SoundBankLoad.h"
#include "shared/globals/FileWork.h"
#include "tests/support/HeldFileWorker.h"
#include "tests/support/StoppedLockHolder.h"
#include "tools/soundbank/sf2_writer.h"

namespace {

using namespace windowtests;
namespace fs = std::filesystem;

// Names the bank's preset data as no chunk is, which a reader refuses once it comes to it.
void damagePresets(std::vector<uint8_t>& bank) {
    const std::size_t presets = sf2::find_chunk(bank, "pdta");
    ASSERT_NE(presets, std::string::npos);
    std::copy_n("xxxx", 4, bank.begin() + static_cast<std::ptrdiff_t>(presets));
}

void writeBank(const fs::path& file, const std::vector<uint8_t>& bank) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
}

// A damaged bank named on the command line, large enough to be read by the file worker: alone, it is refused and set
// 0 plays instead; with a set chosen in the window while it is read, that set plays and is remembered, and the refusal
// is said without a fall-back to set 0 over the user's choice.
TEST_F(InstrumentWindow, ADamagedCommandLineBankFallsBackToSetZeroOnlyWhenNothingWasChosenSince) {
    const std::filesystem::path bank = folder.path() / "damaged.sf2";
    std::vector<uint8_t> bytes =
        sf2::looped_sample_bank(sf2::looped_sample("Damaged", sf2::sine_wave(64, 2000), 64, 60)).bytes();
    ASSERT_NO_FATAL_FAILURE(damagePresets(bytes));
    writeBank(bank, bytes);
    ASSERT_FALSE(filework::isQuick(bank)) << "the bank is read by the file worker";
    const std::string refused = "the sound bank '" + bank.string() + "' could not be loaded";
    struct Case {
        const char* name;
        std::optional<int64_t> chosenMeanwhile;  // through the configuration screen's switch
        int64_t plays;
        const char* bankFile;
        std::optional<int> remembered;
        std::string said;
    };
    const Case cases[] = {
        {"nothing chosen", std::nullopt, 0, "gs_instruments.dls", std::nullopt,
         refused + ": its content is damaged or of a kind this program does not read; sound set 0 plays instead"},
        {"set 3 chosen while the bank is read", 3, 3, "soundfont6.sf2", 3,
         refused + ": its content is damaged or of a kind this program does not read"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        PersistentAppData store(kDomain, folder.path() / one.name);
        const auto hub = std::make_shared<ViewController>();
        std::vector<InputProblem> problems;
        hub->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
        hub->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        queue().drain();
        {
            testsupport::HeldFileWorker held;
            startWithSound(*hub, SoundChoice{.soundSet = std::nullopt, .soundfont = bank}, store);
            if (one.chosenMeanwhile) hub->onSoundsetSelected(*one.chosenMeanwhile);
            queue().drain();
        }
        ASSERT_NO_FATAL_FAILURE(waitForFileWork(*hub));
        EXPECT_EQ(hub->loadedSoundset(), one.plays);
        EXPECT_EQ(rememberedSoundSet(store), one.remembered) << "the settings remember what plays";
        SoundBankLoad played;
        ASSERT_EQ(hub->player->instrument->audioUnit0->getProperty(kSoundBankLoadProperty, kAudioUnitScope_Global, 0,
                                                                    &played, sizeof played),
                  foundation::noErr);
        EXPECT_EQ(played.bank.filename(), one.bankFile);
        EXPECT_EQ(played.status, foundation::noErr);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems.front().line, one.said);
        MIDIConnection::shared().setDelegate(nullptr);
        queue().drain();
    }
}

// A sound set whose bank is large (40 MB of samples, made here in place of set 3's bank) is chosen in the window: the
// bank is named as loading beside the buttons while the main queue keeps running the tasks given to it, never held
// up for more than a small part of the bank's read; then the set plays, or, for the same bank damaged, is refused with the
// alert as a missing bank is, the set before playing on.
TEST_F(InstrumentWindow, TheWindowGoesOnWhileALargeBankLoads) {
    constexpr int kPeriod = 64;
    constexpr int kPeriods = 20'000'000 / kPeriod;
    const fs::path bankFile = folder.path() / "resources" / "soundfont6.sf2";
    std::vector<uint8_t> bytes =
        sf2::looped_sample_bank(sf2::looped_sample("Large", sf2::sine_wave(kPeriod, kPeriods), kPeriod, 60)).bytes();
    struct Case {
        const char* what;
        bool damaged;  // the preset data's chunk named as no chunk is
    };
    for (const Case& one : {Case{"a large bank", false}, Case{"a large bank damaged", true}}) {
        SCOPED_TRACE(one.what);
        if (one.damaged) ASSERT_NO_FATAL_FAILURE(damagePresets(bytes));
        fs::remove(bankFile);
        writeBank(bankFile, bytes);
        // Each run starts from set 0, with no set remembered.
        PersistentAppData store(kDomain, folder.path() / one.what);
        ProgramRun run(SoundChoice{}, store);
        ui::GtkWindowHost& host = run.show();
        settle(host);

        MainQueueProbe probe;
        // The file worker is busy with other work when the set is chosen: the bank waits its turn while the window
        // closes the configuration screen and draws itself again, and is read from the moment the worker is free.
        testsupport::HeldFileWorker otherWork;
        ASSERT_NO_FATAL_FAILURE(tapSoundSetSwitch(host, *run.screen, 3));
        settle(host);
        ASSERT_TRUE(run.hub->isLoadingBank());
        const bool namedAsLoading = !run.screen->bankReading->isHidden() &&
                                    run.screen->bankReading->text() == "Loading soundfont6.sf2 …";
        if (namedAsLoading) keepPicture(host, std::string("bank-loading-") + (one.damaged ? "damaged" : "good"));
        const Clock::time_point chosen = Clock::now();
        otherWork.release();
        testsupport::pollUntil([&] { return !run.hub->isLoadingBank(); }, std::chrono::minutes(10), [&] {
            if (!probe.turn(host)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const Clock::duration load = Clock::now() - chosen;
        ASSERT_FALSE(run.hub->isLoadingBank()) << "the bank did not load";
        settle(host);
        EXPECT_TRUE(namedAsLoading) << run.screen->bankReading->text();
        EXPECT_TRUE(run.screen->bankReading->isHidden()) << "the line goes once the bank is loaded";

        const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        std::printf("bank load %.3f s, longest step of the main thread %.3f s\n", seconds(load),
                    seconds(probe.longestStep()));
        // A damaged bank is refused as soon as its reader meets the fault, too soon to measure the window by.
        if (!one.damaged) probe.expectLiveThrough(load);

        auto* alert = dynamic_cast<ui::AlertController*>(run.screen->presentedViewController());
        if (one.damaged) {
            ASSERT_NE(alert, nullptr) << "no alert in the window";
            EXPECT_NE(alert->message().find("'soundfont6.sf2' of sound set 3 could not be loaded"), std::string::npos)
                << alert->message();
            alert->dismiss(false);
            EXPECT_EQ(run.hub->loadedSoundset(), 0);
        } else {
            EXPECT_EQ(alert, nullptr) << alert->message();
            EXPECT_EQ(run.hub->loadedSoundset(), 3);
            SoundBankLoad played;
            ASSERT_EQ(run.hub->player->instrument->audioUnit0->getProperty(kSoundBankLoadProperty,
                                                                           kAudioUnitScope_Global, 0, &played,
                                                                           sizeof played),
                      foundation::noErr);
            EXPECT_EQ(played.bank, bankFile);
            EXPECT_EQ(played.status, foundation::noErr);
        }
        EXPECT_EQ(run.shownRow(), run.hub->loadedSoundset());
        host.close();
    }
}

// A hub of its own that started on a settings store remembering set 1, its file problems gathered, then another
// program holding the store's lock while stopped.
class HeldSettingsLock : public InstrumentWindow {
protected:
    void SetUp() override {
        InstrumentWindow::SetUp();
        if (IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(rememberSoundSet(store, 1, error)) << error;
        chooser->onFileProblem = [this](const InputProblem& problem) { problems.push_back(problem); };
        chooser->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        queue().drain();
        startWithSound(*chooser, SoundChoice{.soundSet = 0, .soundfont = std::nullopt}, store);
        queue().drain();
        problems.clear();
        holder.emplace(settings / (std::string(".") + kDomain + ".plist.lock"));
        ASSERT_TRUE(holder->holds());
    }
    void TearDown() override {
        MIDIConnection::shared().setDelegate(nullptr);
        queue().drain();
        chooser.reset();
        holder.reset();
        InstrumentWindow::TearDown();
    }

    const fs::path settings = folder.path() / "settings";
    PersistentAppData store{kDomain, settings};
    std::shared_ptr<ViewController> chooser = std::make_shared<ViewController>();
    std::vector<InputProblem> problems;
    std::optional<testsupport::StoppedLockHolder> holder;
};

// Another program holds the settings' lock while stopped: a sound set chosen in the window is not waited for on the
// main queue but handed to the file worker, with every choice made while one waits there, in order; once the lock is
// let go the last one chosen is remembered, and from then on a choice is remembered at once again.
TEST_F(HeldSettingsLock, ASoundSetChosenWhileAnotherProgramHoldsTheSettingsLockIsRememberedByTheFileWorker) {
    chooser->onSoundsetChosen(3);
    chooser->onSoundsetChosen(4);
    EXPECT_TRUE(problems.empty()) << "the main queue waited for the lock: " << problems.front().line;
    EXPECT_EQ(rememberedSoundSet(store), 1) << "written past the lock";
    holder->release();
    ASSERT_TRUE(testsupport::finishFileWork());
    EXPECT_EQ(rememberedSoundSet(store), 4);
    chooser->onSoundsetChosen(5);
    EXPECT_EQ(rememberedSoundSet(store), 5);
    EXPECT_TRUE(problems.empty()) << problems.front().line;
}

// The window closing while choices wait for the settings' lock, which another program holds: the close calls the
// wait off (it ends as a stop request, not after the wait's limit), no earlier choice is written in its place, and
// the last choice is said not to be remembered.
TEST_F(HeldSettingsLock, ACloseCallsOffTheWaitForTheSettingsLockAndSaysTheLastChoiceIsNotRemembered) {
    for (const int64_t row : {3, 4, 2}) chooser->onSoundsetChosen(row);
    filework::callOff();
    ASSERT_TRUE(testsupport::finishFileWork());
    holder->release();
    EXPECT_EQ(rememberedSoundSet(store), 1);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].line.find("sound set 2 plays, but the next start will not know it"), std::string::npos)
        << problems[0].line;
    EXPECT_NE(problems[0].line.find("was ended by a stop request"), std::string::npos) << problems[0].line;
}

// The window closing while choices wait for the settings' lock: the close calls the waits off without a word, and
// the choice that plays once the worker's work is back (set 5, whose bank was read behind the wait) is written if the
// lock is free by then, else said not to be kept; no earlier choice is written or said.
TEST_F(HeldSettingsLock, AClosingWindowKeepsOrNamesOnlyTheSetThatPlaysOnceTheWorkerIsDone) {
    struct Case {
        const char* name;
        bool releasedBeforeTheEnd;
        std::optional<int> remembered;
        std::size_t said;  // sentences naming set 5, the only ones
    };
    const Case cases[] = {
        {"the lock held to the end", false, 1, 1},
        {"the lock let go before the end", true, 5, 0},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        if (!holder->holds()) holder.emplace(settings / (std::string(".") + kDomain + ".plist.lock"));
        std::vector<std::string> said;
        const auto recorder =
            std::make_shared<SoundSetRecorder>(store, [&said](const std::string& line) { said.push_back(line); });
        for (const int64_t row : {3, 4}) recorder->remember(row);
        recorder->close();
        filework::callOff();
        ASSERT_TRUE(testsupport::finishFileWork());
        recorder->remember(5);
        if (one.releasedBeforeTheEnd) holder->release();
        recorder->finish();
        EXPECT_EQ(rememberedSoundSet(store), one.remembered);
        EXPECT_EQ(said.size(), one.said);
        for (const std::string& line : said)
            EXPECT_TRUE(line.starts_with("sound set 5 plays, but the next start will not know it: ")) << line;
    }
}

}  // namespace
