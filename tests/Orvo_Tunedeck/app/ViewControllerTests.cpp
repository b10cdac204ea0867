// The main view controller's files (default document, picked and opened MIDI files) and its sound-set write, with
// the built instrument module; the sound-set table.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Orvo_Tunedeck/app/AppDelegate.h"
#include "Orvo_Tunedeck/app/SceneDelegate.h"
#include "Orvo_Tunedeck/app/ViewController.h"
#include "Orvo_Tunedeck/configuration/SoundfontsTableView.h"
#include "Orvo_Tunedeck/midi/MIDIConnection.h"
#include "platform/audioengine/AudioSession.h"
#include "platform/audioengine/ManualRenderingOutput.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldFileWorker.h"
#include "tests/support/LongMidiFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/StoppedLockHolder.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

using testsupport::writeFile;

using testsupport::readFile;

// Counts whole-line matches only, so a message logged with any extra prefix or different wording
// is not counted, and an equality with 1 fails if the line was logged twice.
long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// Each test gets a fresh temporary folder with Resources, Documents and Outside paths under it.
// Environment variables point the program's resource and documents lookups there. A log capture is
// read only after the main queue has been drained.
class MainViewController : public ::testing::Test {
protected:
    void SetUp() override {
        resources = folder.path() / "Resources";
        documents = folder.path() / "Documents";
        outside = folder.path() / "Outside";
        // Only Resources gets a file up front; Documents is left for the controller to make and
        // fill with the default document when it loads.
        writeFile(resources / "default.mid", testsupport::smallMidiFile("default"));
        // These are set before any load, so a controller built by the test reads these folders.
        environment.set("TUNEDECK_RESOURCES", resources.string());
        environment.set("TUNEDECK_DOCUMENTS", documents.string());
        // A function-local static runs its lambda once per process, so the build's audio module
        // folder is added to the shared registry by the first test only, however many tests run.
        static const bool searched = [] {
            AudioComponentRegistry::shared().addSearchFolder(buildpaths::audioModules());
            return true;
        }();
        (void)searched;
    }
    void TearDown() override {
        // Clearing the MIDI delegate and then draining makes blocks queued by this test run now,
        // before the fixture's folder and environment go away.
        MIDIConnection::shared().setDelegate(nullptr);
        dispatch::MainQueue::shared().drain();
    }

    // Builds a controller the way the platform would: viewDidLoad with a manual rendering output
    // at 48000 Hz. A drain follows, so work the load posted to the main queue has run before the
    // test checks files or logs.
    std::shared_ptr<ViewController> load() {
        auto controller = std::make_shared<ViewController>();
        controller->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
        dispatch::MainQueue::shared().drain();
        return controller;
    }
    // The drain comes first, so lines logged by still-queued blocks are part of the returned
    // snapshot.
    std::vector<std::string> lines() {
        dispatch::MainQueue::shared().drain();
        return log.lines();
    }

    testsupport::TestFolder folder;
    testsupport::ScopedEnvironment environment;
    foundation::LogCapture log;
    fs::path resources, documents, outside;
};

// The first load copies the resource default into Documents. The second load must find the user's
// edited file, leave it as it is, and log exactly once that it already existed.
TEST_F(MainViewController, ProvidesTheDefaultDocumentOnceAndNeverOverwritesIt) {
    auto first = load();
    EXPECT_EQ(currentViewController(), first.get());
    EXPECT_EQ(first->documentsPath, documents.string());
    EXPECT_EQ(readFile(documents / "default.mid"), testsupport::smallMidiFile("default"));
    // The delegate is cleared and the first controller released before the second load, so the
    // second controller is the only one alive when it provides documents.
    MIDIConnection::shared().setDelegate(nullptr);
    first.reset();

    writeFile(documents / "default.mid", "edited by the user");
    log.clear();
    const auto second = load();
    EXPECT_EQ(count(lines(), "ViewController::provideDefaultDocuments(): The default document already existed."), 1);
    EXPECT_EQ(readFile(documents / "default.mid"), "edited by the user");
}

