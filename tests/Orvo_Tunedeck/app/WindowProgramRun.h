#pragma once
// The window program started by a test as a user starts it, under the test's display: a resources folder whose song
// selection the test chooses (the rest is the build's own), a folder of its own for each run, its -v log in a file
// there, sound to /dev/null.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace windowprogram {

// Makes in folder a resources folder whose selection holds songs (file name, bytes), the rest linked to the
// build's resources; its path.
std::filesystem::path selectionResources(const std::filesystem::path& folder,
                                         const std::vector<std::pair<std::string, std::string>>& songs);

// The program started in run (made if need be) with resources, its documents there and standard error in
// run / "stderr.txt", and files named after its options, environment ("NAME=value") ahead of the test's own; its
// pid, or -1.
pid_t start(const std::filesystem::path& run, const std::filesystem::path& resources,
            const std::vector<std::string>& files = {}, const std::vector<std::string>& environment = {});

// What the program of run wrote to standard error so far.
std::string log(const std::filesystem::path& run);

// A wait status in words.
std::string describe(int status);

}  // namespace windowprogram
