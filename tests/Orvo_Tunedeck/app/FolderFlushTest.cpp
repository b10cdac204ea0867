// A folder that cannot be flushed to the disk after a file took its name there is said on every road that writes:
// the documents copy (a new name, and in place of a copy of which nothing plays), the settings, the property lists
// (presets, states), and the file target of the render and of korvelshell, whose programs print its warning. The
// file system's failure comes through the file writer's seam (filewriter::set_step_hook).
#include "Orvo_Tunedeck/app/DocumentCopy.h"
#include "Orvo_Tunedeck/settings/PersistentAppData.h"
#include "Orvo_Tunedeck/settings/SoundSetMemory.h"
#include "filewriter/file_writer.h"
#include "platform/foundation/FileTarget.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// While it lives, every flush of a folder fails as a disk that has gone away does.
class UnflushableFolders {
public:
    UnflushableFolders() {
        filewriter::set_step_hook([](filewriter::step at) { return at == filewriter::step::folder_sync ? EIO : 0; });
    }
    ~UnflushableFolders() { filewriter::set_step_hook(nullptr); }
    UnflushableFolders(const UnflushableFolders&) = delete;
    UnflushableFolders& operator=(const UnflushableFolders&) = delete;
};

// What a road did: whether the file is in place, which one, and every warning it said (its log's lines, or the
// warning its caller prints).
struct Written {
    bool done = false;
    fs::path file;
    std::vector<std::string> said;
};

// Runs write, which writes file, while folders cannot be flushed: whether it wrote, and the lines it logged.
Written whileUnflushable(fs::path file, const std::function<bool()>& write) {
    Written written;
    written.file = std::move(file);
    foundation::LogCapture log;
    {
        const UnflushableFolders failing;
        written.done = write();
    }
    written.said = log.lines();
    return written;
}

// A song of the user's brought into the documents folder, where a file of its name holds oldCopy (none when empty).
Written copyIntoTheDocuments(const fs::path& folder, const std::string& oldCopy) {
    const fs::path source = folder / "mine" / "song.mid";
    testsupport::writeFile(source, testsupport::smallMidiFile("mine"));
    const fs::path documents = folder / "documents";
    fs::create_directories(documents);
    if (!oldCopy.empty()) testsupport::writeFile(documents / "song.mid", oldCopy);
    fs::path copy;
    return whileUnflushable(documents / "song.mid",
                            [&] { return !copyIntoDocuments(source, documents, copy).has_value() && !copy.empty(); });
}

TEST(FolderFlush, AFolderThatCannotBeFlushedIsSaidOnEveryRoadThatWrites) {
    struct Road {
        const char* name;
        std::function<Written(const fs::path& folder)> write;
    };
    const Road roads[] = {
        {"the documents copy of a new song", [](const fs::path& folder) { return copyIntoTheDocuments(folder, ""); }},
        {"the documents copy in place of one of which nothing plays",
         [](const fs::path& folder) { return copyIntoTheDocuments(folder, "no song"); }},
        {"the settings",
         [](const fs::path& folder) {
             PersistentAppData store("org.orvo.test", folder);
             std::string error;
             return whileUnflushable(folder / "org.orvo.test.plist",
                                     [&] { return rememberSoundSet(store, 3, error); });
         }},
        {"a property list",
         [](const fs::path& folder) {
             const fs::path file = folder / "preset.plist";
             std::string error;
             return whileUnflushable(file, [&] {
                 return foundation::writePlistFile(file, foundation::PlistDictionary{{"volume", 0.5}}, error);
             });
         }},
        {"the file target of the render and korvelshell",
         [](const fs::path& folder) {
             const fs::path file = folder / "song.wav";
             std::string error;
             std::optional<foundation::FileTarget> target = foundation::FileTarget::open(file, error);
             const std::vector<std::uint8_t> sound(4096, 7);
             Written written = whileUnflushable(
                 file, [&] { return target && target->write(sound, error) && target->commit(error); });
             // The programs print the target's warning as their own line.
             if (target && !target->warning().empty()) written.said.push_back("warning: " + target->warning());
             return written;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const testsupport::TestFolder folder;
        const Written written = road.write(folder.path());
        EXPECT_TRUE(written.done) << "the file is in place all the same";
        EXPECT_TRUE(fs::is_regular_file(written.file)) << written.file;
        const std::string warning = "warning: '" + written.file.string() +
                                    "' is written, but its folder could not be flushed to disk (Input/output "
                                    "error): a system crash now could still lose it";
        EXPECT_EQ(written.said, std::vector<std::string>{warning});
    }
}

}  // namespace