TEST_F(MainViewController, MissingDefaultResourceIsReported) {
    fs::remove(resources / "default.mid");
    const auto controller = load();
    EXPECT_EQ(count(lines(), "ViewController::provideDefaultDocuments(): ERROR: Missing resource file 'default.mid'."),
              1);
    // No partial or empty default document is made when the resource is missing.
    EXPECT_FALSE(fs::exists(documents / "default.mid"));
}

// Of seven paths, the four with MIDI or karaoke names in any letter case are copied under their
// own names. notes.txt is skipped for its type, and folder.mid is skipped as a subfolder despite
// its name. The inner file is not brought in, and taken.mid arrives as "taken 2.mid" beside the
// file already there.
TEST_F(MainViewController, PickedFilesAreCopiedByTypeWithoutOverwriting) {
    const auto controller = load();
    for (const char* name : {"song.MID", "song.midi", "karaoke.kar", "notes.txt", "taken.mid", "last.mid"})
        writeFile(outside / name, testsupport::smallMidiFile(std::string("picked ") + name));
    writeFile(documents / "taken.mid", testsupport::smallMidiFile("already here"));
    fs::create_directories(outside / "folder.mid");
    writeFile(outside / "folder.mid" / "inner.mid", "inner");
    log.clear();

    // All seven go in one call; last.mid comes after the skipped and renamed entries, so its copy
    // shows a skip or rename does not end the loop.
    controller->documentPicker(std::vector<fs::path>{outside / "song.MID", outside / "song.midi",
                                                     outside / "karaoke.kar", outside / "notes.txt",
                                                     outside / "folder.mid", outside / "taken.mid",
                                                     outside / "last.mid"});
    const auto logged = lines();
    for (const char* name : {"song.MID", "song.midi", "karaoke.kar", "last.mid"})
        EXPECT_EQ(readFile(documents / name), testsupport::smallMidiFile(std::string("picked ") + name)) << name;
    EXPECT_FALSE(fs::exists(documents / "notes.txt"));
    EXPECT_FALSE(fs::exists(documents / "folder.mid"));
    EXPECT_FALSE(fs::exists(documents / "inner.mid"));
    EXPECT_EQ(readFile(documents / "taken.mid"), testsupport::smallMidiFile("already here"));
    EXPECT_EQ(readFile(documents / "taken 2.mid"), testsupport::smallMidiFile("picked taken.mid"));
    EXPECT_EQ(count(logged, "ViewController::documentPicker : WARNING: The file type is not supported. Skipping."), 1);
    EXPECT_EQ(count(logged, "ViewController::documentPicker : WARNING: Subfolders are not supported. Skipping."), 1);
    EXPECT_EQ(count(logged, "ViewController::documentPicker : Another file has the name 'taken.mid': copied as "
                            "'taken 2.mid'."),
              1);

    log.clear();
    // An empty list is its own error, logged once.
    controller->documentPicker(std::vector<fs::path>{});
    EXPECT_EQ(count(lines(), "ViewController::documentPicker : ERROR: The URLs array was empty."), 1);
}

// A song that is not quick to check and copy is copied by the file worker while the main queue goes on; the files
// picked after it wait for it, so that they are copied and reported in the order picked.
TEST_F(MainViewController, ALongSongIsCopiedAwayAndTheFilesPickedAfterItFollowInOrder) {
    const auto controller = load();
    const std::string song = testsupport::longMidiFile(20000);
    writeFile(outside / "long.mid", song);
    writeFile(outside / "short.mid", testsupport::smallMidiFile("short"));
    log.clear();

    controller->documentPicker(std::vector<fs::path>{outside / "long.mid", outside / "short.mid"});
    // This is read before any drain or file-work wait, so true means the long song's copy was
    // still going when documentPicker returned.
    EXPECT_TRUE(controller->isCopyingFile());
    ASSERT_TRUE(testsupport::finishFileWork());
    const std::vector<std::string> logged = lines();
    EXPECT_FALSE(controller->isCopyingFile());
    EXPECT_EQ(readFile(documents / "long.mid"), song);
    EXPECT_EQ(readFile(documents / "short.mid"), testsupport::smallMidiFile("short"));
    // Looks up the position of a file's "is in the documents" line. Comparing two iterators into
    // the same vector compares positions, so the EXPECT_LT checks that long.mid was reported
    // before short.mid.
    const auto at = [&](const char* name) {
        return std::find(logged.begin(), logged.end(),
                         "ViewController::documentPicker : The file is in the documents: file://" +
                             (documents / name).string());
    };
    ASSERT_NE(at("long.mid"), logged.end());
    ASSERT_NE(at("short.mid"), logged.end());
    EXPECT_LT(at("long.mid"), at("short.mid"));
}

