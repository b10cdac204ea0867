// benchgen: writes the bench bank and the dense bench song into a folder.
//   benchgen <output folder>

#include "filewriter/shown_output.h"
#include "tools/bankgen/BankFiles.h"
#include "tools/benchgen/BenchBank.h"
#include "tools/benchgen/DenseSong.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// Exactly one argument is taken; any other count prints the usage and exits with 2, which keeps it
// apart from the 1 of a failed write.
int main(int argc, char** argv)
{
    if (argc != 2) {
        filewriter::print(stderr, "usage: benchgen <output folder>\n");
        return 2;
    }
    std::filesystem::path folder(argv[1]);
    std::error_code error;
    // The error_code form reports a failure instead of throwing. A folder that already exists is
    // not an error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        filewriter::print(stderr, "benchgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    // The bank is written before the song, and the first failure ends the run, so a failed bank
    // means the song is never attempted.
    if (!bankgen::writeBankFile(benchgen::buildBenchSet(), benchgen::benchBankFile(), folder)) {
        filewriter::print(stderr, "benchgen: cannot write %s\n", (folder / benchgen::benchBankFile().fileName).c_str());
        return 1;
    }
    // writeDemoFile reports through the text it returns, which is empty on success, unlike the
    // bank writer's bool.
    std::string failure = midigen::writeDemoFile(benchgen::denseSongFile(), folder);
    if (!failure.empty()) {
        filewriter::print(stderr, "benchgen: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
