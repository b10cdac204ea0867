// What the run reads is never written over: every file the one opener opens becomes an input of the run, whichever
// reader opened it, and every writer refuses it. The program's own stores, which it reads and rewrites on purpose, are
// read as such and stay writable.
#include "Orvo_Tunedeck/app/DocumentCopy.h"
#include "filewriter/file_writer.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/sampler/formats/export_fixture.h"
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvel_export_test::read_file;
using korvel_export_test::write_file;

class ReadBank : public korvel_export_test::ExportDurability {};

TEST_F(ReadBank, TheXmlExportNeverReplacesTheBankTheLibraryLoaded)
{
    const fs::path loaded = folder / "bank.sf2";
    const std::string before = read_file(loaded);
    EXPECT_NE(export_xml(loaded), 0);
    EXPECT_EQ(read_file(loaded), before) << "the SoundFont is still the SoundFont";
    EXPECT_TRUE(korvel_export_test::temporaries(folder).empty());
}

TEST(RunInputs, KorvelshellNeverRendersOntoABankItsCommandsLoad)
{
    testsupport::TestFolder folder;
    const fs::path bank = folder.path() / "bank.sf2";
    const fs::path loaded = folder.path() / "b2.sf2";
    ASSERT_TRUE(sf2::general_bank().write(bank.string()));
    ASSERT_TRUE(sf2::general_bank().write(loaded.string()));
    const std::string before = read_file(loaded);
    const fs::path commands = folder.path() / "cmds.txt";
    write_file(commands, "load " + loaded.string() + "\nnoteon 0 60 100\nrender 4800\n");
    int status = 0;
    const std::string errors =
        testsupport::runCommand(std::string(buildpaths::korvelshellProgram()) + " -o " + loaded.string() + " " + bank.string() +
                                    " " + commands.string() + " 2>&1 >/dev/null",
                                status);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find(loaded.string()), std::string::npos) << errors;
    EXPECT_NE(errors.find("a file this run reads"), std::string::npos) << errors;
    EXPECT_EQ(read_file(loaded), before);
    EXPECT_TRUE(korvel_export_test::temporaries(folder.path()).empty());
}

// A standard MIDI file of one note.
const std::string kSong = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) +
                          std::string("MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x80\x3c\x40\0\xff\x2f\0", 20);

// Each store of the program, read as the program reads it and then written again: the write goes through. The same
// file read as a user's file (a song, a bank) is an input of the run, and the write is refused.
TEST(RunInputs, TheProgramsOwnStoresAreWrittenAgainAfterTheyAreRead)
{
    struct Store {
        const char* what;
        // Makes the store's file in folder and gives its path.
        std::function<fs::path(const fs::path& folder)> make;
        // Reads it as the program does, then writes it again: whether the write went through.
        std::function<bool(const fs::path& folder)> read_and_write;
    };
    const std::vector<Store> stores = {
        {"user defaults",
         [](const fs::path& folder) {
             foundation::UserDefaults defaults("settings", folder);
             EXPECT_TRUE(defaults.set("volume", 0.5));
             return defaults.filePath();
         },
         [](const fs::path& folder) {
             foundation::UserDefaults defaults("settings", folder);
             EXPECT_EQ(defaults.real("volume"), 0.5);
             return defaults.set("volume", 0.25);
         }},
        {"a preset's property list",
         [](const fs::path& folder) {
             std::string error;
             EXPECT_TRUE(foundation::writePlistFile(folder / "Warm.aupreset",
                                                    foundation::PlistDictionary{{"volume", 0.5}}, error));
             return folder / "Warm.aupreset";
         },
         [](const fs::path& folder) {
             std::string error;
             const fs::path preset = folder / "Warm.aupreset";
             return foundation::readPlistFile(preset, error, filewriter::reading::own_store).has_value() &&
                    foundation::writePlistFile(preset, foundation::PlistDictionary{{"volume", 0.25}}, error);
         }},
        // Only a copy of which nothing plays is written over (one cut short in its track stays).
        {"a copy in the documents of which nothing plays",
         [](const fs::path& folder) {
             fs::create_directories(folder / "Documents");
             write_file(folder / "Documents" / "song.mid", kSong.substr(0, 20));
             write_file(folder / "song.mid", kSong);
             return folder / "Documents" / "song.mid";
         },
         [](const fs::path& folder) {
             fs::path copy;
             return !copyIntoDocuments(folder / "song.mid", folder / "Documents", copy) &&
                    read_file(folder / "Documents" / "song.mid") == kSong;
         }},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.what);
        filewriter::clear_run_inputs();
        testsupport::TestFolder folder;
        store.make(folder.path());
        EXPECT_TRUE(store.read_and_write(folder.path()));

        const fs::path file = store.make(folder.path());
        std::string error;
        ASSERT_TRUE(foundation::readFile(file, 1 << 20, error)) << error;
        const std::string before = read_file(file);
        EXPECT_FALSE(store.read_and_write(folder.path())) << "read as a user's file, it is an input of the run";
        EXPECT_EQ(read_file(file), before);
    }
    filewriter::clear_run_inputs();
}

} // namespace