// Another program that holds the documents folder's lock while stopped: a quick song over a copy of which nothing
// plays is handed from the main queue to the file worker without a wait there, and once the wait has passed it alone
// is refused, with a problem naming the folder and that another program holds its lock; the copy there stays as it
// was, and the file picked after it comes in.
TEST_F(MainViewController, ALockAnotherProgramHoldsIsToldAndRefusesOnlyTheSongThatNeedsIt) {
    // Set before load so the controller built below sees the short wait.
    environment.set("TUNEDECK_TEST_LOCK_WAIT_SECONDS", "0.05");
    const auto controller = load();
    std::vector<InputProblem> problems;
    controller->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
    const std::string song = testsupport::smallMidiFile("song");
    // The first 20 bytes of a whole song; written into Documents, it is the copy of which nothing
    // plays.
    const std::string unplayable = song.substr(0, 20);
    writeFile(outside / "song.mid", song);
    writeFile(outside / "other.mid", testsupport::smallMidiFile("other"));
    writeFile(documents / "song.mid", unplayable);
    testsupport::StoppedLockHolder holder(documents);
    // Without the lock really held, the checks below would not be about the lock, so the test
    // stops here.
    ASSERT_TRUE(holder.holds());

    controller->documentPicker(std::vector<fs::path>{outside / "song.mid", outside / "other.mid"});
    // gtest builds the streamed message only when the expectation fails, which is exactly when
    // problems has an element to read.
    EXPECT_TRUE(problems.empty()) << "the main queue waited for the lock: " << problems[0].line;
    EXPECT_TRUE(controller->isCopyingFile());
    // When the file work does not finish, the held lock is released before the drain and the
    // checks, so the test goes on to report what happened.
    if (!testsupport::finishFileWork()) holder.release();
    dispatch::MainQueue::shared().drain();
    EXPECT_FALSE(controller->isCopyingFile());
    // One problem only: song.mid is refused and other.mid is copied. The line names the full
    // source path and the documents folder, while the shown text names just the file.
    ASSERT_EQ(problems.size(), 1u);
    const std::string& line = problems[0].line;
    EXPECT_NE(line.find("the MIDI file '" + (outside / "song.mid").string() + "' could not be copied"),
              std::string::npos) << line;
    EXPECT_NE(line.find("another program holds the lock on the documents folder '" + documents.string() + "'"),
              std::string::npos) << line;
    EXPECT_NE(problems[0].shown.find("the MIDI file 'song.mid'"), std::string::npos) << problems[0].shown;
    // The refused song left the existing 20-byte copy exactly as it was.
    EXPECT_EQ(readFile(documents / "song.mid"), unplayable);
    EXPECT_EQ(readFile(documents / "other.mid"), testsupport::smallMidiFile("other"));
}

