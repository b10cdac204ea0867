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
// run / "stderr.txt", files named after its options, and environment ("NAME=value") ahead of the test's own; its pid,
// or -1.
pid_t start(const std::filesystem::path& run, const std::filesystem::path& resources,
            const std::vector<std::string>& files = {}, std::vector<std::string> environment = {});

// What the program of run wrote to standard error so far.
std::string log(const std::filesystem::path& run);

// Waits until the program pid, started in run, shows its window and its log says that it reads song; false, the
// program killed and reaped, when that does not come within testsupport::kWaitLimit.
bool waitUntilReading(const std::filesystem::path& run, pid_t pid, const std::string& song);

// A wait status in words.
std::string describe(int status);

}  // namespace windowprogram
