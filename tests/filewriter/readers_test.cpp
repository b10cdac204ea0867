// The readers of the user's files against what is no regular file: each refuses it at once. A FIFO that nobody
// writes to would hold a reader that waits on it for ever, and a device may never end.
#include "filewriter/regular_file.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/PropertyList.h"
#include "platform/musicsequence/MusicSequence.h"
#include "platform/musicsequence/MusicSequenceFile.h"
#include "sampler/src/bank/korvel_sfload.h"
#include "sampler/src/formats/korvel_aiff.h"
#include "sampler/src/formats/korvel_dls.h"
#include "sampler/src/midi/korvel_midi_file.h"
#include "tests/sampler/support/korvel_log_capture.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Reader = std::pair<const char*, std::function<bool(const fs::path&)>>;

// Runs every reader on path in a child process that an alarm ends after two seconds: the names of those that read
// it, or "waited" when the alarm ended the child.
std::vector<std::string> readers_that_read(const std::vector<Reader>& readers, const fs::path& path)
{
    const pid_t child = fork();
    if (child == 0) {
        ::alarm(2);
        korvel_test::LogCapture quiet;
        int read = 0;
        for (size_t i = 0; i < readers.size(); i++) {
            read |= readers[i].second(path) ? 1 << i : 0;
        }
        _exit(read);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return {"waited"};
    }
    std::vector<std::string> read;
    for (size_t i = 0; i < readers.size(); i++) {
        if ((WEXITSTATUS(status) & (1 << i)) != 0) {
            read.push_back(readers[i].first);
        }
    }
    return read;
}

TEST(Readers, NoReaderWaitsOnAFifoOrReadsADeviceOrAFolder)
{
    testsupport::TestFolder folder;
    const fs::path fifo = folder.path() / "song.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, folder.path() / "link.sf2");
    const std::vector<Reader> readers = {
        {"whole file",
         [](const fs::path& p) {
             std::string error;
             return foundation::readFile(p, 1 << 20, error).has_value();
         }},
        {"property list",
         [](const fs::path& p) {
             std::string error;
             return foundation::readPlistFile(p, error).has_value();
         }},
        {"MIDI file",
         [](const fs::path& p) {
             MusicSequence sequence;
             NewMusicSequence(&sequence);
             return MusicSequenceFileLoad(sequence, p, 0, 0) == noErr;
         }},
        {"library's MIDI file",
         [](const fs::path& p) {
             korvel_midi_file_t* file = new_korvel_midi_file(p.c_str());
             delete_korvel_midi_file(file);
             return file != nullptr;
         }},
        {"SoundFont 2 bank", [](const fs::path& p) { return sfload_file(p.c_str()) != nullptr; }},
        {"DLS test", [](const fs::path& p) { return korvel_is_dls(p.c_str()) != 0; }},
        {"AIFF file",
         [](const fs::path& p) {
             AIFF_Handle* file = AIFF_OpenFile(p.c_str(), F_RDONLY);
             AIFF_CloseFile(file);
             return file != nullptr;
         }},
        {"the library's opener",
         [](const fs::path& p) {
             std::FILE* file = filewriter::fopen_regular(p.c_str());
             if (file != nullptr) {
                 std::fclose(file);
             }
             return file != nullptr;
         }},
    };
    ASSERT_LE(readers.size(), 8u) << "one bit of the exit code per reader";
    for (const fs::path& odd : {fifo, folder.path() / "link.sf2", fs::path("/dev/zero"), folder.path()}) {
        EXPECT_EQ(readers_that_read(readers, odd), std::vector<std::string>{}) << odd;
    }
}

TEST(Readers, TheOpenerSaysWhatIsNoRegularFile)
{
    testsupport::TestFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        fs::path path;
        int error;
    } cases[] = {{fifo, EINVAL}, {"/dev/null", EINVAL}, {folder.path(), EISDIR}, {folder.path() / "none", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        errno = 0;
        EXPECT_EQ(filewriter::open_regular(c.path.c_str()), -1);
        EXPECT_EQ(errno, c.error);
    }
    std::FILE* made = std::fopen((folder.path() / "plain").c_str(), "w");
    std::fputs("plain", made);
    std::fclose(made);
    std::FILE* file = filewriter::fopen_regular((folder.path() / "plain").c_str());
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 5u);
    std::fclose(file);
}

} // namespace
