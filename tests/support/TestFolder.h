#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh, empty folder under the scratch root (ScratchRoot.h), named after the running test and this process;
// removed again when the object goes. A folder every user must reach (a test that writes as another user) lies in
// the system's temporary folder instead, as the scratch root may lie below a folder only its owner may enter.
class TestFolder {
public:
    enum class Reach { thisUser, everyUser };
    explicit TestFolder(Reach reach = Reach::thisUser);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole content of the file at path; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Makes bytes the whole content of the file at path, making the folders it lies in when they are missing.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Runs command through the shell and returns what it wrote to standard output; exitCode receives its exit status.
std::string runCommand(const std::string& command, int& exitCode);

}  // namespace testsupport
