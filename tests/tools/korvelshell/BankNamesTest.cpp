// What a downloaded bank names (its presets, its own file) reaches the terminal through korvelshell's listings only as
// printable text: for each kind of character that acts on a terminal or hides on a line, a bank whose file name and
// preset names hold it is listed by fonts, inst and channels, and no byte of that character comes out raw.
#include "tests/sampler/support/sf2_fixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Listing {
    int status = -1;
    std::string out;
    std::string err;
};

Listing listBank(const std::string& bank)
{
    const std::string commands = sf2::scratch_path("list.txt");
    std::ofstream(commands) << "fonts\ninst 1\nchannels\nchannels -verbose\n";
    const std::string err = sf2::scratch_path("stderr.txt");
    Listing run;
    run.out = testsupport::runCommand(std::string(buildpaths::korvelshellProgram()) + " '" + bank + "' " + commands +
                                          " 2>" + err,
                                      run.status);
    run.err = readFile(err);
    return run;
}

TEST(KorvelShellBankNames, EveryListingShowsAForeignCharacterAsItsBytes)
{
    struct Case {
        const char* kind;
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"an escape sequence", "\x1b]0;", "\\x1b]0;"},
        {"a bell", "\x07", "\\x07"},
        {"a carriage return", "\r", "\\x0d"},
        {"a right-to-left override", "\xe2\x80\xae", "\\xe2\\x80\\xae"},
        {"a line separator", "\xe2\x80\xa8", "\\xe2\\x80\\xa8"},
        {"a C1 control, the terminal's escape", "\xc2\x9b", "\\xc2\\x9b"},
        {"a byte that is no UTF-8", "\xff", "\\xff"},
        {"a byte-order mark", "\xef\xbb\xbf", "\\xef\\xbb\\xbf"},
        {"a zero-width joiner", "\xe2\x80\x8d", "\\xe2\\x80\\x8d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        sf2::Bank bank = sf2::general_bank();
        for (sf2::Preset& preset : bank.presets) {
            preset.name = "P" + c.raw + preset.name.substr(0, 8);
        }
        const std::string path = sf2::scratch_path("bank" + c.raw + ".sf2");
        ASSERT_TRUE(bank.write(path));
        const Listing run = listBank(path);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find(c.raw), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(c.raw), std::string::npos) << run.err;
        // fonts names the file, inst every preset, channels (both forms) the preset of channel 0.
        EXPECT_NE(run.out.find("bank" + c.shown + ".sf2"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("000-000 P" + c.shown + "Sine Pia"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("128-025 P" + c.shown + "Brush Ki"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("chan 0, P" + c.shown + "Sine Pia\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("preset 0, P" + c.shown + "Sine Pia\n"), std::string::npos) << run.out;
    }
}

} // namespace
