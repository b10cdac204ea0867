// Songs chosen in the instrument's view: a long one is read away from the main queue while the song before plays on
// and the panel names the new one as loading; the song chosen last is the one that plays, whatever order the reads
// end in; a file that cannot be played is refused with an alert and the song before stays, or the next song of the
// selection plays when the song before ended during the read; each song is read once.

#include "tests/Orvo_Tunedeck_Extension/controller/ViewControllerFixture.h"

#include "platform/ui/AlertController.h"
#include "shared/globals/FileWork.h"
#include "tests/support/FileOpens.h"
#include "tests/support/HeldFileWorker.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/SmallMidiFile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Long enough (160 KB) to go to the reader, short enough to read quickly.
constexpr std::size_t kLongNotes = 20000;
// A whole MIDI file whose one track holds nothing but its end.
const std::string kOnlyTheEnd("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xFF\x2F\0", 26);

class ViewControllerFileLoad : public ShownViewControllerFixture {
protected:
    void SetUp() override {
        ShownViewControllerFixture::SetUp();
        write("long a.mid", testsupport::longMidiFile(kLongNotes));
        write("long b.mid", testsupport::longMidiFile(kLongNotes + 1));
        write("short.mid", testsupport::smallMidiFile("short"));
        write("bad.mid", "not a MIDI file\n");
        const std::string small = testsupport::smallMidiFile("cut");
        write("cut.mid", small.substr(0, small.size() - 4));
        // Two notes with an undefined status byte between them.
        const std::string track("\x00\x90\x3C\x64\x00\xF4\x60\x80\x3C\x00\x00\x90\x3E\x64\x60\x80\x3E\x00"
                                "\x00\xFF\x2F\x00",
                                22);
        write("damaged.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0", 21) +
                                 static_cast<char>(track.size()) + track);
        write("empty.mid", kOnlyTheEnd);
        // Too long to be read at once, and refused once read: text alone, and no MIDI file at all.
        write("long text.mid", longTextSong());
        write("long bad.mid", std::string(2 * filework::kQuickBytes, 'x'));
    }

    // A song of one track holding text events alone, longer than a quick read.
    static std::string longTextSong() {
        std::string track;
        while (track.size() <= filework::kQuickBytes) track += std::string("\x00\xFF\x01\x04text", 8);
        track += std::string("\x00\xFF\x2F\x00", 4);
        std::string length(4, '\0');
        for (std::size_t i = 0; i < 4; ++i) length[i] = static_cast<char>(track.size() >> (24 - 8 * i));
        return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + length + track;
    }

    std::string path(const std::string& name) const { return (folder.path() / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string shownFile() const { return controller->tunedeckView->baseClass.valueLabelFile; }
    ui::AlertController* alert() const {
        return dynamic_cast<ui::AlertController*>(controller->presentedViewController());
    }
};

TEST_F(ViewControllerFileLoad, ALongSongIsReadAwayWhileTheSongBeforePlaysAndThePanelNamesItAsLoading) {
    const std::optional<std::string> before = unit->getCurrentFile();
    ASSERT_TRUE(before);
    ASSERT_TRUE(unit->sequencer()->isPlaying());

    controller->onMIDIFileSelect(0, path("long a.mid"));
    EXPECT_TRUE(controller->isLoadingFile());
    EXPECT_EQ(shownFile(), "Loading long a.mid …");
    EXPECT_EQ(unit->getCurrentFile(), before);
    render();
    tick();
    EXPECT_TRUE(unit->sequencer()->isPlaying()) << "the song before plays on";

    testsupport::finishFileWork();
    EXPECT_FALSE(controller->isLoadingFile());
    EXPECT_EQ(unit->getCurrentFile(), path("long a.mid"));
    EXPECT_EQ(shownFile(), "long a.mid");
    render();
    tick();
    EXPECT_TRUE(unit->sequencer()->isPlaying());
    EXPECT_GE(unit->sequencer()->getEventList().size(), 2 * kLongNotes);
}

TEST_F(ViewControllerFileLoad, TheFileChosenLastWinsWhateverOrderTheReadsEndIn) {
    struct Case {
        std::vector<std::string> chosen;
        // The file that plays at the end; none: the song before.
        std::optional<std::string> plays;
        // The file named in an alert, if any.
        std::optional<std::string> refused;
    };
    const std::vector<Case> cases = {
        {{"long a.mid"}, "long a.mid", std::nullopt},
        {{"long a.mid", "long b.mid"}, "long b.mid", std::nullopt},
        {{"long a.mid", "short.mid"}, "short.mid", std::nullopt},
        {{"short.mid", "long b.mid"}, "long b.mid", std::nullopt},
        {{"long a.mid", "long b.mid", "long a.mid"}, "long a.mid", std::nullopt},
        {{"long a.mid", "bad.mid"}, std::nullopt, "bad.mid"},
        {{"bad.mid", "long b.mid"}, "long b.mid", "bad.mid"},
    };
    for (const Case& one : cases) {
        std::string trace;
        for (const std::string& name : one.chosen) trace += name + "; ";
        SCOPED_TRACE(trace);
        controller->loadFile(controller->resourcesPath + "/MIDI/Test/Drum Keys.mid");
        ASSERT_FALSE(controller->isLoadingFile());
        const std::optional<std::string> before = unit->getCurrentFile();

        for (const std::string& name : one.chosen) controller->onMIDIFileSelect(0, path(name));
        testsupport::finishFileWork();

        EXPECT_FALSE(controller->isLoadingFile());
        const std::string playing = one.plays ? path(*one.plays) : *before;
        EXPECT_EQ(unit->getCurrentFile(), playing);
        EXPECT_EQ(shownFile(), fs::path(playing).filename().string());
        if (one.refused) {
            ASSERT_NE(alert(), nullptr);
            EXPECT_NE(alert()->message().find("'" + *one.refused + "' is not a standard MIDI file"), std::string::npos)
                << alert()->message();
        } else {
            EXPECT_EQ(alert(), nullptr);
        }
        if (alert()) alert()->tapAction("OK");
        queue().drain();
    }
}

// A tapped song is read once, and what its check loaded is what plays: a file cut short or damaged plays as far as it
// is whole without an alert; one that cannot be played is refused.
TEST_F(ViewControllerFileLoad, EachTappedSongIsReadOnceAndWhatItsCheckLoadedPlays) {
    const struct {
        const char* name;
        bool plays;
    } cases[] = {{"short.mid", true}, {"long a.mid", true}, {"cut.mid", true}, {"damaged.mid", true},
                 {"bad.mid", false}, {"empty.mid", false}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        controller->loadFile(controller->resourcesPath + "/MIDI/Test/Drum Keys.mid");
        testsupport::finishFileWork();
        const std::optional<std::string> before = unit->getCurrentFile();
        testsupport::FileOpens opens({path(one.name)});
        ASSERT_TRUE(opens.watching());
        controller->onMIDIFileSelect(0, path(one.name));
        testsupport::finishFileWork();
        EXPECT_EQ(opens.of(path(one.name)), 1);
        EXPECT_EQ(unit->getCurrentFile(), one.plays ? path(one.name) : before);
        EXPECT_EQ(alert() != nullptr, !one.plays);
        if (alert()) alert()->tapAction("OK");
        queue().drain();
    }
}

// The selection the window goes on with after each song: a song of it that cannot be played is named in an alert,
// with the next song of the selection, which plays; it is not drawn again. With nothing playable left, the alert
// says so and the song before stays.
TEST_F(ViewControllerFileLoad, ASongOfTheSelectionThatCannotBePlayedIsNamedAndTheNextOnePlays) {
    const fs::path selection = folder.path() / "MIDI/Selection";
    fs::create_directories(selection);
    for (const char* empty : {"a empty.mid", "c empty.mid"})
        std::ofstream(selection / empty, std::ios::binary) << kOnlyTheEnd;
    std::ofstream(selection / "b next.mid", std::ios::binary) << testsupport::smallMidiFile("next");
    const std::string before = controller->resourcesPath + "/MIDI/Test/Drum Keys.mid";
    controller->resourcesPath = folder.path().string();
    const struct {
        const char* name;
        std::vector<std::string> files;  // the first is drawn first
        std::optional<std::string> plays;  // none: the song before stays
        const char* instead;
    } cases[] = {
        {"the next song", {"a empty.mid", "b next.mid"}, "b next.mid", "The next song of the selection plays instead."},
        {"nothing left", {"c empty.mid", "a empty.mid"}, std::nullopt, "No other song of the selection can be played."},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        controller->loadFile(before);
        testsupport::finishFileWork();
        ASSERT_EQ(unit->getCurrentFile(), before);
        controller->filelist = one.files;
        pick = 0;
        controller->loadSelectedFile();
        testsupport::finishFileWork();
        EXPECT_EQ(unit->getCurrentFile(), one.plays ? (selection / *one.plays).string() : before);
        ASSERT_NE(alert(), nullptr);
        const std::string drawn = "'" + one.files.front() + "' has nothing to play";
        EXPECT_NE(alert()->message().find(drawn), std::string::npos) << alert()->message();
        EXPECT_NE(alert()->message().find(one.instead), std::string::npos) << alert()->message();
        alert()->tapAction("OK");
        queue().drain();
    }
}

// The song before ends while a song the user chose is still being read: should the chosen song be refused, the next
// song of the selection plays (the alert says so), unless the user moved the player since the end; a song that loads
// plays, and the selection waits for its end.
TEST_F(ViewControllerFileLoad, ASongsEndDuringAReadIsActedOnWhenTheReadEnds) {
    const fs::path selection = folder.path() / "MIDI/Selection";
    fs::create_directories(selection);
    std::ofstream(selection / "next.mid", std::ios::binary) << testsupport::smallMidiFile("next");
    const std::string before = controller->resourcesPath + "/MIDI/Test/Drum Keys.mid";
    const std::string next = (selection / "next.mid").string();
    controller->resourcesPath = folder.path().string();
    controller->filelist = {"next.mid"};
    const struct {
        const char* chosen;
        bool playedAgain;  // the user starts the song before again after its end, during the read
        std::string plays;
        const char* alert;  // what the alert says, if any
    } cases[] = {
        {"long text.mid", false, next,
         "'long text.mid' has nothing to play: its tracks hold no notes or other MIDI messages."},
        {"long bad.mid", false, next, "'long bad.mid' is not a standard MIDI file."},
        {"long text.mid", true, before, "The song before stays loaded."},
        {"long a.mid", false, path("long a.mid"), nullptr},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(std::string(one.chosen) + (one.playedAgain ? ", played again" : ""));
        controller->loadFile(before);
        testsupport::finishFileWork();
        ASSERT_EQ(unit->getCurrentFile(), before);
        {
            testsupport::HeldFileWorker held;
            controller->onMIDIFileSelect(0, path(one.chosen));
            ASSERT_TRUE(controller->isLoadingFile());
            controller->sequencerComplete();
            if (one.playedAgain) controller->onButtonPlay();
            EXPECT_EQ(unit->getCurrentFile(), before) << "nothing is drawn while the read runs";
        }
        testsupport::finishFileWork();
        EXPECT_EQ(unit->getCurrentFile(), one.plays);
        EXPECT_TRUE(unit->sequencer()->isPlaying());
        EXPECT_EQ(alert() != nullptr, one.alert != nullptr);
        if (!alert()) continue;
        EXPECT_NE(alert()->message().find(one.alert), std::string::npos) << alert()->message();
        if (one.plays == next)
            EXPECT_NE(alert()->message().find("The next song of the selection plays instead."), std::string::npos)
                << alert()->message();
        alert()->tapAction("OK");
        queue().drain();
    }
}

}  // namespace
