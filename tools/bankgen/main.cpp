// bankgen: writes the instrument's sound banks into a folder, or only the bank laid out as common SoundFonts are
// that the tests of bank selects play (kCommonLayoutTestBank).
//   bankgen <output folder>
//   bankgen --common-layout <output folder>

#include "filewriter/printable.h"
#include "filewriter/shown_output.h"
#include "tools/bankgen/BankFiles.h"
#include "tools/bankgen/BankLayout.h"
#include "tools/bankgen/ProgramSet.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

int main(int argc, char** argv)
{
    const bool commonLayout = argc == 3 && std::strcmp(argv[1], "--common-layout") == 0;
    if (argc != 2 && !commonLayout) {
        filewriter::print(stderr, "usage: bankgen [--common-layout] <output folder>\n");
        return 2;
    }
    std::filesystem::path folder(argv[argc - 1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        filewriter::print(stderr, "bankgen: cannot create %s: %s\n",
                          filewriter::printable(folder.string()).c_str(), error.message().c_str());
        return 1;
    }
    const std::span<const bankgen::BankFile> files =
        commonLayout ? std::span<const bankgen::BankFile>(&bankgen::kCommonLayoutTestBank, 1)
                     : std::span<const bankgen::BankFile>(bankgen::kBankFiles);
    for (const bankgen::BankFile& file : files) {
        bankgen::ProgramSet set = bankgen::buildProgramSet(file);
        if (!bankgen::writeBankFile(set, file, folder)) {
            filewriter::print(stderr, "bankgen: cannot write %s\n",
                              filewriter::printable((folder / file.fileName).string()).c_str());
            return 1;
        }
    }
    return 0;
}