TEST_F(MainViewController, OpenedFilesArriveThroughTheNotification) {
    const auto controller = load();
    std::vector<InputProblem> problems;
    controller->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
    writeFile(outside / "anything.txt", "opened");
    writeFile(outside / "default.mid", testsupport::smallMidiFile("another default"));
    log.clear();

    AppDelegate appDelegate;
    // A text file opened this way is not copied and raises one problem whose shown text names only
    // the file name.
    appDelegate.openURL(outside / "anything.txt", "application(open, options) was called.");
    EXPECT_FALSE(fs::exists(documents / "anything.txt"));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].shown, "the MIDI file 'anything.txt' is not a standard MIDI file; it was not copied");

    // The same name as the default document with other content is copied as "default 2.mid", and
    // the first file keeps its content.
    appDelegate.openURL(outside / "default.mid", "application(handleOpen) was called.");
    EXPECT_EQ(readFile(documents / "default.mid"), testsupport::smallMidiFile("default"));
    EXPECT_EQ(readFile(documents / "default 2.mid"), testsupport::smallMidiFile("another default"));

    // A post with no user info is logged as an error; the problem count stays at 1, so it adds no
    // problem.
    NotificationCenter::defaultCenter().post(kOpenInNotification, std::nullopt);
    const auto logged = lines();
    EXPECT_EQ(count(logged, "viewConroller::onOpenIn(): ERROR: Userinfo is nil."), 1);
    EXPECT_EQ(count(logged, "A notification was created and forwarded to the ViewController."), 2);
    EXPECT_EQ(problems.size(), 1u);
}

// A song of many notes, larger than the smallest file limit used below.
std::string songOfNotes(int notes) {
    // Repeats an 8-byte group once per note, then a 4-byte ending. For 2000 notes the track is
    // 2000 × 8 + 4 = 16004 bytes, and the whole string is 14 + 4 + 4 + 16004 = 16026 bytes.
    std::string track;
    for (int i = 0; i < notes; ++i) track += std::string("\x00\x90\x3C\x40\x10\x80\x3C\x00", 8);
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string length(4, '\0');
    // Writes the track size big-endian: i = 0 shifts by 24 for the top byte, down to i = 3 with no
    // shift. The cast to char keeps the low 8 bits, so 16004 gives 0x00 0x00 0x3E 0x84.
    for (std::size_t i = 0; i < 4; ++i) length[i] = static_cast<char>(track.size() >> (24 - 8 * i));
    return std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk" + length + track;
}

