// korvelshell writing its WAV file onto a disk that is full, or fills while it renders: one line that names the file
// and the cause, status 1, and nothing left on the disk. The disk is a tmpfs of one page, mounted in a mount
// namespace of the test's own.
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/korvelshell/ProgramLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(KorvelShellFullDisk, AFullDiskIsSaidInOneLineNamingTheFile)
{
    int status = 0;
    testsupport::runCommand("unshare -rm true 2>/dev/null", status);
    if (status != 0) {
        GTEST_SKIP() << "this system makes no mount namespace for the test";
    }
    const std::string bank = sf2::scratch_path("full.sf2");
    ASSERT_TRUE(sf2::general_bank().write(bank));
    const std::string commands = sf2::scratch_path("full.txt");
    testsupport::writeFile(commands, "noteon 0 60 100\nrender 1000\n");
    const std::string disk = sf2::scratch_path("disk");
    std::filesystem::create_directories(disk);
    const std::string wav = disk + "/out.wav";
    struct Case {
        const char* name;
        std::string before; // what fills the disk first
        std::string line;
    };
    const Case cases[] = {
        {"full before the header", "head -c 4096 /dev/zero >" + disk + "/filler 2>/dev/null; ",
         "korvelshell: cannot write '" + wav + "': no space left on the disk\n"},
        {"filled while rendering", "",
         "korvelshell: some commands failed; '" + wav + "' is not written (writing it failed: no space left on the "
         "disk)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errFile = sf2::scratch_path("full.err");
        const std::string inside = "mount -t tmpfs -o size=4k none " + disk + " && " + c.before +
                                   buildpaths::korvelshellProgram() + " -o " + wav + " " + bank + " " + commands +
                                   " >/dev/null 2>" + errFile + "; echo $?; ls -A " + disk;
        const std::string out = testsupport::runCommand("unshare -rm sh -c '" + inside + "'", status);
        const std::string said = korvelshell_test::programLines(testsupport::readFile(errFile));
        EXPECT_EQ(said, c.line);
        EXPECT_EQ(out, std::string("1\n") + (c.before.empty() ? "" : "filler\n")) << "status 1, no file left";
    }
}

} // namespace
