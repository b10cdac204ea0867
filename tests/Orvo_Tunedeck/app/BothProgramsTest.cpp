// The host program and korvelshell as a user meets them side by side: the same options (--version, --, --help's
// exit statuses), the same exit status for the same fault, and a standard output that carries only what each
// program itself says there.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/BuildPaths.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;

using testsupport::writeFile;

struct Case {
    const char* program;
    std::string arguments;
    int status;
    std::string out;     // all of standard output
    std::string outHas;  // or what it holds ("" : out is checked whole)
    std::vector<std::string> errHas;
};

TEST(BothPrograms, TakeTheSameOptionsAndExitWithTheSameStatusForTheSameFault) {
    testsupport::TestFolder folder;
    writeFile(folder.path() / "-x.mid", testsupport::smallMidiFile("x"));
    writeFile(folder.path() / "-x.txt", "echo hello\n");
    writeFile(folder.path() / "hello.txt", "echo hello\n");
    const std::string host = buildpaths::hostProgram();
    const std::string shell = buildpaths::korvelshellProgram();
    const std::string bank = buildpaths::productBank();
    const std::string version = TUNEDECK_VERSION;
    const std::string cannotLoad = "korvelshell: cannot load the SoundFont 'missing.sf2': there is no such file\n";
    const std::vector<Case> cases = {
        {"host", "--version", 0, "Orvo-Tunedeck2 " + version + "\n", "", {}},
        {"shell", "--version", 0, "korvelshell " + version + "\n", "", {}},
        {"host", "--help", 0, "", "Exit status: 0 when the run did what was asked, 1 when it failed", {}},
        {"shell", "--help", 0, "", "Exit status: 0 when the run did what was asked, 1 when it failed", {}},
        // After -- a name that looks like an option is a file.
        {"host", "--headless --device null -- -x.mid", 0, "", "Orvo-Tunedeck2: playing '-x.mid'", {}},
        {"host", "-- --version", 1, "", "", {"Orvo-Tunedeck2: error: --version: "}},
        {"shell", "-- '" + bank + "' -x.txt", 0, "hello\n", "", {}},
        {"shell", "-- '" + bank + "' --version", 1, "", "", {"'--version': No such file or directory"}},
        // A wrong command line is 2.
        {"host", "--bogus", 2, "", "", {"Orvo-Tunedeck2: unknown option '--bogus'"}},
        {"shell", "--bogus", 2, "", "", {"korvelshell: unknown option '--bogus'"}},
        // A missing input file is 1.
        {"host", "--render out.wav --midi missing.mid", 1, "", "", {"missing.mid: No such file or directory"}},
        {"host", "--headless --device null missing.mid", 1, "", "", {"missing.mid: No such file or directory"}},
        {"host", "--render out.wav --midi -x.mid --soundfont missing.sf2", 1, "", "", {"missing.sf2"}},
        {"shell", "'" + bank + "' missing.txt", 1, "", "",
         {"korvelshell: cannot open the command file 'missing.txt': No such file or directory"}},
        // The library's messages go to standard error, standard output carries nothing but answers.
        {"shell", "missing.sf2", 1, "", "", {cannotLoad, "Soundfont Synthesizer: "}},
        {"shell", "missing.sf2 hello.txt", 1, "", "", {cannotLoad}},
        {"shell", "'" + bank + "' hello.txt", 0, "hello\n", "", {"Soundfont Synthesizer: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        const fs::path errFile = folder.path() / "stderr.txt";
        int status = -1;
        // No window opens: the display is taken away. The relative names are in the test's folder.
        const std::string out = testsupport::runCommand(
            "cd '" + folder.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY TUNEDECK_DOCUMENTS='" +
                (folder.path() / "Documents").string() + "' '" + (c.program == std::string("host") ? host : shell) +
                "' " + c.arguments + " 2>'" + errFile.string() + "' </dev/null",
            status);
        const std::string err = readFile(errFile);
        EXPECT_EQ(status, c.status) << err;
        if (c.outHas.empty()) {
            EXPECT_EQ(out, c.out) << err;
        } else {
            EXPECT_NE(out.find(c.outHas), std::string::npos) << out;
        }
        for (const std::string& has : c.errHas) EXPECT_NE(err.find(has), std::string::npos) << err;
        // A line of a program's own begins its line.
        for (const char* own : {"Orvo-Tunedeck2: ", "korvelshell: "}) {
            for (size_t at = err.find(own); at != std::string::npos; at = err.find(own, at + 1))
                EXPECT_TRUE(at == 0 || err[at - 1] == '\n') << err;
        }
    }
}

}  // namespace