// The names of the files in folder, sorted (temporaries are named too, so that one left behind shows).
std::vector<std::string> namesIn(const fs::path& folder) {
    // Only directories are left out, so any file in the folder, a temporary one included, is
    // listed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each round removes Documents, writes the source song and loads a controller, which puts back the
// default document. arrange then alters the source or Documents before the song comes in by the
// Open dialog or as an opened file. documentsAfter must list files in sorted order: "song 2.mid"
// precedes "song.mid" because a space sorts before a dot.
TEST_F(MainViewController, EveryDoorBringsASongInWholeOrNamesWhyNot) {
    const std::string song = songOfNotes(2000);
    struct Case {
        const char* name;
        std::function<void(const fs::path& source)> arrange;
        bool openDialog;  // through the Open dialog, else as a file opened with the program (launch or drop)
        std::vector<std::pair<std::string, std::string>> documentsAfter;  // name and content, every file there
        std::vector<std::string> problemSays;  // one problem, naming these; none when empty
    };
    const std::string defaultSong = testsupport::smallMidiFile("default");
    // An identical song already there gives no second copy, and a different song forces "song
    // 2.mid". A 9000-byte cut copy stays beside the new one, a 20-byte copy is replaced, and a
    // text file is refused.
    const std::vector<Case> cases{
        {"a new name", [](const fs::path&) {}, false, {{"default.mid", defaultSong}, {"song.mid", song}}, {}},
        {"the same song already there", [&](const fs::path&) { writeFile(documents / "song.mid", song); }, true,
         {{"default.mid", defaultSong}, {"song.mid", song}}, {}},
        {"another song of that name",
         [&](const fs::path&) { writeFile(documents / "song.mid", testsupport::smallMidiFile("other")); }, false,
         {{"default.mid", defaultSong}, {"song 2.mid", song}, {"song.mid", testsupport::smallMidiFile("other")}}, {}},
        // A copy cut short still plays as far as it is whole: it stays, and the song comes in beside it.
        {"a cut copy there", [&](const fs::path&) { writeFile(documents / "song.mid", song.substr(0, 9000)); }, true,
         {{"default.mid", defaultSong}, {"song 2.mid", song}, {"song.mid", song.substr(0, 9000)}}, {}},
        {"a copy there of which nothing plays",
         [&](const fs::path&) { writeFile(documents / "song.mid", song.substr(0, 20)); }, false,
         {{"default.mid", defaultSong}, {"song.mid", song}}, {}},
        {"a text file named .mid", [&](const fs::path& source) { writeFile(source, "just words"); }, true,
         {{"default.mid", defaultSong}}, {"'song.mid' is not a standard MIDI file; it was not copied"}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        // Nothing carries from one case into the next; load recreates the folder with only the
        // default document.
        fs::remove_all(documents);
        const fs::path source = outside / "song.mid";
        writeFile(source, song);
        const auto controller = load();
        std::vector<InputProblem> problems;
        controller->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
        // Runs after load, so files it writes into Documents are added after the default document
        // is provided.
        one.arrange(source);
        if (one.openDialog) {
            controller->documentPicker(source);
        } else {
            AppDelegate().applicationOpenOptions(source);
        }
        std::vector<std::string> expectedNames;
        for (const auto& [name, content] : one.documentsAfter) {
            expectedNames.push_back(name);
            EXPECT_EQ(readFile(documents / name), content) << name;
        }
        EXPECT_EQ(namesIn(documents), expectedNames);
        // The size is asserted before problems[0] is read, so a round with a missing problem stops
        // rather than reading past the end.
        ASSERT_EQ(problems.size(), one.problemSays.empty() ? 0u : 1u);
        for (const std::string& said : one.problemSays) {
            EXPECT_NE(problems[0].shown.find(said), std::string::npos) << problems[0].shown;
            EXPECT_NE(problems[0].line.find(source.string()), std::string::npos) << problems[0].line;
        }
        // Cleared before the next round's controller is loaded, as TearDown does at the end.
        MIDIConnection::shared().setDelegate(nullptr);
    }
}

// Under the size limit the open fails with "File too large" and leaves no partial or temporary
// file. Once the scope ends the limit is lifted, and the same call copies the 16026-byte song
// whole with no new problem.
TEST_F(MainViewController, ACopyOntoAFullDiskLeavesNothingAndIsNamedThenCopiesWholeWithRoom) {
    const std::string song = songOfNotes(2000);
    const fs::path source = outside / "big song.mid";
    writeFile(source, song);
    const auto controller = load();
    std::vector<InputProblem> problems;
    controller->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
    // Taken after load, so the comparison below allows the default document and nothing more.
    const std::vector<std::string> before = namesIn(documents);
    {
        const testsupport::FileSizeLimit full(4096);
        AppDelegate().applicationOpenOptions(source);
    }
    EXPECT_EQ(namesIn(documents), before) << "no cut copy and no temporary file";
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].line.find("'" + source.string() + "'"), std::string::npos) << problems[0].line;
    EXPECT_NE(problems[0].line.find("File too large"), std::string::npos) << problems[0].line;
    EXPECT_NE(problems[0].shown.find("'big song.mid'"), std::string::npos) << problems[0].shown;

    AppDelegate().applicationOpenOptions(source);
    EXPECT_EQ(readFile(documents / "big song.mid"), song);
    EXPECT_EQ(problems.size(), 1u);
}

