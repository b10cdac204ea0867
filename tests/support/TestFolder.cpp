/*
 * Gives tests a fresh folder of their own, plus small file and shell helpers. TestFolder builds
 * its path from the scratch root (or, for everyUser, a shared folder in the system's temporary
 * folder), the running test's name and the process id. It clears whatever already lies there and
 * makes the folder anew, and its destructor removes it again, ignoring errors. readFile, writeFile
 * and runCommand stand alone and share no state with it.
 */
#include "tests/support/TestFolder.h"
#include "tests/support/ScratchRoot.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so both iterators compare equal at
    // once and the result is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // A bare file name has no parent path; only a path that has one needs folders made.
    std::ofstream(path, std::ios::binary) << bytes;
}

TestFolder::TestFolder(Reach reach) {
    namespace fs = std::filesystem;
    fs::path root = scratchRoot();
    if (reach == Reach::everyUser) {
        root = fs::temp_directory_path() / "tunedeck-tests-every-user";
        fs::create_directories(root);
        // All permissions plus the sticky bit: anyone may make entries in the shared parent, but
        // only an entry's owner may remove or rename it.
        fs::permissions(root, fs::perms::all | fs::perms::sticky_bit);
    }
    // The process id keeps two processes running the same test from clearing each other's folder.
    path_ = root / (runningTestName() + "." + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    if (reach == Reach::everyUser) {
        // rwxr-xr-x: other users may enter and list the folder, and only its owner may write to
        // it.
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string runCommand(const std::string& command, int& exitCode) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        exitCode = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A command ended by a signal, like one popen could not start, gives -1 rather than a status.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

}  // namespace testsupport
