/*
 * Tests the component registry, which matches audio component descriptions and makes units. Units
 * come either from factories registered in code or from modules loaded out of search folders. Each
 * module is looked at once, and any that cannot be used is reported in what loadModules returns,
 * in the log and in searchText. Asynchronous instantiation hands its unit or status to completions
 * that run only when the main queue is drained.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/audiounit/AudioComponentRegistry.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Log.h"
#include "tests/platform/audiounit/RecordingInstrument.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"

using namespace audiounit_testing;

namespace {

// An instrument supplied by a module in the test modules folder, not registered in code.
constexpr AudioComponentDescription kModuleInstrument{fourCC("aumu"), fourCC("modA"), fourCC("Modl"), 0, 0};

// Each call makes a new recording instrument with the description that was searched for.
AudioComponentFactory recordingFactory() {
    return [](const AudioComponentDescription& d) { return std::make_shared<RecordingInstrument>(d); };
}

std::vector<std::string> names(const std::vector<AudioComponent>& components) {
    std::vector<std::string> result;
    for (const auto& c : components) result.push_back(c.name());
    return result;
}

}  // namespace

// A zero type, subtype or manufacturer matches anything. Flags count only under the mask's bits:
// for a component with flags 2, searching flags 2 under mask 2 matches, flags 0 under mask 2 does
// not, and flags 7 under mask 0 matches.
TEST(ComponentRegistry, ZeroFieldsMatchAnythingAndFlagsCountUnderTheMask) {
    struct Case {
        AudioComponentDescription searched;
        bool matches;
    };
    const AudioComponentDescription component{fourCC("aumu"), fourCC("qBvn"), fourCC("KWBL"), 2, 0};
    for (const Case& c : {
             Case{{0, 0, 0, 0, 0}, true},
             Case{{fourCC("aumu"), 0, 0, 0, 0}, true},
             Case{{0, fourCC("qBvn"), 0, 0, 0}, true},
             Case{{0, 0, fourCC("KWBL"), 0, 0}, true},
             Case{{fourCC("aumu"), fourCC("qBvn"), fourCC("KWBL"), 0, 0}, true},
             Case{{fourCC("aufx"), 0, 0, 0, 0}, false},
             Case{{fourCC("aumu"), fourCC("qBvx"), fourCC("KWBL"), 0, 0}, false},
             Case{{0, 0, fourCC("appl"), 0, 0}, false},
             Case{{fourCC("aumu"), fourCC("qBvn"), fourCC("KWBL"), 7, 0}, true},  // flags ignored without a mask
             Case{{0, 0, 0, 2, 2}, true},
             Case{{0, 0, 0, 0, 2}, false},
         })
        EXPECT_EQ(componentMatches(component, c.searched), c.matches)
            << c.searched.componentType << "/" << c.searched.componentSubType << "/"
            << c.searched.componentManufacturer << " flags " << c.searched.componentFlags << " mask "
            << c.searched.componentFlagsMask;
}

TEST(ComponentRegistry, FindsAndMakesAStaticallyRegisteredUnit) {
    AudioComponentRegistry registry;
    registry.registerComponent(kRecordingInstrument, "Test Maker: Recorder", 2, recordingFactory());
    registry.registerComponent({fourCC("aufx"), fourCC("efct"), fourCC("Test"), 0, 0}, "Test Maker: Effect", 1,
                               recordingFactory());

    // An all-zero search returns every component, in the order they were registered.
    EXPECT_EQ(names(registry.components({0, 0, 0, 0, 0})),
              (std::vector<std::string>{"Test Maker: Recorder", "Test Maker: Effect"}));
    EXPECT_EQ(names(registry.components({0, 0, fourCC("Test"), 0, 0})).size(), 2U);
    const auto found = registry.components({fourCC("aumu"), 0, 0, 0, 0});
    ASSERT_EQ(names(found), (std::vector<std::string>{"Test Maker: Recorder"}));
    // Instantiating runs the registered factory, and the unit takes its name and version from the
    // registration.
    const auto unit = found.front().instantiate();
    EXPECT_NE(dynamic_cast<RecordingInstrument*>(unit.get()), nullptr);
    EXPECT_EQ(unit->componentName(), "Test Maker: Recorder");
    EXPECT_EQ(unit->componentVersion(), 2U);
    EXPECT_TRUE(registry.components({fourCC("aumu"), fourCC("none"), 0, 0, 0}).empty());
}

TEST(ComponentRegistry, FindsAModuleOnTheSearchPathByDescriptionAndMakesItsUnit) {
    AudioComponentRegistry registry;
    registry.addSearchFolder(buildpaths::testModules());
    const auto problems = registry.loadModules();
    // Exactly one file in the test modules folder lacks the entry point. That is the only problem
    // reported, while the loadable modules register their components.
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_NE(problems[0].find("has no TunedeckAudioModuleEntry"), std::string::npos) << problems[0];
    // Modules already looked at are skipped, so a second load reports nothing new.
    EXPECT_TRUE(registry.loadModules().empty()) << "modules are looked at once";

    const auto found = registry.components(kModuleInstrument);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].name(), "Module Maker: Module Instrument");
    EXPECT_EQ(found[0].version(), 3U);
    EXPECT_NE(found[0].modulePath().find("audiounit_test_module.so"), std::string::npos);

    const auto unit = found[0].instantiate();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->audioUnitName(), "Module Instrument");
    unit->allocateRenderResources();
    std::vector<float> left(16), right(16);
    AudioBufferList buffers = stereoBufferList(left.data(), right.data(), 16);
    AudioTimeStamp timestamp;
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(unit->renderBlock()(&flags, &timestamp, 16, 0, &buffers, nullptr, {}), foundation::noErr);
    // The unit came from the module's code, which renders 0.5, not the recording instrument's
    // 0.25.
    EXPECT_EQ(left[15], 0.5f) << "rendered by the module's code";

    const auto refusing = registry.components({fourCC("aufx"), fourCC("modF"), 0, 0, 0});
    ASSERT_EQ(refusing.size(), 1U);
    // The modF effect refuses to make its unit, and instantiate throws its status.
    try {
        refusing[0].instantiate();
        ADD_FAILURE() << "the refusing effect made a unit";
    } catch (const AudioUnitStatusError& error) {
        EXPECT_EQ(error.status(), foundation::kAudioUnitErr_FailedInitialization);
    }
}

// Each file of a search folder that is no module of ours, and each search folder that cannot be listed, says why: in
// what loadModules returns, in the log, and in the clause that says where the modules were looked for.
TEST(ComponentRegistry, EachModuleThatCannotBeUsedAndEachFolderThatCannotBeListedSaysWhy) {
    namespace fs = std::filesystem;
    testsupport::TestFolder folder;
    const fs::path modules = folder.path() / "modules";
    fs::create_directory(modules);
    std::ofstream(modules / "junk.so") << "no module at all";
    // A named pipe with a module's extension must be passed over without being opened as a
    // library.
    ASSERT_EQ(::mkfifo((modules / "fifo.so").c_str(), 0600), 0);
    fs::create_directory(modules / "folder.so");
    // A real shared library whose only flaw is that it lacks the entry point.
    fs::copy_file(fs::path(buildpaths::testModules()) / "audiounit_no_entry_module.so", modules / "foreign.so");
    std::ofstream(folder.path() / "file") << "no folder";
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    // A folder with no permissions cannot be listed. Owner permissions are given back at the end,
    // since without them a non-root user cannot empty the folder.
    fs::permissions(locked, fs::perms::none);
    // Collects the log lines written while it exists.
    foundation::LogCapture log;
    AudioComponentRegistry registry;
    for (const fs::path& searched : {modules, folder.path() / "missing", folder.path() / "file", locked})
        registry.addSearchFolder(searched);
    const std::vector<std::string> problems = registry.loadModules();

    struct Case {
        std::string file;
        std::string why;
    };
    // In name order, as the modules are looked at; the loader's own words follow "cannot be loaded: ".
    const Case cases[] = {{"fifo.so", "is not a regular file"},
                          {"folder.so", "is not a regular file"},
                          {"foreign.so", "has no TunedeckAudioModuleEntry"},
                          {"junk.so", "cannot be loaded: "}};
    // Only files are counted here. The missing folder, the plain file and the locked folder appear
    // only in searchText.
    ASSERT_EQ(problems.size(), std::size(cases));
    const std::string searchText = registry.searchText();
    const std::vector<std::string> lines = log.lines();
    for (size_t i = 0; i < problems.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        // Each problem names the full path of the module, then why it was passed over.
        EXPECT_TRUE(problems[i].starts_with("audio module '" + (modules / c.file).string() + "' " + c.why))
            << problems[i];
        EXPECT_NE(searchText.find("'" + c.file + "' " + c.why), std::string::npos) << searchText;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "AudioComponentRegistry: passed over " + problems[i]),
                  lines.end());
    }
    // More than 20 characters after "cannot be loaded: " shows the loader's own message was kept.
    EXPECT_GT(problems.back().size(), problems.back().find("cannot be loaded: ") + 20) << "the loader says why";
    EXPECT_NE(searchText.find("'" + (folder.path() / "missing").string() + "' (no such folder)"), std::string::npos)
        << searchText;
    EXPECT_NE(searchText.find("'" + (folder.path() / "file").string() + "' (not a folder)"), std::string::npos)
        << searchText;
    // Permissions hold back any user but root.
    if (::geteuid() != 0) {
        EXPECT_NE(searchText.find("'" + locked.string() + "' (cannot be read: Permission denied)"), std::string::npos)
            << searchText;
    }
    // Files that failed are not tried again either.
    EXPECT_TRUE(registry.loadModules().empty()) << "each module is looked at once";
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(ComponentRegistry, AsynchronousInstantiationCompletesOnTheMainQueue) {
    AudioComponentRegistry registry;
    registry.registerComponent(kRecordingInstrument, "Test Maker: Recorder", 1, recordingFactory());
    registry.addSearchFolder(buildpaths::testModules());
    // Drains anything queued earlier, so the results below come only from these three calls.
    dispatch::MainQueue::shared().drain();

    std::vector<std::pair<std::shared_ptr<AUAudioUnit>, foundation::OSStatus>> results;
    auto record = [&](std::shared_ptr<AUAudioUnit> unit, foundation::OSStatus status) {
        results.emplace_back(std::move(unit), status);
    };
    // No loadModules call comes before this, yet the module instrument is found: the search folder
    // added above is enough.
    registry.instantiateAsync(kModuleInstrument, record);
    registry.instantiateAsync({fourCC("aumu"), fourCC("none"), 0, 0, 0}, record);
    registry.instantiateAsync({fourCC("aufx"), fourCC("modF"), 0, 0, 0}, record);
    // Each completion is queued rather than called at once, so nothing arrives until the drain.
    EXPECT_TRUE(results.empty()) << "completions wait for the main queue";
    dispatch::MainQueue::shared().drain();

    // Results arrive in request order. A description that matches nothing gives ParamError, and a
    // module that refuses gives FailedInitialization, each with a null unit.
    ASSERT_EQ(results.size(), 3U);
    ASSERT_TRUE(results[0].first);
    EXPECT_EQ(results[0].first->componentName(), "Module Maker: Module Instrument");
    EXPECT_EQ(results[0].second, foundation::noErr);
    EXPECT_EQ(results[1].first, nullptr);
    EXPECT_EQ(results[1].second, foundation::kAudio_ParamError);
    EXPECT_EQ(results[2].first, nullptr);
    EXPECT_EQ(results[2].second, foundation::kAudioUnitErr_FailedInitialization);
}
