// One program bringing a song into the documents, for the race test: waits until its standard input ends (the test
// closes it for every racer at once), then copies argv[1] into the folder argv[2] and prints the copy's name.
// Status 0 when copied, 1 with the problem on standard error.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Orvo_Tunedeck/app/DocumentCopy.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    std::filesystem::path copy;
    if (const std::optional<InputProblem> problem = copyIntoDocuments(argv[1], argv[2], copy)) {
        std::fprintf(stderr, "%s\n", problem->line.c_str());
        return 1;
    }
    std::printf("%s\n", copy.filename().c_str());
    return 0;
}