// The documents path lies under a regular file, so it cannot be made. The problem callback is set
// before viewDidLoad, which is why load() is not used: the folder problem comes during loading,
// and the pick afterwards gives the second problem.
TEST_F(MainViewController, ADocumentsFolderThatCannotBeMadeIsNamedAndSoIsEveryFileNotBroughtIn) {
    writeFile(folder.path() / "not a folder", "a file");
    const fs::path unmakeable = folder.path() / "not a folder" / "Documents";
    environment.set("TUNEDECK_DOCUMENTS", unmakeable.string());
    auto controller = std::make_shared<ViewController>();
    std::vector<InputProblem> problems;
    controller->onFileProblem = [&problems](const InputProblem& problem) { problems.push_back(problem); };
    controller->viewDidLoad(std::make_unique<audioengine::ManualRenderingOutput>(48000.0));
    writeFile(outside / "song.mid", testsupport::smallMidiFile("song"));
    controller->documentPicker(outside / "song.mid");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].shown, "the documents folder '" + unmakeable.string() +
                                     "' could not be made: Not a directory; no MIDI file can be brought in");
    EXPECT_EQ(problems[1].shown, "the MIDI file 'song.mid' was not copied: the documents folder '" +
                                     unmakeable.string() + "' is not there");
}

// The three AppDelegate entry points each copy their file and return true. The scene is handed two
// URLs but copies only d.mid, and e.mid never arrives.
TEST_F(MainViewController, EveryWayOfOpeningAFileCopiesItOnceAndTheSceneTakesOnlyTheFirst) {
    const auto controller = load();
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid", "e.mid"})
        writeFile(outside / name, testsupport::smallMidiFile(name));
    log.clear();
    AppDelegate appDelegate;
    EXPECT_TRUE(appDelegate.applicationHandleOpen(outside / "a.mid"));
    EXPECT_TRUE(appDelegate.applicationOpenSourceApplication(outside / "b.mid"));
    EXPECT_TRUE(appDelegate.applicationOpenOptions(outside / "c.mid"));
    SceneDelegate sceneDelegate;
    sceneDelegate.sceneOpenURLContexts({outside / "d.mid", outside / "e.mid"});
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid"})
        EXPECT_EQ(readFile(documents / name), testsupport::smallMidiFile(name));
    EXPECT_FALSE(fs::exists(documents / "e.mid"));

    const auto logged = lines();
    for (const char* message :
         {"application(handleOpen) was called.", "application(open, sourceApplication, annotation) was called.",
          "application(open, options) was called.", "scene:openURLContexts"})
        EXPECT_EQ(count(logged, std::string("Note: openURL() : ") + message), 1) << message;
    // Three plain forward lines for the three AppDelegate calls. The scene's line carries its own
    // prefix, so it is not among these whole-line matches and is counted on its own below.
    EXPECT_EQ(count(logged, "A notification was created and forwarded to the ViewController."), 3);
    EXPECT_EQ(count(logged, "SceneDelegate::openURL() : A notification was created and forwarded to the "
                            "ViewController."),
              1);
}

// Parameter values of the instrument's tree are recorded before the row is chosen and compared
// after. Choosing row 4 must dismiss the screen once, log no "address not there" error, and leave
// every tree value unchanged.
TEST_F(MainViewController, SoundSetRowIsWrittenToAddress1189) {
    const auto controller = load();
    ASSERT_NE(controller->player->instrument->audioUnit0, nullptr);
    const auto tree = controller->player->instrument->audioUnit0->parameterTree();
    const auto before = tree->allParameters();
    std::vector<float> values;
    for (const auto& parameter : before) values.push_back(parameter->value());
    log.clear();

    SoundfontsTableView table;
    int dismissed = 0;
    // The controller is the screen's delegate, and the lambda counts dismissals.
    ConfigurationScreen screen{controller.get(), [&dismissed] { ++dismissed; }};
    table.setup(&screen);
    table.onSwitchChanged(4);

    EXPECT_EQ(dismissed, 1);
    // 1189 is an option of the instrument, not a tree parameter: the row reaches the instrument, which loads its set.
    const auto logged = lines();
    EXPECT_EQ(count(logged, "AudioUnitBase::setParameter(): ERROR: The parameter address 1189 is not there in "
                            "KWBL: Orvo Tunedeck Extension."),
              0);
    // The test's resources hold no banks, so the chosen set's bank is looked for and not found.
    EXPECT_EQ(count(logged, "AudioUnitMIDISynth::ERROR: The soundfont could not be found."), 1);
    // Values are compared index by index against the same parameter objects read before the
    // switch.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->value(), values[i]);
}

// Asserts no view controller is current, as the test covers termination before any view. Launch
// must set the playback category at 48000 Hz and activate the session.
TEST(AppLifecycle, LaunchActivatesThePlaybackSessionAndTerminationBeforeAnyViewOnlyClosesIt) {
    ASSERT_EQ(currentViewController(), nullptr);
    auto& session = audioengine::AudioSession::sharedInstance();
    AppDelegate appDelegate;
    EXPECT_TRUE(appDelegate.launchSetup());
    EXPECT_EQ(session.category(), audioengine::AudioSession::Category::playback);
    EXPECT_EQ(session.preferredSampleRate(), 48000.0);
    EXPECT_TRUE(session.isActive());
    appDelegate.terminateTeardown();
    // isActive is read only after the main queue has been drained.
    dispatch::MainQueue::shared().drain();
    EXPECT_FALSE(session.isActive());
}

// Launch activates the session and turns on remote control events. The configuration for
// connecting is "Default Configuration" and keeps whatever role it was given. Discarding sessions
// leaves remote events on, and termination followed by a drain turns both off.
TEST(AppLifecycle, ThePlatformsCallsRunLaunchAndTerminationAndRemoteControlEventsFollowTheSession) {
    auto& session = audioengine::AudioSession::sharedInstance();
    auto& application = ui::Application::shared();
    AppDelegate appDelegate;
    ASSERT_FALSE(application.isReceivingRemoteControlEvents());
    EXPECT_TRUE(appDelegate.applicationDidFinishLaunchingWithOptions());
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(application.isReceivingRemoteControlEvents());

    for (const char* role : {ui::SceneSession::kWindowApplicationRole, "other"}) {
        const ui::SceneConfiguration configuration = appDelegate.applicationConfigurationForConnecting({role});
        EXPECT_EQ(configuration.name, "Default Configuration");
        EXPECT_EQ(configuration.sessionRole, role);
    }
    appDelegate.applicationDidDiscardSceneSessions({ui::SceneSession{}});
    EXPECT_TRUE(application.isReceivingRemoteControlEvents());

    appDelegate.applicationWillTerminate();
    dispatch::MainQueue::shared().drain();
    EXPECT_FALSE(session.isActive());
    EXPECT_FALSE(application.isReceivingRemoteControlEvents());
}

// Set up with no screen: six rows whose texts come from kSoundsetRows, only row 1 switched on, and
// each tag equal to its row. The out-of-range row 6 gives tag -1. A switch change then selects the
// row and reloads once.
TEST(SoundsetTable, SixRowsSecondOnAndAnySwitchSelects) {
    SoundfontsTableView table;
    table.setup(nullptr);
    ASSERT_EQ(table.numberOfRows(), 6);
    for (int64_t row = 0; row < 6; ++row) {
        EXPECT_EQ(table.row(row).text, kSoundsetRows[static_cast<size_t>(row)]);
        EXPECT_EQ(table.row(row).switchOn, row == 1);
        EXPECT_EQ(table.row(row).tag, row);
    }
    EXPECT_EQ(table.row(6).tag, -1);

    table.onSwitchChanged(1);
    EXPECT_EQ(table.selected, 1);
    EXPECT_EQ(table.reloadCount, 1);

    // A local delegate that records each chosen index. With a screen set up, the choice reaches
    // the delegate and the screen is dismissed once, and the table itself is not reloaded.
    struct Recorder : ConfigurationViewControllerDelegate {
        std::vector<int64_t> chosen;
        void onSoundsetSelected(int64_t index) override { chosen.push_back(index); }
    } recorder;
    int dismissed = 0;
    ConfigurationScreen screen{&recorder, [&dismissed] { ++dismissed; }};
    SoundfontsTableView presented;
    presented.setup(&screen);
    presented.onSwitchChanged(1);
    EXPECT_EQ(recorder.chosen, std::vector<int64_t>{1});
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(presented.reloadCount, 0);
}

}  // namespace
